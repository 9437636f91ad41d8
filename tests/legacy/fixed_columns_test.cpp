// The quick readers of five-column whole numbers and seven-column decimals
// must give exactly the general readers' values for every field they take,
// and must take the forms the files are made of.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/legacy/boundary_text.h"
#include "convert/legacy/dm10000_job.h"
#include "convert/common/fixed_columns.h"

namespace grivlet {
namespace {

// Every field of n columns over the alphabet, in turn.
template <typename F>
void every_field(std::string_view alphabet, int n, F&& f) {
    std::string s(static_cast<std::size_t>(n), ' ');
    long total = 1;
    for (int i = 0; i < n; ++i) total *= static_cast<long>(alphabet.size());
    for (long k = 0; k < total; ++k) {
        long r = k;
        for (int i = 0; i < n; ++i) {
            s[static_cast<std::size_t>(i)] = alphabet[static_cast<std::size_t>(r % static_cast<long>(alphabet.size()))];
            r /= static_cast<long>(alphabet.size());
        }
        f(s);
    }
}

TEST(FixedColumns, WholeNumbersAsTheGeneralReader) {
    long taken = 0;
    every_field(std::string_view(" 0179-+\ta.\0\x80", 12), 5, [&](const std::string& s) {
        int v = -1;
        if (!fixed_columns::whole5(s.data(), v)) return;
        ++taken;
        ASSERT_EQ(v, field_int(s, 0, 5)) << '[' << s << ']';
    });
    // Blanks and then 0 to 5 digits drawn from four: 1 + 4 + ... + 4^5.
    EXPECT_EQ(taken, 1365);
    for (const char* s : {"  500", "99999", "    0", "     ", "10000"}) {
        int v = -1;
        EXPECT_TRUE(fixed_columns::whole5(s, v)) << s;
        EXPECT_EQ(v, field_int(s, 0, 5)) << s;
    }
    for (const char* s : {" -500", " +500", "\t 500", "5 0 0", "  50 ", "12a45"}) {
        int v;
        EXPECT_FALSE(fixed_columns::whole5(s, v)) << s;
    }
    // Hand-worked values, not only agreement with the general reader.
    for (const auto& [s, want] : std::vector<std::pair<const char*, int>>{
             {"  500", 500}, {"99999", 99999}, {"    0", 0}, {"10000", 10000}, {"00042", 42}}) {
        int v = -1;
        ASSERT_TRUE(fixed_columns::whole5(s, v)) << s;
        EXPECT_EQ(v, want) << s;
    }
}

TEST(FixedColumns, DecimalsAsTheGeneralReaderToTheLastBit) {
    long taken = 0;
    const auto same = [&](const std::string& s) {
        double v = -1;
        if (!fixed_columns::decimal7(s.data(), v)) return;
        ++taken;
        const double g = dm10000_real(s);
        ASSERT_EQ(std::memcmp(&v, &g, sizeof v), 0) << '[' << s << "] " << v << " " << g;
    };
    every_field(std::string_view(" 09.-\tx"), 7, same);
    EXPECT_GT(taken, 0);
    // Hand-worked values.
    for (const auto& [s, want] : std::vector<std::pair<const char*, double>>{
             {" 1234.5", 1234.5}, {"  12.25", 12.25}, {"   3000", 3000}, {"0.00001", 0.00001}}) {
        double v = -1;
        ASSERT_TRUE(fixed_columns::decimal7(s, v)) << s;
        EXPECT_EQ(v, want) << s;
    }
    // Every mantissa with the point in every column and every run of blanks.
    for (int point = -1; point < 7; ++point)
        for (int blanks = 0; blanks < 7; ++blanks)
            for (long m = 0; m < 10000000; m += 997) {
                std::string s = std::to_string(m);
                s.insert(0, 7 - s.size(), '0');
                for (int i = 0; i < blanks; ++i) s[static_cast<std::size_t>(i)] = ' ';
                if (point >= blanks) s[static_cast<std::size_t>(point)] = '.';
                same(s);
            }
    for (const char* s : {" 2653.3", "   25.9", "-  0.00", "0000000", "  1234.", "    .25"}) {
        double v;
        const bool taken_here = fixed_columns::decimal7(s, v);
        if (s[0] == '-') {
            EXPECT_FALSE(taken_here) << s;
        } else {
            ASSERT_TRUE(taken_here) << s;
            EXPECT_EQ(v, dm10000_real(s)) << s;
        }
    }
    for (const char* s : {"  -25.9", " 1.2.3 ", " 12. 3 ", "       ", "      .", "\t 25.95"}) {
        double v;
        EXPECT_FALSE(fixed_columns::decimal7(s, v)) << s;
    }
}

#if defined(__SSE2__)
TEST(FixedColumns, PairsOfWholeNumbersAsTheGeneralReader) {
    long taken = 0;
    const auto same = [&](const std::string& s) {  // 16 bytes: two fields and six more
        __m128i v;
        int first, second;
        const bool both = fixed_columns::whole5(s.data(), first) && fixed_columns::whole5(s.data() + 5, second);
        if (!fixed_columns::whole5_pair(s.data(), v)) {
            EXPECT_FALSE(both) << '[' << s << ']';  // the pair takes what the single reader takes
            return;
        }
        ++taken;
        std::int32_t got[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(got), v);
        ASSERT_EQ(got[0], field_int(s, 0, 5)) << '[' << s << ']';
        ASSERT_EQ(got[1], field_int(s, 5, 5)) << '[' << s << ']';
    };
    std::mt19937 random(9);
    const std::string_view alphabet(" 0123456789-+\tx.");
    for (int i = 0; i < 300000; ++i) {
        std::string s(16, ' ');
        for (char& c : s) c = alphabet[random() % (i % 3 == 0 ? alphabet.size() : 11)];
        same(s);
    }
    const long random_taken = taken;
    EXPECT_GT(random_taken, 0);
    for (long m = 0; m < 100000; m += 3) {
        char t[24];
        std::snprintf(t, sizeof t, "%5ld%5ld      ", m, 99999 - m);
        same(std::string(t, 16));
        std::snprintf(t, sizeof t, "%05ld%05ldxxxxxx", m, 99999 - m);
        same(std::string(t, 16));
    }
    EXPECT_EQ(taken - random_taken, 2 * ((100000 + 2) / 3));
}

// Signed seven-column whole numbers (the DM coordinates): a pair is taken
// exactly when each field is taken alone, with the same values.
TEST(FixedColumns, PairsOfSignedSevenColumnFieldsAsTheSingleReader) {
    long taken = 0;
    const auto same = [&](const std::string& s) {  // 16 bytes: two fields and two more
        std::int32_t a = 0, b = 0, first = 0, second = 0;
        const bool both = fixed_columns::signed_whole7(s.data(), a) && fixed_columns::signed_whole7(s.data() + 7, b);
        ASSERT_EQ(fixed_columns::signed_whole7_pair(s.data(), first, second), both) << '[' << s << ']';
        if (!both) return;
        ++taken;
        ASSERT_EQ(first, a) << '[' << s << ']';
        ASSERT_EQ(second, b) << '[' << s << ']';
    };
    std::mt19937 random(21);
    const std::string_view alphabet(" 0123456789--+\tx.");
    for (int i = 0; i < 300000; ++i) {
        std::string s(16, ' ');
        const std::size_t kinds = i % 3 == 0 ? alphabet.size() : 13;  // mostly blanks, digits and '-'
        for (char& c : s) c = alphabet[random() % kinds];
        same(s);
    }
    const long random_taken = taken;
    char t[40];
    long made = 0;
    for (long m = 0; m <= 9999999; m += 997, made += 2) {
        std::snprintf(t, sizeof t, "%7ld%7ld  ", m, 9999999 - m);
        same(std::string(t, 16));
        std::snprintf(t, sizeof t, "%7ld%7ldxx", -m / 10, m / 7);
        same(std::string(t, 16));
    }
    EXPECT_EQ(taken - random_taken, made);  // every printed pair is taken
    // A signed seven-column field of its own: the forms it takes and refuses.
    std::int32_t v = 0;
    EXPECT_TRUE(fixed_columns::signed_whole7("  -1234", v));
    EXPECT_EQ(v, -1234);
    EXPECT_TRUE(fixed_columns::signed_whole7("9999999", v));
    EXPECT_EQ(v, 9999999);
    for (const char* f : {"  - 123", " -- 123", "  12 34", "    12 ", "      -", "  +1234", "       "})
        EXPECT_FALSE(fixed_columns::signed_whole7(f, v)) << '[' << f << ']';
}

TEST(FixedColumns, PairsOfOneDecimalFieldsAsTheGeneralReader) {
    long taken = 0;
    const auto same = [&](const std::string& s) {  // 16 bytes: two fields and two more
        __m128d v;
        if (!fixed_columns::one_decimal_pair(s.data(), v)) return;
        ++taken;
        double got[2];
        _mm_storeu_pd(got, v);
        const double first = dm10000_real(std::string_view(s).substr(0, 7));
        const double second = dm10000_real(std::string_view(s).substr(7, 7));
        ASSERT_EQ(std::memcmp(&got[0], &first, sizeof first), 0) << '[' << s << ']';
        ASSERT_EQ(std::memcmp(&got[1], &second, sizeof second), 0) << '[' << s << ']';
    };
    // Columns drawn at random, half of them with points where the form has them.
    std::mt19937 random(7);
    const std::string_view alphabet(" 0123456789.-\tx");
    for (int i = 0; i < 300000; ++i) {
        std::string s(16, ' ');
        for (char& c : s) c = alphabet[random() % (i % 3 == 0 ? alphabet.size() : 11)];
        if (i % 2) s[5] = s[12] = '.';
        same(s);
    }
    const long random_taken = taken;
    EXPECT_GT(random_taken, 0);
    {
        // A hand-worked pair: north 1234.5 first, east 678.9 second.
        __m128d v;
        ASSERT_TRUE(fixed_columns::one_decimal_pair(" 1234.5  678.9xx", v));
        double got[2];
        _mm_storeu_pd(got, v);
        EXPECT_EQ(got[0], 1234.5);
        EXPECT_EQ(got[1], 678.9);
    }
    // The form itself over a range of values, blanks or zeros in front.
    for (long m = 0; m < 1000000; m += 7) {
        char t[24];
        std::snprintf(t, sizeof t, "%5ld.%ld%5ld.%ld  ", m / 10, m % 10, (999999 - m) / 10, (999999 - m) % 10);
        std::string s(t, 16);
        same(s);
        for (std::size_t j = 0; j < 5 && s[j] == ' '; ++j) s[j] = '0';
        same(s);
    }
    EXPECT_EQ(taken - random_taken, 2 * ((1000000 + 6) / 7));
    // Any other form in either field is left to the general reader.
    for (const char* s : {" 2653.3 -151.8  ", " 2653.31151.8   ", "2653.3  151.8   ", " 26 3.3 151.8   ",
                          " 2653.3  151.   "}) {
        __m128d v;
        EXPECT_FALSE(fixed_columns::one_decimal_pair(s, v)) << s;
    }
}
#endif

}  // namespace
}  // namespace grivlet
