grivlet_fuzz(mesh_lem ${CMAKE_CURRENT_SOURCE_DIR}/mesh_lem.cpp DEPS grivlet_mesh SEEDS tests/fixtures/mesh/lem)
