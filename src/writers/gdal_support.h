// What the GeoPackage and GeoTIFF writers share of GDAL: its drivers, made
// ready on first use only (a shapefile run never touches GDAL), and the
// coordinate reference system of a zone code.
#pragma once

#include <string>

namespace grivlet {

// Registers GDAL's drivers once and keeps GDAL's own messages off stderr:
// failures reach the run through the writers' results.
void prepare_gdal();

// The well-known text of the CRS of an EPSG code; empty when GDAL does not
// know it.
std::string epsg_wkt(int epsg);

}  // namespace grivlet
