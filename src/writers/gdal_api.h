// The GDAL functions the GeoPackage and GeoTIFF writers call, reached through
// a table that a small module ("libgrivlet-gdal.so", src/gdal_module/) hands
// over when it is loaded. The programs do not link GDAL: it and the hundred
// libraries it brings are loaded on the first GeoPackage or GeoTIFF output,
// so a shapefile run starts without them.
//
// The module is loaded by its full path, found from the program's own path:
// the build tree's lib/ folder for a program of the build tree, the installed
// module folder (lib/grivlet/modules/ beside bin/) for an installed one.
#pragma once

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstddef>

#include "writers/gdal_module.h"

namespace grivlet {

// X(name) for every GDAL function in the table.
#define GRIVLET_GDAL_FUNCTIONS(X)                                                                          \
    X(CPLErrorReset) X(CPLGetLastErrorType) X(CPLSetErrorHandler) X(CPLQuietErrorHandler) X(VSIFree)       \
    X(GDALAllRegister) X(GDALGetDriverByName) X(GDALCreate) X(GDALClose) X(GDALFlushCache)                 \
    X(GDALSetGeoTransform) X(GDALSetProjection) X(GDALGetRasterBand) X(GDALSetRasterNoDataValue)           \
    X(GDALRasterIO) X(GDALDatasetStartTransaction) X(GDALDatasetCommitTransaction)                         \
    X(GDALDatasetExecuteSQL) X(GDALDatasetReleaseResultSet) X(GDALDatasetGetLayerCount)                    \
    X(GDALDatasetGetLayer) X(GDALDatasetCreateLayer) X(GDALDatasetDeleteLayer) X(OGR_L_GetName)           \
    X(OGR_L_GetLayerDefn) X(OGR_L_CreateField) X(OGR_L_CreateFeature) X(OGR_Fld_Create) X(OGR_Fld_Destroy) \
    X(OGR_Fld_SetWidth) X(OGR_Fld_SetPrecision) X(OGR_F_Create) X(OGR_F_Destroy) X(OGR_F_SetFID)          \
    X(OGR_F_SetFieldNull) X(OGR_F_SetFieldDouble) X(OGR_F_SetFieldInteger64) X(OGR_F_SetFieldString)      \
    X(OGR_F_SetGeometryDirectly) X(OGR_G_CreateGeometry) X(OGR_G_DestroyGeometry) X(OGR_G_SetPoint_2D)    \
    X(OGR_G_SetPoints) X(OGR_G_AddGeometryDirectly) X(OSRNewSpatialReference)                             \
    X(OSRDestroySpatialReference) X(OSRImportFromEPSG) X(OSRExportToWkt) X(OSRSetAxisMappingStrategy)

// Bumped whenever the table changes, so that a module of another build is
// refused rather than called wrongly.
inline constexpr int kGdalApiVersion = 1;

struct GdalApi {
    int version;
    std::size_t size;  // sizeof(GdalApi) of the module's build
#define GRIVLET_GDAL_MEMBER(name) decltype(&::name) name;
    GRIVLET_GDAL_FUNCTIONS(GRIVLET_GDAL_MEMBER)
#undef GRIVLET_GDAL_MEMBER
};

// The module's entry point, extern "C" so that it is found by this name.
#define GRIVLET_GDAL_ENTRY "grivlet_gdal_api"
extern "C" {
using GdalApiEntry = const GdalApi* (*)();
}

// The table, the module loaded on the first call (thread-safe; GDAL's drivers
// registered and its own messages kept off stderr: failures reach the run
// through the writers' results). Null when the module cannot be loaded;
// gdal_load_error() then says why.
const GdalApi* gdal_api();

// The table once gdal_api() has succeeded.
inline const GdalApi& gdal() { return *gdal_api(); }

}  // namespace grivlet
