// Writes a generated sheet of the 1:25,000 spatial data framework, JPGIS
// edition, for the benchmark and the large-input test:
//   sdf25k_gen <folder> <megabytes> [totals file]
// One file "sdf25k_bench.xml" of at least the given size. Each unit of the
// sheet is a road section with its curve (16 positions, the first a reference
// to the node's point), a road node with its point, and by turns a mesh
// elevation point, a bridge and a tunnel (referenced by the section), and a
// water area whose surface has two exterior curves (one reversed) and a hole.
// Features and their geometry alternate through the file, block by block.
//
// The totals (gen_totals.h), in the output's terms (x = longitude, y =
// latitude, degrees): per output set its records ("records.<default name>");
// for the sections their positions, bounds and summed 国道番号; for the
// point sets their coordinate sums ("sum.x.<name>") and bounds ("x.<name>");
// for the water areas their positions and summed area; the summed 標高.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gen_totals.h"

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 16;      // positions of a road curve
constexpr int kPerRow = 400;      // units on one row of the sheet
constexpr double kCell = 0.0004;  // degrees between units
constexpr double kLat0 = 35.0, kLon0 = 139.0;

GenTotals totals;

struct Writer {
    std::FILE* fp;
    long long bytes = 0;
    void put(const std::string& s) {
        if (std::fwrite(s.data(), 1, s.size(), fp) != s.size()) {
            std::perror("write");
            std::exit(1);
        }
        bytes += static_cast<long long>(s.size());
    }
};

std::string coord(double lat, double lon) {
    char b[64];
    std::snprintf(b, sizeof b, "%.7f %.7f", lat, lon);
    return b;
}

// A coordinate as the file holds it (coord() writes 7 decimals).
double written(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7f", v);
    return std::atof(b);
}

// The totals of a point of set `name`.
void count_point(const std::string& name, double lat, double lon) {
    const double x = written(lon), y = written(lat);
    totals.add("records." + name, 1);
    totals.add("sum.x." + name, x);
    totals.add("sum.y." + name, y);
    totals.range("x." + name, x);
    totals.range("y." + name, y);
}

std::string id(const char* prefix, long i) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%09ld", prefix, i);
    return b;
}

std::string direct(double lat, double lon) {
    return "<GM_PointArray.column><jps:GM_Position.direct><DirectPosition.coordinate>" +
           coord(lat, lon) + "</DirectPosition.coordinate></jps:GM_Position.direct></GM_PointArray.column>\n";
}

std::string curve_open(const std::string& cid) {
    return "<jps:GM_Curve id=\"" + cid +
           "\"><jps:GM_Curve.segment><jps:GM_LineString><jps:GM_LineString.controlPoint><jps:GM_PointArray>\n";
}
const char* const kCurveClose =
    "</jps:GM_PointArray></jps:GM_LineString.controlPoint></jps:GM_LineString></jps:GM_Curve.segment></jps:GM_Curve>\n";

std::string point_position(double lat, double lon) {
    return "<jps:GM_Point.position><jps:DirectPosition><DirectPosition.coordinate>" + coord(lat, lon) +
           "</DirectPosition.coordinate></jps:DirectPosition></jps:GM_Point.position>";
}

