grivlet_fuzz(dm10000 ${CMAKE_CURRENT_SOURCE_DIR}/dm10000.cpp DEPS grivlet_legacy SEEDS tests/fixtures/10000/set)
