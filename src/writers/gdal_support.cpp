/*
 * Prepares GDAL for the writers and turns an EPSG code into CRS text through a temporary spatial
 * reference.
 */
#include "writers/gdal_support.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <mutex>

namespace grivlet {

void prepare_gdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        CPLSetErrorHandler(CPLQuietErrorHandler);
        GDALAllRegister();
    });
}

std::string epsg_wkt(int epsg) {
    std::string text;
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    if (OSRImportFromEPSG(srs, epsg) == OGRERR_NONE) {
        char* wkt = nullptr;
        if (OSRExportToWkt(srs, &wkt) == OGRERR_NONE && wkt) text = wkt;
        // GDAL allocated the string, so GDAL frees it; CPLFree accepts null, which covers a failed
        // export.
        CPLFree(wkt);
    }
    OSRDestroySpatialReference(srs);
    return text;
}

}  // namespace grivlet
