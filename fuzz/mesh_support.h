// Shared by the mesh fuzz targets: a request for every sheet of a scanned
// folder (their work folder and inputs: work_folder.h).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "convert/common/dataset.h"
#include "invariants.h"
#include "platform/host.h"
#include "work_folder.h"

namespace grivlet::fuzz {

namespace fs = std::filesystem;

// Scans in and converts every listed sheet into an emptied out with the given
// options; the outputs must read back whole (invariants.h).
inline void scan_and_run(DataSet& ds, const fs::path& in, const fs::path& out,
                         std::vector<int> options) {
    RecordingHost host;
    if (!ds.scan_folder(in, host)) return;
    ConvertRequest r;
    r.sheets = ds.sheet_rows();
    r.layer_on = {1};
    r.layer_names = {"fuzz"};
    r.input_folder = in;
    r.output_folder = out;
    r.options = std::move(options);
    r.zone = ds.zone_code(r);
    std::error_code ec;
    fs::create_directories(out, ec);
    clear_folder(out);
    ds.run(r, host);
    check_outputs(out);
}

}  // namespace grivlet::fuzz
