// DM files are read with the common line reader: a byte 0x1A (the end-of-file
// mark of old text files) ends the file, and a run of more than 64 KiB without
// a line end comes in pieces of 64 KiB. The group reader moves back one line
// ("move back to the start of that record") with unread().
#pragma once

#include "convert/common/line_reader.h"

namespace grivlet::dm {

inline constexpr LineRules kLineRules{.keep_carriage_return = false, .end_at_eof_mark = true, .max_line = 1 << 16};

class LineReader : public grivlet::LineReader {
public:
    explicit LineReader(std::size_t buffer_size = 0) : grivlet::LineReader(kLineRules, buffer_size) {}
};

}  // namespace grivlet::dm
