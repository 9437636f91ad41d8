// Writes a generated data folder in one of the boundary formats, for the
// benchmark: boundary_gen <kind> <folder> <megabytes>, kind 200000 (".sby",
// one sheet a file), 25000 (".mby", secondary sheets of one primary mesh a
// file) or jmc (".dat", the same with roads, railways, rivers and
// annotations). Each sheet is a grid of municipalities whose edges are lines
// of many points; every cell is an area of four lines, plus the sea.
//
// boundary_gen measure <program> [args...] runs the program (its output
// discarded) and prints "<wall s> <cpu s (user + system)> <peak resident KB>",
// times to the millisecond.
//
// With a fourth argument, boundary_gen writes the totals of what it wrote to
// that file (see gen_totals.h): per layer code the lines, their points and
// the range of those in degrees, the areas, their summed area in square
// degrees (the shoelace of each cell's four lines), their representative
// points and JIS codes; for JMC also the annotations.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gen_totals.h"

namespace {

namespace fs = std::filesystem;

class Out {
public:
    explicit Out(const fs::path& p) : fp_(std::fopen(p.c_str(), "wb")) {
        if (!fp_) {
            std::perror(p.c_str());
            std::exit(1);
        }
    }
    ~Out() {
        flush();
        std::fclose(fp_);
    }
    // A field of width w at the current column, v right-aligned.
    Out& num(long v, int w) {
        char b[32];
        const int n = std::snprintf(b, sizeof b, "%*ld", w, v);
        line_.append(b, static_cast<std::size_t>(n));
        return *this;
    }
    Out& text(const char* s) {
        line_ += s;
        return *this;
    }
    Out& at(std::size_t column) {
        if (line_.size() < column) line_.resize(column, ' ');
        return *this;
    }
    void end(std::size_t pad_to = 0) {
        if (line_.size() < pad_to) line_.resize(pad_to, ' ');
        buf_ += line_;
        buf_ += "\r\n";
        ++lines_;
        line_.clear();
        if (buf_.size() > (1 << 20)) flush();
    }
    long lines() const { return lines_; }
    long bytes() const { return written_ + static_cast<long>(buf_.size()); }
    void flush() {
        std::fwrite(buf_.data(), 1, buf_.size(), fp_);
        written_ += static_cast<long>(buf_.size());
        buf_.clear();
    }

private:
    std::FILE* fp_;
    std::string line_;
    std::string buf_;
    long lines_ = 0;
    long written_ = 0;
};

constexpr int kGrid = 30;       // cells per side: 2 x 30 x 31 = 1860 lines
constexpr int kPerEdge = 21;    // points per line

struct Edge {
    int x0, y0, x1, y1;
};

// Edges of the grid: horizontal first, then vertical; serial = index + 1.
std::vector<Edge> grid_edges() {
    std::vector<Edge> e;
    const int step = 9000 / kGrid;
    for (int i = 0; i <= kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) e.push_back({500 + j * step, 500 + i * step, 500 + (j + 1) * step, 500 + i * step});
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j <= kGrid; ++j) e.push_back({500 + j * step, 500 + i * step, 500 + j * step, 500 + (i + 1) * step});
    return e;
}

int h_serial(int i, int j) { return i * kGrid + j + 1; }
int v_serial(int i, int j) { return (kGrid + 1) * kGrid + i * (kGrid + 1) + j + 1; }

// The points of an edge, in sheet units (0 to 10000 across the sheet).
std::vector<std::pair<int, int>> edge_points(const Edge& e) {
    std::vector<std::pair<int, int>> p;
    for (int k = 0; k < kPerEdge; ++k)
        p.emplace_back(e.x0 + (e.x1 - e.x0) * k / (kPerEdge - 1) + (k % 2) * 7,
                       e.y0 + (e.y1 - e.y0) * k / (kPerEdge - 1) + (k % 3) * 5);
    return p;
}

// ---- totals ----------------------------------------------------------------------------

GenTotals totals;

// The sheet being written: south-west corner and size in minutes.
struct Frame {
    double lon = 0, lat = 0, width = 0, height = 0;
    double lon_deg(int x) const { return (x * width / 10000.0 + lon) / 60.0; }
    double lat_deg(int y) const { return (y * height / 10000.0 + lat) / 60.0; }
} frame;

void count_line(const Edge& e, const std::string& layer, long line_code, long left_jis, long right_jis) {
    totals.add("lines." + layer, 1);
    totals.add("sum.linecode." + layer, static_cast<double>(line_code));
    totals.add("sum.ljis." + layer, static_cast<double>(left_jis));
    totals.add("sum.rjis." + layer, static_cast<double>(right_jis));
    for (const auto& [x, y] : edge_points(e)) {
        totals.add("vertices." + layer, 1);
        totals.range("lon." + layer, frame.lon_deg(x));
        totals.range("lat." + layer, frame.lat_deg(y));
    }
}

