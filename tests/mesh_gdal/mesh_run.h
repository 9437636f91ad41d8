// Running a mesh data set end to end as the dialog would: scan, choose rows,
// run with a RecordingHost.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "job/error_log.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "support/test_support.h"

namespace grivlet::test::meshrun {

struct MeshRun {
    RecordingHost host;
    std::vector<std::string> log;  // UTF-8 lines of errorlog.txt (empty: none)
    bool ok = false;
};

inline std::vector<std::string> read_log(const std::filesystem::path& out) {
    std::vector<std::string> lines;
    const auto p = out / ErrorLog::kFileName;
    if (!std::filesystem::exists(p)) return lines;
    const std::string text = read_file(p);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(cp932_to_utf8(text.substr(start, end - start)));
        start = end + 2;
    }
    return lines;
}

// Scans in, then converts the rows chosen by `pick` (all rows when empty) to
// out/<name>.* with the given option indexes.
inline void convert(DataSet& ds, const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& name, std::vector<int> options, MeshRun& run,
                    const std::vector<int>& pick = {}, bool projection = true) {
    ASSERT_TRUE(ds.scan_folder(in, run.host));
    ConvertRequest r;
    const auto rows = ds.sheet_rows();
    if (pick.empty())
        r.sheets = rows;
    else
        for (int i : pick) r.sheets.push_back(rows.at(static_cast<std::size_t>(i)));
    r.layer_on = {1};
    r.layer_names = {J(name)};
    r.input_folder = in;
    r.output_folder = out;
    r.options = std::move(options);
    // The dialog's zone: the data set's code, -1 with "出力しない" (ASCII grids
    // get their projection file all the same).
    r.zone = projection ? ds.zone_code(r) : -1;
    std::filesystem::create_directories(out);
    run.ok = ds.run(r, run.host);
    run.log = read_log(out);
}

}  // namespace grivlet::test::meshrun
