// Writes a generated 2500a-style file for the benchmark:
// dm2500a_gen <file> <megabytes>. One administrative-boundary group of a grid
// of square areas: every edge is a boundary line (行政界) of many points, every
// cell an area (行政区域) whose exterior names its four edges, two in stored
// order and two reversed. The areas of each row of cells come before the
// line along their top, so a quarter of the references point forward.
// Prints "<bytes> <largest feature bytes> <lines> <areas>".
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kPoints = 30;        // points per boundary line
constexpr double kCell = 100.0;    // metres

std::string line_feature(const std::string& id, double x0, double y0, double x1, double y1) {
    std::string s = "<行政界 id=\"K" + id + "\">\n  <種別>町村界</種別>\n  <確定境界>確定</確定境界>\n  <線 id=\"" + id +
                    "\">\n    <segment>\n      <controlPoint>\n";
    char buf[128];
    for (int k = 0; k < kPoints; ++k) {
        const double t = static_cast<double>(k) / (kPoints - 1);
        // "northing easting"
        std::snprintf(buf, sizeof buf, "        <column><direct><coordinate>%.3f %.3f</coordinate></direct></column>\n",
                      y0 + (y1 - y0) * t, x0 + (x1 - x0) * t);
        s += buf;
    }
    return s + "      </controlPoint>\n    </segment>\n  </線>\n</行政界>\n";
}

std::string edge(char kind, int i, int j) {
    std::string s(1, kind);
    s += std::to_string(i);
    s += '_';
    s += std::to_string(j);
    return s;
}
std::string h(int i, int j) { return edge('h', i, j); }
std::string v(int i, int j) { return edge('v', i, j); }

std::string area(int i, int j) {
    const std::string id = edge('_', i, j).substr(1);
    return "<行政区域 id=\"A" + id + "\">\n  <種別>市区町村</種別>\n  <行政コード>13101</行政コード>\n  <名称>見本区" + id +
           "</名称>\n  <面 id=\"S" + id + "\">\n    <patch>\n      <boundary>\n        <exterior>\n" +
           "          <generator idref=\"" + v(i, j) + "\"/>\n          <generator idref=\"" + h(i, j + 1) +
           "\"/>\n          <generator idref=\"_" + v(i + 1, j) + "\"/>\n          <generator idref=\"_" + h(i, j) +
           "\"/>\n        </exterior>\n      </boundary>\n    </patch>\n  </面>\n</行政区域>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dm2500a_gen <file> <megabytes>\n");
        return 2;
    }
    const double bytes_wanted = std::atof(argv[2]) * 1e6;
    // About 4.4 kB per cell (two lines and an area).
    int n = 2;
    while (static_cast<double>(n) * n * 4400.0 < bytes_wanted) ++n;
    std::FILE* fp = std::fopen(argv[1], "wb");
    if (!fp) return 1;
    std::size_t total = 0, largest = 0;
    long lines = 0, areas = 0;
    const auto put = [&](const std::string& s, bool feature) {
        total += std::fwrite(s.data(), 1, s.size(), fp);
        if (feature && s.size() > largest) largest = s.size();
    };
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GI version=\"1.0\">\n<dataset>\n"
        "<title>数値地図2500(空間データ基盤)　見本市 行政界</title>\n<系番号>9</系番号>\n"
        "<データ範囲>\n  <西端>0</西端>\n</データ範囲>\n", false);
    // Row j: the areas of row j - 1, the bottom edges of row j (the tops of
    // those areas), then the vertical edges of row j.
    for (int j = 0; j <= n; ++j) {
        if (j > 0)
            for (int i = 0; i < n; ++i, ++areas) put(area(i, j - 1), true);
        for (int i = 0; i < n; ++i, ++lines) put(line_feature(h(i, j), i * kCell, j * kCell, (i + 1) * kCell, j * kCell), true);
        if (j < n)
            for (int i = 0; i <= n; ++i, ++lines)
                put(line_feature(v(i, j), i * kCell, j * kCell, i * kCell, (j + 1) * kCell), true);
    }
    put("</dataset>\n</GI>\n", false);
    const bool ok = std::fclose(fp) == 0;
    std::printf("%zu %zu %ld %ld\n", total, largest, lines, areas);
    return ok ? 0 : 1;
}
