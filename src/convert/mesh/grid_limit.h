// How large an ASCII grid made of sheets may grow. The grid covers the extent
// of its sheets: the chosen sheets side by side, plus the gaps between them
// (no data). The gaps may add up to one band of the mosaic (50 sheets) in
// either direction. A grid past that limit comes from a header that places a
// sheet far from the others: it is refused, not written.
#pragma once

#include <cstddef>

namespace grivlet::mesh {

// Cells east-west and north-south.
struct GridSize {
    long long cols = 0;
    long long rows = 0;
};

// Sheets a mosaic of this many chosen sheets may span in either direction.
inline constexpr long long kBandSheets = 50;
inline long long mosaic_span(std::size_t chosen) { return static_cast<long long>(chosen) + kBandSheets; }

// The largest grid of sheets of `sheet` cells each spanning `span` sheets in
// either direction (a volcano grid is its one sheet: span 1).
inline GridSize grid_limit(GridSize sheet, long long span) {
    return {sheet.cols * span, sheet.rows * span};
}

inline bool within(GridSize grid, GridSize limit) {
    return grid.cols >= 0 && grid.rows >= 0 && grid.cols <= limit.cols && grid.rows <= limit.rows;
}

}  // namespace grivlet::mesh
