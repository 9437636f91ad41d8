// The input-folder history shared by every data set, and the two text rules of
// the folder fields (the result folder of the input-folder dialog, and what a
// folder or file dropped on a folder field leaves in it).
//
// History: settings key "Software\Halvorn\Plotmere\RootPath", string values
// "Path1" ... "Path5" (program text, CP932); Path1 is the most recent entry.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/settings_store.h"

namespace grivlet {

class FolderHistory {
public:
    static constexpr const char* kKey = "Software\\Halvorn\\Plotmere\\RootPath";
    static constexpr std::size_t kSlots = 5;
    // Each value is read with room for 1023 characters; a longer one is absent.
    static constexpr std::size_t kMaxBytes = 1023;

    using Slots = std::array<std::optional<std::string>, kSlots>;

    // Name of slot i (0-based): "Path1" ... "Path5".
    static std::string value_name(std::size_t i);

    // Path1 ... Path5 as stored; a slot is empty when its value is missing or
    // too long, or when the key does not exist.
    static Slots load(const SettingsStore& store);

    // Records folder_text (program text, as typed) after its converter dialog
    // ran. Found in Path1: nothing moves; found in slot i: slot i and Path1
    // swap; not found: every entry moves down one slot, Path5 is dropped and
    // folder_text becomes Path1. Only non-empty slots are written back, so no
    // value is ever deleted. An empty folder_text records nothing. False only
    // when the store could not be written.
    static bool record(SettingsStore& store, const std::string& folder_text);

    // The pure rearrangement of record(), for callers that hold the slots.
    static Slots rearranged(const Slots& entries, const std::string& folder_text);
};

// The folder handed to the converter dialog for a typed folder (a native path
// string, UTF-8 on Linux, where '/' is never part of a multibyte character):
// one trailing separator is dropped, only one. The history keeps the text as
// typed.
std::string result_folder(const std::string& native_text);

// What a folder field shows after a drop whose first item is native_name (a
// native path string, UTF-8 on Linux). nullopt: the name is shorter than two
// characters and the drop is left to the default handling. A folder stays
// whole; a file is cut after its last separator, so that its folder remains
// with the trailing separator; a name without a separator becomes empty.
std::optional<std::string> dropped_folder_text(const std::string& native_name);

}  // namespace grivlet
