#include "convert/common/line_reader.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <system_error>

namespace grivlet {

namespace {

// GRIVLET_LINE_BUFFER=<bytes> sets the size for a whole run (for tests and
// output comparisons: a few bytes make a refill on every line).
std::size_t size_from_environment() {
    const char* text = std::getenv("GRIVLET_LINE_BUFFER");
    if (!text) return LineReader::kDefaultBufferSize;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    return end != text && *end == '\0' && v > 0 && v <= LineReader::kDefaultBufferSize
               ? static_cast<std::size_t>(v)
               : LineReader::kDefaultBufferSize;
}

std::atomic<std::size_t> g_buffer_size{size_from_environment()};

}  // namespace

void set_line_buffer_size(std::size_t size) {
    g_buffer_size = size > 0 ? size : size_from_environment();
}

std::size_t line_buffer_size() { return g_buffer_size.load(); }

LineReader::LineReader(LineRules rules, std::size_t buffer_size)
    : rules_(rules), buffer_size_(buffer_size) {}

LineReader::~LineReader() { close(); }

bool LineReader::open(const std::filesystem::path& file) {
    close();
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return false;
    fp_ = std::fopen(file.c_str(), "rb");
    if (!fp_) return false;
    const auto bytes = std::filesystem::file_size(file, ec);
    size_ = ec ? 0 : static_cast<std::uint64_t>(bytes);
    const std::size_t configured = buffer_size_ > 0 ? buffer_size_ : g_buffer_size.load();
    // A file smaller than the buffer needs no more than its bytes and one to
    // see its end: a folder of small files does not cost a whole buffer (and
    // its page faults) for each. A buffer kept from an earlier file serves
    // while it is large enough and not larger than configured.
    constexpr std::size_t kSmallest = 4096;
    const std::size_t wanted =
        size_ < configured ? std::min(configured, std::max<std::size_t>(size_ + 1, kSmallest)) : configured;
    if (buf_.size() < wanted || buf_.size() > configured) {
        buf_.clear();
        buf_.shrink_to_fit();
        buf_.resize(wanted);
    }
    return true;
}

void LineReader::close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
    begin_ = end_ = last_begin_ = 0;
    base_ = size_ = 0;
    eof_ = false;
}

// Keeps the bytes not yet handed out, moved to the front, and appends what the
// file has next; a buffer full of one line is doubled first. False when
// nothing was added (end of file, read error or the end-of-file mark).
bool LineReader::fill() {
    if (eof_ || !fp_) return false;
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        base_ += begin_;
        end_ -= begin_;
        last_begin_ = last_begin_ >= begin_ ? last_begin_ - begin_ : 0;
        begin_ = 0;
    }
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
    std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, fp_);
    if (got == 0) {
        eof_ = true;
        return false;
    }
    if (rules_.end_at_eof_mark)
        if (const void* mark = std::memchr(buf_.data() + end_, 0x1A, got)) {
            got = static_cast<std::size_t>(static_cast<const char*>(mark) - (buf_.data() + end_));
            eof_ = true;
            if (got == 0) return false;
        }
    end_ += got;
    return true;
}

bool LineReader::next_after_refill(std::string_view& line) {
    if (!fp_) return false;
    std::size_t searched = 0;  // bytes after begin_ known to hold no line feed
    for (;;) {
        const std::size_t avail = end_ - begin_;
        const std::size_t limit = rules_.max_line > 0 && avail > rules_.max_line ? rules_.max_line : avail;
        const char* start = buf_.data() + begin_;
        if (const void* lf = std::memchr(start + searched, '\n', limit - searched)) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            take(length, length + 1, true, line);
            return true;
        }
        if (rules_.max_line > 0 && avail >= rules_.max_line) {
            take(rules_.max_line, rules_.max_line, false, line);  // a piece of a long run
            return true;
        }
        searched = limit;
        if (!fill()) {
            if (avail == 0) return false;
            take(avail, avail, true, line);  // the last line has no line feed
            return true;
        }
    }
}

void LineReader::unread() { begin_ = last_begin_; }

bool LineReader::seek(std::uint64_t offset) {
    if (!fp_) return false;
    if (offset >= base_ && offset <= base_ + end_) {
        begin_ = last_begin_ = static_cast<std::size_t>(offset - base_);
        return true;
    }
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        fseeko(fp_, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    base_ = offset;
    begin_ = end_ = last_begin_ = 0;
    eof_ = false;
    return true;
}

}  // namespace grivlet
