// The chooser's command-line words and the commands they run.
#pragma once

#include <array>
#include <string_view>

namespace grivlet::app {

struct CommandWord {
    std::string_view word;
    int command;  // the chooser's command id (1000, 1001, ...)
};

// The eighteen words, in the order in which an argument is compared with them.
const std::array<CommandWord, 18>& command_words();

// The command of a command-line argument: lower-cased (ASCII letters only, so
// no byte of a multibyte character is touched) and compared for exact equality
// with each word in order. 0 when no word is equal.
int command_for_argument(std::string_view argument);

}  // namespace grivlet::app
