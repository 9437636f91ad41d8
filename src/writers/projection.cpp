/*
 * Turns a zone code into coordinate system text, an EPSG number or a .prj file. Both datums share
 * one table of plane origins and differ only in geographic part and name prefix. write_prj builds
 * its text first, so a code without one creates no file, and the text reaches its final name
 * through a pending file and a commit.
 */
#include "writers/projection.h"

#include <cstdio>

#include "writers/output_file.h"

namespace grivlet {
namespace {

// Kept as text so the digits reach the file exactly as written here, with no number formatting.
struct Zone {
    const char* latitude_of_origin;
    const char* central_meridian;
};

// Origins of the 19 zones of the Japanese plane rectangular coordinate system.
constexpr Zone kZones[19] = {
    {"33", "129.5"},  {"33", "131"},   {"36", "132.1666666666667"},
    {"33", "133.5"},  {"36", "134.3333333333333"}, {"36", "136"},
    {"36", "137.1666666666667"}, {"36", "138.5"}, {"36", "139.8333333333333"},
    {"40", "140.8333333333333"}, {"44", "140.25"}, {"44", "142.25"},
    {"44", "144.25"}, {"26", "142"},   {"26", "127.5"},
    {"26", "124"},    {"26", "131"},   {"20", "136"},
    {"26", "154"},
};

constexpr const char* kTokyoGeog =
    "GEOGCS[\"GCS_Tokyo\",DATUM[\"D_Tokyo\",SPHEROID[\"Bessel_1841\",6377397.155,299.1528128]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]";
constexpr const char* kJgdGeog =
    "GEOGCS[\"GCS_JGD_2000\",DATUM[\"D_JGD_2000\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.0174532925199433]]";

// zone must be 1 to 19, as the index is not checked; the caller takes 2000 off JGD2000 codes. Code
// 2009 comes as 9 and takes kZones[8], meridian 139.8333333333333.
std::string projected(const char* name_prefix, const char* geogcs, int zone) {
    const Zone& z = kZones[zone - 1];
    std::string s = "PROJCS[\"";
    s += name_prefix;
    s += std::to_string(zone);
    s += "\",";
    s += geogcs;
    s += ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",0],"
         "PARAMETER[\"False_Northing\",0],PARAMETER[\"Central_Meridian\",";
    s += z.central_meridian;
    s += "],PARAMETER[\"Scale_Factor\",0.9999],PARAMETER[\"Latitude_Of_Origin\",";
    s += z.latitude_of_origin;
    s += "],UNIT[\"Meter\",1]]";
    return s;
}

}  // namespace

bool is_valid_zone_code(int zone) {
    return (zone >= 0 && zone <= 19) || (zone >= 2000 && zone <= 2019);
}

std::optional<std::string> prj_text(int zone) {
    if (zone == 0) return std::string(kTokyoGeog);
    if (zone >= 1 && zone <= 19) return projected("Japan_Zone_", kTokyoGeog, zone);
    if (zone == 2000) return std::string(kJgdGeog);
    if (zone >= 2001 && zone <= 2019) return projected("JGD_2000_Japan_Zone_", kJgdGeog, zone - 2000);
    return std::nullopt;
}

int epsg_code(int zone) {
    if (zone == 0) return 4301;
    if (zone >= 1 && zone <= 19) return 30160 + zone;
    if (zone == 2000) return 4612;
    // Code 2009 gives 2442 + 9 = 2451.
    if (zone >= 2001 && zone <= 2019) return 2442 + (zone - 2000);
    return 0;
}

bool write_prj(const std::filesystem::path& base_path, int zone) {
    const auto text = prj_text(zone);
    if (!text) return false;
    std::filesystem::path p = base_path;
    // Appended, not replaced: a base of "a.b" becomes "a.b.prj".
    p += ".prj";
    OutputFile file;
    // Without the commit, the destructor of file would remove the temporary.
    return write_pending(file, p, *text) && file.commit();
}

}  // namespace grivlet
