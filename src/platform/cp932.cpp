/*
 * Converts text between CP932 and UTF-8, and cuts, tests or upper-cases CP932 text by whole
 * characters. Pure ASCII is copied unchanged; other text goes through iconv in convert, which puts
 * a replacement where a sequence cannot be converted. The helpers for CP932 text walk from the
 * first byte, because a trail byte can have the value of an ASCII letter or of a lead byte. Paths
 * that would not survive the conversion keep their raw bytes.
 */
#include "platform/cp932.h"

#include <cerrno>
#include <iconv.h>

namespace grivlet {
namespace {

// One conversion descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() {
        // The descriptor is reused from call to call, so state left by an earlier conversion must
        // be cleared first.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return cd_;
    }

private:
    iconv_t cd_;
};

iconv_t to_cp932() {
    // An iconv descriptor holds conversion state and must not be used by two threads at once,
    // hence one for each thread.
    thread_local Converter c("CP932", "UTF-8");
    return c.ok() ? c.get() : reinterpret_cast<iconv_t>(-1);
}

iconv_t from_cp932() {
    thread_local Converter c("UTF-8", "CP932");
    return c.ok() ? c.get() : reinterpret_cast<iconv_t>(-1);
}

bool all_ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Length of the well-formed UTF-8 sequence at s[0], or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty()) return 0;
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past U+10FFFF. E0 80 80 decodes to 0, which is
    // below the minimum 0x800 for three bytes, so the result is 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool is_trail_byte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Runs iconv over in; on a sequence it cannot convert, skip(rest) tells how many
// input bytes to drop and replacement is appended instead.
template <class Skip>
std::string convert(iconv_t cd, std::string_view in, std::string_view replacement, Skip skip) {
    std::string out;
    // When the descriptor could not be opened, the result is empty whatever the input.
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    out.reserve(in.size() * 3 / 2 + 8);
    char buf[4096];
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        std::size_t room = sizeof buf;
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        // Anything but -1 means that the whole input has been consumed.
        if (r != static_cast<std::size_t>(-1)) break;
        // The buffer is full. iconv has already moved src and left forward, so the next round
        // continues where this one stopped.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (incomplete sequence at the end): replace and go on.
        std::size_t n = skip(std::string_view(src, left));
        // At least one byte is dropped and never more than are left, so the loop ends and left
        // cannot wrap around.
        if (n == 0 || n > left) n = 1;
        src += n;
        left -= n;
        out.append(replacement);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none for these encodings, but harmless).
    char* dst = buf;
    std::size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    return out;
}

}  // namespace

std::string utf8_to_cp932(std::string_view utf8) {
    if (all_ascii(utf8)) return std::string(utf8);
    return convert(to_cp932(), utf8, "?", [](std::string_view rest) {
        // A well-formed character that CP932 lacks is dropped whole, so a four-byte emoji gives
        // one "?" and not four.
        const std::size_t n = utf8_sequence_length(rest);
        return n == 0 ? std::size_t{1} : n;
    });
}

std::string cp932_to_utf8(std::string_view cp932) {
    if (all_ascii(cp932)) return std::string(cp932);
    // The replacement is U+FFFD in UTF-8. A bad pair that has the shape of a two-byte character is
    // replaced once, any other bad byte by itself.
    return convert(from_cp932(), cp932, "\xEF\xBF\xBD", [](std::string_view rest) {
        const auto c0 = static_cast<unsigned char>(rest[0]);
        if (is_lead_byte(c0) && rest.size() >= 2 &&
            is_trail_byte(static_cast<unsigned char>(rest[1])))
            return std::size_t{2};
        return std::size_t{1};
    });
}

std::string J(std::string_view utf8_literal) { return utf8_to_cp932(utf8_literal); }

// The gap between the two ranges holds the single-byte half-width katakana, 0xA1 to 0xDF.
bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Removes a lead byte left alone at the end, as when a fixed-width field cuts a character in two.
// Trailing spaces are passed over in the search: for 41 82 20, end is 2, the 82 at index 1 has no
// partner, and 41 remains. If no half character is found, the text comes back with its spaces.
std::string_view drop_half_character(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    std::size_t i = 0, last = 0;
    bool half = false;
    while (i < end) {
        last = i;
        const auto c = static_cast<unsigned char>(text[i]);
        if (is_lead_byte(c) && i + 1 < end && is_trail_byte(static_cast<unsigned char>(text[i + 1]))) {
            half = false;
            i += 2;
        } else {
            // Each later character sets this again, so only the last one before the spaces
            // decides.
            half = is_lead_byte(c);
            i += 1;
        }
    }
    return half ? text.substr(0, last) : text;
}

void make_upper_cp932(std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (is_lead_byte(c) && i + 1 < out.size()) {
            const auto t = static_cast<unsigned char>(out[i + 1]);
            // Full-width ａ..ｚ are 0x8281..0x829A, Ａ..Ｚ 0x8260..0x8279.
            if (c == 0x82 && t >= 0x81 && t <= 0x9A) out[i + 1] = static_cast<char>(t - 0x21);
            // Steps over the trail byte, which may lie in the range of 'a' to 'z'. In 83 61 the 61
            // belongs to the character and must not become 41.
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
}

std::string upper_cp932(std::string_view text) {
    std::string out(text);
    make_upper_cp932(out);
    return out;
}

// Comparing the last byte alone would be wrong: 95 5C is one character whose trail byte equals a
// backslash, and the answer for it is false. Empty text also gives false.
bool ends_with_single_byte(std::string_view text, char c) {
    std::size_t i = 0;
    std::size_t last = std::string_view::npos;
    bool last_single = false;
    while (i < text.size()) {
        last = i;
        if (is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            last_single = false;
            i += 2;
        } else {
            last_single = true;
            i += 1;
        }
    }
    return last != std::string_view::npos && last_single && text[last] == c;
}

// Width counts bytes, and a character that would cross it is left out whole. For 41 82 A0 82 A2,
// widths 3 and 4 both give the first three bytes.
std::string cut_to_width(std::string_view text, std::size_t width) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n =
            (is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
        if (i + n > width) break;
        i += n;
    }
    return std::string(text.substr(0, i));
}

namespace {
bool valid_utf8(std::string_view s) {
    while (!s.empty()) {
        const std::size_t n = utf8_sequence_length(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}
}  // namespace

std::string path_to_text(const std::filesystem::path& p) {
    const std::string& native = p.native();
    if (!valid_utf8(native)) return native;  // not UTF-8: raw bytes as they are
    return utf8_to_cp932(native);
}

std::filesystem::path text_to_path(std::string_view cp932) {
    if (all_ascii(cp932)) return std::filesystem::path(std::string(cp932));
    // Bytes that are not clean CP932 (such as a raw non-UTF-8 path handed back
    // by path_to_text) stay as they are.
    const std::string utf8 = cp932_to_utf8(cp932);
    // Converts back and compares. A byte that was replaced on the way does not return as itself,
    // so the texts differ and the path takes the bytes as given.
    if (utf8_to_cp932(utf8) != cp932) return std::filesystem::path(std::string(cp932));
    return std::filesystem::path(utf8);
}

}  // namespace grivlet
