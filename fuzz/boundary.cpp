// Fuzz target of the boundary readers: the input is one file, read by both the
// 1:25,000 and the 1:200,000 reader, then listed as a ".mby" or ".sby" sheet
// and converted into all six sets in a temporary folder. Bad input may log
// lines but must never crash; the sets read back whole (invariants.h).
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "convert/common/line_reader.h"
#include "convert/legacy/boundary_job.h"
#include "invariants.h"
#include "platform/host.h"
#include "work_folder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    set_line_buffer_size(7);  // every line read through a tiny buffer: a refill per line
    static const fuzz::WorkFolder work("boundary");
    const fs::path in = work.in();
    const fs::path out = work.out();
    const fs::path file = in / "sheet.sby";
    fuzz::write_file(file, data, size);

    // Both readers on the file, every layer, every area's rings put in order.
    for (auto scale : {BoundaryScale::k25000, BoundaryScale::k200000}) {
        BoundaryReader reader(scale);
        int messages = 0;
        reader.log = [&messages](const std::string&) { ++messages; };
        if (!reader.open(file)) break;
        std::vector<ShapePoint> points;
        std::vector<int> starts;
        while (reader.read_boundary_layer()) {
            for (const BoundaryArea& area : reader.areas()) {
                boundary_area_rings(reader, area, points, starts);
                if (starts.empty()) continue;
                ShapeHeader h = header_for(points.data(), static_cast<int>(points.size()), kShapePolygon);
                ShapeWriter::orient_rings(h, static_cast<int>(starts.size()), starts.data(), points.data());
            }
        }
    }

    // One full conversion through the scan and the driver, into all six sets;
    // the scale and the sea option alternate with the input.
    const bool small_scale = size % 2 == 0;
    const fs::path listed = in / (small_scale ? "sheet.mby" : "sheet.sby");
    std::error_code ec;
    if (small_scale) fs::rename(file, listed, ec);
    RecordingHost host;
    BoundaryDataSet ds(small_scale ? BoundaryScale::k25000 : BoundaryScale::k200000);
    if (ds.scan_folder(in, host)) {
        ConvertRequest r;
        r.sheets = ds.sheet_rows();
        r.output_folder = out;
        r.options = {static_cast<int>(size / 2 % 2)};  // sea areas written or left out
        r.zone = ds.zone_code(r);
        fuzz::clear_folder(out);
        ds.run(r, host);
        fuzz::check_outputs(out);
    }
    fs::remove(listed, ec);
    return 0;
}
