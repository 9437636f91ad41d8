#include "convert/mesh/mesh_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "convert/common/line_end.h"
#include "platform/file_lookup.h"

namespace grivlet::mesh {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

LineReader::~LineReader() { close(); }

bool LineReader::open(const std::filesystem::path& p) {
    close();
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) return false;
    fp_ = std::fopen(p.c_str(), "rb");
    if (!fp_) return false;
    const auto sz = std::filesystem::file_size(p, ec);
    size_ = ec ? 0 : static_cast<std::uint64_t>(sz);
    buf_.resize(kBufferSize);
    begin_ = end_ = 0;
    eof_ = false;
    carry_.clear();
    position_ = 0;
    return true;
}

void LineReader::close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
}

bool LineReader::fill() {
    if (eof_ || !fp_) return false;
    const std::size_t n = std::fread(buf_.data(), 1, buf_.size(), fp_);
    begin_ = 0;
    end_ = n;
    if (n == 0) eof_ = true;
    return n > 0;
}

bool LineReader::next(std::string_view& line) {
    if (!fp_) return false;
    carry_.clear();
    bool have_bytes = false;
    for (;;) {
        if (begin_ == end_ && !fill()) break;
        const char* start = buf_.data() + begin_;
        const std::size_t avail = end_ - begin_;
        const char* nl = find_line_feed(start, avail);
        if (nl) {
            const std::size_t len = nl - start;
            begin_ += len + 1;
            position_ += len + 1;
            if (carry_.empty()) {
                line = std::string_view(start, len);
            } else {
                carry_.append(start, len);
                line = carry_;
            }
            return true;
        }
        carry_.append(start, avail);
        position_ += avail;
        begin_ = end_;
        have_bytes = true;
    }
    if (have_bytes && !carry_.empty()) {
        line = carry_;
        return true;
    }
    return false;
}

std::optional<std::string> read_first_line(const std::filesystem::path& p) {
    LineReader r;
    if (!r.open(p)) return std::nullopt;
    std::string_view line;
    if (!r.next(line)) return std::string();
    return std::string(line);
}

std::filesystem::path resolve_ci(const std::filesystem::path& folder, std::string_view relative) {
    if (auto found = find_ci(folder, relative)) return *found;
    std::filesystem::path p = folder;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relative.size();
        if (end > start) p /= std::string(relative.substr(start, end - start));
        start = end + 1;
    }
    return p;
}

std::string file_title(const std::filesystem::path& p) { return p.stem().string(); }

std::optional<CodeName> scan_code_name(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) {
        negative = line[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    long long v = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        if (v < 1000000000000LL) v = v * 10 + (line[i] - '0');
        ++i;
    }
    if (i == digits) return std::nullopt;
    if (v > LONG_MAX) v = LONG_MAX;
    CodeName out;
    out.code = static_cast<long>(negative ? -v : v);
    if (i < line.size() && line[i] == ',') out.name = scan_word(line.substr(i + 1));
    return out;
}

std::optional<double> scan_double(std::string_view text) {
    std::string s(text.substr(0, 512));
    const char* b = s.c_str();
    char* e = nullptr;
    const double v = std::strtod(b, &e);
    if (e == b) return std::nullopt;
    return v;
}

std::optional<int> scan_int(std::string_view text) {
    std::string s(text.substr(0, 512));
    const char* b = s.c_str();
    char* e = nullptr;
    errno = 0;
    const long long v = std::strtoll(b, &e, 10);
    if (e == b) return std::nullopt;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

std::string scan_word(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !is_space(text[j]) && text[j] != '\0') ++j;
    return std::string(text.substr(i, j - i));
}

std::string_view strip_header_line(std::string_view line) {
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    while (!line.empty() && line.back() == ',') line.remove_suffix(1);
    return line;
}

}  // namespace grivlet::mesh
