// CP932 (Shift_JIS) text: the program's own code page.
//
// Every std::string of program text in this library (messages, table values,
// sheet names, layer names) holds CP932 bytes. Source files are UTF-8; a
// literal becomes program text through J(). Paths stay native (UTF-8 on Linux)
// and are converted with path_to_text() / text_to_path() where they meet text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace grivlet {

// UTF-8 -> CP932. Characters CP932 cannot hold become "?".
std::string utf8_to_cp932(std::string_view utf8);
// CP932 -> UTF-8. Undecodable bytes become U+FFFD.
std::string cp932_to_utf8(std::string_view cp932);

// A literal of the program (UTF-8 in the source) as CP932 program text.
std::string J(std::string_view utf8_literal);

// True for a byte that starts a double-byte CP932 character.
bool is_lead_byte(unsigned char c);

// text without its trailing blanks when its last character is then a lead byte
// without its trail byte (the rest of a damaged double-byte character): text
// up to that byte. Otherwise text itself.
std::string_view drop_half_character(std::string_view text);

// Upper-cases ASCII a-z and the full-width Latin letters (ａ-ｚ); double-byte
// characters are otherwise left alone, so a trail byte is never changed.
std::string upper_cp932(std::string_view text);
// The same in place.
void make_upper_cp932(std::string& text);

// True when the last character of text is the single-byte character c (not the
// trail byte of a double-byte character that happens to equal c, such as the
// 0x5C of "ソ").
bool ends_with_single_byte(std::string_view text, char c);

// The longest prefix of text of at most width bytes that ends on a character
// boundary.
std::string cut_to_width(std::string_view text, std::size_t width);

// A native path as program text (for messages, the error log, tables).
std::string path_to_text(const std::filesystem::path& p);
// Program text (a name typed in a dialog, an output folder) as a native path.
std::filesystem::path text_to_path(std::string_view cp932);

}  // namespace grivlet
