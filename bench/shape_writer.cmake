# ShapeWriter against GDAL's shapefile driver (ogr2ogr) and a plain buffered write.
add_executable(bench_shape_writer ${CMAKE_CURRENT_LIST_DIR}/shape_writer.cpp)
target_link_libraries(bench_shape_writer PRIVATE grivlet_writers)
