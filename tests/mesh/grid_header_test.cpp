// Header numbers of the grid data sets (5 m/2 m/1 m, 10 m volcano, 10 m land
// use) that are not finite, out of range or at odds with the sheet: each is
// logged, naming the file and the number, the sheet is left out, and no grid
// grows past the limit its sheets allow. The grid files here stay small; a
// cap on the file size stops a run that would still write past it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "convert/mesh/mesh_datasets.h"
#include "mesh/mesh_fixtures.h"
#include "mesh_gdal/mesh_run.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using test::TempDir;
namespace fx = test::meshfx;
using test::meshrun::MeshRun;

// Caps the size of every file this process writes while it lives; a write
// beyond the cap fails (EFBIG) instead of killing the process.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = old_;
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

constexpr rlim_t kCap = 64LL * 1024 * 1024;

// Scans in and converts every sheet to the grid out/<name>.asc under the cap.
void grid_run(DataSet& ds, const std::filesystem::path& in, const std::filesystem::path& out,
              const std::string& name, MeshRun& run, rlim_t cap_bytes = kCap) {
    const FileSizeCap cap(cap_bytes);
    test::meshrun::convert(ds, in, out, name, {1}, run);
}

// The header text with the value of the line starting with key_utf8 replaced.
std::string with_value(const fx::LemHeader& h, const std::string& key_utf8, const std::string& value) {
    std::string t = cp932_to_utf8(fx::lem_header_text(h));
    const std::size_t at = t.find(key_utf8 + ",");
    const std::size_t from = at + key_utf8.size() + 1;
    t.replace(from, t.find('\r', from) - from, value);
    return utf8_to_cp932(t);
}

void put_5m(const std::filesystem::path& in, const fx::LemHeader& h, const std::string& header_text = "") {
    fx::put(in / "HEADER" / (h.name + ".CSV"), header_text.empty() ? fx::lem_header_text(h) : header_text);
    fx::put(in / "DATA" / (h.name + ".LEM"), fx::lem_file(h.rows, h.cols, [](int n, int c) { return n + c; }));
}

// "ncols …" to "yllcorner …" of a grid file.
std::string grid_corner_lines(const std::filesystem::path& grid) {
    const std::string text = test::read_file(grid);
    return text.substr(0, text.find("cellsize"));
}

std::string header_path(const std::filesystem::path& in, const std::string& title) {
    return (in / "HEADER" / (title + ".CSV")).string();
}

struct BadHeaderCase {
    const char* what;
    const char* key;    // header key whose value is replaced (UTF-8)
    const char* value;  // the value written
    const char* logged; // what the log says after the path
};

// One sound sheet A and a sheet B east of it whose header carries the fault.
// B is logged and left out; the grid is A alone.
TEST(GridHeader, FiveMetreSheetWithABadNumberIsLoggedAndLeftOut) {
    const BadHeaderCase cases[] = {
        // With both edges this far apart (and spacing 1) the band size overflowed.
        {"west edge far away", "区画左下Ｙ座標", "-1000000000000000000000",
         " のヘッダーの区画左下Ｙ座標（-1e+21）が正しくありません。"},
        {"east edge far away", "区画右上Ｙ座標", "100000000000000000",
         " のヘッダーの区画右上Ｙ座標（1e+17）が正しくありません。"},
        {"north edge far away", "区画右上Ｘ座標", "5000000000000000000",
         " のヘッダーの区画右上Ｘ座標（5e+18）が正しくありません。"},
        {"infinite north edge", "区画右上Ｘ座標", "inf", " のヘッダーの区画右上Ｘ座標（inf）が正しくありません。"},
        {"north edge not a number", "区画右上Ｘ座標", "nan", " のヘッダーの区画右上Ｘ座標（nan）が正しくありません。"},
        {"west edge beyond the plane zone", "区画左下Ｙ座標", "-200000000",
         " のヘッダーの区画左下Ｙ座標（-200000000）が正しくありません。"},
        {"points east-west", "東西方向の点数", "2147483647",
         " のヘッダーの東西方向の点数（2147483647）が正しくありません。"},
        {"points north-south", "南北方向の点数", "0", " のヘッダーの南北方向の点数（0）が正しくありません。"},
        {"spacing", "東西方向のデータ間隔", "-5", " のヘッダーの東西方向のデータ間隔（-5）が正しくありません。"},
        {"zone", "平面直角座標系番号", "25", " のヘッダーの平面直角座標系番号（25）が正しくありません。"},
        // One digit changed: the sheet is 43.5 km tall, its point counts say 1.5 km.
        {"south edge", "区画左下Ｘ座標", "-4200000",
         " のヘッダーの区画（東西 2000 m、南北 45000 m）が点数（400 × 300）とデータ間隔（5 m）に合いません。"},
        {"north edge unreadable", "区画右上Ｘ座標", "x300000", " のヘッダーの区画右上Ｘ座標（x300000）が正しくありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto in = dir / "in";
        put_5m(in, fx::sheet_5m("A", 0, 3000));
        const fx::LemHeader b = fx::sheet_5m("B", 2000, 3000);
        put_5m(in, b, with_value(b, c.key, c.value));
        Mesh5mDataSet ds;
        MeshRun run;
        grid_run(ds, in, dir / "out", "g", run);
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.log, (std::vector<std::string>{header_path(in, "B") + c.logged}));
        EXPECT_EQ(grid_corner_lines(dir / "out" / "g.asc"),
                  "ncols 400\r\nnrows 300\r\nxllcorner 0\r\nyllcorner 1500\r\n");
        // The points leave the sheet out as well.
        MeshRun points;
        test::meshrun::convert(ds, in, dir / "pts", "p", {0}, points);
        EXPECT_EQ(points.log, run.log);
    }
}

