// The coverage edition of the land condition map read directly: tuples whose
// values are empty, a tuple that names no polygon and a polygon without a
// position list (each one log line naming the file and the identifier), and
// the progress of the layer. Values and rings are read back with GDAL in
// tests/xml_land_gdal.
#include <gtest/gtest.h>

#include <string>

#include "convert/xml/land_condition_coverage.h"
#include "job/error_log.h"
#include "job/work_job.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

const char* const kCoverage = R"(<?xml version="1.0" encoding="UTF-8"?>
<lc:Dataset xmlns:lc="urn:lc" xmlns:gml="urn:gml">
<lc:LandformClassCoverage gml:id="C">
<lc:mapName>東京</lc:mapName>
<gml:domainSet><gml:MultiSurface>
<gml:surfaceMember><gml:Polygon gml:id="P1"><gml:exterior><gml:LinearRing><gml:posList>
35.0 139.0
35.0 139.1
35.1 139.1
35.0 139.0
</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></gml:surfaceMember>
<gml:surfaceMember><gml:Polygon gml:id="P2"><gml:exterior><gml:LinearRing/></gml:exterior></gml:Polygon></gml:surfaceMember>
</gml:MultiSurface></gml:domainSet>
<gml:rangeSet><gml:DataBlock><gml:tupleList>
P1,台地,2,,1,1220
P9,低地,1,1,1,1110
P2,山地,1,1,1,1110
P1,段丘
</gml:tupleList></gml:DataBlock></gml:rangeSet>
</lc:LandformClassCoverage>
</lc:Dataset>
)";

TEST(LandConditionCoverage, SkipsTuplesWithoutPolygonOrRingsWithALogLineEach) {
    test::TempDir dir;
    XmlDocument doc;
    ASSERT_TRUE(doc.parse_text(kCoverage));
    const XmlNode cov = LandConditionCoverage::coverage_of(doc);
    ASSERT_TRUE(cov);
    const XmlNode tuples = LandConditionCoverage::tuple_list_of(cov);
    ASSERT_TRUE(tuples);

    RecordingHost host;
    CWorkJobDlg progress(host);
    progress.create(100);
    ErrorLog log;
    ASSERT_TRUE(log.open(dir.path()));
    ShapeWriter set;
    define_coverage_area_fields(set);
    ASSERT_TRUE(set.create(dir / "area", kShapePolygon));
    LandConditionCoverage coverage;
    ShapeBatch batch(set.declared_field_count());
    coverage.convert(cov, tuples, "f.xml", J("東京"), J("土地分類面"), batch, log, progress);
    batch.write_into(set);

    EXPECT_EQ(set.record_count(), 2);  // P1 twice
    // The last record (P1,段丘) has only two values: the later fields are empty.
    EXPECT_EQ(set.fields[2].value, J("段丘"));
    for (int k = 3; k < 7; ++k) EXPECT_EQ(set.fields[k].value, "") << k;
    EXPECT_EQ(log.count(), 2);
    EXPECT_EQ(progress.done, 100);  // four tuples: a step after each, 96 at the end
    EXPECT_TRUE(set.close(-1));
    log.finish(host, "");
    EXPECT_EQ(test::read_file(dir / "errorlog.txt"),
              J("入力ファイル f.xml の地物 P9 を変換できません（参照先の要素がありません）。\r\n"
                "入力ファイル f.xml の地物 P2 を変換できません（環に座標列がありません）。\r\n"));
}

}  // namespace
}  // namespace grivlet
