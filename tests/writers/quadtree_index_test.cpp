#include "writers/quadtree_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "support/qix_read.h"
#include "support/test_support.h"
#include "writers/buffered_file.h"
#include "writers/output_options.h"
#include "writers/shape_writer.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::Qix;
using test::QixNode;
using test::TempDir;

Qix parse(const std::vector<unsigned char>& bytes) { return test::parse_qix({bytes.begin(), bytes.end()}); }

bool within(const ShapeBox& b, const QixNode& n) {
    return b.xmin >= n.xmin && b.xmax <= n.xmax && b.ymin >= n.ymin && b.ymax <= n.ymax;
}

ShapeBox bounds_of(const std::vector<ShapeBox>& boxes) {
    ShapeBox r = boxes.front();
    for (const ShapeBox& b : boxes) {
        r.xmin = std::min(r.xmin, b.xmin), r.ymin = std::min(r.ymin, b.ymin);
        r.xmax = std::max(r.xmax, b.xmax), r.ymax = std::max(r.ymax, b.ymax);
    }
    return r;
}

TEST(QuadtreeIndex, DepthGrowsOneLevelPerDoublingPastFourShapesPerNode) {
    const struct {
        std::size_t shapes;
        int depth;
    } cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}, {4096, 10},
                 {8193, 12}, {std::size_t{1} << 30, 12}};
    for (const auto& c : cases) EXPECT_EQ(quadtree_depth(c.shapes), c.depth) << c.shapes << " shapes";
}

TEST(QuadtreeIndex, OneShapeIsTheRootAlone) {
    const std::vector<ShapeBox> one = {{1.5, 2.5, 1.5, 2.5}};
    const auto bytes = quadtree_index_bytes(one, one[0]);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 16u + 44u + 4u);
    const Qix q = parse(*bytes);
    ASSERT_EQ(q.error, "");
    EXPECT_EQ(q.shape_count, 1);
    EXPECT_EQ(q.depth, 0);
    ASSERT_EQ(q.nodes.size(), 1u);
    EXPECT_EQ(q.nodes[0].offset, 0u);
    EXPECT_EQ(q.nodes[0].ids, std::vector<int>{0});
    EXPECT_EQ(q.nodes[0].xmin, 1.5);
    EXPECT_EQ(q.nodes[0].ymax, 2.5);
}

