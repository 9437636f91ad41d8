grivlet_fuzz(mesh_landuse ${CMAKE_CURRENT_SOURCE_DIR}/mesh_landuse.cpp DEPS grivlet_mesh SEEDS tests/fixtures/mesh/landuse)
