// Benchmark helper for the 1:10,000 converter.
//   bench_dm10000 gen <folder> <sheets> <kilobytes per sheet> [totals file]
//       writes a folder of generated 1:10,000 sheet files (CP932 fixed columns)
//       and, when asked, the totals of what it wrote (see gen_totals.h): per
//       layer code the records, their points, lengths, coordinate ranges and
//       sums (origin added, as read back) and attribute sums;
//   bench_dm10000 measure <program> [args...]
//       runs the program and prints "<wall seconds> <cpu seconds> <peak resident kilobytes>".
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gen_totals.h"

namespace {

// A fixed-column record, filled with spaces and then overwritten at zero-based byte offsets. The
// setters return the object so that one record can be built in a single chain; emit adds the line
// end.
struct Line {
    std::string s;
    explicit Line(std::size_t width = 80) : s(width, ' ') {}
    // The width is only a minimum: text that passes the end widens the record with spaces first,
    // while text inside it replaces what stood there. The annotation text relies on this, as it
    // starts at offset 20 of a record 20 wide.
    Line& put(std::size_t o, const std::string& t) {
        if (s.size() < o + t.size()) s.resize(o + t.size(), ' ');
        s.replace(o, t.size(), t);
        return *this;
    }
    // Right-aligns v in w columns. A longer result is cut at the right, so the next field keeps
    // its place but the number loses its last characters; callers have to choose values that fit.
    Line& num(std::size_t o, std::size_t w, double v, int decimals) {
        char b[32];
        std::snprintf(b, sizeof b, "%*.*f", static_cast<int>(w), decimals, v);
        return put(o, std::string(b).substr(0, w));
    }
    Line& inum(std::size_t o, std::size_t w, long v) {
        char b[32];
        std::snprintf(b, sizeof b, "%*ld", static_cast<int>(w), v);
        return put(o, std::string(b).substr(0, w));
    }
};

unsigned rnd_state = 12345;
// Linear congruential generator with a fixed seed and unsigned wraparound, so the same arguments
// give the same files on each run. Adding, dropping or reordering calls changes every value drawn
// after them.
double rnd(double range) {
    rnd_state = rnd_state * 1103515245u + 12345u;
    // Drops the low eight bits, which repeat soonest in such a generator, and scales to 0 <=
    // result < range in steps of a millionth of the range.
    return (rnd_state >> 8) % 1000000 / 1000000.0 * range;
}

GenTotals totals;
double origin_north = 0, origin_east = 0;  // of the sheet being written
long sheet_id = 0;

// The value as "%.1f" writes it, read back.
double printed(double v) {
    // The totals have to use the rounded value, since that is what a reader of the file gets:
    // 1234.56 is written and counted as 1234.6. Rounding can also reach the upper limit, as
    // 2999.997 becomes 3000.0.
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return std::strtod(b, nullptr);
}

// Takes offsets within the sheet and adds the origin, which gen must have set for this sheet
// beforehand. The order here is east, north, whereas the records store north first.
void count_point(const std::string& layer, double east, double north) {
    const double x = origin_east + east, y = origin_north + north;
    totals.add("vertices." + layer, 1);
    totals.range("x." + layer, x);
    totals.range("y." + layer, y);
    totals.add("sum.x." + layer, x);
    totals.add("sum.y." + layer, y);
}

void emit(std::string& out, const Line& l) {
    out += l.s;
    out += "\r\n";
}

void layer_header(std::string& out, int code, int count) {
    char c[4];
    std::snprintf(c, sizeof c, "%02d", code);
    // The count is of features, not of text lines: coordinate lines and annotation text lines are
    // left out. Its field has five columns.
    emit(out, Line().put(0, "H").put(2, c).inum(18, 5, count).inum(33, 5, 0).inum(48, 5, 0).inum(58, 5, 0));
}

void lines_layer(std::string& out, int code, int count, int points) {
    layer_header(out, code, count);
    char c[4];
    std::snprintf(c, sizeof c, "%02d", code);
    const std::string layer = std::to_string(code);
    for (int i = 0; i < count; ++i) {
        // Rounds up to whole lines of six points: 30 points take 5 lines, 31 take 6.
        const int cl = (points + 5) / 6;
        emit(out, Line().put(0, "E2").put(2, c).put(4, "01").inum(27, 4, points).inum(31, 4, cl));
        totals.add("records." + layer, 1);
        totals.add("sum.fileid." + layer, static_cast<double>(sheet_id));
        double last_x = 0, last_y = 0;
        for (int j = 0; j < cl; ++j) {
            // Six pairs of two seven-column numbers fill 84 columns, so this record is wider than
            // the default of 80.
            Line coords(84);
            for (int k = 0; k < 6 && j * 6 + k < points; ++k) {
                const double north = printed(rnd(3000)), east = printed(rnd(4000));
                coords.num(14 * k, 7, north, 1);
                coords.num(14 * k + 7, 7, east, 1);
                count_point(layer, east, north);
                const double x = origin_east + east, y = origin_north + north;
                // The first point has no predecessor, and last_x and last_y still hold zeros then.
                // They are declared outside the loop over lines, so the step from one line's sixth
                // point to the next line's first is counted too.
                if (j + k > 0) totals.add("length." + layer, std::hypot(x - last_x, y - last_y));
                last_x = x;
                last_y = y;
            }
            emit(out, coords);
        }
    }
}

void points_layer(std::string& out, int code, int count) {
    layer_header(out, code, count);
    char c[4];
    std::snprintf(c, sizeof c, "%02d", code);
    const std::string layer = std::to_string(code);
    for (int i = 0; i < count; ++i) {
        Line l;
        const double north = printed(rnd(3000)), east = printed(rnd(4000));
        l.put(0, code == 81 ? "E7" : "E5").put(2, c).put(4, "01").num(35, 7, north, 1).num(42, 7, east, 1);
        totals.add("records." + layer, 1);
        totals.add("sum.fileid." + layer, static_cast<double>(sheet_id));
        count_point(layer, east, north);
        // Layer 81 has no value column; it carries a second record with its text instead. The
        // value stays below 3000000 and so fits its seven columns.
        if (code != 81) {
            const long value = static_cast<long>(rnd(3000000));
            l.inum(49, 7, value);
            totals.add("sum.value." + layer, static_cast<double>(value));
        }
        emit(out, l);
        if (code == 81) {
            // "注記" in CP932 and a running number
            const std::string number = std::to_string(i);
            emit(out, Line(20).put(0, "0").inum(1, 7, 0).inum(8, 5, 4).inum(13, 5, 4).put(
                          20, "\x92\x8d\x8b\x4c" + number));
            totals.add("sum.height." + layer, 4);
            // Counts characters, not bytes: the two kanji take four bytes in CP932. For i = 12 the
            // text is six bytes long but adds 4.
            totals.add("text.chars." + layer, static_cast<double>(2 + number.size()));
        }
    }
}

int gen(const std::filesystem::path& folder, int sheets, int kb, const char* totals_file) {
    std::filesystem::create_directories(folder);
    for (int s = 0; s < sheets; ++s) {
        std::string out;
        out.reserve(static_cast<std::size_t>(kb) * 1100);
        char code[16];
        std::snprintf(code, sizeof code, "%07d", 900000 + s);
        // Sheets are laid out 20 to a row, eastward and then southward, each 3000 by 4000. Sheet
        // 21 gets north -39000 and east -36000. The integer division s / 20 is intended.
        const double on = -36000 - 3000.0 * (s / 20), oe = -40000 + 4000.0 * (s % 20);
        origin_north = static_cast<double>(static_cast<long>(on));  // written as whole numbers
        origin_east = static_cast<double>(static_cast<long>(oe));
        // The same number as in the sheet's code; each record adds it to sum.fileid, so a record
        // assigned to the wrong sheet shows in the totals.
        sheet_id = 900000 + s;
        totals.add("sheets", 1);
        emit(out, Line().put(0, "M").put(2, code).put(10, "BENCH").put(30, "10000"));
        // The south-west corner comes first, then the north-east one, north before east in both.
        emit(out, Line().inum(0, 7, static_cast<long>(on)).inum(7, 7, static_cast<long>(oe))
                      .inum(14, 7, static_cast<long>(on + 3000)).inum(21, 7, static_cast<long>(oe + 4000))
                      .inum(75, 2, 9));
        emit(out, Line().put(0, "K"));
        // About 60 % roads, the rest spread over the other layers.
        const int unit = kb * 1024 / 100;  // bytes per percent
        // The divisors are approximate bytes per feature. A 30-point line takes 82 + 5 * 86 = 512
        // bytes with line ends, a point 82, and an annotation about 110 with its text line. For kb
        // = 1000, unit is 10240 and this layer gets 81920 / 520 = 157 lines.
        lines_layer(out, 11, unit * 8 / 520, 30);
        lines_layer(out, 21, unit * 55 / 520, 30);
        lines_layer(out, 23, unit * 8 / 520, 30);
        lines_layer(out, 41, unit * 4 / 520, 30);
        lines_layer(out, 51, unit * 10 / 520, 30);
        points_layer(out, 35, unit * 5 / 82);
        points_layer(out, 73, unit * 3 / 82);
        points_layer(out, 81, unit * 7 / 110);
        char name[32];
        std::snprintf(name, sizeof name, "S%04d.DAT", s);
        std::FILE* fp = std::fopen((folder / name).c_str(), "wb");
        if (!fp) return 1;
        std::fwrite(out.data(), 1, out.size(), fp);
        std::fclose(fp);
        totals.add("bytes", static_cast<double>(out.size()));
    }
    return totals.save(totals_file ? totals_file : "") ? 0 : 1;
}

// Runs the program as a child and takes its resource usage from wait4, which reports on that child
// alone. The wall time includes starting the process.
int measure(char** argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // execv does not search PATH, so the program must be given as a path. It returns only on
        // failure, and _exit then ends the child without flushing stdio buffers copied from the
        // parent.
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) < 0) return 1;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
                       ru.ru_stime.tv_usec / 1e6;
    std::printf("%.3f %.3f %ld\n", secs, cpu, ru.ru_maxrss);
    // Passes on the program's own exit code, so a caller can tell a failed run from a timed one; a
    // program ended by a signal gives 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "gen") == 0)
        return gen(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argc == 6 ? argv[5] : nullptr);
    if (argc >= 3 && std::strcmp(argv[1], "measure") == 0) return measure(argv + 2);
    std::fputs("usage: bench_dm10000 gen <folder> <sheets> <kb> [totals file] | measure <program> [args...]\n", stderr);
    return 2;
}
