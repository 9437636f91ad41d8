// The common line reader, through files, with buffers from one byte (a refill
// on every line, the buffer growing for every longer line) to the normal size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/common/line_reader.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using grivlet::test::TempDir;

// The last entry, 0, passes no size of its own, so such a reader takes the global one that
// set_line_buffer_size controls.
constexpr std::size_t kBuffers[] = {1, 7, 64, 0};

// Copies each view into a string before the next call, because a refill may overwrite the bytes
// behind it. The closing position check holds only when the reader runs to the physical end, so
// files cut short by an end mark need their own loop.
std::vector<std::string> all_lines(const std::filesystem::path& file, LineRules rules, std::size_t buffer) {
    LineReader in(rules, buffer);
    EXPECT_TRUE(in.open(file));
    std::vector<std::string> out;
    std::string_view l;
    while (in.next(l)) out.emplace_back(l);
    EXPECT_EQ(in.position(), in.size()) << buffer;
    return out;
}

TEST(LineReader, LineEndsAndTheLastLine) {
    TempDir dir;
    grivlet::test::write_file(dir / "f", "ab\r\ncd\n\n\r\n0123456789abcdef\rlast\r");
    using V = std::vector<std::string>;
    for (std::size_t buffer : kBuffers) {
        // A carriage return counts as part of the line end only just before a feed or at the end
        // of the file; the one inside the last line stays.
        EXPECT_EQ(all_lines(dir / "f", {}, buffer), (V{"ab", "cd", "", "", "0123456789abcdef\rlast"})) << buffer;
        EXPECT_EQ(all_lines(dir / "f", {.keep_carriage_return = true}, buffer),
                  (V{"ab\r", "cd", "", "\r", "0123456789abcdef\rlast\r"}))
            << buffer;
    }
}

TEST(LineReader, EndOfFileMarkAndPiecesOfLongRuns) {
    TempDir dir;
    // The literal is split after \x1A because the a and f of "after" are hex digits and would be
    // taken into the escape.
    grivlet::test::write_file(dir / "f", "ab\n" + std::string(25, 'x') + "\nlast\x1A" "after\n");
    const LineRules dm{.end_at_eof_mark = true, .max_line = 10};
    using V = std::vector<std::string>;
    for (std::size_t buffer : kBuffers) {
        LineReader in(dm, buffer);
        ASSERT_TRUE(in.open(dir / "f"));
        std::vector<std::string> got;
        std::string_view l;
        while (in.next(l)) got.emplace_back(l);
        // The run of 25 comes out as 10, 10 and 5, and its feed adds no empty line after the last
        // piece.
        EXPECT_EQ(got, (V{"ab", "xxxxxxxxxx", "xxxxxxxxxx", "xxxxx", "last"})) << buffer;
        // 3 bytes for "ab" and its feed, 26 for the run and its feed, 4 for "last": the position
        // stops at 33, on the mark and not past it.
        EXPECT_EQ(in.position(), 3u + 26 + 4) << buffer;
    }
    // Without the rule, 0x1A is a byte like any other.
    EXPECT_EQ(all_lines(dir / "f", {}, 7).back(), "last\x1A" "after");
}

TEST(LineReader, UnreadHandsTheLineOutAgainAndPositionFollows) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    grivlet::test::write_file(dir / "f", bytes);
    for (std::size_t buffer : kBuffers) {
        LineReader in({}, buffer);
        ASSERT_TRUE(in.open(dir / "f"));
        std::string_view l;
        std::uint64_t offset = 0;
        for (int i = 0; i < 3000; ++i) {
            ASSERT_TRUE(in.next(l));
            ASSERT_EQ(l, std::to_string(i)) << buffer;
            const std::uint64_t after = offset + l.size() + (i % 2 ? 2 : 1);
            ASSERT_EQ(in.position(), after);
            if (i % 7 == 3) {
                in.unread();
                in.unread();  // twice is once
                ASSERT_EQ(in.position(), offset);
                ASSERT_TRUE(in.next(l));
                ASSERT_EQ(l, std::to_string(i)) << buffer;
            }
            offset = after;
        }
        EXPECT_FALSE(in.next(l));
        EXPECT_EQ(in.position(), bytes.size());
    }
}

TEST(LineReader, GlobalBufferSizeForTestsAndFailures) {
    TempDir dir;
    grivlet::test::write_file(dir / "f", "one\ntwo\n");
    // This setting outlives the test, so it is put back to 0 below before other readers are made.
    set_line_buffer_size(2);
    EXPECT_EQ(all_lines(dir / "f", {}, 0), (std::vector<std::string>{"one", "two"}));
    set_line_buffer_size(0);
    LineReader in;
    EXPECT_FALSE(in.open(dir / "missing"));
    EXPECT_FALSE(in.open(dir.path()));  // a folder is no file
    std::string_view l;
    EXPECT_FALSE(in.next(l));
    grivlet::test::write_file(dir / "empty", "");
    // The same reader opens again after its failed attempts; an empty file opens successfully but
    // has no line to give.
    ASSERT_TRUE(in.open(dir / "empty"));
    EXPECT_FALSE(in.next(l));
}

// One reader through files of very different sizes, as a folder scan uses it:
// the buffer sized for a small file grows for a large one and for a file that
// grew after it was opened (its size known at open is only a hint).
TEST(LineReader, ReusedForSmallAndLargeFiles) {
    TempDir dir;
    std::string large;
    for (int i = 0; i < 40000; ++i) large += std::to_string(i) + (i % 1000 == 0 ? std::string(9000, 'y') : "") + "\n";
    grivlet::test::write_file(dir / "small", "a\nbc\n");
    grivlet::test::write_file(dir / "large", large);
    using V = std::vector<std::string>;
    for (std::size_t buffer : kBuffers) {
        LineReader in({}, buffer);
        for (const char* name : {"small", "large", "small", "large"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(in.open(dir / name));
            std::string got;
            std::string_view l;
            while (in.next(l)) got.append(l).push_back('\n');
            EXPECT_EQ(got, grivlet::test::read_file(dir / name)) << buffer;
        }
        ASSERT_TRUE(in.open(dir / "small"));
        grivlet::test::write_file(dir / "grown", "a\nbc\n");
        ASSERT_TRUE(in.open(dir / "grown"));
        grivlet::test::write_file(dir / "grown", large);  // after the open: more than its size said
        std::string got;
        std::string_view l;
        while (in.next(l)) got.append(l).push_back('\n');
        EXPECT_EQ(got, large) << buffer;
        EXPECT_EQ(all_lines(dir / "small", {}, buffer), (V{"a", "bc"})) << buffer;
    }
}

}  // namespace
}  // namespace grivlet
