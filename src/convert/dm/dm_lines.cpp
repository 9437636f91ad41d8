/*
 * Splits a file or a block of memory into lines, handed out as views rather than copies. next()
 * searches the bytes between begin_ and end_ and calls fill() when they hold no complete line.
 * fill() may move or reallocate the buffer, so a line must be used or copied before the following
 * next() or close().
 */
#include "convert/dm/dm_lines.h"

#include "convert/common/line_end.h"

#include <algorithm>
#include <cstring>

namespace grivlet::dm {

namespace {
constexpr std::size_t kChunk = 1 << 20;
// A longer run of bytes without a line end (a file that is not text) is handed
// out in pieces of this size, so that memory stays bounded.
constexpr std::size_t kMaxLine = 1 << 16;
}

LineReader::~LineReader() { close(); }

bool LineReader::open(const std::filesystem::path& file) {
    close();
    fp_ = std::fopen(file.c_str(), "rb");
    if (!fp_) return false;
    buf_.resize(kChunk);
    data_ = buf_.data();
    return true;
}

void LineReader::open_memory(std::string_view bytes) {
    close();
    static const char kEmpty = 0;
    // The bytes are not copied, so the caller must keep them alive while reading.
    data_ = bytes.empty() ? &kEmpty : bytes.data();
    end_ = bytes.size();
    eof_ = true;
    if (end_ > 0)
        if (const void* z = std::memchr(data_, 0x1A, end_)) end_ = static_cast<std::size_t>(static_cast<const char*>(z) - data_);
}

void LineReader::close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
    data_ = nullptr;
    begin_ = end_ = 0;
    base_ = 0;
    eof_ = false;
    last_ = {};
    last_begin_ = 0;
    pushed_back_ = false;
}

// Keeps the bytes not yet handed out and appends what the file has next.
bool LineReader::fill() {
    if (eof_ || !fp_) return false;
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        // base_ is the file offset of the buffer's first byte; raising it by what was dropped
        // keeps position() unchanged.
        base_ += begin_;
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);  // one very long line
    data_ = buf_.data();
    const std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, fp_);
    if (got == 0) {
        eof_ = true;
        return false;
    }
    // Only the new bytes need the search, as a mark found earlier would have set eof_ and stopped
    // further reads.
    if (const void* z = std::memchr(buf_.data() + end_, 0x1A, got)) {
        end_ = static_cast<const char*>(z) - buf_.data();
        eof_ = true;
        return true;
    }
    end_ += got;
    return true;
}

bool LineReader::next(std::string_view& line) {
    if (pushed_back_) {
        pushed_back_ = false;
        begin_ = last_next_;
        line = last_;
        return true;
    }
    for (;;) {
        const char* start = data_ + begin_;
        const std::size_t avail = end_ - begin_;
        const char* nl = find_line_feed(start, std::min(avail, kMaxLine));
        if (!nl && avail >= kMaxLine) {
            last_ = std::string_view(start, kMaxLine);
            last_begin_ = begin_;
            last_next_ = begin_ + kMaxLine;
            begin_ = last_next_;
            line = last_;
            return true;
        }
        if (!nl && fp_ && !eof_) {
            fill();  // more bytes, or eof_ set: the rest is the last line
            continue;
        }
        // Text that ends in a line feed gives no extra empty line.
        if (!nl && begin_ >= end_) return false;
        const std::size_t len = nl ? static_cast<std::size_t>(nl - start)
                                   : end_ - begin_;
        std::size_t body = len;
        if (body > 0 && start[body - 1] == '\r') --body;
        last_ = std::string_view(start, body);
        last_begin_ = begin_;
        // With "AB\r\n" at begin_ 10, len is 3, body 2 and last_next_ 14.
        last_next_ = nl ? begin_ + len + 1 : end_;
        begin_ = last_next_;
        line = last_;
        return true;
    }
}

// Goes back one line only: a second call before next() changes nothing.
void LineReader::unread() {
    pushed_back_ = true;
}

std::uint64_t LineReader::position() const {
    // After unread() this is the start of the line to be repeated.
    return base_ + (pushed_back_ ? last_begin_ : begin_);
}

}  // namespace grivlet::dm
