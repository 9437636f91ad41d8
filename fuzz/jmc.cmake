grivlet_fuzz(jmc ${CMAKE_CURRENT_SOURCE_DIR}/jmc.cpp DEPS grivlet_legacy SEEDS tests/fixtures/boundary)
