// A text between markers in one head line of an XML edition's file (program
// text): the scans of the land condition and land use editions.
#pragma once

#include <string>
#include <string_view>

namespace grivlet {

// The text of line that starts `skip` bytes after the first `marker` (found on
// a character boundary) and ends before the next `end` (or at the end of the
// line when `end` does not follow). False when line does not hold marker.
bool text_after(std::string_view line, std::string_view marker, std::size_t skip,
                std::string_view end, std::string& out);

}  // namespace grivlet
