// The line feed search of the line readers: the same answer as memchr, and
// never a byte read past the end (the buffers are exactly n bytes, so the
// sanitizer build would see a read beyond them).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "convert/common/line_end.h"

namespace grivlet {
namespace {

TEST(LineEnd, FindsTheFirstLineFeedAsMemchr) {
    std::mt19937 random(3);
    for (int trial = 0; trial < 20000; ++trial) {
        const std::size_t n = random() % 100;
        std::vector<char> bytes(n);
        for (char& c : bytes) c = static_cast<char>(random() % 4 == 0 ? '\n' : 'a' + random() % 20);
        if (trial % 2 == 0)
            for (char& c : bytes)
                if (c == '\n' && random() % 8) c = '\r';  // most lines long, some without a feed
        const char* p = bytes.empty() ? nullptr : bytes.data();
        const void* want = n ? std::memchr(p, '\n', n) : nullptr;
        ASSERT_EQ(static_cast<const void*>(find_line_feed(p, n)), want) << "n " << n;
    }
}

}  // namespace
}  // namespace grivlet
