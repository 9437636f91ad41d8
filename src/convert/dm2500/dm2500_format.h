// Digital Map 2500 record files: the pieces of a comma-separated line.
//
// Every record file (arcs, nodes, points, polygons, attributes, connections)
// starts with one header line: three texts, then integers and corner
// coordinates. The remainder after the third comma is classified by its field
// count: 13 fields are the extended layout with four corners (5 integers, 8
// reals), 9 the extended layout with two corners (5 integers, 4 reals), any
// other count the basic layout (4 integers, 4 reals). Corners are written
// northing first: lower-left, upper-right, then upper-left and lower-right.
//
// Body coordinates are relative to the sheet origin (the lower-left corner of
// the sheet's GYOUSEI.ARC) and rounded to millimetres.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace grivlet {

struct Dm2500Header {
    std::string text[3];
    int field4 = 0;
    int record_count = 0;
    int datum = 0;  // 1 Tokyo datum, 2 JGD2000
    int zone = 0;   // plane rectangular zone, 1..19 in sound files
    bool extended = false;
    double origin_north = 0, origin_east = 0;  // X1, Y1 as read
    double box[4] = {0, 0, 0, 0};              // east min, north min, east max, north max
};

Dm2500Header parse_dm2500_header(std::string_view line);

// Reads fields one at a time from a comma-separated text. A field that holds
// no number reads 0; reals are always finite.
class CommaFields {
public:
    explicit CommaFields(std::string_view text) : rest_(text) {}
    // The next field's text (up to the next comma); empty when none is left.
    std::string_view next();
    int next_int();
    double next_real();
    // Whether any text (even an empty field after a comma) is left.
    bool done() const { return done_; }
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
    bool done_ = false;
};

// The leading integer / real of a text, after blanks; 0 when there is none.
// Integers saturate at the range of int; reals out of range read 0.
int dm2500_int(std::string_view text);
double dm2500_real(std::string_view text);

// origin + relative value, rounded to 0.001 (halves away from zero).
double dm2500_coordinate(double origin, double relative);

// An attribute line's value list after trailing white space is removed: the
// text after its third comma, empty when it has fewer.
std::string_view dm2500_value_list(std::string_view line);
// Text without trailing blanks, tabs, CR or LF.
std::string_view trim_right(std::string_view text);

// The value list read one value at a time: the text up to the next comma, the
// whole rest when no comma is left, empty when nothing is left.
class ValueList {
public:
    explicit ValueList(std::string_view list) : rest_(list), exhausted_(list.empty()) {}
    std::string_view next();
    bool exhausted() const { return exhausted_; }

private:
    std::string_view rest_;
    bool exhausted_;
};

// Every value of a value list in turn, as ValueList gives them, each without
// a half double-byte character at its end (a damaged file), appended to out.
void dm2500_split_values(std::string_view list, std::vector<std::string_view>& out);

// Values split beforehand (dm2500_split_values), read one at a time as a
// ValueList is.
class SplitValues {
public:
    SplitValues() = default;
    SplitValues(const std::string_view* first, std::size_t count) : next_(first), end_(first + count) {}
    std::string_view next() { return next_ < end_ ? *next_++ : std::string_view{}; }
    bool exhausted() const { return next_ >= end_; }

private:
    const std::string_view* next_ = nullptr;
    const std::string_view* end_ = nullptr;
};

}  // namespace grivlet
