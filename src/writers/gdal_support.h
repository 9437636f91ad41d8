// What the GeoPackage and GeoTIFF writers share of GDAL: the coordinate
// reference system of an EPSG code. GDAL itself is reached through
// gdal_api.h (loaded on first use: a shapefile run never touches it).
#pragma once

#include <string>

#include "writers/gdal_api.h"

namespace grivlet {

// The well-known text of the CRS of an EPSG code; empty when GDAL does not
// know it (or cannot be loaded).
std::string epsg_wkt(int epsg);

}  // namespace grivlet
