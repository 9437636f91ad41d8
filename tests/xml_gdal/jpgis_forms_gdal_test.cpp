// The driver's forms that the 25000x table does not use, on one small file:
// indexes per element kind, coverage polygons whose fields come from records,
// points by reference, coded reference fields and a table-only layer. Read
// back with ogrinfo.
#include <gtest/gtest.h>

#include "convert/xml/jpgis_driver.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "support/ogr_read.h"
#include "support/test_support.h"

namespace grivlet::xml {
namespace {

namespace fs = std::filesystem;
using test::ogr::features;
using test::TempDir;

FieldDef id48() { return {"", 0, "", "ID", 'C', 48, 0}; }

const std::vector<LayerDef> kLayers = {
    {"c/jps:CV_DiscreteCoverage.element/e", "", kPolygons, "面",
     {id48(), {"大分類", 0, "", "CODE1", 'C', 4, 0}, {"名称", 0, "", "NAME", 'C', 20, 0}}, SurfaceForm::kCoverage},
    {"行政区域", "代表点", kPoints, "点",
     {id48(), {"名称", 1, "Br", "HASHI", 'C', 16, 0}, {"名称", 1, "Tn", "TONNERU", 'C', 16, 0},
      {"名称", 1, "Sn", "YUKIOOI", 'C', 16, 0}}},
    {"橋", "", kTableOnly, "橋", {id48(), {"名称", 0, "", "NAME", 'C', 50, 0}}},
};

TEST(JpgisForms, CoverageRecordsPointReferencesCodedFieldsAndTables) {
    JpgisSettings settings;
    settings.dataset_path = "/acj:GI/dataset";
    settings.layers = &kLayers;
    settings.scope = ReferenceScope::kKinds;
    settings.points_by_reference = true;

    TempDir out;
    const fs::path file = test::fixtures_dir() / "jpgis" / "coverage.xml";
    JpgisRun run;
    run.files.push_back({file, "coverage.xml", "", 0});
    run.layer_on = {1, 1, 1};
    run.layer_names = {"area", "point", "bridge"};
    run.output_folder = out.path();
    run.zone = 2000;
    RecordingHost host;
    ASSERT_TRUE(run_jpgis(settings, &make_rules<JpgisRules>, run, host));

    const auto areas = features(out / "area.shp");
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].fields.at("ID"), "e1");
    EXPECT_EQ(areas[0].fields.at("CODE1"), "山地");
    EXPECT_EQ(areas[0].fields.at("NAME"), "見本");
    EXPECT_EQ(areas[0].geometry, "POLYGON ((139 35,139.0 35.1,139.1 35.1,139.1 35.0,139 35))");
    // e2's record names nothing: written with empty fields, and said.
    EXPECT_EQ(areas[1].fields.at("ID"), "e2");
    EXPECT_EQ(areas[1].fields.at("CODE1"), "(null)");
    EXPECT_EQ(test::read_file(out / "errorlog.txt"),
              J("入力ファイル ") + path_to_text(file) + J(" の地物 e2 は一部を欠いて変換しました（参照先の要素がありません）。\r\n"));

    // The point by reference; each coded field takes the first reference that
    // carries its code (the tunnel comes first, the bridge is kept).
    const auto points = features(out / "point.shp");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].geometry, "POINT (139.1 35.0)");
    EXPECT_EQ(points[0].fields.at("HASHI"), "Br1");
    EXPECT_EQ(points[0].fields.at("TONNERU"), "Tn1");
    EXPECT_EQ(points[0].fields.at("YUKIOOI"), "(null)");

    const auto bridges = features(out / "bridge.dbf");
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_EQ(bridges[0].fields.at("NAME"), "見本橋");
    EXPECT_FALSE(fs::exists(out / "bridge.shp"));
}

}  // namespace
}  // namespace grivlet::xml
