#include "convert/legacy/boundary_text.h"

#include <cstdarg>
#include <cstring>

#include "convert/common/line_end.h"

namespace grivlet {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

RecordFile::~RecordFile() { close(); }

bool RecordFile::open(const std::filesystem::path& path) {
    close();
    fp_ = std::fopen(path.c_str(), "rb");
    if (!fp_) return false;
    if (buf_.size() < kBufferSize) buf_.resize(kBufferSize);
    pos_ = end_ = 0;
    eof_ = false;
    last_ = {};
    last_bytes_ = 0;
    pushed_ = false;
    consumed_ = 0;
    return true;
}

void RecordFile::close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
    pushed_ = false;
}

// Moves the unread rest to the front of the buffer (growing it when the rest
// fills it: one very long line) and reads more. False when nothing was added.
bool RecordFile::fill() {
    if (eof_ || !fp_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
    const std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, fp_);
    if (got == 0) {
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool RecordFile::next(std::string_view& line) {
    if (pushed_) {
        pushed_ = false;
        consumed_ += last_bytes_;
        line = last_;
        return true;
    }
    if (!fp_) return false;
    std::size_t scan_from = pos_;
    for (;;) {
        const char* start = buf_.data() + pos_;
        const char* nl = find_line_feed(buf_.data() + scan_from, end_ - scan_from);
        if (nl) {
            const std::size_t len = static_cast<std::size_t>(nl - start);
            std::size_t text_len = len;
            if (text_len > 0 && start[text_len - 1] == '\r') --text_len;
            last_ = std::string_view(start, text_len);
            last_bytes_ = len + 1;
            pos_ += len + 1;
            break;
        }
        const std::size_t scanned = end_ - pos_;
        if (!fill()) {
            if (pos_ == end_) return false;
            // A last line without line end.
            const char* s = buf_.data() + pos_;
            std::size_t text_len = end_ - pos_;
            if (text_len > 0 && s[text_len - 1] == '\r') --text_len;
            last_ = std::string_view(s, text_len);
            last_bytes_ = end_ - pos_;
            pos_ = end_;
            break;
        }
        scan_from = pos_ + scanned;
    }
    consumed_ += last_bytes_;
    line = last_;
    return true;
}

void RecordFile::push_back() {
    if (pushed_) return;
    pushed_ = true;
    consumed_ -= last_bytes_;
}

bool read_first_line(const std::filesystem::path& path, std::string& line) {
    line.clear();
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    int c;
    // Only the first columns are of interest; a file without line ends is not
    // read whole.
    while (line.size() < 4096 && (c = std::fgetc(fp)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    std::fclose(fp);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string format_text(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    std::string out;
    if (n < 0) {
        va_end(ap2);
        return out;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, ap2);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(ap2);
    return out;
}

}  // namespace grivlet
