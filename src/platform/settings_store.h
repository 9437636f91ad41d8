// Per-user settings with registry-style keys, such as
// "Software\Halvorn\Plotmere\S10000\Parameters" with the string values
// "OutputPath", "ShapeName01", ... Values are program text (CP932).
//
// The store is one file, $XDG_CONFIG_HOME/grivlet/settings (default
// ~/.config/grivlet/settings). Every write replaces the file atomically
// (temporary file + rename), so a crash never loses stored values. A file that
// exists but cannot be read is never replaced: it reads as empty, every write
// fails, and the user hears of it once per process (set_settings_notice).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace grivlet {

// Told once per process of a store that exists but cannot be read: the file
// and the system's reason. The default writes one line to stderr; the desktop
// program shows a message box.
using SettingsNotice = void (*)(const std::filesystem::path& file, const std::string& reason);
void set_settings_notice(SettingsNotice notice);

class SettingsStore {
public:
    // The store of the current user (honours XDG_CONFIG_HOME at each call).
    static SettingsStore user();
    explicit SettingsStore(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    // True when the key exists (it exists once created or written to).
    bool key_exists(const std::string& key) const;
    // Creates the key (no values) when missing. False when the store cannot be written.
    bool create_key(const std::string& key);
    // The value, or nullopt when the key or value is missing or the value is
    // longer than max_bytes (a value that does not fit counts as absent).
    std::optional<std::string> read(const std::string& key, const std::string& name,
                                    std::size_t max_bytes = 127) const;
    // Writes one value, creating the key. False when the store cannot be written.
    bool write(const std::string& key, const std::string& name, const std::string& value);
    // Writes several values of one key in one replacement of the file.
    bool write_all(const std::string& key, const std::map<std::string, std::string>& values);

private:
    std::filesystem::path file_;
};

}  // namespace grivlet
