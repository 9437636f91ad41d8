// bench_shape_writer <out-folder> [points]
//
// Writes the same points (fields ID N(10) and NAME C(16)) three ways, each in a
// child process so that its peak memory is its own:
//   shape  ShapeWriter
//   ogr    ogr2ogr from a CSV of the same points (GDAL's shapefile driver; the
//          time includes GDAL reading the CSV)
//   plain  fwrite of the same number of bytes, record by record, 256 KiB buffer
// Each is run three times; the best time counts.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "writers/shape_writer.h"

// POSIX leaves this declaration to the program; spawn() passes it on so that the child gets this
// process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using grivlet::ShapeWriter;

// Points fill rows of 1000: i = 1234 gives x = -30000 + 234 * 12.5 = -27075 and y = 10000 + 1 *
// 7.25 = 10007.25. The steps are multiples of a quarter, so the "%.2f" in write_csv() loses
// nothing.
double x_of(long i) { return -30000.0 + static_cast<double>(i % 1000) * 12.5; }
double y_of(long i) { return 10000.0 + static_cast<double>(i / 1000) * 7.25; }
// Must stay equal to the "P%ld" of write_csv(), or the writers would no longer store the same
// names.
std::string name_of(long i) {
    std::string s = std::to_string(i);
    s.insert(s.begin(), 'P');
    return s;
}

// Runs in a child of measure(), so the result becomes an exit code: 0 is success.
int write_shape(const fs::path& base, long n) {
    ShapeWriter w;
    w.clear_fields(2);
    w.define_field("ID", 'N', 10, 0);
    w.define_field("NAME", 'C', 16, 0);
    if (!w.create(base, grivlet::kShapePoint)) return 1;
    // Minima start far above and maxima far below the coordinates, so the first point replaces all
    // four. The tests below are separate ifs because one point can be both minimum and maximum.
    w.extent[0] = w.extent[1] = 9999999999.0;
    w.extent[2] = w.extent[3] = -9999999999.0;
    for (long i = 0; i < n; ++i) {
        const double x = x_of(i), y = y_of(i);
        if (x < w.extent[0]) w.extent[0] = x;
        if (y < w.extent[1]) w.extent[1] = y;
        if (x > w.extent[2]) w.extent[2] = x;
        if (y > w.extent[3]) w.extent[3] = y;
        w.fields[0].value = std::to_string(i);
        w.fields[1].value = name_of(i);
        w.write_point(x, y);
    }
    return w.close(2009) ? 0 : 1;
}

// The same byte counts as the shapefile set: 28 + 8 + 27 bytes per record.
int write_plain(const fs::path& base, long n) {
    const char* ext[3] = {".shp", ".shx", ".dbf"};
    // 28 is an 8-byte record header plus a 20-byte point, 8 an index entry, 27 a deletion flag
    // plus the field widths 10 and 16.
    const std::size_t record[3] = {28, 8, 27};
    // The .dbf header is 32 bytes, 32 for each of the two fields and a terminator: 97.
    const std::size_t header[3] = {100, 100, 97};
    std::FILE* f[3];
    std::vector<std::vector<char>> bufs(3, std::vector<char>(256 * 1024));
    for (int k = 0; k < 3; ++k) {
        f[k] = std::fopen((base.string() + ext[k]).c_str(), "wb");
        if (!f[k]) return 1;
        // setvbuf must come before the first write to a stream, and its buffer must live until
        // fclose; bufs outlasts the closing loop below.
        std::setvbuf(f[k], bufs[static_cast<std::size_t>(k)].data(), _IOFBF, bufs[0].size());
    }
    // Has to hold the longest record, 28 bytes, since fwrite reads that many from it.
    char bytes[32] = "0123456789abcdefghijklmnopqrs";
    for (int k = 0; k < 3; ++k)
        for (std::size_t b = 0; b < header[k]; ++b) std::fputc(0, f[k]);
    for (long i = 0; i < n; ++i) {
        bytes[0] = static_cast<char>(i);
        for (int k = 0; k < 3; ++k) std::fwrite(bytes, 1, record[k], f[k]);
    }
    // The end-of-file mark of a .dbf, one byte beyond the header and records.
    std::fputc(0x1A, f[2]);
    for (auto* fp : f)
        if (std::fclose(fp) != 0) return 1;
    return 0;
}

bool write_csv(const fs::path& csv, long n) {
    std::FILE* f = std::fopen(csv.c_str(), "wb");
    if (!f) return false;
    std::fputs("x,y,ID,NAME\n", f);
    for (long i = 0; i < n; ++i) std::fprintf(f, "%.2f,%.2f,%ld,P%ld\n", x_of(i), y_of(i), i, i);
    std::fclose(f);
    std::FILE* t = std::fopen(fs::path(csv).replace_extension(".csvt").c_str(), "wb");
    if (!t) return false;
    std::fputs("Real,Real,Integer(10),String(16)\n", t);
    return std::fclose(t) == 0;
}

// Zero seconds stands for "no run recorded yet", which keep_best in main relies on.
struct Run {
    double seconds = 0;
    long peak_kib = 0;
    bool ok = false;
};

