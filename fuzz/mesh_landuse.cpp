// Fuzz target of the land-use mesh readers: the input is written as a 10 m
// sheet (ludata\S890102.tdu, converted to points and to the grid) and as a
// 1/10 subdivision file (converted to points). Bad input may log lines but
// must never crash.
#include "convert/common/line_reader.h"
#include "convert/mesh/mesh_datasets.h"
#include "mesh_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    set_line_buffer_size(7);  // every line read through a tiny buffer: a refill per line
    static const fuzz::WorkFolder work("mesh-landuse");
    const auto in = work.path() / "in";
    fuzz::write_file(in / "ludata" / "S890102.tdu", data, size);
    fuzz::write_file(in / "a.lus", data, size);
    const auto out = work.path() / "out";
    Landuse10mDataSet t;
    fuzz::scan_and_run(t, in, out, {0});
    fuzz::scan_and_run(t, in, out, {1});
    Landuse110DataSet s;
    fuzz::scan_and_run(s, in, out, {});
    return 0;
}
