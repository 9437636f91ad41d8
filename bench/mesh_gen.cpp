// Generator of the mesh benchmark inputs (bench/mesh.sh).
//   mesh_bench_gen 250m <dir> [count [totals]] count (default 1) full 250 m sheets:
//                                             <dir>/5339.SEM, 5340.SEM, ...
//   mesh_bench_gen 5m <dir> <wide> <tall> [totals]
//                                             a mosaic of wide x tall 5 m sheets
//                                             (HEADER\*.CSV, DATA\*.LEM) and the same
//                                             values as a float raster <dir>.flt / .hdr
// With a totals file, the totals of what was written (see gen_totals.h): the
// cells, the land cells (not -9999), the sum, least and greatest of their
// values in tenths of a metre, and for 250 m the sum and range of the cell
// centres in degrees (Tokyo datum), for 5 m the grid's size and corner.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gen_totals.h"
#include "platform/cp932.h"

namespace fs = std::filesystem;

namespace {

// Tenths of a metre of a rolling landscape; -9999 in the sea.
int terrain(double x, double y) {
    const double h = 400 * std::sin(x / 700.0) * std::cos(y / 900.0) + 250 * std::sin((x + y) / 1300.0) + 150;
    return h < 0 ? -9999 : static_cast<int>(h * 10);
}

void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) {
        std::perror(p.c_str());
        std::exit(1);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

GenTotals totals;

void count_value(int v) {
    totals.add("cells", 1);
    if (v == -9999) return;
    totals.add("land", 1);
    totals.add("sum.tenths", v);
    totals.range("tenths", v);
}

void gen_250m(const fs::path& dir, int code) {
    const int n = 320;
    std::string h(225, ' ');
    h.replace(0, 4, std::to_string(code));
    std::string out = h + std::string(n, '1');
    out.resize(9 + 5 * n, ' ');
    out += "\r\n";
    char b[16];
    for (int k = 0; k < n; ++k) {
        std::snprintf(b, sizeof b, "%04d  %3d", code, (k + 1) % 1000);
        out += b;
        for (int c = 0; c < n; ++c) {
            const int v = terrain((code % 100) * 80000.0 + c * 250.0, (n - k) * 250.0);
            std::snprintf(b, sizeof b, "%5d", v);
            out += b;
            count_value(v);
            if (v == -9999) continue;
            // Row k counts from the north; the sheet spans 1 degree of
            // longitude and 40 minutes of latitude in 320 cells each way.
            const double lon = 100 + code % 100 + (c + 0.5) / n;
            const double lat = (code / 100) / 1.5 + (n - 1 - k + 0.5) * (2.0 / 3.0) / n;
            totals.add("sum.lon", lon);
            totals.add("sum.lat", lat);
            totals.range("lon", lon);
            totals.range("lat", lat);
        }
        out += "\r\n";
    }
    put(dir / (std::to_string(code) + ".SEM"), out);
}

void gen_5m(const fs::path& dir, int wide, int tall) {
    const int cols = 400, rows = 300, d = 5;
    const double west0 = -20000, north0 = 30000;
    std::vector<float> raster(static_cast<std::size_t>(wide) * cols * tall * rows);
    const std::size_t rw = static_cast<std::size_t>(wide) * cols;
    char b[64];
    for (int ty = 0; ty < tall; ++ty) {
        for (int tx = 0; tx < wide; ++tx) {
            const double west = west0 + tx * 2000.0, north = north0 - ty * 1500.0;
            std::snprintf(b, sizeof b, "BM%02d%02d", ty, tx);
            const std::string title = b;
            std::string head = "図名," + title + "\r\n";
            std::snprintf(b, sizeof b, "%.0f", (north - 1500) * 100);
            head += std::string("区画左下Ｘ座標,") + b + "\r\n";
            std::snprintf(b, sizeof b, "%.0f", west * 100);
            head += std::string("区画左下Ｙ座標,") + b + "\r\n";
            std::snprintf(b, sizeof b, "%.0f", north * 100);
            head += std::string("区画右上Ｘ座標,") + b + "\r\n";
            std::snprintf(b, sizeof b, "%.0f", (west + 2000) * 100);
            head += std::string("区画右上Ｙ座標,") + b + "\r\n";
            head += "平面直角座標系番号,9\r\n東西方向の点数,400\r\n南北方向の点数,300\r\n";
            head += "東西方向のデータ間隔,5\r\nレコード,\r\n";
            put(dir / "HEADER" / (title + ".CSV"), grivlet::utf8_to_cp932(head));
            std::string lem;
            lem.reserve(static_cast<std::size_t>(rows) * (12 + 5 * cols));
            for (int n = 1; n <= rows; ++n) {
                std::snprintf(b, sizeof b, "BM0001%4d", n);
                lem += b;
                for (int c = 0; c < cols; ++c) {
                    const int v = terrain(west + (c + 0.5) * d, north - (n - 0.5) * d);
                    count_value(v);
                    std::snprintf(b, sizeof b, "%5d", v);
                    lem += b;
                    raster[(static_cast<std::size_t>(ty) * rows + (n - 1)) * rw +
                           static_cast<std::size_t>(tx) * cols + c] =
                        v == -9999 ? -9999.0f : static_cast<float>(v) / 10.0f;
                }
                lem += "\r\n";
            }
            put(dir / "DATA" / (title + ".LEM"), lem);
        }
    }
    totals.add("cols", static_cast<double>(rw));
    totals.add("rows", tall * rows);
    totals.add("west", west0);
    totals.add("north", north0);
    totals.add("spacing", d);
    fs::path flt = dir;
    flt += ".flt";
    std::string bytes(reinterpret_cast<const char*>(raster.data()), raster.size() * sizeof(float));
    put(flt, bytes);
    fs::path hdr = dir;
    hdr += ".hdr";
    std::snprintf(b, sizeof b, "%.0f", north0 - tall * 1500.0);
    put(hdr, "ncols " + std::to_string(rw) + "\nnrows " + std::to_string(tall * rows) +
                 "\nxllcorner " + std::to_string(static_cast<int>(west0)) + "\nyllcorner " + b +
                 "\ncellsize 5\nNODATA_value -9999\nbyteorder LSBFIRST\n");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 2 ? argv[1] : "";
    std::string totals_file;
    if (what == "250m") {
        const int count = argc > 3 ? std::atoi(argv[3]) : 1;
        for (int i = 0; i < count; ++i) gen_250m(argv[2], 5339 + i);
        if (argc > 4) totals_file = argv[4];
    } else if (what == "5m" && argc > 4) {
        gen_5m(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        if (argc > 5) totals_file = argv[5];
    } else {
        std::fputs("usage: mesh_bench_gen 250m <dir> [count [totals]] | 5m <dir> <wide> <tall> [totals]\n", stderr);
        return 2;
    }
    return totals.save(totals_file) ? 0 : 1;
}
