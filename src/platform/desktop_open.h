// Opening a file or folder with the desktop's handler for its type: xdg-open,
// started without a shell.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace grivlet {

// True when the opener started and did not report a failure within `wait`
// (an opener that stays with the program it started counts as a success).
// False when no opener could be started or it ended with a failure status
// (xdg-open ends with 3 when no handler is found, 4 when the handler failed).
// while_waiting is called between looks at the opener (the desktop program
// keeps its windows painted meanwhile).
bool open_with_desktop(const std::filesystem::path& path,
                       const std::function<void()>& while_waiting = {},
                       std::chrono::milliseconds wait = std::chrono::seconds(5));

}  // namespace grivlet
