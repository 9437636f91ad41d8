/*
 * Cuts the tuple text of a coverage into lines, and a line into values, in two separate steps. The
 * results are views into the caller's text, which must outlive them, and both functions clear
 * their output vector first.
 */
#include "convert/xml/tuple_list.h"

namespace grivlet {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void split_tuple_lines(std::string_view list, std::vector<std::string_view>& tuples) {
    tuples.clear();
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
        while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
        if (!line.empty()) tuples.push_back(line);
    }
}

void split_tuple(std::string_view tuple, std::vector<std::string_view>& values) {
    values.clear();
    for (;;) {
        const std::size_t comma = tuple.find(',');
        // Without a comma this takes the rest, so an empty tuple gives one empty value, and "a,"
        // gives "a" and an empty one.
        values.push_back(tuple.substr(0, comma));
        if (comma == std::string_view::npos) return;
        tuple.remove_prefix(comma + 1);
    }
}

}  // namespace grivlet
