// Writes a DM folder for the conversion benchmark: <sheets> files of about
// <megabytes per sheet> each, every sheet with groups of polygons, lines with
// heights, points, directions and annotations, in 80-column records.
//   bench_dm_gen <folder> <sheets> <megabytes per sheet> [totals file]
// With a totals file it also writes the totals of what it wrote (see
// gen_totals.h), per item (layer and data type, "3001", "7305", ...) in the
// output's terms: coordinates in metres (x east = header Y0 + Y / 1000,
// y north = header X0 + X / 1000), the records, their points, sums and
// ranges of coordinates, line lengths, attribute sums, and for directions
// the angles as two-decimal values (anticlockwise from east, and 450 minus
// that, below 360: clockwise from north).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gen_totals.h"

namespace {

class Out {
public:
    explicit Out(std::FILE* fp) : fp_(fp) {}
    ~Out() { flush(); }
    void line(const std::string& s) {
        buf_ += s;
        buf_ += "\r\n";
        if (buf_.size() > (1 << 20)) flush();
    }
    void flush() {
        std::fwrite(buf_.data(), 1, buf_.size(), fp_);
        written_ += buf_.size();
        buf_.clear();
    }
    std::size_t written() const { return written_ + buf_.size(); }

private:
    std::FILE* fp_;
    std::string buf_;
    std::size_t written_ = 0;
};

struct Rec {
    std::string s = std::string(80, ' ');
    Rec& put(int pos, const std::string& t) {
        if (pos - 1 + t.size() > s.size()) s.resize(pos - 1 + t.size(), ' ');
        s.replace(static_cast<std::size_t>(pos - 1), t.size(), t);
        return *this;
    }
    Rec& num(int from, int to, long v) {  // right-aligned in columns from..to
        const std::string digits = std::to_string(v);
        const std::size_t width = static_cast<std::size_t>(to - from + 1);
        std::string text(width > digits.size() ? width - digits.size() : 0, ' ');
        text += digits;
        return put(from, text);
    }
};

std::string seven(long v) {
    char b[16];
    std::snprintf(b, sizeof b, "%7ld", v);
    return b;
}

unsigned state = 12345;
long rnd(long n) {
    state = state * 1103515245u + 12345u;
    return static_cast<long>((state >> 8) % static_cast<unsigned>(n));
}

// ---- totals ----------------------------------------------------------------------------

GenTotals totals;
long sheet_x0 = 0, sheet_y0 = 0;  // header X0 (north) and Y0 (east) of the sheet, metres

std::string item_key(int layer, int type) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d%02d", layer, type);
    return b;
}

// A point of the fields X (north) and Y (east), in millimetres from the origin.
void count_point(const std::string& item, long north, long east, double* x_out = nullptr, double* y_out = nullptr) {
    const double x = static_cast<double>(sheet_y0) + static_cast<double>(east) / 1000.0;
    const double y = static_cast<double>(sheet_x0) + static_cast<double>(north) / 1000.0;
    totals.add("vertices." + item, 1);
    totals.add("sum.x." + item, x);
    totals.add("sum.y." + item, y);
    totals.range("x." + item, x);
    totals.range("y." + item, y);
    if (x_out) *x_out = x;
    if (y_out) *y_out = y;
}

// The value as a field of two decimals holds it: written "%lf", that text read
// back as a number, written with two decimals.
double two_decimals(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%lf", v);
    std::snprintf(b, sizeof b, "%.2f", std::strtod(b, nullptr));
    return std::strtod(b, nullptr);
}

// The direction from (x1, y1) to (x2, y2): degrees anticlockwise from east
// (0 to 360) and clockwise from north.
void count_direction(const std::string& item, double x1, double y1, double x2, double y2) {
    double angle = std::atan2(y2 - y1, x2 - x1) * 180.0 / M_PI;
    if (angle < 0) angle += 360.0;
    double from_north = 450.0 - angle;
    if (from_north >= 360.0) from_north -= 360.0;
    totals.add("sum.angle." + item, two_decimals(angle));
    totals.add("sum.direction." + item, two_decimals(from_north));
}

void header(Out& o, int sheet) {
    char number[16];
    std::snprintf(number, sizeof number, "09LD%04d", sheet);
    o.line(Rec().put(1, "M ").put(3, number).put(11, "BENCH").put(36, "BENCHMARK SHEET").put(68, "1").s);
    const long x0 = -40000 + 300 * sheet, y0 = -20000;
    sheet_x0 = x0;
    sheet_y0 = y0;
    totals.add("sheets", 1);
    o.line(Rec().num(1, 7, x0).num(8, 14, y0).num(15, 21, x0 + 300).num(22, 28, y0 + 400).num(45, 47, 1).s);
    o.line(Rec().put(1, "0000000001").s);
    o.line(Rec().put(1, "0000000000").put(71, "100").s);
    o.line(Rec().put(1, "0000000000").s);
}

void group(Out& o, int layer, int type, int count) {
    Rec h;
    h.put(1, "H ").num(3, 4, layer).put(5, "00").num(19, 23, count);
    h.num(29 + 5 * (type - 1), 33 + 5 * (type - 1), count);
    o.line(h.s);
}

