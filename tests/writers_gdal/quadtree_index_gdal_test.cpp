// The .qix beside a shapefile set as GDAL sees it: GDAL builds the same index
// from our set on its own, finds it and uses it for spatial filters, and
// follows what it says (an altered index changes GDAL's answer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <regex>
#include <set>

#include "support/qix_read.h"
#include "support/test_support.h"
#include "writers/quadtree_index.h"
#include "writers/shape_writer.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Corner coordinates with x0, y0 as the lower left. It serves both as the shape of a recipe and as
// the box of a query; in a point recipe x1 and y1 are filled with 0 and are not coordinates.
struct Rect {
    double x0, y0, x1, y1;
};

// A generated set: points (zero-size boxes), lines or polygons.
struct SetRecipe {
    // Base name of the files, and also the layer name in GDAL's SQL, where it stands unquoted, so
    // it has to be a plain identifier.
    std::string name;
    // write_set treats a value that is neither kShapePoint nor kShapePolyline as a polygon.
    int shape_type;
    std::vector<Rect> shapes;  // a point is x0, y0
};

// Writes the set through ShapeWriter, one record per rectangle in list order, so that a position
// in set.shapes is also the FID GDAL reports. A failing ASSERT here leaves this helper alone; the
// calling test goes on and fails at its own checks.
void write_set(const fs::path& base, const SetRecipe& set) {
    fs::create_directories(base.parent_path());
    ShapeWriter w;
    w.clear_fields(1);
    w.define_field("NO", 'N', 9, 0);
    ASSERT_TRUE(w.create(base, set.shape_type));
    // The caller keeps the extent (xmin, ymin, xmax, ymax). It starts inside out so that the first
    // shape sets all four values, and it must be complete before close.
    w.extent[0] = w.extent[1] = 1e300;
    w.extent[2] = w.extent[3] = -1e300;
    int no = 0;
    for (const Rect& r : set.shapes) {
        w.fields[0].value = std::to_string(no++);
        w.extent[0] = std::min(w.extent[0], r.x0), w.extent[1] = std::min(w.extent[1], r.y0);
        if (set.shape_type == kShapePoint) {
            w.extent[2] = std::max(w.extent[2], r.x0), w.extent[3] = std::max(w.extent[3], r.y0);
            w.write_point(r.x0, r.y0);
            // Leaving here keeps the zero x1 and y1 of a point out of the extent: for x from
            // -50000 to -20000 they would push the maximum up to 0.
            continue;
        }
        w.extent[2] = std::max(w.extent[2], r.x1), w.extent[3] = std::max(w.extent[3], r.y1);
        if (set.shape_type == kShapePolyline) {
            // The diagonal has exactly the rectangle as its bounding box.
            const ShapePoint line[] = {{r.x0, r.y0}, {r.x1, r.y1}};
            const ShapeHeader h = header_for(line, 2, kShapePolyline);
            w.write_line(h, line);
        } else {
            // Five vertices, closed and clockwise, the direction a shapefile wants for an outer
            // ring, so no orient_rings call is needed.
            const ShapePoint ring[] = {{r.x0, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}, {r.x1, r.y0}, {r.x0, r.y0}};
            const ShapeHeader h = header_for(ring, 5, kShapePolygon);
            const int start = 0;
            w.write_polygon(h, 1, &start, ring);
        }
    }
    ASSERT_TRUE(w.close(-1));
}

// The fixed seed repeats the same sets on each call. Tests pick sets by position (1 points, 2
// grid, 4 polygons), so new recipes belong at the end; a new draw from rng also changes the sets
// after it.
std::vector<SetRecipe> recipes() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<SetRecipe> sets;
    // A single point: the extent has neither width nor height.
    sets.push_back({"one", kShapePoint, {{135.25, 35.5, 0, 0}}});
    SetRecipe pts{"points", kShapePoint, {}};
    for (int i = 0; i < 5000; ++i) pts.shapes.push_back({-50000 + 30000 * u(rng), 10000 * u(rng), 0, 0});
    sets.push_back(pts);
    // Points on a grid: many lie on the lines where nodes split, and pairs coincide.
    SetRecipe grid{"grid", kShapePoint, {}};
    // 65 by 33 points, 2145 in all, over an area of 8 by 4. The step of 0.125 is exact in binary,
    // so the coordinates carry no rounding.
    for (int i = 0; i <= 64; ++i)
        for (int k = 0; k <= 32; ++k) grid.shapes.push_back({i * 0.125, k * 0.125, 0, 0});
    // Repeats 64 points of the row k = 16, which makes the coinciding pairs.
    for (int i = 0; i < 64; ++i) grid.shapes.push_back({i * 0.125, 2.0, 0, 0});
    sets.push_back(grid);
    SetRecipe lines{"lines", kShapePolyline, {}};
    for (int i = 0; i < 3000; ++i) {
        // Every tenth line may reach 400 in each direction and the others 10, so long and short
        // boxes mix in one index.
        const double x = 1000 * u(rng), y = 1000 * u(rng), len = i % 10 == 0 ? 400 : 10;
        lines.shapes.push_back({x, y, x + len * u(rng), y + len * u(rng)});
    }
    sets.push_back(lines);
    SetRecipe polys{"polygons", kShapePolygon, {}};
    for (int i = 0; i < 4000; ++i) {
        const double x = 100 * u(rng), y = 60 * u(rng), s = i % 50 == 0 ? 30 * u(rng) : 0.5 * u(rng);
        // The added 0.01 keeps a polygon from shrinking to nothing when the random size is close
        // to 0.
        polys.shapes.push_back({x, y, x + s + 0.01, y + s + 0.01});
    }
    sets.push_back(polys);
    return sets;
}

