// Whether GDAL can be had: the module that hands over its functions
// (libgrivlet-gdal.so, see gdal_api.h) is loaded on the first call. A front
// end asks before a GeoPackage or GeoTIFF run, so that a missing GDAL refuses
// the run instead of failing every set.
#pragma once

#include <string>

namespace grivlet {

// True when the module is loaded (thread-safe; loaded once).
bool gdal_available();
// Why it could not be loaded (the dynamic loader's words); empty when it was.
std::string gdal_load_error();

}  // namespace grivlet
