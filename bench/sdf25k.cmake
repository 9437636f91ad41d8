# Generator of the sheet for bench/sdf25k.sh.
add_executable(sdf25k_gen ${CMAKE_CURRENT_LIST_DIR}/sdf25k_gen.cpp)
