# Generator of the file for bench/dm2500a.sh.
add_executable(dm2500a_gen ${CMAKE_CURRENT_LIST_DIR}/dm2500a_gen.cpp)