// The sample's three sheets with one bit flipped in a north edge: "-" becomes
// ",", the number cannot be read, and the edge would stay 0: the grid would
// grow from 800 x 600 to 800 x 8400 cells. The sheet is left out instead.
TEST(GridHeader, BitFlipInTheSampleIsLoggedNotGridded) {
    TempDir dir;
    const auto in = dir / "in";
    std::filesystem::copy(test::source_dir() / "samples" / "5m", in, std::filesystem::copy_options::recursive);
    const auto header = in / "HEADER" / "09LD1742.CSV";
    std::string text = test::read_file(header);
    const std::string key = J("区画右上Ｘ座標,-3900000");
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    text[at + key.size() - 8] ^= 0x01;  // '-' (0x2d) -> ',' (0x2c)
    fx::put(header, text);
    Mesh5mDataSet ds;
    MeshRun run;
    grid_run(ds, in, dir / "out", "mesh", run);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.log, (std::vector<std::string>{header.string() +
                                                 " のヘッダーの区画右上Ｘ座標（,3900000）が正しくありません。"}));
    EXPECT_EQ(grid_corner_lines(dir / "out" / "mesh.asc"),
              "ncols 400\r\nnrows 600\r\nxllcorner -8000\r\nyllcorner -42000\r\n");
}

TEST(GridHeader, VolcanoPointCountsAtOddsWithTheRectangle) {
    TempDir dir;
    const auto in = dir / "in";
    fx::LemHeader h;
    h.volcano = true;
    h.name = "V";
    h.zone = 8;
    h.cols = 100;
    h.rows = 8400;  // 80 in a sound header: the rectangle is 800 m tall
    h.west = 20000;
    h.east = 21000;
    h.south = 50000;
    h.north = 50800;
    fx::put(in / "HEADER" / "V.CSV", fx::lem_header_text(h));
    fx::put(in / "LEM" / "V.LEM", fx::lem_file(80, 100, [](int, int) { return 10; }));
    VolcanoDataSet ds;
    MeshRun run;
    grid_run(ds, in, dir / "out", "v", run);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.log, (std::vector<std::string>{
                           header_path(in, "V") +
                           " のヘッダーの区画（東西 1000 m、南北 800 m）が点数（100 × 8400）とデータ間隔（10 m）に合いません。"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "v.asc"));
    EXPECT_TRUE(run.host.completions.empty());
}

