/*
 * Maps a command-line word to the chooser's command id by a linear search through a fixed table
 * built on first use.
 */
#include "app/commands.h"

#include <string>

namespace grivlet::app {

const std::array<CommandWord, 18>& command_words() {
    static const std::array<CommandWord, 18> words = {{
        {"10000", 1000}, {"10m", 1009},    {"10mv", 1086},   {"110", 1007},    {"1km", 1005},
        {"200000", 1002}, {"2500", 1008},  {"2500a", 1011},  {"25000", 1001},  {"25000a", 1010},
        {"250m", 1004},  {"50m", 1003},    {"dm", 1085},     {"jmc", 1006},    {"500", 1013},
        {"25000x", 1014}, {"5000tx", 1016}, {"25000tx", 1015},
    }};
    return words;
}

// "25000TX" becomes "25000tx" and gives 1015, not the 1001 of "25000", since a shared prefix is no
// match.
int command_for_argument(std::string_view argument) {
    std::string lower(argument);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const CommandWord& w : command_words())
        if (lower == w.word) return w.command;
    return 0;
}

}  // namespace grivlet::app
