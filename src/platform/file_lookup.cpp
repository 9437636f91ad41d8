/*
 * Looks through directories and compares names byte by byte, folding only the letters a to z.
 * find_ci goes down one path component at a time and searches a folder only when the exact name is
 * absent there. The listing functions share one template that filters, collects and sorts, and
 * list_ci adds match_ci to the filter. File system errors land in error codes, so a folder that
 * cannot be read looks like one without matches.
 */
#include "platform/file_lookup.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace grivlet {
namespace fs = std::filesystem;

namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Length of the UTF-8 character at s[i] (1 for a byte that starts none).
std::size_t char_length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A character cut off by the end of the name counts as one byte, so match_ci cannot step past
    // name.size().
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

bool is_file(const fs::directory_entry& e) {
    std::error_code ec;
    return e.is_regular_file(ec);
}

bool is_folder(const fs::directory_entry& e) {
    std::error_code ec;
    return e.is_directory(ec);
}

template <class Keep>
std::vector<fs::path> list(const fs::path& folder, Keep keep) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // An error during the walk ends the loop, and the entries gathered so far are still sorted and
    // returned.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (keep(*it)) out.push_back(it->path());
    std::sort(out.begin(), out.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
    return out;
}

}  // namespace

bool match_ci(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match with backtracking to the last '*'.
    std::size_t n = 0, p = 0;
    std::size_t star = std::string_view::npos, star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += char_length(name, n);
        } else if (p < pattern.size() && fold(pattern[p]) == fold(name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // Let the last '*' swallow one more character and try again from there. With pattern
            // "a*c" and name "acbc", the first 'c' matches too early, so star_n moves from 1 to 2
            // and then to 3, where the final 'c' fits.
            p = star + 1;
            star_n += char_length(name, star_n);
            n = star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::optional<fs::path> find_ci(const fs::path& folder, std::string_view relative) {
    fs::path current = folder;
    std::error_code ec;
    std::size_t i = 0;
    while (i <= relative.size()) {
        std::size_t j = relative.find_first_of("/\\", i);
        if (j == std::string_view::npos) j = relative.size();
        const std::string_view part = relative.substr(i, j - i);
        i = j + 1;
        // Doubled or leading separators give empty parts, so "/a//b" resolves as "a/b" below
        // folder.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            current /= "..";
            continue;
        }
        const fs::path exact = current / std::string(part);
        if (fs::exists(exact, ec)) {
            current = exact;
            continue;
        }
        // Several names may differ only in case: take the first in byte order.
        std::optional<fs::path> found;
        fs::directory_iterator it(current, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::path name = it->path().filename();
            if (equal_ci(name.native(), part) && (!found || name < found->filename())) found = it->path();
        }
        if (!found) return std::nullopt;
        current = *found;
    }
    // A path without real components, such as "" or ".", passes the loop untested, so folder
    // itself is checked here.
    if (!fs::exists(current, ec)) return std::nullopt;
    return current;
}

std::vector<fs::path> list_ci(const fs::path& folder, std::string_view pattern) {
    return list(folder, [&](const fs::directory_entry& e) {
        return is_file(e) && match_ci(e.path().filename().native(), pattern);
    });
}

std::vector<fs::path> list_files(const fs::path& folder) { return list(folder, is_file); }

std::vector<fs::path> list_folders(const fs::path& folder) { return list(folder, is_folder); }

}  // namespace grivlet
