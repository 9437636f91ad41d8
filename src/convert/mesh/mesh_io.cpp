/*
 * Small parsers and path helpers behind the mesh scans. The parsers work on views that need not
 * end in a null byte, and report a missing number as nullopt so that callers can tell it from a
 * real 0. Numbers too large for the result type are held at its limits instead of overflowing.
 */
#include "convert/mesh/mesh_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/file_lookup.h"

namespace grivlet::mesh {

namespace {

// Compares characters directly because std::isspace is undefined for negative char values, which
// the bytes of Japanese text can be.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<std::string> read_first_line(const std::filesystem::path& p) {
    LineReader r(4096);  // grows when the first line is longer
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
        // Empty pieces are skipped, so a leading separator cannot turn the piece into an absolute
        // path that replaces folder.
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
        // Digits past this limit are still consumed, so the comma after them is found, but v stops
        // growing and cannot overflow.
        if (v < 1000000000000LL) v = v * 10 + (line[i] - '0');
        ++i;
    }
    if (i == digits) return std::nullopt;
    // Takes effect where long has 32 bits.
    if (v > LONG_MAX) v = LONG_MAX;
    CodeName out;
    out.code = static_cast<long>(negative ? -v : v);
    if (i < line.size() && line[i] == ',') out.name = scan_word(line.substr(i + 1));
    return out;
}

std::optional<double> scan_double(std::string_view text) {
    // strtod needs a terminated string, so the view is copied, at most 512 characters of it.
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
    // Reading stops at the first character that is no digit, so "12.5" gives 12. strtoll itself
    // saturates, and the tests below narrow the result to int.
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

// The order matters: "key,5,,\r" becomes "key,5", while white space uncovered by removing a comma
// stays.
std::string_view strip_header_line(std::string_view line) {
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    while (!line.empty() && line.back() == ',') line.remove_suffix(1);
    return line;
}

}  // namespace grivlet::mesh
