/*
 * Keeps a short list of recent folders in the settings store and works out texts for folder
 * fields. record() reads the slots, lets the pure rearranged() order them and writes the result
 * back in one call, while load() only reads. The two text functions at the end use neither the
 * store nor the history.
 */
#include "dialogs/folder_history.h"

#include <filesystem>
#include <map>
#include <system_error>


namespace grivlet {

std::string FolderHistory::value_name(std::size_t i) { return "Path" + std::to_string(i + 1); }

FolderHistory::Slots FolderHistory::load(const SettingsStore& store) {
    Slots slots;
    if (!store.key_exists(kKey)) return slots;
    for (std::size_t i = 0; i < kSlots; ++i) slots[i] = store.read(kKey, value_name(i), kMaxBytes);
    return slots;
}

FolderHistory::Slots FolderHistory::rearranged(const Slots& entries, const std::string& folder_text) {
    Slots out = entries;
    for (std::size_t i = 0; i < kSlots; ++i) {
        // With A B C D E stored and D entered, the result is D B C A E.
        if (out[i] && *out[i] == folder_text) {
            // A swap with Path1, not a move to the front: the entries between stay.
            if (i != 0) std::swap(out[0], out[i]);
            return out;
        }
    }
    // Runs from the last slot down so that each entry is copied before it is overwritten: A B C D
    // E with F becomes F A B C D.
    for (std::size_t i = kSlots - 1; i > 0; --i) out[i] = out[i - 1];
    out[0] = folder_text;
    return out;
}

bool FolderHistory::record(SettingsStore& store, const std::string& folder_text) {
    if (folder_text.empty()) return true;
    if (!store.create_key(kKey)) return false;
    Slots slots;
    for (std::size_t i = 0; i < kSlots; ++i) slots[i] = store.read(kKey, value_name(i), kMaxBytes);
    const Slots out = rearranged(slots, folder_text);
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < kSlots; ++i)
        if (out[i] && !out[i]->empty()) values[value_name(i)] = *out[i];
    return store.write_all(kKey, values);
}

std::string result_folder(const std::string& native_text) {
    if (!native_text.empty() && native_text.back() == '/')
        return native_text.substr(0, native_text.size() - 1);
    return native_text;
}

namespace {

// Number of characters of a UTF-8 string (continuation bytes not counted).
std::size_t utf8_length(const std::string& s) {
    // Continuation bytes start with the bits 10, so a three-byte character adds 1, not 3.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::optional<std::string> dropped_folder_text(const std::string& native_name) {
    if (utf8_length(native_name) < 2) return std::nullopt;
    std::error_code ec;
    // This overload reports errors through ec instead of throwing; a path that cannot be examined
    // counts as no folder and is cut like a file name.
    if (std::filesystem::is_directory(std::filesystem::path(native_name), ec)) return native_name;
    // In UTF-8 the byte '/' never occurs inside a multibyte character.
    const std::size_t slash = native_name.rfind('/');
    if (slash == std::string::npos) return std::string();
    return native_name.substr(0, slash + 1);
}

}  // namespace grivlet
