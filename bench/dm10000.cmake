# 1:10,000 converter: data generator and a timer with peak memory (bench/dm10000.sh).
add_executable(bench_dm10000 ${CMAKE_CURRENT_LIST_DIR}/dm10000.cpp)
