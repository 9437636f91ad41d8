// Fuzz target of the DM reader: the input is one DM file. It is scanned as a
// folder and, when listed, every item found is converted in a temporary
// folder; the group reader also runs over the file on its own. Lines are read
// through a buffer of 7 bytes, so that the buffer is refilled on every line. Bad
// input may log lines but must never crash, and the invariants hold: what the
// reader hands out is sound, every item's set holds as many records as the
// reader found elements of its layer and type, and the sets read back whole
// (invariants.h). Read in parts of a few sizes on two threads, the file hands
// on the very calls and log lines of reading it in turn.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "convert/dm/dm_dataset.h"
#include "convert/dm/dm_lines.h"
#include "convert/dm/dm_read_ahead.h"
#include "convert/dm/dm_reader.h"
#include "job/error_log.h"
#include "invariants.h"
#include "platform/host.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;

// Checks what the reader hands out and counts the elements by the layer of
// their group and their data type, as the driver files them into items.
struct Checking : grivlet::dm::ElementSink {
    std::map<std::pair<int, int>, long> counted;
    int group = 0;

    void begin_group(int layer) override { group = layer; }
    void line(const grivlet::dm::LineElement& e) override {
        using grivlet::fuzz::require;
        ++counted[{group, e.type}];
        require(e.type == 1 || e.type == 2, "line element of another type");
        require(e.points && !e.points->empty(), "line element without points");
        for (const auto& p : *e.points) require(std::isfinite(p.x) && std::isfinite(p.y), "coordinate not finite");
        const auto& first = e.points->front();
        const auto& last = e.points->back();
        require(e.type != 1 || (first.x == last.x && first.y == last.y), "area ring not closed");
    }
    void point(const grivlet::dm::PointElement& e) override {
        ++counted[{group, 5}];
        grivlet::fuzz::require(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.height),
                               "point coordinate not finite");
    }
    void direction(const grivlet::dm::DirectionElement& e) override {
        ++counted[{group, 6}];
        grivlet::fuzz::require(e.angle >= 0 && e.angle <= 360 && e.direction >= 0 && e.direction < 360,
                               "direction angle out of range");
    }
    void annotation(const grivlet::dm::AnnotationElement& e) override {
        ++counted[{group, 7}];
        using grivlet::fuzz::require;
        require(e.text.size() <= 64, "annotation text longer than its field");
        require(e.text.empty() || e.text.back() != ' ', "annotation text ends in a blank");
        require(grivlet::fuzz::ends_on_whole_character(e.text), "annotation text ends in half a character");
    }
};

// Every call of a reading as a line of text.
struct Transcript : grivlet::dm::SheetTarget, grivlet::dm::ElementSink {
    std::string out;
    void put(const std::string& s) { out += s + '\n'; }
    void sheet_begins(std::size_t index) override { put("sheet " + std::to_string(index)); }
    grivlet::dm::ElementSink& sink() override { return *this; }
    void advance(const std::string& item, std::int64_t steps) override { put("advance " + item + ' ' + std::to_string(steps)); }
    void set_message(const std::string& text) override { put("message " + text); }
    void begin_group(int layer) override { put("group " + std::to_string(layer)); }
    void line(const grivlet::dm::LineElement& e) override {
        std::string s = "line " + std::to_string(e.type) + ' ' + std::to_string(e.code) + ' ' + std::to_string(e.value);
        for (const auto& p : *e.points) s += ' ' + std::to_string(p.x) + ',' + std::to_string(p.y);
        put(s);
    }
    void point(const grivlet::dm::PointElement& e) override {
        put("point " + std::to_string(e.x) + ' ' + std::to_string(e.y) + ' ' + std::to_string(e.height));
    }
    void direction(const grivlet::dm::DirectionElement& e) override {
        put("direction " + std::to_string(e.x) + ' ' + std::to_string(e.direction));
    }
    void annotation(const grivlet::dm::AnnotationElement& e) override { put("annotation " + e.text); }
};

// The file read in turn, and in parts of several sizes on two threads: the
// same calls and the same log.
void compare_parts(const fs::path& file, const fs::path& out) {
    using namespace grivlet;
    std::vector<dm::DmSheet> sheets(2);
    sheets[0].path = file;
    sheets[1].path = file;  // twice: the second begins after the first's parts
    const std::string cannot_open = "cannot open %s\n";
    RecordingHost host;
    const auto log_of = [&](const auto& read) {
        ErrorLog log;
        Transcript t;
        if (!log.open(out)) std::abort();
        read(log, t);
        log.finish(host, "");
        std::error_code ec;
        std::string text;
        if (std::FILE* f = std::fopen((out / ErrorLog::kFileName).c_str(), "rb")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
            std::fclose(f);
        }
        fs::remove(out / ErrorLog::kFileName, ec);
        return t.out + "--- log\n" + text;
    };
    const std::string in_turn = log_of([&](ErrorLog& log, Transcript& t) {
        dm::read_sheets_in_turn(sheets, log, cannot_open, t);
    });
    for (const std::uint64_t part : {std::uint64_t{37}, std::uint64_t{300}, std::uint64_t{4096}}) {
        const std::string parts = log_of([&](ErrorLog& log, Transcript& t) {
            dm::read_sheets_ahead(sheets, log, cannot_open, t, 2, part);
        });
        if (parts != in_turn) {
            std::fprintf(stderr, "fuzz invariant broken: read in parts of %llu bytes, the file hands on other calls\n",
                         static_cast<unsigned long long>(part));
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    static const fuzz::WorkFolder work("dm");
    const fs::path in = work.in();
    const fs::path out = work.out();
    const fs::path file = in / "sheet.dm";
    fuzz::write_file(file, data, size);
    RecordingHost host;
    set_line_buffer_size(7);  // the conversion below reads through tiny buffers too

    // The group reader over the file, through a tiny buffer.
    Checking sink;
    {
        ErrorLog log;
        if (log.open(out)) {
            dm::LineReader lines(7);  // a refill on every line
            if (!lines.open(file)) std::abort();
            dm::GroupReader reader(lines, "F", log, nullptr);
            int layer = 0;
            for (int groups = 0; reader.next_group(sink, layer); ++groups)
                if (groups > static_cast<int>(size)) std::abort();  // every group reads a line
        }
    }

    fuzz::clear_folder(out);
    compare_parts(file, out);

    // As the dialog would: through the scan, when the file is listed.
    dm::DmDataSet ds;
    if (ds.scan_folder(in, host)) {
        ConvertRequest r;
        r.sheets = ds.sheet_rows();
        for (const auto& item : ds.items()) {
            r.layer_on.push_back(1);
            r.layer_names.push_back(item.name);
        }
        r.output_folder = out;
        r.options = {8, 1};
        r.zone = ds.zone_code(r);
        fuzz::clear_folder(out);
        ds.run(r, host);
        fuzz::check_outputs(out);
        // The file read through the driver gives the elements read from memory.
        for (const auto& item : ds.items()) {
            if (!dm::is_converted_type(item.type)) continue;
            const fs::path base = out / text_to_path(item.name);
            fs::path shp = base;
            shp += ".shp";
            const auto it = sink.counted.find({item.layer, item.type});
            const long expected = it == sink.counted.end() ? 0 : it->second;
            const long written = fs::exists(shp) ? static_cast<long>(fuzz::check_shapes(base)) : 0;
            if (written != expected) {
                std::fprintf(stderr, "fuzz invariant broken: %s: %ld records, %ld elements read\n", shp.c_str(),
                             written, expected);
                std::abort();
            }
        }
    }
    return 0;
}
