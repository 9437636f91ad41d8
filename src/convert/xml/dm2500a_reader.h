// The feature chunks of a 1:2,500 framework XML file (UTF-8, one feature group
// of one map area). The file is not parsed as a whole: it is read as lines, and
// each top-level feature is cut out as text (it starts in column 0 with a line
// holding " id=" and ends with its closing tag in column 0), wrapped into a
// small document of its own and parsed alone. Memory stays that of the largest
// feature.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "convert/common/line_reader.h"

namespace grivlet::xml {

// Appends line to out with every byte that does not belong to a well-formed
// UTF-8 sequence replaced by U+FFFD: a damaged line stays a line (its tags
// still close the feature) and its text stays parseable.
void append_lenient_utf8(std::string& out, std::string_view line);

// The file's feature group from its title line (the bits 1 … 128 of 行政界,
// 街区界, 鉄道, 道路線, 場地界, 水部界, 公共建物界, 三角点, first match in that
// order); 0 when the line holds no "<title>数値地図2500" or names no group.
int dm2500a_category(std::string_view line_utf8);

// One feature: its wrapped document and where it lies in the file.
struct Dm2500aFeature {
    std::string_view document;  // declaration, <GI …>, the feature's lines, </GI>
    std::string_view text;      // the feature's lines alone (each ending "\n")
    std::string_view tag;       // the element name of its first line
    std::uint64_t start = 0;    // offset of its first line
    std::uint64_t end = 0;      // offset just after its last line
};

// The wrapping of a feature text (UTF-8 throughout).
std::string_view dm2500a_document_head();
std::string_view dm2500a_document_tail();

class Dm2500aFeatureReader {
public:
    Dm2500aFeatureReader();
    ~Dm2500aFeatureReader();
    Dm2500aFeatureReader(const Dm2500aFeatureReader&) = delete;
    Dm2500aFeatureReader& operator=(const Dm2500aFeatureReader&) = delete;

    // Opens the file for the sequential pass and for reading back by offset.
    bool open(const std::filesystem::path& file);
    void close();

    // Reads the header up to the line beginning "</データ範囲>" (or the end of
    // the file) and returns the category of its title line.
    int read_header();
    // File offset after the header; file length.
    std::uint64_t body_start() const { return body_start_; }
    std::uint64_t size() const { return lines_.size(); }

    // The next complete feature of the body; false at the end of the file (an
    // unfinished feature at the end is dropped). Valid until the next call.
    bool next(Dm2500aFeature& feature);

    // The feature in [start, end) read again and wrapped, for a polygon's
    // boundary line or a feature put off to a later pass. False when the range
    // cannot be read.
    bool read_back(std::uint64_t start, std::uint64_t end, Dm2500aFeature& feature);

private:
    LineReader lines_;
    std::FILE* back_ = nullptr;
    std::uint64_t body_start_ = 0;
    std::string current_;  // document being gathered by next()
    std::string tag_;
    std::string again_;    // document of read_back()
    std::string raw_;
};

}  // namespace grivlet::xml
