# 1:2,500 converter: data generator (bench/dm2500.sh; timing through bench_dm10000 measure).
add_executable(bench_dm2500 ${CMAKE_CURRENT_LIST_DIR}/dm2500_gen.cpp)