// The tree's rules on sets of every kind: each shape exactly once, in a node
// whose box holds its box and in none of that node's children (it went as deep
// as it fits); children inside their parents; no empty leaf; no node with one
// child and no shapes; the levels within the depth.
TEST(QuadtreeIndex, EveryShapeOnceInTheDeepestNodeThatHoldsIt) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0, 1000);
    std::vector<std::pair<std::string, std::vector<ShapeBox>>> sets;
    {
        std::vector<ShapeBox> b;  // points at random
        for (int i = 0; i < 3000; ++i) {
            const double x = u(rng), y = u(rng) / 2;
            b.push_back({x, y, x, y});
        }
        sets.emplace_back("random points", b);
    }
    {
        std::vector<ShapeBox> b;  // a grid of points, many on the lines where nodes split
        for (int i = 0; i <= 40; ++i)
            for (int k = 0; k <= 20; ++k) b.push_back({i * 25.0, k * 25.0, i * 25.0, k * 25.0});
        sets.emplace_back("grid points", b);
    }
    {
        std::vector<ShapeBox> b;  // boxes of every size, some across the whole set
        std::exponential_distribution<double> size(0.05);
        for (int i = 0; i < 2000; ++i) {
            const double x = u(rng), y = u(rng);
            b.push_back({x, y, std::min(1000.0, x + size(rng)), std::min(1000.0, y + size(rng))});
        }
        b.push_back({0, 0, 1000, 1000});
        sets.emplace_back("boxes", b);
    }
    sets.emplace_back("one place", std::vector<ShapeBox>(50, ShapeBox{7, 7, 7, 7}));
    sets.emplace_back("a column", [] {
        std::vector<ShapeBox> b;
        for (int i = 0; i < 100; ++i) b.push_back({3, i * 1.0, 3, i + 0.5});
        return b;
    }());

    for (const auto& [name, boxes] : sets) {
        SCOPED_TRACE(name);
        const auto bytes = quadtree_index_bytes(boxes, bounds_of(boxes));
        ASSERT_TRUE(bytes);
        const Qix q = parse(*bytes);
        ASSERT_EQ(q.error, "");
        EXPECT_EQ(q.shape_count, static_cast<int>(boxes.size()));
        EXPECT_EQ(q.depth, quadtree_depth(boxes.size()));
        std::vector<int> seen(boxes.size(), 0);
        std::vector<std::size_t> parent_of(q.nodes.size(), 0), path;
        for (std::size_t i = 0; i < q.nodes.size(); ++i) {
            const QixNode& n = q.nodes[i];
            while (path.size() > static_cast<std::size_t>(n.depth)) path.pop_back();
            if (!path.empty()) {
                const QixNode& p = q.nodes[path.back()];
                EXPECT_TRUE(n.xmin >= p.xmin && n.xmax <= p.xmax && n.ymin >= p.ymin && n.ymax <= p.ymax);
            }
            path.push_back(i);
            EXPECT_LT(n.depth, std::max(q.depth, 1));
            EXPECT_FALSE(n.subnodes == 0 && n.ids.empty()) << "empty leaf at " << n.position;
            EXPECT_FALSE(n.subnodes == 1 && n.ids.empty()) << "lone child not promoted at " << n.position;
            EXPECT_TRUE(std::is_sorted(n.ids.begin(), n.ids.end()));
            for (const int id : n.ids) {
                ASSERT_GE(id, 0);
                ASSERT_LT(id, static_cast<int>(boxes.size()));
                ++seen[static_cast<std::size_t>(id)];
                EXPECT_TRUE(within(boxes[static_cast<std::size_t>(id)], n)) << "shape " << id;
            }
            // The children follow the node: none may hold one of its shapes.
            std::size_t child = i + 1;
            for (int s = 0; s < n.subnodes; ++s) {
                ASSERT_LT(child, q.nodes.size());
                for (const int id : n.ids)
                    EXPECT_FALSE(within(boxes[static_cast<std::size_t>(id)], q.nodes[child]))
                        << "shape " << id << " could go deeper";
                // Skip the child's subtree to reach its next sibling.
                const std::size_t end = q.nodes[child].position + 44 + 4 * q.nodes[child].ids.size() +
                                        q.nodes[child].offset;
                ++child;
                while (child < q.nodes.size() && q.nodes[child].position < end) ++child;
            }
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(boxes.size()));
    }
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void write_points(ShapeWriter& w, const fs::path& base, int n) {
    w.clear_fields(1);
    w.define_field("N", 'N', 5, 0);
    ASSERT_TRUE(w.create(base, kShapePoint));
    w.extent[0] = 0, w.extent[1] = 0, w.extent[2] = n, w.extent[3] = n;
    for (int i = 0; i < n; ++i) {
        w.fields[0].value = std::to_string(i);
        w.write_point(i, n - i);
    }
}

