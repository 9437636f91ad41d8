// The settings file is UTF-8 text in sections, one per key:
//
//   [Software\Halvorn\Plotmere\S2500\Parameters]
//   OutputPath=/home/user/out
//   ShapeName01=道路縁
//
// Keys, names and values are program text (CP932). Each character that has a
// Unicode form which converts back to the same bytes is written as UTF-8;
// every other byte, '%', control characters and the characters that would
// break the line structure are written as %HH, so any bytes round-trip.
// Keys and value names compare ignoring ASCII case, as registry keys do.
#include "platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/cp932.h"

namespace grivlet {
namespace fs = std::filesystem;

namespace {

// Values stay in file order, and a name keeps the spelling it was first stored with, because later
// writes replace just the value.
struct Section {
    std::string key;
    std::vector<std::pair<std::string, std::string>> values;
};
using Store = std::vector<Section>;

bool same_ci(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

const char kHex[] = "0123456789ABCDEF";

// Writes the high half of the byte first, so '%' (0x25) becomes "%25".
void put_escaped(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// special: the characters that must be escaped in this position besides '%'
// and control characters.
std::string encode(const std::string& text, const char* special) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F || c == '%' || std::string_view(special).find(static_cast<char>(c)) !=
                                                           std::string_view::npos)
                put_escaped(out, c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A lead byte at the very end has no partner and is treated as a single byte.
        const std::size_t n = (is_lead_byte(c) && i + 1 < text.size()) ? 2 : 1;
        const std::string ch = text.substr(i, n);
        const std::string utf8 = cp932_to_utf8(ch);
        // The replacement character shows that the bytes have no Unicode form. Converting back
        // also catches different byte pairs that share one Unicode character. Either way the bytes
        // are escaped, so that decode restores exactly what was given.
        if (utf8.find("\xEF\xBF\xBD") == std::string::npos && utf8_to_cp932(utf8) == ch) {
            out += utf8;
        } else {
            for (char b : ch) put_escaped(out, static_cast<unsigned char>(b));
        }
        i += n;
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses encode. A broken escape such as "%4" or "%G1" is kept as plain text.
std::string decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            // Escapes hold raw CP932 bytes, so the result goes out without conversion: "%5B" gives
            // 5 * 16 + 11 = 91, which is '['.
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 3;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // One UTF-8 character, converted to CP932.
        std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // With a character cut off at the end, its bytes are passed on singly and the loop still
        // advances.
        if (i + n > s.size()) n = 1;
        out += utf8_to_cp932(s.substr(i, n));
        i += n;
    }
    return out;
}

void notice_on_stderr(const fs::path& file, const std::string& reason) {
    std::fprintf(stderr, "grivlet: the settings file %s cannot be read (%s); settings are not saved\n",
                 file.c_str(), reason.c_str());
}

std::atomic<SettingsNotice> settings_notice{notice_on_stderr};

// Said once per process: a store that exists but cannot be read is neither
// used nor replaced, so that the values in it are not lost.
void report_unreadable(const fs::path& file, int error) {
    static std::atomic<bool> reported{false};
    // exchange returns the previous value, so when several threads arrive together one of them
    // reports and the others leave.
    if (reported.exchange(true)) return;
    settings_notice.load()(file, std::strerror(error));
}

// The sections of the store; nullopt when the file exists but cannot be read.
// A store that does not exist yet is empty.
std::optional<Store> load(const fs::path& file) {
    Store store;
    std::FILE* fp = std::fopen(file.c_str(), "rb");
    if (!fp) {
        // ENOTDIR means that part of the path is not a folder, so no store can exist there. Other
        // errors must not return an empty store, because the next write would then save over the
        // existing values.
        if (errno == ENOENT || errno == ENOTDIR) return store;
        report_unreadable(file, errno);
        return std::nullopt;
    }
    std::string data;
    char buf[8192];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) data.append(buf, n);
    // Taken before fclose, which may change errno.
    const int read_error = std::ferror(fp) ? (errno ? errno : EIO) : 0;
    std::fclose(fp);
    if (read_error) {
        report_unreadable(file, read_error);
        return std::nullopt;
    }

    // Points into store, so it is set again after push_back, which may move the sections. While it
    // is null, value lines are dropped until the next usable header.
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string::npos) end = data.size();
        std::string_view line(data.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || close == 0) {
                current = nullptr;
                continue;
            }
            const std::string key = decode(line.substr(1, close - 1));
            current = nullptr;
            // A header that repeats an earlier key, in whatever case, continues that section
            // instead of starting a second one.
            for (auto& s : store)
                if (same_ci(s.key, key)) current = &s;
            if (!current) {
                store.push_back(Section{key, {}});
                current = &store.back();
            }
            continue;
        }
        // The first '=' ends the name, which is why encode escapes '=' in names but not in values:
        // "a=b=c" gives the name "a" and the value "b=c".
        const std::size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        std::string name = decode(line.substr(0, eq));
        std::string value = decode(line.substr(eq + 1));
        // A name that occurs twice keeps its first place and spelling but takes the later value.
        bool replaced = false;
        for (auto& v : current->values)
            if (same_ci(v.first, name)) {
                v.second = std::move(value);
                replaced = true;
                break;
            }
        if (!replaced) current->values.emplace_back(std::move(name), std::move(value));
    }
    return store;
}

