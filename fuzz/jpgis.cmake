grivlet_fuzz(jpgis ${CMAKE_CURRENT_SOURCE_DIR}/jpgis.cpp DEPS grivlet_xml SEEDS tests/fixtures/jpgis)
