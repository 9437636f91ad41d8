// What a legacy driver needs of its chosen sheets before the run: the sum of
// their file sizes (the progress total, in bytes) and the union of their boxes
// (xmin, ymin, xmax, ymax), which becomes the extent of every output set.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace grivlet {

struct SheetTotals {
    std::int64_t bytes = 0;
    double box[4] = {99999999.0, 99999999.0, -99999999.0, -99999999.0};
};

// Sheet: any type with `path` and `box[4]`. A file whose size cannot be read counts 0.
template <class Sheet>
SheetTotals sheet_totals(const std::vector<Sheet>& sheets) {
    SheetTotals t;
    for (const Sheet& s : sheets) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(s.path, ec);
        if (!ec) t.bytes += static_cast<std::int64_t>(size);
        t.box[0] = std::min(t.box[0], s.box[0]);
        t.box[1] = std::min(t.box[1], s.box[1]);
        t.box[2] = std::max(t.box[2], s.box[2]);
        t.box[3] = std::max(t.box[3], s.box[3]);
    }
    return t;
}

}  // namespace grivlet
