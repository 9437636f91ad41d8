// Line-by-line reading of a DM file with one line of look-back, as the group
// reader needs it ("move back to the start of that record").
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

namespace grivlet::dm {

class LineReader {
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool open(const std::filesystem::path& file);
    // Reads from memory instead of a file (the bytes must outlive the reader).
    void open_memory(std::string_view bytes);
    void close();

    // The next line without its line end (LF or CR LF). False at the end of the
    // file; a byte 0x1A (the end-of-file mark of old text files) ends it too.
    // A line of more than 64 KiB comes in pieces of 64 KiB. The view stays
    // valid until the next call.
    bool next(std::string_view& line);
    // The line last returned is returned again by the next call.
    void unread();

    // Offset of the first byte not yet handed out (a line moved back counts as
    // not handed out).
    std::uint64_t position() const;

private:
    bool fill();

    std::FILE* fp_ = nullptr;
    std::vector<char> buf_;
    const char* data_ = nullptr;  // buf_.data() or the memory given
    std::size_t begin_ = 0;       // first byte not yet handed out
    std::size_t end_ = 0;         // end of valid bytes
    std::uint64_t base_ = 0;      // file offset of data_[0]
    bool eof_ = false;
    std::string_view last_;
    std::size_t last_begin_ = 0;
    std::size_t last_next_ = 0;
    bool pushed_back_ = false;
};

}  // namespace grivlet::dm
