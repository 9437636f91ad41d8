# Generator of the data folders for bench/boundary.sh.
add_executable(boundary_gen ${CMAKE_CURRENT_LIST_DIR}/boundary_gen.cpp)
