// Writes a DM folder for the conversion benchmark: <sheets> files of about
// <megabytes per sheet> each, every sheet with groups of polygons, lines with
// heights, points, directions and annotations, in 80-column records.
//   bench_dm_gen <folder> <sheets> <megabytes per sheet>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

void header(Out& o, int sheet) {
    char number[16];
    std::snprintf(number, sizeof number, "09LD%04d", sheet);
    o.line(Rec().put(1, "M ").put(3, number).put(11, "BENCH").put(36, "BENCHMARK SHEET").put(68, "1").s);
    const long x0 = -40000 + 300 * sheet, y0 = -20000;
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
    Rec e;
    std::string head = "E";
    head += std::to_string(type);
    e.put(1, head).num(3, 4, layer).num(5, 6, 1 + rnd(20)).put(21, three_d ? "3" : "2");
    if (type == 2) e.num(27, 27, rnd(3));
    e.num(28, 31, points).num(32, 35, lines).num(50, 56, rnd(1000));
    o.line(e.s);
    const long bx = rnd(280000), by = rnd(380000);
    int left = points;
    for (int l = 0; l < lines; ++l) {
        std::string s;
        for (int k = 0; k < per && left > 0; ++k, --left) {
            s += seven(bx + rnd(20000)) + seven(by + rnd(20000));
            if (three_d) s += seven(10000 + rnd(5000));
        }
        o.line(s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_dm_gen <folder> <sheets> <megabytes per sheet>\n");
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
                    o.line(Rec().put(1, "E5").num(3, 4, 73).num(5, 6, 1).put(21, "3").num(50, 56, rnd(9999)).s);
                    o.line(seven(rnd(300000)) + seven(rnd(400000)) + seven(rnd(99999)));
                }
                group(o, 35, 6, 100);
                for (int i = 0; i < 100; ++i) {
                    o.line(Rec().put(1, "E6").num(3, 4, 35).num(5, 6, 1).put(21, "2").s);
                    o.line(seven(rnd(300000)) + seven(rnd(400000)) + seven(rnd(300000)) + seven(rnd(400000)));
                }
                group(o, 81, 7, 100);
                for (int i = 0; i < 100; ++i) {
                    o.line(Rec().put(1, "E7").num(3, 4, 81).num(5, 6, 1).put(24, "0").num(36, 42, rnd(300000)).num(43, 49, rnd(400000)).s);
                    o.line(Rec().num(1, 1, 0).num(2, 8, rnd(360)).num(9, 13, 300).num(14, 18, 10).num(19, 20, 2).put(21, "BENCH TEXT " + std::to_string(i)).s);
                }
            }
            total += o.written();
        }
        std::fclose(fp);
    }
    std::printf("%zu bytes in %d sheets\n", total, sheets);
    return 0;
}
