// Fuzz target of the header-file meshes (5 m/2 m/1 m and 10 m volcano): the
// input is a header file, a line "====", then the data file. Both data sets
// scan it and convert it to points and to their ASCII grid. Bad input may log
// lines but must never crash.
//
// Resource limit of the target (not of the converters): grids are made only of
// sheets up to 100 km across, so that a mutated coordinate does not turn one
// run into gigabytes of no-data text.
#include <cmath>
#include <cstring>

#include "convert/common/line_reader.h"
#include "convert/mesh/mesh_datasets.h"
#include "mesh_support.h"

namespace {

bool small_sheets(const grivlet::MeshDataSet& ds) {
    for (const auto& e : ds.sheets()) {
        const double w = e.east - e.west, h = e.north - e.south;
        if (!(std::fabs(w) <= 1e5 && std::fabs(h) <= 1e5)) return false;
        if (std::fabs(e.west) > 1e7 || std::fabs(e.north) > 1e7) return false;
        if (e.cols > 20000 || e.rows > 20000) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    set_line_buffer_size(7);  // every line read through a tiny buffer: a refill per line
    static const fuzz::WorkFolder work("mesh-lem");
    const char* mark = "\n====\n";
    const uint8_t* split = static_cast<const uint8_t*>(memmem(data, size, mark, 6));
    const size_t header_size = split ? static_cast<size_t>(split - data) : size;
    const uint8_t* lem = split ? split + 6 : data + size;
    const size_t lem_size = static_cast<size_t>(data + size - lem);

    const auto five = work.path() / "five";
    fuzz::write_file(five / "HEADER" / "A.CSV", data, header_size);
    fuzz::write_file(five / "DATA" / "A.LEM", lem, lem_size);
    const auto volcano = work.path() / "volcano";
    fuzz::write_file(volcano / "HEADER" / "A.CSV", data, header_size);
    fuzz::write_file(volcano / "LEM" / "A.LEM", lem, lem_size);
    const auto out = work.path() / "out";

    Mesh5mDataSet m5;
    fuzz::scan_and_run(m5, five, out, {0});
    if (small_sheets(m5)) fuzz::scan_and_run(m5, five, out, {1});
    VolcanoDataSet v;
    fuzz::scan_and_run(v, volcano, out, {0, static_cast<int>(size % 2)});
    if (small_sheets(v)) fuzz::scan_and_run(v, volcano, out, {1, 0});
    return 0;
}
