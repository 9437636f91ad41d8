// Layers converted together against each layer converted alone: files that
// several layers read (arc files, polygon files, attribute files) are read
// once per sheet for all of them, yet every output set must come out byte
// for byte as when its layer runs alone, and the error log must hold the
// lines of the lone runs in layer order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convert/dm2500/dm2500_job.h"
#include "dm2500/dm2500_test_support.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using namespace dm2500test;

// Square ring id (0,0)-(10,10) of code, and a two-point line.
std::vector<std::string> ring(int code, int id) { return arc(code, 0, id, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}); }
std::vector<std::string> line(int code, int id) { return arc(code, 0, id, {{1, 1}, {2, 3}}); }

class Dm2500Together : public ::testing::Test {
protected:
    // A sheet with problems in most files: missing records, wrong codes,
    // dropped polygons, missing files, counts the file does not hold.
    void add_sheet(const std::string& name, bool short_gyousei) {
        const fs::path s = in_.path() / name;
        if (short_gyousei)
            write_records(s / "GYOUSEI/GYOUSEI.ARC", 3, ring(1101, 1));  // ends before its 3 records
        else
            write_records(s / "GYOUSEI/GYOUSEI.ARC", 3, cat({ring(1101, 1), ring(1101, 2), line(1101, 3)}));
        write_records(s / "GYOUSEI/SI_TYO.PGN", 3,
                      cat({polygon(1101, 10, {1}), polygon(1101, 11, {99}), polygon(1101, 12, {3})}));
        write_records(s / "GYOUSEI/SI_TYO.ATR", 3,
                      {"A1101,10,2,13101,千代田区", "A1101,55,2,13102,中央区", "A1102,12,2,13103,港区"});
        // No TYOME.PGN: the layers reading it with the report flag log it.
        write_records(s / "GYOUSEI/TYOME.ATR", 1, {"A1101,20,3,13101,1,丸の内"});

        write_records(s / "ROAD/ROADNTWK.ARC", 2, cat({line(2101, 1), line(2101, 2)}));
        write_records(s / "ROAD/ROADNTWK.NOD", 3, {"1,1,0,0", "2,1,1,1", "3,1,2,3"});
        write_records(s / "ROAD/ROADNTWK.TIE", 3, {"1,1,2", "2,2,7"});  // a missing node; one record short
        write_records(s / "ROAD/ROAD.ATR", 3, {"L2101,1,2,内堀通り,別名", "L2101,9,1,無い道", "L2102,2,1,違う道"});

        write_records(s / "GAIKU/GAIKU.ARC", 1, ring(1103, 1));
        write_records(s / "GAIKU/GAIKU.PGN", 1, polygon(1103, 5, {1}));
        write_records(s / "GAIKU/GAIKU.ATR", 1, {"A1103,5,7,13101,1,丸の内,1,一,2,二"});

        write_records(s / "OTHERS/OTHERS.ARC", 3, cat({line(2300, 1), ring(6200, 2), line(2300, 3)}));
        write_records(s / "OTHERS/TETUDOU.ATR", 2, {"L2300,1,1,山手線", "L2300,8,1,無い線"});
        write_records(s / "OTHERS/ZYOUTI.PGN", 1, polygon(6200, 4, {2}));
        write_records(s / "OTHERS/ZYOUTI.ATR", 2, {"A6200,4,1,日比谷公園"});  // one record short
        write_records(s / "OTHERS/EKI.PNT", 2, {"P8001,1,5.0,5.0", "P8001,2,6.0,6.0"});
        write_records(s / "OTHERS/EKI.ATR", 2, {"P8001,1,1,東京", "P8002,2,1,有楽町"});

        write_records(s / "KOKUDOU/KOKUDOU.ARC", 4,
                      cat({line(2110, 1), line(2101, 2), line(2112, 3), line(2101, 4)}));
        write_records(s / "KOKUDOU/KOKUDOU.ATR", 4,
                      {"L2110,1,1,国道1号", "L2101,2,2,1,1", "L2112,3,2,9,2", "L2101,4,2,2,1"});
        write_records(s / "KOKUDOU/KOKUDOU.NOD", 2, {"1,1,0,0", "2,1,1,1"});
        write_records(s / "KOKUDOU/KOKUDOU.TIE", 2, {"1,1,2", "5,1,2"});

        write_records(s / "KASEN/KASEN.ARC", 3, cat({line(5122, 1), ring(5121, 2), line(5121, 3)}));
        write_records(s / "KASEN/KASEN.PGN", 2, cat({polygon(5121, 10, {2}), polygon(5121, 11, {3})}));
        write_records(s / "KASEN/KASEN.ATR", 4,
                      {"L5122,1,1,多摩川", "A5121,10,3,多摩川,1,1", "A5121,11,3,多摩川,3,2", "A5121,12,1,無い"});
    }

