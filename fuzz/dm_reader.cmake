grivlet_fuzz(dm_reader ${CMAKE_CURRENT_SOURCE_DIR}/dm_reader.cpp DEPS grivlet_dm SEEDS tests/fixtures/dm)
