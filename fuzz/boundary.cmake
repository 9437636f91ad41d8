grivlet_fuzz(boundary ${CMAKE_CURRENT_SOURCE_DIR}/boundary.cpp DEPS grivlet_legacy SEEDS tests/fixtures/boundary)
