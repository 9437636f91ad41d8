grivlet_fuzz(dm2500 ${CMAKE_CURRENT_SOURCE_DIR}/dm2500.cpp DEPS grivlet_dm2500 SEEDS tests/fixtures/2500/fuzz/records)
