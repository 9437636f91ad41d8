#include "writers/buffered_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace grivlet {
namespace {

// Three files filled in turn with pieces of every size (through many buffers
// written in the background), records made in place, a piece larger than the
// buffer and headers patched in the middle: each file holds exactly its bytes.
TEST(BufferedFile, InterleavedFilesKeepTheirBytesInOrder) {
    test::TempDir dir;
    constexpr int kFiles = 3;
    BufferedFile files[kFiles];
    std::string expected[kFiles];
    for (int f = 0; f < kFiles; ++f) ASSERT_TRUE(files[f].create(dir / ("f" + std::to_string(f))));
    std::mt19937 rng(5);
    for (int step = 0; step < 6000; ++step) {
        const int f = static_cast<int>(rng() % kFiles);
        std::size_t n = rng() % 700;
        if (step == 3000) n = 600 * 1024;  // larger than a buffer
        std::string piece(n, '\0');
        for (char& c : piece) c = static_cast<char>('a' + rng() % 26);
        if (step % 3 == 0) {
            unsigned char* room = files[f].reserve(n + 10);
            ASSERT_NE(room, nullptr);
            std::memcpy(room, piece.data(), n);
            files[f].commit(n);
        } else {
            files[f].write(piece.data(), n);
        }
        expected[f] += piece;
        if (step % 1500 == 1499 && expected[f].size() >= 4) {
            files[f].write_at(0, "HEAD", 4);
            expected[f].replace(0, 4, "HEAD");
        }
        ASSERT_EQ(files[f].size(), expected[f].size());
    }
    for (int f = 0; f < kFiles; ++f) {
        ASSERT_TRUE(files[f].close());
        const std::string got = test::read_file(dir / ("f" + std::to_string(f)));
        ASSERT_EQ(got.size(), expected[f].size()) << f;
        EXPECT_TRUE(got == expected[f]) << f;
    }
}

// A write that fails in the background is reported by close.
TEST(BufferedFile, FailedWriteIsReportedAtCloseAndLeavesNoFile) {
    test::TempDir dir;
    test::FileSizeLimit full_disk(64 * 1024);
    BufferedFile f;
    ASSERT_TRUE(f.create(dir / "big.bin"));
    const std::vector<char> piece(100 * 1024, 'x');
    for (int i = 0; i < 8; ++i) f.write(piece.data(), piece.size());
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.failed());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace grivlet
