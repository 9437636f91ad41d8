/*
 * Writes one fixed batch of shapefile sets into a temporary folder, closes them together with
 * close_sets, and keeps the result and the bytes of every file left there. The run with one job is
 * checked against a literal file list and log text, then serves as the reference for the runs with
 * more jobs. The batch mixes sets that succeed, overflow, are empty or fail, so the log's order
 * and the overall result are compared as well as the files.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "job/close_sets.h"
#include "platform/cp932.h"
#include "support/test_support.h"
#include "writers/output_options.h"

namespace grivlet {
namespace {

using test::TempDir;

struct Closed {
    bool ok = false;
    std::map<std::string, std::string> files;  // name -> bytes, errorlog.txt included
};

// Six outputs of a run closed together under a file size limit of 64 KB:
// lines with a projection, points whose number fields overflow, a table with
// an overflow, an empty set, a set too large for the limit, and more lines.
Closed close_run(const std::filesystem::path& dir, int jobs) {
    OutputOptions options;
    options.jobs = jobs;
    // close_sets takes no job count as an argument, so the count reaches it through these options,
    // which must stay in scope until it returns.
    const ScopedOutputOptions scoped(options);
    const test::FileSizeLimit full_disk(64 * 1024);
    ErrorLog log;
    EXPECT_TRUE(log.open(dir));

    // Owns the writers through pointers, so the address add returns stays valid when the vector
    // grows.
    std::vector<std::unique_ptr<ShapeWriter>> writers;
    std::vector<ClosingSet> closing;
    const auto add = [&](const std::string& name, int type, int width) {
        auto w = std::make_unique<ShapeWriter>();
        w->clear_fields(2);
        w->define_field("N", 'N', 3, 0);
        w->define_field("T", 'C', width, 0);
        // Type 0 stands for a table without geometry.
        EXPECT_TRUE(type == 0 ? w->create_table_only(dir / text_to_path(J(name)))
                              : w->create(dir / text_to_path(J(name)), type));
        writers.push_back(std::move(w));
        return writers.back().get();
    };
    const auto lines = [&](const std::string& name, int count, int zone) {
        ShapeWriter* w = add(name, kShapePolyline, 4);
        for (int i = 0; i < count; ++i) {
            const ShapePoint p[2] = {{i * 1.0, i * 2.0}, {i * 1.0 + 3, (i % 17) * 5.0}};
            w->fields[0].value = std::to_string(i % 1000);
            w->write_line(header_for(p, 2, kShapePolyline), p);
        }
        // The box must cover all the lines: with 600 of them x ends at 599 + 3 = 602 and y at 2 *
        // 599 = 1198, inside 603 and 1200.
        w->extent[0] = 0, w->extent[1] = 0, w->extent[2] = count + 3, w->extent[3] = 2 * count;
        closing.push_back(ClosingSet::set(*w, zone));
    };
    lines("道路", 600, 9);
    ShapeWriter* points = add("点", kShapePoint, 8);
    // i from 250 to 299 gives 1000 to 1196, four digits in a field of width 3: the 50 values the
    // log reports.
    for (int i = 0; i < 300; ++i) {
        points->fields[0].value = std::to_string(i * 4);  // 1000 and above do not fit
        points->fields[1].value = "abc";
        points->write_point(i, -i);
    }
    closing.push_back(ClosingSet::set(*points, 2009));
    ShapeWriter* table = add("表", 0, 10);
    // "-100" needs four characters with its sign, so it is the one value that overflows.
    for (const char* n : {"5", "-100", "12"}) {
        table->fields[0].value = n;
        table->write_attributes();
    }
    closing.push_back(ClosingSet::table_only(*table));
    closing.push_back(ClosingSet::set(*add("空", kShapePoint, 1), 9));
    ShapeWriter* big = add("big", kShapePoint, 250);
    // Each .dbf record takes 1 + 3 + 250 = 254 bytes, so 400 of them need 101,600 bytes, past the
    // limit of 65,536.
    for (int i = 0; i < 400; ++i) big->write_point(i, i);
    closing.push_back(ClosingSet::set(*big, 9, J("大きな図形を作成できません。\n")));
    // With zone -1 the set gets no .prj.
    lines("川", 500, -1);

    Closed closed;
    closed.ok = close_sets(closing, log);
    RecordingHost host;
    EXPECT_TRUE(log.finish(host, completion_text_shape()));
    for (const auto& e : std::filesystem::directory_iterator(dir))
        closed.files[e.path().filename().string()] = test::read_file(e.path());
    return closed;
}

TEST(CloseSets, ManyJobsGiveTheFilesLogAndResultOfOne) {
    TempDir one_dir;
    const Closed one = close_run(one_dir.path(), 1);
    EXPECT_FALSE(one.ok);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : one.files) names.push_back(path_to_text(name));
    // The failed set and the empty one leave nothing; tables have no .qix.
    const std::vector<std::string> expected = {
        "errorlog.txt", J("川.cpg"), J("川.dbf"), J("川.qix"), J("川.shp"), J("川.shx"),
        J("点.cpg"), J("点.dbf"), J("点.prj"), J("点.qix"), J("点.shp"), J("点.shx"),
        J("表.cpg"), J("表.dbf"),
        J("道路.cpg"), J("道路.dbf"), J("道路.prj"), J("道路.qix"), J("道路.shp"), J("道路.shx")};
    // The map is ordered by the names on disk, which path_to_text may reorder, so both lists are
    // sorted before comparing.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want);
    // In list order, whatever order the sets finished in.
    EXPECT_EQ(one.files.at("errorlog.txt"), J("点: 50 values did not fit field N\r\n"
                                               "表: 1 values did not fit field N\r\n"
                                               "大きな図形を作成できません。\r\n"));

    for (const int jobs : {2, 3, 8}) {
        SCOPED_TRACE(jobs);
        TempDir dir;
        const Closed many = close_run(dir.path(), jobs);
        EXPECT_EQ(many.ok, one.ok);
        // Equal counts, with each reference name found below, rule out extra files too.
        ASSERT_EQ(many.files.size(), one.files.size());
        for (const auto& [name, bytes] : one.files) {
            ASSERT_TRUE(many.files.count(name)) << name;
            EXPECT_TRUE(many.files.at(name) == bytes) << name;
        }
    }
}

}  // namespace
}  // namespace grivlet
