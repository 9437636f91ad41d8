// 25000b end to end: the sample sheet and small sheets written here converted
// by grivlet-cli; every output set read back with GDAL's ogrinfo (kinds,
// counts, fields, decoded values, valid and oriented rings, the JGD2000
// projection file), and the error log of features that cannot be converted.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "convert/xml/sdf25k_layers.h"
#include "dialogs/catalogue.h"
#include "platform/cp932.h"
#include "support/ogr_read.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ogr::Feature;
using test::ogr::features;
using test::ogr::ogrinfo;
using test::ogr::sql;

class Sdf25kGdal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::have_program("ogrinfo")) << "ogrinfo (GDAL) is not installed: scripts/install-deps";
    }
    TempDir out;
};

std::string so(const fs::path& file) { return ogrinfo({"-so", "-al", file.string()}, false); }

void expect_fields(const fs::path& file, const std::vector<std::string>& lines) {
    const std::string text = so(file);
    for (const auto& l : lines) EXPECT_NE(text.find("\n" + l + "\n"), std::string::npos) << l << "\n" << text;
}

// The values of one field over the features, in order. GDAL reads a blank
// text field as "(null)"; an empty number is written as 0.
std::vector<std::string> column(const std::vector<Feature>& fs, const std::string& field) {
    std::vector<std::string> v;
    for (const auto& f : fs) v.push_back(f.fields.at(field));
    return v;
}

// Every named field of one feature.
void expect_values(const Feature& f, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) EXPECT_EQ(f.fields.at(name), value) << name;
}

std::vector<std::string> geometries(const std::vector<Feature>& fs) {
    std::vector<std::string> v;
    for (const auto& f : fs) v.push_back(f.geometry);
    return v;
}

using Strings = std::vector<std::string>;

// grivlet-cli convert 25000b in out [--layer n]... --quiet
test::CommandResult convert(const fs::path& in, const fs::path& out, const std::vector<int>& layers = {}) {
    std::vector<std::string> argv = {test::cli_path().string(), "convert", "25000b", in.string(), out.string()};
    for (int l : layers) {
        argv.push_back("--layer");
        argv.push_back(std::to_string(l));
    }
    argv.push_back("--quiet");
    return test::run_command(argv);
}

// The layer table's rows are the dialog's layers, one for one: kinds agree
// with the [DBF] marks, and every row's first field is the 16-byte ID.
TEST(Sdf25kLayers, RowsAreTheDialogsLayers) {
    const auto& layers = xml::sdf25k_layers();
    const DialogSpec* dialog = find_dialog_spec("25000b");
    ASSERT_TRUE(dialog);
    ASSERT_EQ(layers.size(), dialog->layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(dialog->layers[i].caption);
        EXPECT_EQ(layers[i].kind == xml::kTableOnly, dialog->layers[i].table_only);
        ASSERT_FALSE(layers[i].fields.empty());
        EXPECT_LE(layers[i].fields.size(), 16u);
        EXPECT_EQ(layers[i].fields[0].dbf_name, "ID");
        EXPECT_EQ(layers[i].fields[0].width, 16);
    }
}

