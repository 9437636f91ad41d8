/*
 * Fetches the start of a file's first line and formats printf-style text into a std::string; the
 * two functions share no state.
 */
#include "convert/legacy/boundary_text.h"

#include <cstdarg>
#include <cstdio>

namespace grivlet {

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
    // The first vsnprintf uses up ap, so the second pass for a long text needs its own copy.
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
        // The extra byte takes the terminating null, which the last resize cuts off: 600
        // characters need 601 bytes.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, ap2);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(ap2);
    return out;
}

}  // namespace grivlet
