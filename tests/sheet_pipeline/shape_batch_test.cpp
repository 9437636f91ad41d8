// Records kept in a ShapeBatch and written later give the very files that
// writing them straight into the writer gives, and the batch's extent widens
// the writer's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/common/shape_batch.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using test::TempDir;

void define(ShapeWriter& w) {
    w.clear_fields(2);
    w.define_field("NAME", 'C', 12, 0);
    w.define_field("CODE", 'N', 5, 0);
}

// Two polygons (the second of two rings) and a line-less record between them
// whose values must not leak into the next; the same calls on any target.
template <class Out>
void make_polygons(Out& w) {
    const std::vector<ShapePoint> square = {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}};
    std::vector<ShapePoint> two = square;
    for (const ShapePoint& p : square) two.push_back({p.x + 5, p.y + 1});
    const int one_start = 0;
    const int two_starts[2] = {0, 5};
    ShapeHeader h = header_for(square.data(), 5, kShapePolygon);
    h.part_count = 1;
    w.fields[0].value = "first";
    w.fields[1].value = "12";
    w.write_polygon(h, 1, &one_start, square.data());
    ShapeHeader h2 = header_for(two.data(), 10, kShapePolygon);
    h2.part_count = 2;
    w.fields[0].value = "";
    w.fields[1].value = "99999";
    w.write_polygon(h2, 2, two_starts, two.data());
    w.fields[0].value = "third name";
    w.fields[1].value = "-7";
    w.write_polygon(h, 1, &one_start, square.data());
}

TEST(ShapeBatch, WrittenLaterGivesTheSameFiles) {
    TempDir dir;
    ShapeWriter direct, later;
    for (ShapeWriter* w : {&direct, &later}) {
        define(*w);
        w->extent[0] = 0, w->extent[1] = 0, w->extent[2] = 7, w->extent[3] = 3;
    }
    ASSERT_TRUE(direct.create(dir / "direct", kShapePolygon));
    ASSERT_TRUE(later.create(dir / "later", kShapePolygon));
    make_polygons(direct);
    ShapeBatch batch(2);
    make_polygons(batch);
    EXPECT_EQ(batch.size(), 3u);
    later.fields[0].value = "stale";  // what the writer held before is overwritten
    batch.write_into(later);
    ASSERT_TRUE(direct.close(-1));
    ASSERT_TRUE(later.close(-1));
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        const std::string a = test::read_file(dir / (std::string("direct") + ext));
        const std::string b = test::read_file(dir / (std::string("later") + ext));
        EXPECT_GT(a.size(), 100u) << ext;
        EXPECT_TRUE(a == b) << ext << " differs";
    }
}

TEST(ShapeBatch, ExtentWidensTheWritersOnlyWhenItHasRecords) {
    ShapeWriter w;
    w.extent[0] = 10, w.extent[1] = 10, w.extent[2] = 20, w.extent[3] = 20;
    ShapeBatch empty(1);
    empty.write_into(w);
    EXPECT_EQ(w.extent[0], 10);
    EXPECT_EQ(w.extent[2], 20);
    ShapeBatch batch(1);
    batch.extent[0] = 5, batch.extent[1] = 12, batch.extent[2] = 25, batch.extent[3] = 18;
    batch.write_point(6, 13);
    batch.write_into(w);  // the set is not open: no record, but the box is taken
    EXPECT_EQ(w.extent[0], 5);
    EXPECT_EQ(w.extent[1], 10);
    EXPECT_EQ(w.extent[2], 25);
    EXPECT_EQ(w.extent[3], 20);
}

}  // namespace
}  // namespace grivlet
