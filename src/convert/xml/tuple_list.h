// The tuple list of a GML coverage (gml:tupleList): one tuple per line, its
// values separated by commas. Every comma separates: "P2,台地,2,,1" holds five
// values, the fourth empty, so no value moves into another's place.
#pragma once

#include <string_view>
#include <vector>

namespace grivlet {

// The tuples of a list text: its lines without surrounding white space,
// empty lines passed over.
void split_tuple_lines(std::string_view list, std::vector<std::string_view>& tuples);

// The values of one tuple: n commas give n + 1 values, empty ones kept.
void split_tuple(std::string_view tuple, std::vector<std::string_view>& values);

}  // namespace grivlet