TEST(GridHeader, LandUseSheetNumberOutOfRange) {
    TempDir dir;
    const auto in = dir / "in";
    fx::put(in / "ludata" / "S890102.tdu", fx::tdu_file([](int, int) { return 3; }));
    // Sheet number 999999 would place the sheet 30,000 km south of the other.
    fx::put(in / "ludata" / "S89999999.tdu", fx::tdu_file([](int, int) { return 4; }));
    Landuse10mDataSet ds;
    MeshRun run;
    grid_run(ds, in, dir / "out", "lu", run);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.log, (std::vector<std::string>{(in / "ludata" / "S89999999.tdu").string() +
                                                 " の図郭番号（999999）が正しくありません。"}));
    EXPECT_EQ(grid_corner_lines(dir / "out" / "lu.asc"),
              "ncols 400\r\nnrows 300\r\nxllcorner -72000\r\nyllcorner 24000\r\n");
}

// Sound sheets far apart: the grid would be mostly no data, wider than the
// chosen sheets side by side with a band of 50 sheets between them. It is refused.
TEST(GridHeader, GridPastItsLimitIsRefused) {
    {
        TempDir dir;
        const auto in = dir / "in";
        put_5m(in, fx::sheet_5m("A", 0, 3000));
        put_5m(in, fx::sheet_5m("B", 52 * 2000, 3000));  // 53 sheets wide
        Mesh5mDataSet ds;
        MeshRun run;
        grid_run(ds, in, dir / "out", "g", run);
        EXPECT_EQ(run.log, std::vector<std::string>{"g.asc は大きすぎて作成できません。"});
        EXPECT_FALSE(std::filesystem::exists(dir / "out" / "g.asc"));
        // 52 sheets wide: two sheets and a band of 50 between them.
        put_5m(in, fx::sheet_5m("B", 51 * 2000, 3000));
        MeshRun fits;
        grid_run(ds, in, dir / "fits", "g", fits);
        EXPECT_EQ(fits.log, std::vector<std::string>{});
        EXPECT_EQ(grid_corner_lines(dir / "fits" / "g.asc"),
                  "ncols 20800\r\nnrows 300\r\nxllcorner 0\r\nyllcorner 1500\r\n");
    }
    {
        TempDir dir;
        const auto in = dir / "in";
        // Sheet numbers 0102 and 9902: 98 rows of sheets apart.
        fx::put(in / "ludata" / "S890102.tdu", fx::tdu_file([](int, int) { return 3; }));
        fx::put(in / "ludata" / "S899902.tdu", fx::tdu_file([](int, int) { return 4; }));
        Landuse10mDataSet ds;
        MeshRun run;
        grid_run(ds, in, dir / "out", "lu", run);
        EXPECT_EQ(run.log, std::vector<std::string>{"lu.asc は大きすぎて作成できません。"});
        EXPECT_FALSE(std::filesystem::exists(dir / "out" / "lu.asc"));
    }
}

// A grid whose writing fails (here: the file size cap) is named in the log;
// the run ends with the log, not the completion notice.
TEST(GridHeader, GridWriteFailureIsLogged) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> put;
        std::function<std::unique_ptr<DataSet>()> make;
    };
    const Case cases[] = {
        {"5 m", [](const std::filesystem::path& in) { put_5m(in, fx::sheet_5m("A", 0, 3000)); },
         [] { return std::unique_ptr<DataSet>(new Mesh5mDataSet); }},
        {"volcano",
         [](const std::filesystem::path& in) {
             fx::LemHeader h;
             h.volcano = true;
             h.name = "V";
             h.cols = 400;
             h.rows = 300;
             h.east = 4000;
             h.north = 3000;
             fx::put(in / "HEADER" / "V.CSV", fx::lem_header_text(h));
             fx::put(in / "LEM" / "V.LEM", fx::lem_file(300, 400, [](int, int) { return 123; }));
         },
         [] { return std::unique_ptr<DataSet>(new VolcanoDataSet); }},
        {"10 m land use",
         [](const std::filesystem::path& in) {
             fx::put(in / "ludata" / "S890102.tdu", fx::tdu_file([](int, int) { return 12; }));
         },
         [] { return std::unique_ptr<DataSet>(new Landuse10mDataSet); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.put(dir / "in");
        auto ds = c.make();
        MeshRun run;
        grid_run(*ds, dir / "in", dir / "out", "g", run, 64 * 1024);  // the grids are several hundred kB
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.log, std::vector<std::string>{"g.asc の書き込みに失敗しました。"});
        EXPECT_TRUE(run.host.completions.empty());
    }
}

}  // namespace
}  // namespace grivlet