    // Layers into folder; the files it holds afterwards (name -> bytes).
    std::map<std::string, std::string> run(const std::vector<int>& layers, const fs::path& folder) {
        fs::create_directories(folder);
        Dm2500Request r;
        r.sheet_names = {"09AB001", "09AB002", "09AB003"};
        for (int l : layers) r.layer_on[static_cast<std::size_t>(l - 1)] = 1;
        const char* names[] = {"road",   "roadnode", "roadntwk", "gyosei",   "si_tyo",   "si_tyon",
                               "tyome",  "tyomen",   "gaiku",    "gaikun",   "tatemono", "mizu",
                               "tetudo", "zyouti",   "eki",      "sankaku",  "kokudoc",  "kokunode",
                               "kokuntwk", "kokudok", "kasenc",  "kasenk",   ""};
        for (std::size_t i = 0; i < r.layer_names.size(); ++i) r.layer_names[i] = names[i];
        r.input_folder = in_.path();
        r.output_folder = folder;
        r.zone = 9;
        RecordingHost host;
        EXPECT_TRUE(run_dm2500(r, host));
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(folder))
            files[e.path().filename().string()] = test::read_file(e.path());
        return files;
    }

    test::TempDir in_, out_;
};

TEST_F(Dm2500Together, EveryLayerAsIfItRanAlone) {
    add_sheet("09AB001", false);
    add_sheet("09AB002", true);
    add_sheet("09AB003", false);
    std::vector<int> all;
    std::map<std::string, std::string> alone;
    std::string alone_log;
    for (int layer = 1; layer < kDm2500ImageLayer; ++layer) {
        all.push_back(layer);
        auto files = run({layer}, out_.path() / ("layer" + std::to_string(layer)));
        alone_log += files["errorlog.txt"];
        files.erase("errorlog.txt");
        for (auto& [name, bytes] : files) {
            ASSERT_EQ(alone.count(name), 0u) << name;
            alone[name] = std::move(bytes);
        }
    }
    auto together = run(all, out_.path() / "all");
    const std::string together_log = together["errorlog.txt"];
    together.erase("errorlog.txt");

    // Every layer wrote something, and the sets are the same files with the same bytes.
    EXPECT_GE(alone.size(), 60u);
    std::vector<std::string> differing;
    for (const auto& [name, bytes] : alone) {
        const auto it = together.find(name);
        if (it == together.end() || it->second != bytes) differing.push_back(name);
    }
    EXPECT_EQ(differing, std::vector<std::string>{});
    EXPECT_EQ(together.size(), alone.size());

    // The log: the lone runs' lines in layer order; many layers log here,
    // some of them the same problems of a shared file.
    const std::string log = cp932_to_utf8(together_log);
    EXPECT_EQ(log, cp932_to_utf8(alone_log));
    EXPECT_GE(std::count(log.begin(), log.end(), '\n'), 40);
    for (const char* text : {"SI_TYO.PGN :: CODE=1101 , ID=11 (ARCID=99)", "TYOME.PGN がオープン出来ません。",
                             "GYOUSEI.ARC のレコード数が違います。", "KASEN.ATR :: CODE=5121 , ID=12"})
        EXPECT_NE(log.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace grivlet
