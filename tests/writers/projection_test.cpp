/*
 * Checks the coordinate system text of a .prj file, both as prj_text returns it and as write_prj
 * puts it on disk. Codes 0 and 2000 give a plain geographic system, each on its own datum, while a
 * zone number, alone or plus 2000, gives a projected system on the matching datum. Codes outside
 * the two ranges must yield neither a text nor a file.
 */
#include "writers/projection.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace grivlet {
namespace {

TEST(Projection, ExactTexts) {
    const struct {
        int zone;
        const char* text;
    } cases[] = {
        {0, R"(GEOGCS["GCS_Tokyo",DATUM["D_Tokyo",SPHEROID["Bessel_1841",6377397.155,299.1528128]],PRIMEM["Greenwich",0],UNIT["Degree",0.017453292519943295]])"},
        {2000, R"(GEOGCS["GCS_JGD_2000",DATUM["D_JGD_2000",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0],UNIT["Degree",0.0174532925199433]])"},
        {9, R"(PROJCS["Japan_Zone_9",GEOGCS["GCS_Tokyo",DATUM["D_Tokyo",SPHEROID["Bessel_1841",6377397.155,299.1528128]],PRIMEM["Greenwich",0],UNIT["Degree",0.017453292519943295]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",0],PARAMETER["False_Northing",0],PARAMETER["Central_Meridian",139.8333333333333],PARAMETER["Scale_Factor",0.9999],PARAMETER["Latitude_Of_Origin",36],UNIT["Meter",1]])"},
        {2009, R"(PROJCS["JGD_2000_Japan_Zone_9",GEOGCS["GCS_JGD_2000",DATUM["D_JGD_2000",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",0],PARAMETER["False_Northing",0],PARAMETER["Central_Meridian",139.8333333333333],PARAMETER["Scale_Factor",0.9999],PARAMETER["Latitude_Of_Origin",36],UNIT["Meter",1]])"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        // The path carries no suffix, write_prj adds .prj itself. The comparison is exact, so even
        // a trailing newline would fail it.
        ASSERT_TRUE(write_prj(dir / "set", c.zone)) << c.zone;
        EXPECT_EQ(test::read_file(dir / "set.prj"), c.text) << c.zone;
    }
}

TEST(Projection, ZoneTableAndCodes) {
    const struct {
        int zone;
        const char* meridian;
        const char* latitude;
    } zones[] = {{1, "129.5", "33"}, {3, "132.1666666666667", "36"}, {11, "140.25", "44"},
                 {14, "142", "26"}, {18, "136", "20"}, {19, "154", "26"}};
    for (const auto& z : zones) {
        for (int datum : {0, 2000}) {
            const auto t = prj_text(z.zone + datum);
            ASSERT_TRUE(t) << z.zone + datum;
            // Both quotes matter: without the closing one zone 1 would also match zone 11, and
            // without the opening one the plain name would be found inside the JGD_2000 name.
            const std::string name = (datum ? "\"JGD_2000_Japan_Zone_" : "\"Japan_Zone_") +
                                     std::to_string(z.zone) + "\",";
            EXPECT_NE(t->find(name), std::string::npos) << *t;
            EXPECT_NE(t->find(std::string("\"Central_Meridian\",") + z.meridian + "]"),
                      std::string::npos) << *t;
            EXPECT_NE(t->find(std::string("\"Latitude_Of_Origin\",") + z.latitude + "]"),
                      std::string::npos) << *t;
        }
    }
    // 20, 1999 and 2020 lie directly beside codes that must work: 19, 2000 and 2019 all give a
    // text in these tests.
    for (int bad : {-1, 20, 1999, 2020, 3000}) {
        EXPECT_FALSE(is_valid_zone_code(bad)) << bad;
        EXPECT_FALSE(prj_text(bad)) << bad;
    }
    test::TempDir dir;
    EXPECT_FALSE(write_prj(dir / "x", 20));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.prj"));
    // Code 0 is valid, so this failure comes from the folder that does not exist.
    EXPECT_FALSE(write_prj(dir / "missing" / "x", 0));
}

}  // namespace
}  // namespace grivlet
