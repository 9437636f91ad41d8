// Line-by-line reading of a text file through one buffer, with one line of
// look-back: the one line reader of every converter family.
//
// A line is handed out without its line feed, and without a carriage return
// before it unless the rules keep it. The view stays valid until the next call
// of next(): reading a line may refill the buffer (move its bytes or grow it),
// so a caller reads everything it needs of a line before asking for the next.
// A line longer than the buffer grows the buffer.
//
// The buffer size is injectable so that tests can make refills happen on
// every line (a buffer of a few bytes); set_line_buffer_size() changes the
// size of every reader opened afterwards, for tests of whole converters, and
// so does the environment variable GRIVLET_LINE_BUFFER (bytes) for a process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace grivlet {

// What the families' files differ in.
struct LineRules {
    // The mesh files: a '\r' before the '\n' stays part of the line (fixed
    // positions count it).
    bool keep_carriage_return = false;
    // DM: a byte 0x1A (the end-of-file mark of old text files) ends the file.
    bool end_at_eof_mark = false;
    // DM: a run of more bytes than this without a line feed is handed out in
    // pieces of this size (kept as they are), so memory stays bounded. 0: none.
    std::size_t max_line = 0;
};

class LineReader {
public:
    static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

    // buffer_size 0: the size set by set_line_buffer_size (normally 1 MiB).
    explicit LineReader(LineRules rules = {}, std::size_t buffer_size = 0);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False when the file cannot be opened for reading (or is a folder).
    bool open(const std::filesystem::path& file);
    bool is_open() const { return fp_ != nullptr; }
    void close();

    // The next line; false at the end of the file. A whole line in the buffer
    // is handed out here; the rest (refills, long runs) out of line.
    bool next(std::string_view& line) {
        if (rules_.max_line == 0 && begin_ < end_) {
            const char* start = buf_.data() + begin_;
            if (const void* lf = std::memchr(start, '\n', end_ - begin_)) {
                const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
                take(length, length + 1, true, line);
                return true;
            }
        }
        return next_after_refill(line);
    }
    // The line last handed out comes again with the next call.
    void unread();
    // Reading goes on at byte offset of the file (a position() noted earlier).
    // Within the bytes buffered no byte is read again. False when the file is
    // not open or cannot be repositioned.
    bool seek(std::uint64_t offset);

    // File offset of the first byte not yet handed out (a line moved back
    // counts as not handed out): the bytes consumed, line ends included.
    std::uint64_t position() const { return base_ + begin_; }
    // Size of the file when it was opened.
    std::uint64_t size() const { return size_; }

private:
    bool next_after_refill(std::string_view& line);
    bool fill();
    void take(std::size_t length, std::size_t consumed, bool strip, std::string_view& line) {
        const char* start = buf_.data() + begin_;
        if (strip && !rules_.keep_carriage_return && length > 0 && start[length - 1] == '\r') --length;
        line = std::string_view(start, length);
        last_begin_ = begin_;
        begin_ += consumed;
    }

    LineRules rules_;
    std::size_t buffer_size_;
    std::FILE* fp_ = nullptr;
    std::vector<char> buf_;
    std::size_t begin_ = 0;     // first byte not yet handed out
    std::size_t end_ = 0;       // end of the bytes read
    std::size_t last_begin_ = 0;  // start of the line handed out last
    std::uint64_t base_ = 0;    // file offset of buf_[0]
    std::uint64_t size_ = 0;
    bool eof_ = false;
};

// The buffer size of readers made with buffer_size 0 (0 restores the default:
// 1 MiB, or GRIVLET_LINE_BUFFER). For
// tests; not for use while readers are being opened on other threads.
void set_line_buffer_size(std::size_t size);
// The size readers made with buffer_size 0 get.
std::size_t line_buffer_size();

}  // namespace grivlet
