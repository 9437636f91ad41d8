// Fuzz target of the DM reader: the input is one DM file. It is scanned as a
// folder and, when listed, every item found is converted in a temporary
// folder; the group reader also runs over the file on its own. Lines are read
// through a buffer of 7 bytes, so that the buffer is refilled on every line. Bad input may
// log lines but must never crash.
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "convert/dm/dm_dataset.h"
#include "convert/dm/dm_lines.h"
#include "convert/dm/dm_reader.h"
#include "job/error_log.h"
#include "platform/host.h"

namespace {

namespace fs = std::filesystem;

struct WorkFolder {
    fs::path path;
    WorkFolder() {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string templ = (base / "grivlet-fuzz-dm-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        path = templ;
        fs::create_directory(path / "in");
        fs::create_directory(path / "out");
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& work_folder() {
    static const WorkFolder folder;
    return folder.path;
}

// Checks what the reader hands out.
struct Checking : grivlet::dm::ElementSink {
    void line(const grivlet::dm::LineElement& e) override {
        if (e.type != 1 && e.type != 2) std::abort();
        if (!e.points || e.points->empty()) std::abort();
        for (const auto& p : *e.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
    }
    void point(const grivlet::dm::PointElement& e) override {
        if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.height)) std::abort();
    }
    void direction(const grivlet::dm::DirectionElement& e) override {
        if (!(e.angle >= 0 && e.angle <= 360) || !(e.direction >= 0 && e.direction < 360)) std::abort();
    }
    void annotation(const grivlet::dm::AnnotationElement& e) override {
        if (e.text.size() > 64 || (!e.text.empty() && e.text.back() == ' ')) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    const fs::path in = work_folder() / "in";
    const fs::path out = work_folder() / "out";
    const fs::path file = in / "sheet.dm";
    if (std::FILE* fp = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, fp);
        std::fclose(fp);
    }
    RecordingHost host;
    set_line_buffer_size(7);  // the conversion below reads through tiny buffers too

    // The group reader over the file, through a tiny buffer.
    {
        ErrorLog log;
        if (log.open(out)) {
            dm::LineReader lines(7);  // a refill on every line
            if (!lines.open(file)) std::abort();
            Checking sink;
            dm::GroupReader reader(lines, "F", log, nullptr);
            int layer = 0;
            for (int groups = 0; reader.next_group(sink, layer); ++groups)
                if (groups > static_cast<int>(size)) std::abort();  // every group reads a line
        }
    }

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
        ds.run(r, host);
    }
    return 0;
}
