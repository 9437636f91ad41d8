grivlet_fuzz(inline_xml ${CMAKE_CURRENT_SOURCE_DIR}/inline_xml.cpp DEPS grivlet_xml SEEDS tests/fixtures/inline_xml)