class QuadtreeIndexGdal : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing ogrinfo shows as a
    // failure and not as a skipped test.
    void SetUp() override {
        ASSERT_TRUE(test::have_program("ogrinfo")) << "ogrinfo (GDAL) is not installed: scripts/install-deps";
    }
};

// The FIDs GDAL returns for a spatial filter, and whether it said it used the index.
struct Query {
    std::set<int> fids;
    bool used_index = false;
    // Stays -1 when GDAL does not report using an index.
    int matches = -1;  // candidates the index gave
};

// Features come from standard output and the note about the index from the debug messages on
// standard error. std::to_string rounds the box to six decimals, the same way for each set queried
// with it.
Query spatial_query(const fs::path& shp, const Rect& r) {
    auto res = test::run_command({"ogrinfo", "-ro", "-q", "--debug", "on", shp.string(), shp.stem().string(), "-spat",
                                  std::to_string(r.x0), std::to_string(r.y0), std::to_string(r.x1),
                                  std::to_string(r.y1)});
    EXPECT_EQ(res.exit_code, 0) << res.err;
    Query q;
    // Takes 1234 from a heading such as OGRFeature(points):1234.
    static const std::regex feature(R"(OGRFeature\([^)]*\):(\d+))");
    for (std::sregex_iterator it(res.out.begin(), res.out.end(), feature), end; it != end; ++it)
        q.fids.insert(std::stoi((*it)[1]));
    static const std::regex used(R"(Used spatial index, got (\d+) matches)");
    std::smatch m;
    if (std::regex_search(res.err, m, used)) {
        q.used_index = true;
        q.matches = std::stoi(m[1]);
    }
    return q;
}

// Leaves the .qix behind. copy_file throws if a source is missing or the target exists, so to_dir
// must not hold the set yet.
void copy_set_without_index(const fs::path& from_base, const fs::path& to_dir) {
    fs::create_directories(to_dir);
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) {
        fs::path f = from_base;
        f += ext;
        fs::copy_file(f, to_dir / f.filename());
    }
}

TEST_F(QuadtreeIndexGdal, GdalBuildsTheSameIndexFromTheSet) {
    for (const SetRecipe& set : recipes()) {
        SCOPED_TRACE(set.name);
        TempDir dir;
        write_set(dir / "ours" / set.name, set);
        // Our set without its index, indexed by GDAL itself.
        copy_set_without_index(dir / "ours" / set.name, dir / "gdal");
        const fs::path copy = dir / "gdal" / (set.name + ".shp");
        // Without -ro, unlike in spatial_query, because the statement has to write the .qix.
        const auto r = test::run_command({"ogrinfo", "-q", copy.string(), "-sql", "CREATE SPATIAL INDEX ON " + set.name});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto ours = test::read_bytes(dir / "ours" / (set.name + ".qix"));
        const auto gdal = test::read_bytes(dir / "gdal" / (set.name + ".qix"));
        ASSERT_FALSE(gdal.empty());
        EXPECT_EQ(ours.size(), gdal.size());
        // Compared as a bool, so that a difference prints the message and not every byte of both
        // files.
        EXPECT_TRUE(ours == gdal) << "the index differs from the one GDAL builds";
        const test::Qix q = test::parse_qix(ours);
        EXPECT_EQ(q.error, "");
        if (set.shapes.size() > 1000) {
            // The four larger sets, from 2209 to 5000 shapes, must really have been split; the
            // single point need not be.
            EXPECT_GT(q.depth, 1);
        }
    }
}

