# Mesh conversions: generator of the inputs of bench/mesh.sh.
add_executable(mesh_bench_gen ${CMAKE_CURRENT_LIST_DIR}/mesh_gen.cpp)
target_link_libraries(mesh_bench_gen PRIVATE grivlet_platform)
