// Case-insensitive lookup of input files. Data sets come from discs made for a
// case-insensitive file system ("GYOUSEI\GYOUSEI.ARC" may be gyousei/Gyousei.arc
// here). Output names are always written as given; only input lookups ignore case.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace grivlet {

// Resolves a relative path ("HEADER/FILE.CSV", components separated by '/' or
// '\\') under folder, component by component, ignoring ASCII case. An exact
// match wins over a case-insensitive one. Nothing found: nullopt.
std::optional<std::filesystem::path> find_ci(const std::filesystem::path& folder,
                                             std::string_view relative);

// Regular files of folder whose names match pattern ('*' any run, '?' one
// character), ignoring ASCII case, sorted by file name (byte order).
std::vector<std::filesystem::path> list_ci(const std::filesystem::path& folder,
                                           std::string_view pattern);

// Every regular file of folder, sorted by file name (byte order).
std::vector<std::filesystem::path> list_files(const std::filesystem::path& folder);

// Sub-folders of folder, sorted by name.
std::vector<std::filesystem::path> list_folders(const std::filesystem::path& folder);

// Case-insensitive wildcard match of a file name against a pattern.
bool match_ci(std::string_view name, std::string_view pattern);

}  // namespace grivlet