TEST_F(QuadtreeIndexGdal, SpatialFiltersGiveTheSameFeaturesWithAndWithoutTheIndex) {
    const std::vector<SetRecipe> sets = recipes();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    for (const std::size_t which : {std::size_t{2}, std::size_t{4}}) {  // grid points, polygons
        const SetRecipe& set = sets[which];
        SCOPED_TRACE(set.name);
        TempDir dir;
        write_set(dir / "with" / set.name, set);
        copy_set_without_index(dir / "with" / set.name, dir / "without");
        // Inside out again, to be widened by the first shape.
        Rect all{1e300, 1e300, -1e300, -1e300};
        for (const Rect& r : set.shapes) {
            all.x0 = std::min(all.x0, r.x0), all.y0 = std::min(all.y0, r.y0);
            all.x1 = std::max(all.x1, set.shape_type == kShapePoint ? r.x0 : r.x1);
            all.y1 = std::max(all.y1, set.shape_type == kShapePoint ? r.y0 : r.y1);
        }
        std::size_t found = 0;
        for (int i = 0; i < 20; ++i) {
            // Small boxes, some with their edges exactly on grid points.
            const double w = (all.x1 - all.x0) * (0.02 + 0.1 * u(rng));
            // Between 2 and 12 percent of the height: 0.08 to 0.48 for the grid, which is 4 high.
            const double h = (all.y1 - all.y0) * (0.02 + 0.1 * u(rng));
            double x = all.x0 + (all.x1 - all.x0 - w) * u(rng), y = all.y0 + (all.y1 - all.y0 - h) * u(rng);
            // Every fourth box gets its lower left corner on a multiple of 1/8: 3.3 becomes 26 / 8
            // = 3.25. Both assignments belong to the if, being joined by a comma.
            if (i % 4 == 0) x = std::round(x * 8) / 8, y = std::round(y * 8) / 8;
            const Rect box{x, y, x + w, y + h};
            const Query with = spatial_query(dir / "with" / (set.name + ".shp"), box);
            const Query without = spatial_query(dir / "without" / (set.name + ".shp"), box);
            // Needed before the counts are compared: an unused index leaves matches at -1, which
            // would pass the upper limit below.
            EXPECT_TRUE(with.used_index);
            // If this copy had an index too, the comparison would set the index against itself.
            EXPECT_FALSE(without.used_index);
            EXPECT_EQ(with.fids, without.fids) << "box " << box.x0 << " " << box.y0 << " " << box.x1 << " " << box.y1;
            // The index narrows the candidates down well below the whole set.
            EXPECT_LT(with.matches, static_cast<int>(set.shapes.size()) / 2);
            EXPECT_GE(with.matches, static_cast<int>(with.fids.size()));
            found += with.fids.size();
        }
        // Guards against twenty empty answers that agree with each other.
        EXPECT_GT(found, 20u);  // the boxes hit features
    }
}

TEST_F(QuadtreeIndexGdal, GdalFollowsAnAlteredIndex) {
    const SetRecipe set = recipes()[1];  // 5000 points
    TempDir dir;
    write_set(dir / set.name, set);
    const fs::path qix = dir / (set.name + ".qix");
    const fs::path shp = dir / (set.name + ".shp");
    // Kept as raw bytes, because the node positions from parse_qix are used as offsets into this
    // buffer.
    auto bytes = test::read_bytes(qix);
    const test::Qix q = test::parse_qix(bytes);
    ASSERT_EQ(q.error, "");
    // Shape 1234 and a small box around it.
    const int k = 1234;
    const Rect& p = set.shapes[k];
    const Rect box{p.x0 - 0.001, p.y0 - 0.001, p.x0 + 0.001, p.y0 + 0.001};
    const Query before = spatial_query(shp, box);
    ASSERT_TRUE(before.used_index);
    EXPECT_TRUE(before.fids.count(k));

    // The index now names shape 0 where it named shape 1234: GDAL no longer
    // finds it although its point lies in the box.
    const test::QixNode* node = nullptr;
    std::size_t slot = 0;
    for (const auto& n : q.nodes)
        for (std::size_t i = 0; i < n.ids.size(); ++i)
            if (n.ids[i] == k) node = &n, slot = i;
    ASSERT_NE(node, nullptr);
    // The ids start 40 bytes into the node and take 4 bytes each, so slot 3 lies at position + 52.
    const std::size_t at = node->position + 40 + 4 * slot;
    // Four zero bytes are id 0 in either byte order. The length stays the same, so nothing behind
    // this place moves.
    std::memset(&bytes[at], 0, 4);
    std::string text(bytes.begin(), bytes.end());
    test::write_file(qix, text);
    const Query after = spatial_query(shp, box);
    EXPECT_TRUE(after.used_index);
    EXPECT_FALSE(after.fids.count(k));
    // The altered slot still holds an id, so the number of candidates is unchanged although one of
    // them is now another shape.
    EXPECT_EQ(after.matches, before.matches);
}

}  // namespace
}  // namespace grivlet
