// Input helpers of the mesh converters: a line reader that keeps every byte of
// a line but its line feed (a carriage return before it stays, as the fixed
// positions expect), case-insensitive path resolution and the small parsers of
// list and header files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grivlet::mesh {

class LineReader {
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool open(const std::filesystem::path& p);
    bool is_open() const { return fp_ != nullptr; }
    void close();

    // The next line without its '\n'. False at the end of the file. The view
    // stays valid until the next call.
    bool next(std::string_view& line);
    // Bytes consumed so far (line feeds included): the file position reached.
    std::uint64_t position() const { return position_; }
    // Size of the file when it was opened.
    std::uint64_t size() const { return size_; }

private:
    bool fill();
    std::FILE* fp_ = nullptr;
    std::vector<char> buf_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    std::string carry_;
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;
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
