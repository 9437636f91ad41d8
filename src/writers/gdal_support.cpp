/*
 * Looks up an EPSG code in GDAL and returns its WKT, copied before GDAL's own buffer is freed; a
 * failed step gives empty text.
 */
#include "writers/gdal_support.h"

namespace grivlet {

std::string epsg_wkt(int epsg) {
    if (!gdal_api()) return {};
    const GdalApi& g = gdal();
    std::string text;
    OGRSpatialReferenceH srs = g.OSRNewSpatialReference(nullptr);
    if (g.OSRImportFromEPSG(srs, epsg) == OGRERR_NONE) {
        char* wkt = nullptr;
        if (g.OSRExportToWkt(srs, &wkt) == OGRERR_NONE && wkt) text = wkt;
        g.VSIFree(wkt);
    }
    g.OSRDestroySpatialReference(srs);
    return text;
}

}  // namespace grivlet