// The features of unit i and then its geometry.
void unit(Writer& w, long i) {
    const double lat = kLat0 + static_cast<double>(i / kPerRow) * kCell;
    const double lon = kLon0 + static_cast<double>(i % kPerRow) * kCell;
    const int names = i % 4 == 0 ? 2 : (i % 4 == 1 ? 0 : 1);
    const int numbers = i % 3 == 0 ? 2 : (i % 3 == 1 ? 1 : 0);
    const bool bridge = i % 5 == 0, tunnel = i % 7 == 0, water = i % 8 == 0, mesh = i % 2 == 0;

    std::string s = "<道路区間 id=\"" + id("RdCL", i) + "\">\n<線 idref=\"" + id("c", i) + "\"/>\n";
    for (int k = 0; k < names; ++k) s += "<名称>道路" + std::to_string(k) + "号</名称>\n";
    s += "<状態>通常部</状態>\n<有料>無料</有料>\n<種別>一般道</種別>\n";
    for (int k = 0; k < numbers; ++k) s += "<国道番号>" + std::to_string(k + 1) + "</国道番号>\n";
    s += "<幅員>5.5m-13m</幅員>\n<存在期間>供用中</存在期間>\n";
    if (tunnel) s += "<道路施設 idref=\"" + id("Tn", i) + "\"/>\n";
    if (bridge) s += "<道路施設 idref=\"" + id("Br", i) + "\"/>\n";
    s += "</道路区間>\n";
    const int records = (numbers ? numbers : 1) * (names ? names : 1);
    totals.add("records.dourokukan", records);
    totals.add("positions.dourokukan", static_cast<double>(records) * kColumns);
    totals.add("sum.KOKUBANGO", numbers == 2 ? 3.0 * (names ? names : 1) : numbers * (names ? names : 1));

    s += "<道路節点 id=\"" + id("RdND", i) + "\">\n<点 idref=\"" + id("p", i) + "\"/>\n</道路節点>\n";
    count_point("dourosetten", lat, lon);
    if (mesh) {
        s += "<メッシュ標高 id=\"" + id("MH", i) + "\">\n<点>\n" + point_position(lat + kCell / 2, lon) +
             "\n</点>\n<標高>" + std::to_string(i % 1000) + ".25</標高>\n</メッシュ標高>\n";
        count_point("meshhyoko", lat + kCell / 2, lon);
        totals.add("sum.HYOKO", static_cast<double>(i % 1000) + 0.25);
    }
    if (bridge) {
        s += "<橋 id=\"" + id("Br", i) + "\">\n<名称>橋" + std::to_string(i) + "</名称>\n</橋>\n";
        totals.add("records.hashi", 1);
    }
    if (tunnel) {
        s += "<トンネル id=\"" + id("Tn", i) + "\">\n<名称>トンネル</名称>\n</トンネル>\n";
        totals.add("records.tonneru", 1);
    }
    if (water) {
        s += "<水域 id=\"" + id("WA", i) + "\">\n<面 idref=\"" + id("s", i) + "\"/>\n<名称>池</名称>\n</水域>\n";
        totals.add("records.suiiki", 1);
    }

    // Geometry: the node's point, the section's curve from it in a zigzag.
    s += "<jps:GM_Point id=\"" + id("p", i) + "\">" + point_position(lat, lon) + "</jps:GM_Point>\n";
    s += curve_open(id("c", i));
    s += "<GM_PointArray.column><jps:GM_Position.indirect><GM_PointRef.point idref=\"" + id("p", i) +
         "\"/></jps:GM_Position.indirect></GM_PointArray.column>\n";
    for (int k = 0; k < kColumns; ++k) {
        const double y = lat + (k % 2) * kCell / 4, x = lon + k * kCell / (kColumns + 1);
        if (k > 0) s += direct(y, x);
        totals.range("x.dourokukan", written(x));
        totals.range("y.dourokukan", written(y));
    }
    s += kCurveClose;
    if (water) {
        // A square of side kCell / 2 from two curves (lower-right and
        // upper-left halves, the second referenced reversed) with a hole.
        const double a = kCell / 8, b = a + kCell / 2;
        s += curve_open(id("ca", i)) + direct(lat + a, lon + a) + direct(lat + a, lon + b) +
             direct(lat + b, lon + b) + kCurveClose;
        s += curve_open(id("cb", i)) + direct(lat + a, lon + a) + direct(lat + b, lon + a) +
             direct(lat + b, lon + b) + kCurveClose;
        const double h = a + kCell / 8, k = b - kCell / 8;
        s += curve_open(id("ch", i)) + direct(lat + h, lon + h) + direct(lat + h, lon + k) +
             direct(lat + k, lon + k) + direct(lat + k, lon + h) + direct(lat + h, lon + h) + kCurveClose;
        const auto w = [](double v) { return written(v); };
        totals.add("area.suiiki", (w(lon + b) - w(lon + a)) * (w(lat + b) - w(lat + a)) -
                                      (w(lon + k) - w(lon + h)) * (w(lat + k) - w(lat + h)));
        totals.add("positions.suiiki", 10);
        s += "<jps:GM_Surface id=\"" + id("s", i) +
             "\"><jps:GM_Surface.patch><jps:GM_Polygon><jps:GM_Polygon.boundary><jps:GM_SurfaceBoundary>\n"
             "<jps:GM_SurfaceBoundary.exterior><jps:GM_Ring><jps:GM_CompositeCurve.generator idref=\"" +
             id("ca", i) + "\"/><jps:GM_CompositeCurve.generator idref=\"_" + id("cb", i) +
             "\"/></jps:GM_Ring></jps:GM_SurfaceBoundary.exterior>\n"
             "<jps:GM_SurfaceBoundary.interior><jps:GM_Ring><jps:GM_CompositeCurve.generator idref=\"" +
             id("ch", i) +
             "\"/></jps:GM_Ring></jps:GM_SurfaceBoundary.interior>\n"
             "</jps:GM_SurfaceBoundary></jps:GM_Polygon.boundary></jps:GM_Polygon></jps:GM_Surface.patch></jps:GM_Surface>\n";
    }
    w.put(s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: sdf25k_gen <folder> <megabytes> [totals file]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const long long target = std::atoll(argv[2]) * 1000000LL;
    fs::create_directories(folder);
    const fs::path file = folder / "sdf25k_bench.xml";
    Writer w{std::fopen(file.c_str(), "wb")};
    if (!w.fp) {
        std::perror(file.c_str());
        return 1;
    }
    w.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<sdf25k:GI xmlns:sdf25k=\"urn:grivlet:sample:sdf25k\" xmlns:jps=\"urn:grivlet:sample:jps\">\n"
          "<exchangeMetadata>\n<jps:CI_Citation>\n"
          "<jps:CI_Citation.title>数値地図25000（空間データ基盤）（ベンチマーク）</jps:CI_Citation.title>\n"
          "</jps:CI_Citation>\n</exchangeMetadata>\n<dataset>\n");
    long units = 0;
    while (w.bytes < target) unit(w, units++);
    w.put("</dataset>\n</sdf25k:GI>\n");
    if (std::fclose(w.fp) != 0) {
        std::perror(file.c_str());
        return 1;
    }
    totals.add("units", static_cast<double>(units));
    std::printf("%s %lld bytes, %ld units\n", file.c_str(), w.bytes, units);
    return totals.save(argc == 4 ? argv[3] : "") ? 0 : 1;
}
