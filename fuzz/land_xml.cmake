grivlet_fuzz(land_xml ${CMAKE_CURRENT_SOURCE_DIR}/land_xml.cpp DEPS grivlet_xml SEEDS tests/fixtures/land_xml)
