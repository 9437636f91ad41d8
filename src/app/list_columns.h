// List columns sized to what they show. At fill time each visible column takes
// the width of its heading or of its longest text, and at least its described
// width; the last visible column also takes the width the list has left, so
// that a wider dialog gives it the room (no column is ever cut below its text).
#pragma once

#include <vector>

class QTreeWidget;

namespace grivlet::app {

// Once, when the list is made: the described widths in pixels (0: a hidden
// column) and the handling of the list's resizing.
void prepare_columns(QTreeWidget* list, const std::vector<int>& described_widths);
// After the rows have been filled in.
void size_columns(QTreeWidget* list);

}  // namespace grivlet::app
