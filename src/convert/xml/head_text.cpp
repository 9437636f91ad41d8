/*
 * Cuts a value out of a head line by finding a marker, stepping a given number of bytes on from
 * its start and stopping before the end text.
 */
#include "convert/xml/head_text.h"

#include <algorithm>

#include "convert/xml/xml_scan.h"

namespace grivlet {

bool text_after(std::string_view line, std::string_view marker, std::size_t skip,
                std::string_view end, std::string& out) {
    const std::size_t at = xml::find_text(line, marker);
    if (at == std::string_view::npos) return false;
    // substr() throws when it starts beyond the line, so a skip past the end is held at
    // line.size() and gives an empty text.
    const std::size_t from = std::min(line.size(), at + skip);
    const std::size_t to = xml::find_text(line, end, from);
    out.assign(line.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    return true;
}

}  // namespace grivlet
