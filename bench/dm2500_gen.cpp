// Benchmark helper for the 1:2,500 converter.
//   bench_dm2500 gen <folder> <sheets> <polygons per file> <images>
// writes a folder of generated sheets: per sheet the administrative, block,
// building and water polygons (each polygon two arcs of three points, one of
// them travelled backwards), their attribute files, a road network (arcs,
// nodes, connections, names) and, for the first <images> sheets, a building
// image of rectangles. The numbers stay within the tables' capacities.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Only the header carries the origin; the coordinates in the bodies are relative to it.
struct Sheet {
    std::string name;
    double north = 0, east = 0;  // origin
};

// Builds the first line shared by the arc, polygon, node, connection and attribute files. count
// must match the features that follow, not their text lines; the last four numbers are the
// south-west and north-east corners.
std::string header(const Sheet& s, int count) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "DM2500,%s,BENCH,0,%d,1,9,%.3f,%.3f,%.3f,%.3f\r\n", s.name.c_str(), count,
                  s.north, s.east, s.north + 1500, s.east + 2000);
    return buf;
}

// Creates the folders on the way and replaces an existing file. The result of fclose is checked as
// well, because buffered data may fail to reach the disk only then. Any failure ends the program.
void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::FILE* fp = std::fopen(p.c_str(), "wb");
    if (!fp || std::fwrite(text.data(), 1, text.size(), fp) != text.size() || std::fclose(fp) != 0) {
        std::perror(p.c_str());
        std::exit(1);
    }
}

// n polygons in a grid, each from arcs 2i+1 (south-west, south-east,
// north-east) and 2i+2 (north-east, north-west, south-west).
void polygons(const fs::path& dir, const Sheet& s, const char* arc_file, const char* pgn_file, const char* atr_file,
              int code, int n, const char* value) {
    std::string arcs = header(s, 2 * n), pgn = header(s, n), atr = header(s, n);
    const int per_row = 100;
    // The number of rows is rounded up so that the grid fills the sheet: n = 250 gives 3 rows,
    // with cells 20 wide and 500 high.
    const double w = 2000.0 / per_row, h = 1500.0 / ((n + per_row - 1) / per_row);
    char buf[256];
    for (int i = 0; i < n; ++i) {
        // Using nine tenths of the cell leaves gaps, so neighbouring polygons share no edges. With
        // n = 250, i = 101 spans east 20 to 38 and north 500 to 950.
        const double e0 = (i % per_row) * w, n0 = (i / per_row) * h, e1 = e0 + w * 0.9, n1 = n0 + h * 0.9;
        std::snprintf(buf, sizeof buf, "L%d,0,%d,3\r\n%.3f,%.3f\r\n%.3f,%.3f\r\n%.3f,%.3f\r\n", code, 2 * i + 1, n0,
                      e0, n0, e1, n1, e1);
        arcs += buf;
        std::snprintf(buf, sizeof buf, "L%d,0,%d,3\r\n%.3f,%.3f\r\n%.3f,%.3f\r\n%.3f,%.3f\r\n", code, 2 * i + 2, n1,
                      e1, n1, e0, n0, e0);
        arcs += buf;
        // The inner point is the centre of the rectangle. Both arcs are named in their stored
        // direction, the second starting where the first ends, which closes the ring. Polygon 4 (i
        // = 3) names arcs 7 and 8.
        std::snprintf(buf, sizeof buf, "A%d,%d,2,%.3f,%.3f\r\n%d\r\n%d\r\n", code, i + 1, (n0 + n1) / 2,
                      (e0 + e1) / 2, 2 * i + 1, 2 * i + 2);
        pgn += buf;
        // value begins with the number of fields after it, and i is appended directly: "city"
        // becomes "city0", while a value ending in a comma gets i as a field of its own, which
        // that number has to include.
        std::snprintf(buf, sizeof buf, "A%d,%d,%s%d\r\n", code, i + 1, value, i);
        atr += buf;
    }
    put(dir / arc_file, arcs);
    put(dir / pgn_file, pgn);
    if (atr_file) put(dir / atr_file, atr);
}