// Forks, runs body in the child and takes time and peak memory from the parent's side. The usage
// wait4 reports also covers descendants the child has waited for, which is how ogr2ogr, a
// grandchild started by spawn(), gets counted.
Run measure(const std::function<int()>& body) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    // _exit skips the flushing of stdio buffers, so output inherited from the parent isn't written
    // twice; body must therefore close its own files.
    if (pid == 0) _exit(body());
    int status = 0;
    rusage ru{};
    Run r;
    if (pid < 0 || wait4(pid, &status, 0, &ru) < 0) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peak_kib = ru.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// Runs a program found through PATH with its standard output discarded, and waits for it. Returns
// its exit code, 127 if it can't be started or waited for, 128 if a signal ended it.
int spawn(std::vector<std::string> argv) {
    std::vector<char*> args;
    // The pointers refer to the strings inside argv, so argv must stay unchanged until the spawn
    // call; the list must end in a null pointer.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 01, 0);  // O_WRONLY
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) return 127;
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return 127;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// base has no extension. A file that can't be sized counts as 0, and .prj and .cpg are left out.
long file_bytes(const fs::path& base) {
    long total = 0;
    for (const char* e : {".shp", ".shx", ".dbf"}) {
        std::error_code ec;
        const auto s = fs::file_size(base.string() + e, ec);
        if (!ec) total += static_cast<long>(s);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_shape_writer <out-folder> [points]\n");
        return 2;
    }
    const fs::path out = argv[1];
    const long n = argc > 2 ? std::atol(argv[2]) : 1000000;
    fs::create_directories(out);
    const fs::path csv = out / "points.csv";
    if (!write_csv(csv, n)) {
        std::fprintf(stderr, "cannot write %s\n", csv.c_str());
        return 1;
    }

    const fs::path shape = out / "shape_points";
    const fs::path plain = out / "plain_points";
    // Unlike the other two this carries its extension, because ogr2ogr takes it as the output
    // name; it is stripped for remove_set and file_bytes.
    const fs::path ogr = out / "ogr_points.shp";
    const auto remove_set = [](const fs::path& base) {
        // With an error code, remove doesn't throw, so files absent in the first round do no harm.
        std::error_code ec;
        for (const char* e : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) fs::remove(base.string() + e, ec);
    };
    // Rounds alternate between the writers; before each run the earlier output
    // is removed and the page cache written back, so no run pays for another.
    Run rs, rp, ro;
    const auto keep_best = [](Run& best, const Run& r) {
        if (!r.ok) {
            best.ok = false;
            return;
        }
        // Time keeps the smallest value but memory the largest: runs of 1.2 s, 1.0 s and 1.1 s
        // leave 1.0 s, whichever run had the highest peak.
        if (best.seconds == 0 || r.seconds < best.seconds) best.seconds = r.seconds;
        if (r.peak_kib > best.peak_kib) best.peak_kib = r.peak_kib;
        best.ok = true;
    };
    for (int round = 0; round < 3; ++round) {
        remove_set(shape);
        ::sync();
        keep_best(rs, measure([&] { return write_shape(shape, n); }));
        remove_set(plain);
        ::sync();
        keep_best(rp, measure([&] { return write_plain(plain, n); }));
        remove_set(fs::path(ogr).replace_extension());
        ::sync();
        keep_best(ro, measure([&] {
            // x and y become the point geometry and are then dropped as attributes, leaving only
            // ID and NAME as in the other outputs.
            return spawn({"ogr2ogr", "-f", "ESRI Shapefile", ogr.string(), csv.string(), "-oo",
                          "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y", "-oo", "KEEP_GEOM_COLUMNS=NO",
                          "-lco", "ENCODING=CP932", "-nln", "ogr_points"});
        }));
    }
    if (!rs.ok || !rp.ok || !ro.ok) {
        std::fprintf(stderr, "a run failed: shape %d plain %d ogr %d\n", rs.ok, rp.ok, ro.ok);
        return 1;
    }
    std::printf("%ld points, fields ID N(10), NAME C(16); best of 3\n", n);
    std::printf("  %-12s %8.3f s  %7ld KiB peak  %10ld bytes\n", "ShapeWriter", rs.seconds, rs.peak_kib,
                file_bytes(shape));
    std::printf("  %-12s %8.3f s  %7ld KiB peak  %10ld bytes  (includes reading the CSV)\n", "ogr2ogr",
                ro.seconds, ro.peak_kib, file_bytes(fs::path(ogr).replace_extension()));
    std::printf("  %-12s %8.3f s  %7ld KiB peak  %10ld bytes\n", "plain write", rp.seconds, rp.peak_kib,
                file_bytes(plain));
    // The two ratios point opposite ways: 3.0 s against 1.2 s gives 2.50, and higher is better
    // here, lower in the next line. The targets are only printed; missing one doesn't change the
    // exit code.
    std::printf("ogr2ogr / ShapeWriter      = %.2f  (target >= 2)\n", ro.seconds / rs.seconds);
    std::printf("ShapeWriter / plain write  = %.2f  (target <= 3)\n", rs.seconds / rp.seconds);
    return 0;
}
