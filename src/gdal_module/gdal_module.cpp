// libgrivlet-gdal.so: the table of GDAL functions the writers call
// (writers/gdal_api.h). Loaded by the programs on the first GeoPackage or
// GeoTIFF output; linking this module, not the programs, to GDAL keeps GDAL's
// libraries out of every other run.
#include "writers/gdal_api.h"

namespace {

#define GRIVLET_GDAL_ADDRESS(name) &::name,
const grivlet::GdalApi table = {grivlet::kGdalApiVersion, sizeof(grivlet::GdalApi),
                                GRIVLET_GDAL_FUNCTIONS(GRIVLET_GDAL_ADDRESS)};
#undef GRIVLET_GDAL_ADDRESS

}  // namespace

extern "C" __attribute__((visibility("default"))) const grivlet::GdalApi* grivlet_gdal_api() { return &table; }
