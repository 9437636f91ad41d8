// Reading the fixed-column record files of the boundary and JMC data sets:
// the field helpers (the lines come from the common LineReader).
//
// Columns are counted from 0; field (o, n) is the n bytes starting at column o,
// cut short where the line ends. Numbers are read by the common rule
// (field_number: the way atoi reads them).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "convert/common/field_number.h"
#include "convert/common/line_reader.h"

#include "platform/cp932.h"

namespace grivlet {

inline std::string_view field_text(std::string_view line, std::size_t offset, std::size_t width) {
    if (offset >= line.size()) return {};
    return line.substr(offset, width);
}

// A text field as a table value: a double-byte character cut by the field's
// last column (a lead byte without its trail) is left out.
inline std::string text_field(std::string_view line, std::size_t offset, std::size_t width) {
    return std::string(drop_half_character(field_text(line, offset, width)));
}

inline int field_int(std::string_view line, std::size_t offset, std::size_t width) {
    return field_number(field_text(line, offset, width));
}

// A line that begins with a capital letter A to Z starts a record.
inline bool starts_record(std::string_view line) {
    return !line.empty() && line[0] >= 'A' && line[0] <= 'Z';
}

inline char record_kind(std::string_view line) { return line.empty() ? '\0' : line[0]; }

// The first line of a file (for the folder scans); empty when unreadable.
bool read_first_line(const std::filesystem::path& path, std::string& line);

// printf into a std::string; the format is program text.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace grivlet
