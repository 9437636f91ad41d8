grivlet_fuzz(dm2500_image ${CMAKE_CURRENT_SOURCE_DIR}/dm2500_image.cpp DEPS grivlet_dm2500 SEEDS tests/fixtures/2500/fuzz/image)