TEST_F(Sdf25kGdal, SampleSheetThroughTheCommandLine) {
    const auto r = convert(test::source_dir() / "samples" / "25000b", out.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));

    // Every set, with its kind and count; the four tables are .dbf only.
    const std::map<std::string, std::pair<std::string, std::size_t>> sets = {
        {"dourokukan", {"Line String", 5}},   {"dourosetten", {"Point", 2}},    {"suiiki", {"Polygon", 1}},
        {"suiikikai", {"Line String", 1}},    {"gyousei", {"Polygon", 1}},      {"gyouseikai", {"Line String", 1}},
        {"gyouseidaihyoten", {"Point", 1}},   {"tetsudokukan", {"Line String", 1}},
        {"tetsudosetten", {"Point", 1}},      {"kasenkukan", {"Line String", 1}}, {"kasensetten", {"Point", 1}},
        {"kijunten", {"Point", 1}},           {"meshhyoko", {"Point", 1}},     {"kokyoshisetsu", {"Point", 1}},
        {"chimei", {"Point", 1}},
    };
    for (const auto& [name, kind] : sets) {
        SCOPED_TRACE(name);
        const fs::path shp = out / (name + ".shp");
        ASSERT_TRUE(fs::exists(shp));
        const std::string text = so(shp);
        EXPECT_NE(text.find("Geometry: " + kind.first + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Feature Count: " + std::to_string(kind.second) + "\n"), std::string::npos) << text;
        // Geographic JGD2000, as GDAL reads the projection file.
        EXPECT_NE(text.find("GEOGCRS[\"JGD2000\""), std::string::npos) << text;
        EXPECT_EQ(test::read_file(out / (name + ".prj")),
                  R"(GEOGCS["GCS_JGD_2000",DATUM["D_JGD_2000",SPHEROID["GRS_1980",6378137.0,298.257222101]],)"
                  R"(PRIMEM["Greenwich",0],UNIT["Degree",0.0174532925199433]])");
        EXPECT_EQ(test::read_file(out / (name + ".cpg")).substr(0, 5), "932");
    }
    for (const char* table : {"hashi", "tonneru", "yukiooi", "eki"}) {
        EXPECT_TRUE(fs::exists(out / (std::string(table) + ".dbf"))) << table;
        EXPECT_FALSE(fs::exists(out / (std::string(table) + ".shp"))) << table;
    }

    // Road sections: two route numbers by two names give four records, route
    // numbers the outer loop; each coded facility field takes the first
    // reference carrying its code (the bridge and the tunnel both kept).
    expect_fields(out / "dourokukan.shp",
                  {"ID: String (16.0)", "NAMAE: String (50.0)", "JOUTAI: String (20.0)", "YURYO: String (10.0)",
                   "SYUBETSU: String (20.0)", "KOKUBANGO: Integer (6.0)", "FUKUIN: String (20.0)",
                   "SONKIKAN: String (20.0)", "HASHI: String (16.0)", "TONNERU: String (16.0)",
                   "YUKIOOI: String (16.0)"});
    const auto roads = features(out / "dourokukan.shp");
    ASSERT_EQ(roads.size(), 5u);
    EXPECT_EQ(column(roads, "ID"), (Strings{"RdCL000001", "RdCL000001", "RdCL000001", "RdCL000001", "RdCL000002"}));
    EXPECT_EQ(column(roads, "KOKUBANGO"), (Strings{"1", "1", "15", "15", "0"}));
    EXPECT_EQ(column(roads, "NAMAE"), (Strings{"中央通り", "銀座通り", "中央通り", "銀座通り", "(null)"}));
    EXPECT_EQ(column(roads, "HASHI"), (Strings{"Br000001", "Br000001", "Br000001", "Br000001", "(null)"}));
    EXPECT_EQ(column(roads, "TONNERU"), (Strings{"Tn000001", "Tn000001", "Tn000001", "Tn000001", "(null)"}));
    EXPECT_EQ(column(roads, "YUKIOOI"), (Strings{"(null)", "(null)", "(null)", "(null)", "Sn000001"}));
    expect_values(roads[3], {{"JOUTAI", "通常部"}, {"YURYO", "無料"}, {"SYUBETSU", "国道"}, {"FUKUIN", "13m以上"},
                             {"SONKIKAN", "供用中"}});
    // The first position comes through the point reference of the curve.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(roads[k].geometry, "LINESTRING (139.7 35.6,139.71 35.605,139.72 35.615)");
    EXPECT_EQ(roads[4].geometry, "LINESTRING (139.72 35.615,139.73 35.625)");

    // Railway: the station reference fills EKI, the bridge behind it HASHI.
    const auto rail = features(out / "tetsudokukan.shp");
    ASSERT_EQ(rail.size(), 1u);
    expect_values(rail[0], {{"NAMAE", "山手線"}, {"SYUBETSU", "普通鉄道(JR)"}, {"SONKIKAN", "運行中"},
                            {"EKI", "St000001"}, {"HASHI", "Br000002"}, {"TONNERU", "(null)"}, {"YUKIOOI", "(null)"}});
    EXPECT_EQ(rail[0].geometry, "LINESTRING (139.76 35.61,139.76 35.62,139.765 35.63)");

    // Points inline or through a reference.
    EXPECT_EQ(geometries(features(out / "dourosetten.shp")), (Strings{"POINT (139.7 35.6)", "POINT (139.72 35.615)"}));
    EXPECT_EQ(geometries(features(out / "tetsudosetten.shp")), (Strings{"POINT (139.76 35.62)"}));
    EXPECT_EQ(geometries(features(out / "kasensetten.shp")), (Strings{"POINT (139.73 35.61)"}));
    const auto office = features(out / "kokyoshisetsu.shp");
    ASSERT_EQ(office.size(), 1u);
    EXPECT_EQ(office[0].geometry, "POINT (139.75 35.64)");
    expect_values(office[0], {{"SYURUI", "区役所"}, {"JYUSYO", "東京都千代田区九段南一丁目"}});
    expect_fields(out / "kokyoshisetsu.shp", {"JYUSYO: String (80.0)"});

    // The administrative area: a polygon in one set, its representative point
    // in another, with the same fields.
    const auto area = features(out / "gyousei.shp");
    ASSERT_EQ(area.size(), 1u);
    expect_values(area[0], {{"ID", "AdmArea000001"}, {"NAMAE", "千代田区"}, {"SYUBETSU", "特別区"}});
    EXPECT_EQ(area[0].geometry, "POLYGON ((139.72 35.62,139.72 35.63,139.73 35.63,139.73 35.62,139.72 35.62))");
    const auto seat = features(out / "gyouseidaihyoten.shp");
    ASSERT_EQ(seat.size(), 1u);
    expect_values(seat[0], {{"ID", "AdmArea000001"}, {"NAMAE", "千代田区"}, {"SYUBETSU", "特別区"}});
    EXPECT_EQ(seat[0].geometry, "POINT (139.725 35.625)");

    // The lake: exterior from a curve and a reversed one ("_"), clockwise; the
    // hole (stored clockwise too) turned counter-clockwise; valid for GEOS.
    const auto lake = features(out / "suiiki.shp");
    ASSERT_EQ(lake.size(), 1u);
    EXPECT_EQ(lake[0].fields.at("NAMAE"), "不忍池");
    EXPECT_EQ(lake[0].geometry,
              "POLYGON ((139.77 35.6,139.77 35.61,139.78 35.61,139.78 35.6,139.77 35.6),"
              "(139.773 35.603,139.777 35.603,139.777 35.607,139.773 35.607,139.773 35.603))");
    for (const char* set : {"suiiki", "gyousei"}) {
        const auto ok = sql(out / (std::string(set) + ".shp"),
                            std::string("select ST_IsValid(geometry) AS ok from ") + set);
        ASSERT_EQ(ok.size(), 1u);
        EXPECT_EQ(ok[0].fields.at("ok"), "1") << set;
    }

    const auto boundary = features(out / "gyouseikai.shp");
    ASSERT_EQ(boundary.size(), 1u);
    expect_values(boundary[0], {{"JOUTAI", "確定"}, {"SYURUI", "市区町村界"}});
    EXPECT_EQ(features(out / "suiikikai.shp")[0].fields.at("SYURUI"), "水涯線");
    EXPECT_EQ(features(out / "kasenkukan.shp")[0].fields.at("NAMAE"), "神田川");

    // Numbers: 標高 as N(9,4) and N(7,2).
    expect_fields(out / "kijunten.shp", {"HYOKO: Real (9.4)", "TOKYU: String (20.0)"});
    const auto cp = features(out / "kijunten.shp");
    ASSERT_EQ(cp.size(), 1u);
    expect_values(cp[0], {{"HYOKO", "12.3456"}, {"NAMAE", "東京"}, {"SYURUI", "電子基準点"}, {"TOKYU", "一等"}});
    const std::string dbf = test::read_file(out / "kijunten.dbf");
    EXPECT_NE(dbf.find("  12.3456"), std::string::npos);  // width 9, right-aligned
    expect_fields(out / "meshhyoko.shp", {"HYOKO: Real (7.2)"});
    EXPECT_EQ(features(out / "meshhyoko.shp")[0].fields.at("HYOKO"), "3.50");
    EXPECT_EQ(features(out / "chimei.shp")[0].fields.at("SYURUI"), "町・字");

    // The tables.
    const auto bridges = features(out / "hashi.dbf");
    EXPECT_EQ(column(bridges, "ID"), (Strings{"Br000001", "Br000002"}));
    EXPECT_EQ(column(bridges, "NAMAE"), (Strings{"日本橋", "鉄道橋"}));
    EXPECT_EQ(column(features(out / "tonneru.dbf"), "NAMAE"), (Strings{"皇居トンネル"}));
    EXPECT_EQ(column(features(out / "yukiooi.dbf"), "NAMAE"), (Strings{"雪覆い一号"}));
    EXPECT_EQ(column(features(out / "eki.dbf"), "NAMAE"), (Strings{"東京"}));
}

// A small sheet: the features and the geometry elements given.
std::string sheet(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<sdf25k:GI xmlns:sdf25k=\"urn:t:sdf25k\" xmlns:jps=\"urn:t:jps\">\n"
           "<jps:CI_Citation.title>数値地図25000（空間データ基盤）（試験）</jps:CI_Citation.title>\n"
           "<dataset>\n" +
           body + "</dataset>\n</sdf25k:GI>\n";
}

std::string curve(const std::string& id) {
    std::string s = "<jps:GM_Curve id=\"" + id +
                    "\"><jps:GM_Curve.segment><jps:GM_LineString><jps:GM_LineString.controlPoint><jps:GM_PointArray>";
    for (const char* c : {"35.0 139.0", "35.1 139.1"})
        s += std::string("<GM_PointArray.column><jps:GM_Position.direct><DirectPosition.coordinate>") + c +
             "</DirectPosition.coordinate></jps:GM_Position.direct></GM_PointArray.column>";
    return s + "</jps:GM_PointArray></jps:GM_LineString.controlPoint></jps:GM_LineString></jps:GM_Curve.segment></jps:GM_Curve>\n";
}

std::string road(const std::string& id, const Strings& numbers, const Strings& names, const Strings& facilities) {
    std::string s = "<道路区間 id=\"" + id + "\"><線 idref=\"c1\"/>";
    for (const auto& n : names) s += "<名称>" + n + "</名称>";
    for (const auto& n : numbers) s += "<国道番号>" + n + "</国道番号>";
    for (const auto& f : facilities) s += "<道路施設 idref=\"" + f + "\"/>";
    return s + "</道路区間>\n";
}

TEST_F(Sdf25kGdal, RecordsPerRouteNumberAndName) {
    TempDir in;
    test::write_file(in / "s.xml", sheet(road("r1", {"1", "2"}, {"A", "B"}, {}) + road("r2", {}, {}, {}) +
                                         road("r3", {"7", "8"}, {}, {}) + road("r4", {}, {"X", "Y", "Z"}, {}) +
                                         road("r5", {"9"}, {"Q"}, {"Tn1", "Br1", "Tn2", "Sn1"}) + curve("c1")));
    const auto r = convert(in.path(), out.path(), {1});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
    const auto roads = features(out / "dourokukan.shp");
    EXPECT_EQ(column(roads, "ID"), (Strings{"r1", "r1", "r1", "r1", "r2", "r3", "r3", "r4", "r4", "r4", "r5"}));
    EXPECT_EQ(column(roads, "KOKUBANGO"),
              (Strings{"1", "1", "2", "2", "0", "7", "8", "0", "0", "0", "9"}));
    EXPECT_EQ(column(roads, "NAMAE"), (Strings{"A", "B", "A", "B", "(null)", "(null)", "(null)", "X", "Y", "Z", "Q"}));
    // A section whose first facility is a tunnel still finds its bridge and
    // its snow shelter behind it; the second tunnel is not taken.
    expect_values(roads.back(), {{"TONNERU", "Tn1"}, {"HASHI", "Br1"}, {"YUKIOOI", "Sn1"}});
    for (const auto& f : roads) EXPECT_EQ(f.geometry, "LINESTRING (139 35,139.1 35.1)");
}

TEST_F(Sdf25kGdal, FeaturesThatCannotBeConvertedAreLoggedAndTheRestWritten) {
    TempDir in;
    // a.xml is cut short; b.xml has a section without 線, one whose curve is
    // missing, a node whose point is missing, and one good section.
    test::write_file(in / "a.xml", sheet(road("cut", {}, {}, {}) + curve("c1")).substr(0, 300));
    test::write_file(in / "b.xml", sheet("<道路区間 id=\"noline\"><名称>N</名称></道路区間>\n"
                                         "<道路区間 id=\"lost\"><線 idref=\"c9\"/></道路区間>\n"
                                         "<道路節点 id=\"nopoint\"><点 idref=\"p9\"/></道路節点>\n" +
                                         road("good", {}, {"G"}, {}) + curve("c1")));
    // Converted with problems: exit status 1, the log kept.
    const auto r = convert(in.path(), out.path(), {1, 2});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    const std::string log = cp932_to_utf8(test::read_file(out / "errorlog.txt"));
    // One line for the file that is not well-formed, naming it.
    EXPECT_NE(log.find("入力ファイル " + (in / "a.xml").string() + " が開けません。\r\n"), std::string::npos) << log;
    std::size_t lines = 0;
    for (char c : log) lines += c == '\n';
    EXPECT_EQ(lines, 4u) << log;
    // One line per skipped feature, naming the file and the feature.
    for (const char* id : {"noline", "lost", "nopoint"}) {
        const auto at = log.find(std::string(id));
        ASSERT_NE(at, std::string::npos) << id << "\n" << log;
        const auto start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
        EXPECT_NE(log.substr(start, at - start).find((in / "b.xml").string()), std::string::npos) << log;
    }
    const auto roads = features(out / "dourokukan.shp");
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_EQ(roads[0].fields.at("ID"), "good");
    EXPECT_FALSE(fs::exists(out / "dourosetten.shp"));  // no record: the set is deleted
}

}  // namespace
}  // namespace grivlet