// One straight road across the sheet at north 750, cut into n arcs between n + 1 nodes. Arc ends
// and nodes use the same expression, so their printed coordinates agree exactly.
void roads(const fs::path& dir, const Sheet& s, int n) {
    std::string arcs = header(s, n), nod = header(s, n + 1), tie = header(s, n), atr = header(s, n);
    char buf[160];
    for (int i = 0; i <= n; ++i) {
        std::snprintf(buf, sizeof buf, "%d,1,%.3f,%.3f\r\n", i + 1, 750.0, i * 2000.0 / n);
        nod += buf;
    }
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "L2101,0,%d,2\r\n%.3f,%.3f\r\n%.3f,%.3f\r\n", i + 1, 750.0, i * 2000.0 / n,
                      750.0, (i + 1) * 2000.0 / n);
        arcs += buf;
        // Arc i + 1 runs from node i + 1 to node i + 2, matching the numbering of the node loop
        // above.
        std::snprintf(buf, sizeof buf, "%d,%d,%d\r\n", i + 1, i + 1, i + 2);
        tie += buf;
        std::snprintf(buf, sizeof buf, "L2101,%d,2,road%d,alias%d\r\n", i + 1, i, i);
        atr += buf;
    }
    put(dir / "ROAD/ROADNTWK.ARC", arcs);
    put(dir / "ROAD/ROADNTWK.NOD", nod);
    put(dir / "ROAD/ROADNTWK.TIE", tie);
    put(dir / "ROAD/ROAD.ATR", atr);
}

// A bitmap of 6000 rows by 8000 columns, one bit a pixel. The seed is the sheet's index, so each
// run draws the same image.
void image(const fs::path& p, unsigned seed) {
    std::vector<unsigned char> rows(6000 * 1000, 0);
    std::mt19937 rng(seed);
    for (int k = 0; k < 3000; ++k) {
        // These limits keep the rectangles inside the bitmap: the last row is at most 5899 + 97 -
        // 1 = 5995 and the last column 7995. Larger sizes need smaller starting ranges, as the
        // loop below does no bounds check.
        const int r0 = static_cast<int>(rng() % 5900), c0 = static_cast<int>(rng() % 7900);
        const int hgt = 8 + static_cast<int>(rng() % 90), wid = 8 + static_cast<int>(rng() % 90);
        // The leftmost pixel is the highest bit of its byte: column 10 sets 0x20 in byte 1.
        // Overlapping rectangles merge.
        for (int r = r0; r < r0 + hgt; ++r)
            for (int c = c0; c < c0 + wid; ++c) rows[static_cast<std::size_t>(r) * 1000 + c / 8] |= 0x80 >> (c % 8);
    }
    // The pixels are preceded by 1000 zero bytes, as long as one row.
    std::string bytes(1000, '\0');
    bytes.append(reinterpret_cast<const char*>(rows.data()), rows.size());
    put(p, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 || std::string(argv[1]) != "gen") {
        std::fputs("usage: bench_dm2500 gen <folder> <sheets> <polygons per file> <images>\n", stderr);
        return 2;
    }
    const fs::path folder = argv[2];
    const int sheets = std::atoi(argv[3]), n = std::atoi(argv[4]), images = std::atoi(argv[5]);
    if (sheets < 1 || n < 1 || n > 6000 || images < 0) {
        std::fputs("bench_dm2500: sheets >= 1, 1 <= polygons <= 6000\n", stderr);
        return 2;
    }
    for (int k = 0; k < sheets; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "09LD%03d", k);
        // Ten sheets to a row, eastward and then northward: k = 12 starts at north -34500, east
        // -4000.
        const Sheet s{name, -36000.0 + 1500.0 * (k / 10), -8000.0 + 2000.0 * (k % 10)};
        const fs::path dir = folder / name;
        polygons(dir, s, "GYOUSEI/GYOUSEI.ARC", "GYOUSEI/SI_TYO.PGN", "GYOUSEI/SI_TYO.ATR", 1101, n, "2,13101,city");
        // Writes the same arc file as the call before, with equal contents. The code and n must
        // stay the same in both calls, or the first polygon file would no longer match its arcs.
        polygons(dir, s, "GYOUSEI/GYOUSEI.ARC", "GYOUSEI/TYOME.PGN", "GYOUSEI/TYOME.ATR", 1101, n, "3,13101,1,town");
        polygons(dir, s, "GAIKU/GAIKU.ARC", "GAIKU/GAIKU.PGN", "GAIKU/GAIKU.ATR", 1103, n, "5,13101,1,town,1,");
        polygons(dir, s, "TATEMONO/TATEMONO.ARC", "TATEMONO/TATEMONO.PGN", "TATEMONO/TATEMONO.ATR", 3001, n,
                 "4,3001,hall,3002,");
        polygons(dir, s, "MIZU/MIZU.ARC", "MIZU/MIZU.PGN", "MIZU/MIZU.ATR", 5101, n, "1,pond");
        roads(dir, s, n);
        if (k < images) image(dir / "TATEMONO/TATEMONO.IMG", static_cast<unsigned>(k));
    }
    return 0;
}
