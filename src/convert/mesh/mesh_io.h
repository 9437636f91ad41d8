// Input helpers of the mesh converters: the line reader, case-insensitive path
// resolution and the small parsers of list and header files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/common/line_reader.h"

namespace grivlet::mesh {

// The common line reader; a carriage return before the line feed stays part
// of the line, as the fixed positions expect.
class LineReader : public grivlet::LineReader {
public:
    explicit LineReader(std::size_t buffer_size = 0)
        : grivlet::LineReader(LineRules{.keep_carriage_return = true}, buffer_size) {}
};

// The first line of a file (without '\n'); nullopt when the file cannot be
// opened. An empty file gives an empty line.
std::optional<std::string> read_first_line(const std::filesystem::path& p);

// folder/relative found ignoring case; when nothing matches, the path as
// written (so that a message can name it).
std::filesystem::path resolve_ci(const std::filesystem::path& folder, std::string_view relative);

// A file name's title: the name without its extension (as text, native bytes).
std::string file_title(const std::filesystem::path& p);

// "%ld,%s": a decimal number (leading blanks, sign), a comma, then the text up
// to the first white space (leading white space skipped). nullopt when no
// number can be read; the name is empty when nothing follows the comma.
struct CodeName {
    long code = 0;
    std::string name;
};
std::optional<CodeName> scan_code_name(std::string_view line);

// "%lf" and "%d" on a value text: leading white space skipped; nullopt when no
// number starts there. "%d" saturates at the range of int.
std::optional<double> scan_double(std::string_view text);
std::optional<int> scan_int(std::string_view text);
// "%s": leading white space skipped, the text up to the next white space.
std::string scan_word(std::string_view text);

// A line of a header file as the key test sees it: trailing white space
// stripped, then trailing commas.
std::string_view strip_header_line(std::string_view line);

}  // namespace grivlet::mesh