// Cell (i, j): its area in square degrees (shoelace over its four lines, in
// ring order) and, when given, its representative point and JIS code.
void count_area(const std::vector<Edge>& edges, int i, int j, const std::string& layer, long jis) {
    std::vector<std::pair<int, int>> ring;
    const auto append = [&](int serial, bool forward) {
        auto p = edge_points(edges[static_cast<std::size_t>(serial - 1)]);
        if (!forward) std::reverse(p.begin(), p.end());
        ring.insert(ring.end(), p.begin(), p.end());
    };
    append(h_serial(i, j), true);
    append(v_serial(i, j + 1), true);
    append(h_serial(i + 1, j), false);
    append(v_serial(i, j), false);
    double twice = 0;
    for (std::size_t k = 0; k + 1 < ring.size(); ++k)
        twice += static_cast<double>(ring[k].first) * ring[k + 1].second -
                 static_cast<double>(ring[k + 1].first) * ring[k].second;
    const double units = (twice < 0 ? -twice : twice) / 2;
    totals.add("areas." + layer, 1);
    totals.add("area." + layer, units * (frame.width / 10000.0 / 60.0) * (frame.height / 10000.0 / 60.0));
    totals.add("jis." + layer, static_cast<double>(jis));
}

void count_point(int x, int y, const std::string& what) {
    totals.add("points." + what, 1);
    totals.add("sum.lon." + what, frame.lon_deg(x));
    totals.add("sum.lat." + what, frame.lat_deg(y));
}

void coordinates(Out& o, const Edge& e) {
    const auto p = edge_points(e);
    for (int k = 0; k < kPerEdge; ++k) {
        o.num(p[static_cast<std::size_t>(k)].first, 5).num(p[static_cast<std::size_t>(k)].second, 5);
        if (k % 7 == 6 || k == kPerEdge - 1) o.end();
    }
}

int lines_per_line_record() { return 1 + (kPerEdge + 6) / 7; }

// Layer body sizes (lines), to write the headers first.
long boundary_body_lines(const std::vector<Edge>& edges) {
    const long areas = static_cast<long>(kGrid) * kGrid;
    return static_cast<long>(edges.size()) * lines_per_line_record() + areas * 2;
}

void boundary_layer(Out& o, int layer_code, const std::vector<Edge>& edges) {
    const std::string layer = std::to_string(layer_code);
    o.text("H2").num(layer_code, 2).num(0, 5).num(0, 5).num(0, 5).num(0, 5).num(boundary_body_lines(edges), 5).end(72);
    for (std::size_t s = 0; s < edges.size(); ++s) {
        o.text("L   ").num(1, 2).num(static_cast<long>(s + 1), 5).num(1101, 6).at(29).num(13101, 5).at(39).num(13102, 5)
            .at(49).num(kPerEdge, 6).end();
        coordinates(o, edges[s]);
        count_line(edges[s], layer, 1101, 13101, 13102);
    }
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            const int step = 9000 / kGrid;
            count_area(edges, i, j, layer, 13101 + i * kGrid + j);
            count_point(500 + j * step + step / 2, 500 + i * step + step / 2, layer);
            o.text("A   ").num(13101 + i * kGrid + j, 5).at(14).num(500 + j * step + step / 2, 5)
                .num(500 + i * step + step / 2, 5).num(1, 4).at(32);
            if (layer_code == 1)
                o.text("\x93\x8c\x8b\x9e\x93\x73").at(40).text("\x90\xe7\x91\xe3\x93\x63\x8b\xe6").at(56).text("X");
            else
                o.text("\x92\x72");
            o.end();
            o.num(1, 5).num(4, 4).num(h_serial(i, j), 5).num(v_serial(i, j + 1), 5).num(-h_serial(i + 1, j), 5)
                .num(-v_serial(i, j), 5).end();
        }
}

long jmc_layer1_lines(const std::vector<Edge>& edges) {
    const long areas = static_cast<long>(kGrid) * kGrid;
    return 2L * static_cast<long>(edges.size()) * lines_per_line_record() + 2 * areas * 2 + 1;
}

void jmc_layer1(Out& o, const std::vector<Edge>& edges) {
    o.text("H2").num(1, 2).num(0, 5).num(0, 5).num(0, 5).num(0, 5).num(jmc_layer1_lines(edges), 5).end(72);
    for (int block = 0; block < 2; ++block) {
        if (block == 1) o.text("N").end();
        for (std::size_t s = 0; s < edges.size(); ++s) {
            o.text("L ").num(1, 2).num(1, 2).num(static_cast<long>(s + 1), 5).num(1101, 6).at(29).num(13101, 5)
                .num(13102, 5).num(kPerEdge, 6).end();
            coordinates(o, edges[s]);
            count_line(edges[s], "1", 1101, 13101, 13102);
        }
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j) {
                count_area(edges, i, j, "1", 13101 + i);
                o.text("A ").num(1, 2).num(13101 + i, 5).num(i * kGrid + j + 1, 5).num(0, 5).num(0, 5).num(4, 4).end();
                o.num(h_serial(i, j), 5).num(v_serial(i, j + 1), 5).num(-h_serial(i + 1, j), 5).num(-v_serial(i, j), 5).end();
            }
    }
}

