grivlet_fuzz(dm2500a ${CMAKE_CURRENT_SOURCE_DIR}/dm2500a.cpp DEPS grivlet_xml SEEDS tests/fixtures/dm2500a)