// Writes the whole store anew. Comments and lines that load passed over are therefore gone from
// the file after a save.
bool save(const fs::path& file, const Store& store) {
    std::string text = "; grivlet settings\n";
    for (const auto& s : store) {
        text += '[';
        text += encode(s.key, "[]");
        text += "]\n";
        for (const auto& [name, value] : s.values) {
            // Unescaped, a leading ';' or '#' would make load skip the line as a comment, and a
            // leading '[' would make it a header.
            text += encode(name, "=[];#");
            text += '=';
            text += encode(value, "");
            text += '\n';
        }
    }
    std::error_code ec;
    const fs::path folder = file.parent_path();
    // The error code is not examined, because mkstemp fails anyway when the folder is missing.
    if (!folder.empty()) fs::create_directories(folder, ec);
    // Write a temporary file beside the store, then rename it over the store.
    std::string tmpl = (folder / (file.filename().native() + ".XXXXXX")).native();
    // mkstemp replaces the X's inside tmpl, so tmpl then names the file really created. Being in
    // the same folder keeps the later rename within one file system.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        // write may take fewer bytes than offered, so the loop goes on from done until the text is
        // out.
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0)
            ok = false;
        else
            done += static_cast<std::size_t>(w);
    }
    // The contents must be on disk before the rename. Otherwise a crash could leave the store's
    // name on an incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmpl.c_str(), file.c_str()) != 0) ok = false;
    // After a failure the previous store is still in place and just the temporary file is removed.
    if (!ok) ::unlink(tmpl.c_str());
    return ok;
}

// The pointer is good until a section is added to store, which may move the others.
Section* find_key(Store& store, const std::string& key) {
    for (auto& s : store)
        if (same_ci(s.key, key)) return &s;
    return nullptr;
}

Section& get_key(Store& store, const std::string& key) {
    if (Section* s = find_key(store, key)) return *s;
    store.push_back(Section{key, {}});
    return store.back();
}

void set_value(Section& s, const std::string& name, const std::string& value) {
    for (auto& v : s.values)
        if (same_ci(v.first, name)) {
            v.second = value;
            return;
        }
    s.values.emplace_back(name, value);
}

}  // namespace

// A null notice restores the stderr default.
void set_settings_notice(SettingsNotice notice) { settings_notice = notice ? notice : notice_on_stderr; }

SettingsStore SettingsStore::user() {
    fs::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts; an unset, empty or relative variable leads to the home folder
    // instead.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // Without a usable HOME the password database is asked, and if that has no entry either,
        // the current directory serves as base.
        if (!home || !*home) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        base = fs::path(home ? home : ".") / ".config";
    }
    return SettingsStore(base / "grivlet" / "settings");
}

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) {}

// Loads the file afresh, as the other operations do; nothing is cached between calls. An
// unreadable store gives false, the same as a missing key.
bool SettingsStore::key_exists(const std::string& key) const {
    std::optional<Store> store = load(file_);
    return store && find_key(*store, key) != nullptr;
}

bool SettingsStore::create_key(const std::string& key) {
    std::optional<Store> store = load(file_);
    if (!store) return false;
    // An existing key returns here, before the file is rewritten.
    if (find_key(*store, key)) return true;
    get_key(*store, key);
    return save(file_, *store);
}

std::optional<std::string> SettingsStore::read(const std::string& key, const std::string& name,
                                               std::size_t max_bytes) const {
    std::optional<Store> store = load(file_);
    if (!store) return std::nullopt;
    const Section* s = find_key(*store, key);
    if (!s) return std::nullopt;
    for (const auto& v : s->values)
        if (same_ci(v.first, name)) {
            // The length is measured on the decoded CP932 bytes, not on the text in the file. With
            // the default limit a value of 127 bytes is returned and one of 128 is not.
            if (v.second.size() > max_bytes) return std::nullopt;
            return v.second;
        }
    return std::nullopt;
}

bool SettingsStore::write(const std::string& key, const std::string& name, const std::string& value) {
    std::optional<Store> store = load(file_);
    if (!store) return false;
    set_value(get_key(*store, key), name, value);
    return save(file_, *store);
}

bool SettingsStore::write_all(const std::string& key, const std::map<std::string, std::string>& values) {
    std::optional<Store> store = load(file_);
    if (!store) return false;
    Section& s = get_key(*store, key);
    // The values are changed in memory before the single save, so they reach the file together or
    // not at all. An empty map still creates the key.
    for (const auto& [name, value] : values) set_value(s, name, value);
    return save(file_, *store);
}

}  // namespace grivlet
