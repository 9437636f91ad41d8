// The inline surfaces of the land use map's first edition read directly: a
// patch per record, a feature without geometry, a patch without exterior and
// a generator naming no curve (one log line each, the rest of the feature
// still converted), a feature without values. Rings and values are read back
// with GDAL in tests/xml_land_gdal.
#include <gtest/gtest.h>

#include <string>

#include "convert/xml/land_use_surfaces.h"
#include "job/error_log.h"
#include "job/work_job.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

const char* const kSurfaces = R"(<?xml version="1.0" encoding="UTF-8"?>
<lu:GI xmlns:lu="urn:lu" xmlns:jps="urn:jps">
<Dataset>
<jps:GM_Point id="p1"><jps:position><jps:coordinate>0 0</jps:coordinate></jps:position></jps:GM_Point>
<jps:GM_Curve id="c1"><jps:segment><jps:GM_LineString><jps:controlPoint>
<jps:column><jps:indirect><jps:point idref="p1"/></jps:indirect></jps:column>
<jps:column><jps:direct><jps:coordinate>0 10</jps:coordinate></jps:direct></jps:column>
<jps:column><jps:direct><jps:coordinate>10 10</jps:coordinate></jps:direct></jps:column>
<jps:column><jps:direct><jps:coordinate>0 0</jps:coordinate></jps:direct></jps:column>
</jps:controlPoint></jps:GM_LineString></jps:segment></jps:GM_Curve>
<lu:LUSurface id="N1"><value><LUName>無形</LUName></value></lu:LUSurface>
<lu:LUSurface id="F1">
<geometry>
<jps:patch><jps:GM_Polygon><jps:boundary><jps:exterior><jps:generator idref="_c1"/></jps:exterior></jps:boundary></jps:GM_Polygon></jps:patch>
<jps:patch><jps:GM_Polygon><jps:boundary><jps:interior><jps:generator idref="c1"/></jps:interior></jps:boundary></jps:GM_Polygon></jps:patch>
<jps:patch><jps:GM_Polygon><jps:boundary><jps:exterior><jps:generator idref="c9"/></jps:exterior></jps:boundary></jps:GM_Polygon></jps:patch>
<jps:patch><jps:GM_Polygon><jps:boundary><jps:exterior><jps:generator idref="c1"/></jps:exterior></jps:boundary></jps:GM_Polygon></jps:patch>
</geometry>
<value><LUCode>1</LUCode><LUName>田</LUName><LUName>畑</LUName></value>
</lu:LUSurface>
<lu:LUSurface id="F2"><geometry><jps:patch><jps:GM_Polygon><jps:boundary><jps:exterior><jps:generator idref="c1"/></jps:exterior></jps:boundary></jps:GM_Polygon></jps:patch></geometry></lu:LUSurface>
</Dataset>
</lu:GI>
)";

TEST(LandUseSurfaces, OneRecordPerPatchAndALogLinePerSkippedPart) {
    test::TempDir dir;
    XmlDocument doc;
    ASSERT_TRUE(doc.parse_text(kSurfaces));
    const XmlNode dataset = LandUseSurfaces::dataset_of(doc);
    ASSERT_TRUE(dataset);

    RecordingHost host;
    CWorkJobDlg progress(host);
    progress.create(100);
    ErrorLog log;
    ASSERT_TRUE(log.open(dir.path()));
    ShapeWriter set;
    define_land_use_surface_fields(set);
    ASSERT_TRUE(set.create(dir / "areas", kShapePolygon));
    LandUseSurfaces surfaces;
    ShapeBatch batch(set.declared_field_count());
    surfaces.convert(dataset, "f.xml", J("土地利用区域"), batch, log, progress);
    batch.write_into(set);

    // F1: patches 1 and 4; F2: its one patch, without values.
    EXPECT_EQ(set.record_count(), 3);
    EXPECT_EQ(set.fields[0].value, "F2");
    EXPECT_EQ(set.fields[1].value, "");
    EXPECT_EQ(progress.done, 100);  // three features: a step after each, 97 at the end
    EXPECT_TRUE(set.close(-1));
    log.finish(host, "");
    EXPECT_EQ(test::read_file(dir / "errorlog.txt"),
              J("入力ファイル f.xml の地物 N1 を変換できません（形状の要素がありません）。\r\n"
                "入力ファイル f.xml の地物 F1 を変換できません（面に外周がありません）。\r\n"
                "入力ファイル f.xml の地物 F1 を変換できません（参照先の要素がありません）。\r\n"));
}

}  // namespace
}  // namespace grivlet