void polyline(Out& o, int type, int layer, int points, bool three_d) {
    const int per = three_d ? 4 : 6;
    const int lines = (points + per - 1) / per;
    const std::string item = item_key(layer, type);
    Rec e;
    std::string head = "E";
    head += std::to_string(type);
    const long code = 1 + rnd(20);
    e.put(1, head).num(3, 4, layer).num(5, 6, code).put(21, three_d ? "3" : "2");
    totals.add("sum.code." + item, static_cast<double>(code));
    if (type == 2) {
        const long flag = rnd(3);
        e.num(27, 27, flag);
        totals.add("sum.lflag." + item, static_cast<double>(flag));
    }
    const long value = rnd(1000);
    e.num(28, 31, points).num(32, 35, lines).num(50, 56, value);
    o.line(e.s);
    totals.add("records." + item, 1);
    totals.add("sum.value." + item, static_cast<double>(value));
    const long bx = rnd(280000), by = rnd(380000);
    int left = points;
    double first_x = 0, first_y = 0, last_x = 0, last_y = 0;
    for (int l = 0; l < lines; ++l) {
        std::string s;
        for (int k = 0; k < per && left > 0; ++k, --left) {
            const long north = bx + rnd(20000);
            const long east = by + rnd(20000);
            s += seven(north) + seven(east);
            if (three_d) s += seven(10000 + rnd(5000));
            double x, y;
            count_point(item, north, east, &x, &y);
            if (left != points) totals.add("length." + item, std::hypot(x - last_x, y - last_y));
            if (left == points) first_x = x, first_y = y;
            last_x = x;
            last_y = y;
        }
        o.line(s);
    }
    // An area's ring is closed by its first point when the data stops short of it.
    if (type == 1 && points > 0 && (first_x != last_x || first_y != last_y)) totals.add("vertices." + item, 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: bench_dm_gen <folder> <sheets> <megabytes per sheet> [totals file]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int sheets = std::atoi(argv[2]);
    const std::size_t bytes = static_cast<std::size_t>(std::atof(argv[3]) * 1024 * 1024);
    std::filesystem::create_directories(folder);
    std::size_t total = 0;
    for (int s = 0; s < sheets; ++s) {
        char name[32];
        std::snprintf(name, sizeof name, "09LD%04d.DM", s);
        std::FILE* fp = std::fopen((folder / name).c_str(), "wb");
        if (!fp) return 1;
        {
            Out o(fp);
            header(o, s);
            while (o.written() < bytes) {
                group(o, 30, 1, 200);
                for (int i = 0; i < 200; ++i) polyline(o, 1, 30, 5 + static_cast<int>(rnd(20)), false);
                group(o, 71, 2, 100);
                for (int i = 0; i < 100; ++i) polyline(o, 2, 71, 10 + static_cast<int>(rnd(60)), true);
                group(o, 21, 2, 100);
                for (int i = 0; i < 100; ++i) polyline(o, 2, 21, 2 + static_cast<int>(rnd(30)), false);
                group(o, 73, 5, 200);
                for (int i = 0; i < 200; ++i) {
                    const long value = rnd(9999);
                    o.line(Rec().put(1, "E5").num(3, 4, 73).num(5, 6, 1).put(21, "3").num(50, 56, value).s);
                    const long north = rnd(300000), east = rnd(400000), height = rnd(99999);
                    o.line(seven(north) + seven(east) + seven(height));
                    totals.add("records.7305", 1);
                    totals.add("sum.value.7305", static_cast<double>(value));
                    totals.add("sum.z.7305", static_cast<double>(height) / 1000.0);
                    count_point("7305", north, east);
                }
                group(o, 35, 6, 100);
                for (int i = 0; i < 100; ++i) {
                    o.line(Rec().put(1, "E6").num(3, 4, 35).num(5, 6, 1).put(21, "2").s);
                    const long n1 = rnd(300000), e1 = rnd(400000), n2 = rnd(300000), e2 = rnd(400000);
                    o.line(seven(n1) + seven(e1) + seven(n2) + seven(e2));
                    totals.add("records.3506", 1);
                    count_point("3506", n1, e1);
                    const double x0 = static_cast<double>(sheet_y0), y0 = static_cast<double>(sheet_x0);
                    count_direction("3506", x0 + e1 / 1000.0, y0 + n1 / 1000.0, x0 + e2 / 1000.0, y0 + n2 / 1000.0);
                }
                group(o, 81, 7, 100);
                for (int i = 0; i < 100; ++i) {
                    const long north = rnd(300000), east = rnd(400000);
                    o.line(Rec().put(1, "E7").num(3, 4, 81).num(5, 6, 1).put(24, "0").num(36, 42, north).num(43, 49, east).s);
                    const long angle = rnd(360);
                    const std::string text = "BENCH TEXT " + std::to_string(i);
                    o.line(Rec().num(1, 1, 0).num(2, 8, angle).num(9, 13, 300).num(14, 18, 10).num(19, 20, 2).put(21, text).s);
                    totals.add("records.8107", 1);
                    totals.add("sum.angle.8107", static_cast<double>(angle));
                    totals.add("text.chars.8107", static_cast<double>(text.size()));
                    count_point("8107", north, east);
                }
            }
            total += o.written();
        }
        std::fclose(fp);
    }
    std::printf("%zu bytes in %d sheets\n", total, sheets);
    totals.add("bytes", static_cast<double>(total));
    return totals.save(argc == 5 ? argv[4] : "") ? 0 : 1;
}
