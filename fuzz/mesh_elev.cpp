// Fuzz target of the 1 km / 250 m / 50 m mesh file reader: the input is one
// mesh file, listed by each of the three scans and converted to points with
// every sea option. Bad input may log lines but must never crash.
#include "convert/common/line_reader.h"
#include "convert/mesh/mesh_datasets.h"
#include "mesh_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    set_line_buffer_size(7);  // every line read through a tiny buffer: a refill per line
    static const fuzz::WorkFolder work("mesh-elev");
    const auto in = work.path() / "in";
    fuzz::write_file(in / "5339.TEM", data, size);
    fuzz::write_file(in / "5339.SEM", data, size);
    fuzz::write_file(in / "533945.MEM", data, size);
    const int sea = static_cast<int>(size % 3);
    ElevMeshDataSet km(ElevMeshDataSet::Kind::k1km);
    fuzz::scan_and_run(km, in, work.path() / "out", {sea, 1});
    ElevMeshDataSet m250(ElevMeshDataSet::Kind::k250m);
    fuzz::scan_and_run(m250, in, work.path() / "out", {sea});
    ElevMeshDataSet m50(ElevMeshDataSet::Kind::k50m);
    fuzz::scan_and_run(m50, in, work.path() / "out", {sea});
    return 0;
}