TEST(QuadtreeIndex, WrittenWithTheSetUnlessLeftOut) {
    TempDir dir;
    ShapeWriter w;
    write_points(w, dir / "pts", 30);
    ASSERT_TRUE(w.close(-1));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pts.cpg", "pts.dbf", "pts.qix", "pts.shp", "pts.shx"}));
    const Qix q = test::parse_qix(test::read_bytes(dir / "pts.qix"));
    EXPECT_EQ(q.error, "");
    EXPECT_EQ(q.shape_count, 30);

    // Left out: the index of the earlier set under the name goes too (it
    // would describe other records).
    {
        OutputOptions no_index;
        no_index.spatial_index = false;
        const ScopedOutputOptions scoped(no_index);
        write_points(w, dir / "pts", 10);
        ASSERT_TRUE(w.close(-1));
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pts.cpg", "pts.dbf", "pts.shp", "pts.shx"}));

    // An empty set and a table leave none; an empty set removes an earlier one.
    write_points(w, dir / "pts", 12);
    ASSERT_TRUE(w.close(-1));
    ASSERT_TRUE(fs::exists(dir / "pts.qix"));
    write_points(w, dir / "pts", 0);
    ASSERT_TRUE(w.close(-1));
    ASSERT_TRUE(w.create_table_only(dir / "t"));
    w.write_attributes();
    ASSERT_TRUE(w.close_table_only());
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"t.cpg", "t.dbf"}));
}

// The index of a set is made from the boxes read back from its .shp: through
// buffers of every size (a record split across refills), lines and points,
// the same bytes as from the boxes themselves; a file short of the records it
// should hold gives no index.
TEST(QuadtreeIndex, BoxesReadBackFromTheShapeFile) {
    TempDir dir;
    OutputOptions no_index;
    no_index.spatial_index = false;
    const ScopedOutputOptions scoped(no_index);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<ShapeBox> line_boxes;
    ShapeWriter w;
    w.clear_fields(1);
    w.define_field("N", 'N', 5, 0);
    ASSERT_TRUE(w.create(dir / "lines", kShapePolyline));
    for (int i = 0; i < 300; ++i) {
        const ShapePoint p[3] = {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}};
        ShapeHeader h = header_for(p, 1 + i % 3, kShapePolyline);
        h.part_count = 1;
        line_boxes.push_back({h.xmin, h.ymin, h.xmax, h.ymax});
        w.write_line(h, p);
    }
    w.extent[0] = 0, w.extent[1] = 0, w.extent[2] = 100, w.extent[3] = 100;
    ASSERT_TRUE(w.close(-1));
    write_points(w, dir / "pts", 200);
    ASSERT_TRUE(w.close(-1));
    std::vector<ShapeBox> point_boxes;
    for (int i = 0; i < 200; ++i) point_boxes.push_back({1.0 * i, 200.0 - i, 1.0 * i, 200.0 - i});

    const struct {
        const char* set;
        const std::vector<ShapeBox>& boxes;
        ShapeBox bounds;
    } sets[] = {{"lines", line_boxes, {0, 0, 100, 100}}, {"pts", point_boxes, {0, 0, 200, 200}}};
    for (const auto& c : sets) {
        const auto expected = quadtree_index_bytes(c.boxes, c.bounds);
        ASSERT_TRUE(expected);
        const fs::path shp = dir / (std::string(c.set) + ".shp");
        for (const std::size_t buffer : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.set) + ", buffer " + std::to_string(buffer));
            BufferedFile out;
            ASSERT_TRUE(out.create(dir / "read.qix"));
            EXPECT_TRUE(write_quadtree_index_of_shp(shp, c.boxes.size(), c.bounds, out, 1, buffer));
            ASSERT_TRUE(out.close());
            EXPECT_EQ(test::read_bytes(dir / "read.qix"), std::vector<std::uint8_t>(expected->begin(), expected->end()));
        }
        BufferedFile out;
        ASSERT_TRUE(out.create(dir / "more.qix"));
        EXPECT_FALSE(write_quadtree_index_of_shp(shp, c.boxes.size() + 1, c.bounds, out, 1, 7)) << c.set;
        EXPECT_FALSE(write_quadtree_index_of_shp(dir / "missing.shp", 1, c.bounds, out)) << c.set;
    }
}

