grivlet_fuzz(mesh_elev ${CMAKE_CURRENT_SOURCE_DIR}/mesh_elev.cpp DEPS grivlet_mesh SEEDS tests/fixtures/mesh/elev)