void jmc_line_layer(Out& o, int code, const std::vector<Edge>& edges, std::size_t count) {
    o.text("H2").num(code, 2).num(0, 5).num(0, 5).num(0, 5).num(0, 5).num(static_cast<long>(count) * lines_per_line_record(), 5).end(72);
    for (std::size_t s = 0; s < count; ++s) {
        o.text("L ").num(code, 2).num(1, 2).num(static_cast<long>(s + 1), 5).num(code * 1000 + 1, 6).at(29).num(0, 5)
            .num(0, 5).num(kPerEdge, 6).end();
        coordinates(o, edges[s]);
        count_line(edges[s], std::to_string(code), code * 1000 + 1, 0, 0);
    }
}

void jmc_notes(Out& o, int count) {
    o.text("H2").num(7, 2).num(0, 5).num(0, 5).num(0, 5).num(0, 5).num(count * 2L, 5).end(72);
    for (int k = 0; k < count; ++k) {
        count_point(k * 37 % 10000, k * 91 % 10000, "notes");
        o.text("P   ").num(1, 2).at(11).num(k * 37 % 10000, 5).num(k * 91 % 10000, 5).at(23).num(1, 2).end();
        o.text("    ").at(28).num(k % 20, 2).at(32).text("\x93\x8c\x8b\x9e").end();
    }
}

// The header line of a sheet; code is pqab (a, b the secondary mesh, 0 for
// a whole primary mesh of 60 by 40 minutes).
void sheet_header(Out& o, const char* code, bool primary) {
    const auto digits = [code](int from, int n) { return std::stoi(std::string(code + from, static_cast<std::size_t>(n))); };
    frame.width = primary ? 60 : 7.5;
    frame.height = primary ? 40 : 5;
    frame.lat = digits(0, 2) * 40.0 + digits(4, 1) * frame.height;
    frame.lon = digits(2, 2) * 60.0 + 6000.0 + digits(5, 1) * frame.width;
    totals.add("sheets", 1);
    o.text("M ").text(code).at(8).text("GENERATED").at(28).num(0, 3).num(0, 5).num(0, 5).num(0, 5).num(0, 5).num(0, 5).end(72);
}

}  // namespace

namespace {

int measure(char** argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) < 0) return 1;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::printf("%.3f %.3f %ld\n", wall, cpu, ru.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "measure") return measure(argv + 2);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: boundary_gen 200000|25000|jmc <folder> <megabytes> [totals file]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const fs::path folder = argv[2];
    const long target = std::atol(argv[3]) * 1000000L;
    fs::create_directories(folder);
    const auto edges = grid_edges();
    long total = 0;
    for (int file = 0; total < target; ++file) {
        // Primary meshes 5339, 5340, ... 5438, ...: one file each.
        const int p = 53 + file / 40;
        const int q = 39 + file % 40;
        char code[8];
        std::snprintf(code, sizeof code, "%02d%02d", p % 100, q % 100);
        if (kind == "200000") {
            Out o(folder / (std::string(code) + ".sby"));
            sheet_header(o, (std::string(code) + "00").c_str(), true);
            boundary_layer(o, 1, edges);
            boundary_layer(o, 5, edges);
            total += o.bytes();
        } else if (kind == "25000") {
            Out o(folder / (std::string(code) + ".mby"));
            for (int s = 0; s < 4; ++s) {
                char sub[16];
                std::snprintf(sub, sizeof sub, "%s%d%d", code, s / 2, s % 2);
                sheet_header(o, sub, false);
                boundary_layer(o, 1, edges);
                boundary_layer(o, 5, edges);
            }
            total += o.bytes();
        } else if (kind == "jmc") {
            Out o(folder / (std::string(code) + ".dat"));
            for (int s = 0; s < 4; ++s) {
                char sub[16];
                std::snprintf(sub, sizeof sub, "%s%d%d", code, s / 2, s % 2);
                sheet_header(o, sub, false);
                jmc_layer1(o, edges);
                jmc_line_layer(o, 2, edges, 600);
                jmc_line_layer(o, 3, edges, 100);
                jmc_line_layer(o, 5, edges, 300);
                jmc_notes(o, 500);
            }
            total += o.bytes();
        } else {
            std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
            return 2;
        }
    }
    std::printf("%s: %ld bytes in %s\n", kind.c_str(), total, folder.c_str());
    totals.add("bytes", static_cast<double>(total));
    if (!totals.save(argc == 5 ? argv[4] : "")) {
        std::perror(argv[4]);
        return 1;
    }
    return 0;
}