// Built on several threads, the index is the same bytes: sets large enough
// to be placed in several chunks and sorted in several runs, from boxes and
// from a shapefile; a file short of its records fails on any number.
TEST(QuadtreeIndex, AnyThreadsGiveTheSameBytes) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(0, 1000);
    std::exponential_distribution<double> size(0.1);
    std::vector<ShapeBox> points, boxes;
    for (int i = 0; i < 150000; ++i) {
        const double x = u(rng), y = u(rng) / 3;
        points.push_back({x, y, x, y});
    }
    for (int i = 0; i < 9000; ++i) {
        const double x = u(rng), y = u(rng);
        boxes.push_back({x, y, std::min(1000.0, x + size(rng)), std::min(1000.0, y + size(rng))});
    }
    for (const auto* set : {&points, &boxes}) {
        const auto one = quadtree_index_bytes(*set, bounds_of(*set), 1);
        ASSERT_TRUE(one);
        EXPECT_GT(parse(*one).depth, 6);
        for (const int threads : {2, 3, 8}) {
            SCOPED_TRACE(std::to_string(set->size()) + " shapes, " + std::to_string(threads) + " threads");
            const auto many = quadtree_index_bytes(*set, bounds_of(*set), threads);
            ASSERT_TRUE(many);
            EXPECT_TRUE(*many == *one);
        }
    }

    TempDir dir;
    OutputOptions no_index;
    no_index.spatial_index = false;
    const ScopedOutputOptions scoped(no_index);
    ShapeWriter w;
    write_points(w, dir / "pts", 6000);
    ASSERT_TRUE(w.close(-1));
    std::vector<ShapeBox> written;
    for (int i = 0; i < 6000; ++i) written.push_back({1.0 * i, 6000.0 - i, 1.0 * i, 6000.0 - i});
    const ShapeBox bounds{0, 0, 6000, 6000};
    const auto expected = quadtree_index_bytes(written, bounds);
    ASSERT_TRUE(expected);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        BufferedFile out;
        ASSERT_TRUE(out.create(dir / "read.qix"));
        EXPECT_TRUE(write_quadtree_index_of_shp(dir / "pts.shp", written.size(), bounds, out, threads, 4096));
        ASSERT_TRUE(out.close());
        EXPECT_EQ(test::read_bytes(dir / "read.qix"), std::vector<std::uint8_t>(expected->begin(), expected->end()));
        BufferedFile more;
        ASSERT_TRUE(more.create(dir / "more.qix"));
        EXPECT_FALSE(write_quadtree_index_of_shp(dir / "pts.shp", written.size() + 1, bounds, more, threads, 4096));
    }
}

TEST(QuadtreeIndex, AnIndexThatCannotBeWrittenFailsTheWholeSet) {
    TempDir dir;
    fs::create_directory(dir / "pts.qix");  // takes no file
    ShapeWriter w;
    write_points(w, dir / "pts", 30);
    EXPECT_FALSE(w.close(-1));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"pts.qix"});
}

// A disk that fills up while the index is written (it is the set's largest
// file here): the set is not left behind without it, nor reported written.
TEST(QuadtreeIndex, AnIndexThatRunsOutOfDiskFailsTheWholeSet) {
    std::vector<ShapeBox> boxes;
    for (int i = 0; i < 400; ++i) boxes.push_back({i * 1.0, (i * 7 % 400) * 1.0, i * 1.0, (i * 7 % 400) * 1.0});
    const auto index = quadtree_index_bytes(boxes, {0, 0, 399, 399});
    ASSERT_TRUE(index);
    const std::uint64_t shp_bytes = 100 + 28 * boxes.size();
    ASSERT_GT(index->size(), shp_bytes + 512) << "the index must be the largest file of the set";

    TempDir dir;
    test::FileSizeLimit full_disk(shp_bytes + 256);
    ShapeWriter w;
    w.clear_fields(1);
    w.define_field("H", 'N', 1, 0);
    ASSERT_TRUE(w.create(dir / "pts", kShapePoint));
    w.fields[0].value = "1";
    for (const ShapeBox& b : boxes) w.write_point(b.xmin, b.ymin);
    EXPECT_FALSE(w.close(0));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace grivlet
