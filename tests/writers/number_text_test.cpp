#include "writers/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace grivlet {
namespace {

// What printf prints for the value text read by strtod: the table's number.
std::string printf_fixed(const std::string& v, int decimals) {
    char out[1200];
    const int n = std::snprintf(out, sizeof out, "%.*f", decimals, std::strtod(v.c_str(), nullptr));
    return std::string(out, static_cast<std::size_t>(n));
}

std::string field_text(const std::string& v, int decimals) {
    char buf[kNumberTextCapacity];
    const char* text = nullptr;
    std::size_t len = 0;
    if (!number_field_text(v, decimals, buf, text, len)) return "<none>";
    return std::string(text, len);
}

// Value texts of the forms converters hand over: "%.Nf" and "%W.Nf" of values
// from tenths to 17 significant digits, zero-padded, negative, negative zero,
// and texts with more or fewer places than the field has.
std::vector<std::string> value_texts(int decimals) {
    std::vector<std::string> texts = {"0.0", "-0.0", "00.5", "-00.5", "-0.00", "000", " 7.25", "  -12.5"};
    std::mt19937_64 rng(1234 + decimals);
    char b[128];
    for (int digits = 1; digits <= 17; ++digits) {
        for (int k = 0; k < 400; ++k) {
            long long mantissa = static_cast<long long>(rng() % 1000000000000000000ULL);
            long long limit = 1;
            for (int d = 0; d < digits; ++d) limit *= 10;
            mantissa %= limit;
            const double scale = std::pow(10.0, static_cast<double>(rng() % 8));
            double v = static_cast<double>(mantissa) / scale;
            if (rng() % 2) v = -v;
            const int places = static_cast<int>(rng() % 8);
            std::snprintf(b, sizeof b, "%.*f", places, v);
            texts.emplace_back(b);
            std::snprintf(b, sizeof b, "%.*f", decimals, v);
            texts.emplace_back(b);
            std::snprintf(b, sizeof b, "%12.*f", decimals, v);
            texts.emplace_back(b);
            std::snprintf(b, sizeof b, "%020.*f", decimals, v);
            texts.emplace_back(b);
            std::snprintf(b, sizeof b, "%.*f", decimals, static_cast<float>(v));
            texts.emplace_back(b);
        }
    }
    return texts;
}

TEST(NumberText, DecimalFieldsPrintAsPrintfDoes) {
    for (int decimals = 1; decimals <= 6; ++decimals) {
        for (const std::string& v : value_texts(decimals)) {
            const std::string expected = printf_fixed(v, decimals);
            ASSERT_EQ(field_text(v, decimals), expected) << '"' << v << "\" decimals " << decimals;
            char buf[kNumberTextCapacity];
            std::size_t len = 0;
            ASSERT_TRUE(fixed_text_by_conversion(v, decimals, buf, len));
            ASSERT_EQ(std::string(buf, len), expected) << v;
        }
    }
}

// Doubles of every magnitude, exact ties of the binary values (x.125, x.5),
// thousandths as the converters compute them, negative zero and tiny values,
// printed at 0 to 7 places: the same bytes as printf.
TEST(NumberText, FixedTextOfDoublesIsPrintfs) {
    std::mt19937_64 rng(99);
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, -0.375, 0.0625, 1e-300, -4.9e-324,
                                  8796093022207.5, 8796093022208.5, 1e15, -123456789.0625, 0.0005, 0.00049999};
    for (int i = 0; i < 8000; ++i) {
        const double scale = std::pow(2.0, static_cast<double>(static_cast<int>(rng() % 90) - 45));
        double v = static_cast<double>(static_cast<std::int64_t>(rng() % 2000000001) - 1000000000) * scale;
        values.push_back(v);
        values.push_back(static_cast<double>(static_cast<std::int64_t>(rng() % 20000000) - 10000000) / 1000.0);
        values.push_back(std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 70)));
    }
    char mine[kNumberTextCapacity], want[kNumberTextCapacity];
    for (double v : values) {
        for (int decimals = 0; decimals <= 7; ++decimals) {
            std::size_t len = 0;
            ASSERT_TRUE(fixed_text(v, decimals, mine, len)) << v;
            std::snprintf(want, sizeof want, "%.*f", decimals, v);
            ASSERT_EQ(std::string(mine, len), std::string(want)) << decimals << " places of " << v;
        }
    }
    std::size_t len = 0;
    EXPECT_FALSE(fixed_text(std::numeric_limits<double>::infinity(), 2, mine, len));
    EXPECT_FALSE(fixed_text(std::nan(""), 2, mine, len));
}

TEST(NumberText, ShortFormsAndLimits) {
    const struct {
        std::string value;
        int decimals;
        std::string written;
    } cases[] = {
        {"-00.50", 2, "-0.50"},            // leading zeros dropped, sign kept
        {"-0.0", 1, "-0.0"},               // printf keeps the sign of zero
        {"999999999999.999", 3, "999999999999.999"},
        {"9999999999999.999", 3, "9999999999999.998"},  // 16 digits: the double prints
        {"0.05", 1, "0.1"},                // more places: rounded as a double
        {"2.5", 3, "2.500"},
        {"+1.5", 1, "1.5"},
        {"\t1.5", 1, "1.5"},
        {"1.5 ", 1, "1.5"},
        {"1e999", 2, "<none>"},
        {"-042", 0, "-42"},
        {"000", 0, "0"},
        {"-0", 0, "0"},
        {" 12", 0, "12"},
        {"12.9", 0, "12"},
        {"99999999999999999999", 0, "9223372036854775807"},
    };
    for (const auto& c : cases) EXPECT_EQ(field_text(c.value, c.decimals), c.written) << c.value;
}

}  // namespace
}  // namespace grivlet
