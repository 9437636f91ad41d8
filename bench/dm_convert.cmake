# DM conversion: generator of the benchmark folder (bench/dm_convert.sh).
add_executable(bench_dm_gen ${CMAKE_CURRENT_LIST_DIR}/dm_gen.cpp)
