// Numbers in files read and write with a decimal point under any locale.
#include "c_notation.h"
#include "decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

TEST(CNotation, ReadsAndWritesAPointUnderADecimalCommaLocale)
{
    // The checks below run while a decimal-comma locale is active, and the assertion stops the
    // test unless that locale really took effect.
    DecimalCommaLocale locale;
    ASSERT_DECIMAL_COMMA_LOCALE(locale);
    // Each case gives the input, the value expected, and the text left after the number.
    const struct {
        const char *text;
        double value;
        const char *rest;
    } read[] = {
        {"1.5", 1.5, ""},        {"-0.25;", -0.25, ";"}, {"+.5", 0.5, ""},     {"2.5e2x", 250.0, "x"},
        {"1,5", 1.0, ",5"},      {"1e400", HUGE_VAL, ""}, {"1e-400", 0.0, ""}, {"7.", 7.0, ""},
        {"0x1p3", 0.0, "x1p3"},
    };
    // The comma is no separator, so "1,5" reads as 1.0 with ",5" left over, and "0x1p3" reads only
    // the "0".
    for (const auto &r : read) {
        // The value is seeded with -1 so that a read which left it untouched shows up.
        double value = -1;
        const char *end = velmo::read_c_number(r.text, &value);
        ASSERT_NE(nullptr, end) << r.text;
        EXPECT_EQ(r.value, value) << r.text;
        EXPECT_STREQ(r.rest, end) << r.text;
    }
    // None of these texts starts with a number: they have a leading space, nan or inf, a lone sign
    // or point, an exponent with no digits, or a comma.
    for (const char *text : {"", " 1", "nan", "inf", "-inf", ".", "-", "+", "e5", ",5"}) {
        double value = -1;
        EXPECT_EQ(nullptr, velmo::read_c_number(text, &value)) << text;
        // A failed read must leave the value as it was.
        EXPECT_EQ(-1, value) << text;
    }
    // The second argument is the number of digits after the point, so -12.34564 at 4 digits rounds
    // to "-12.3456".
    EXPECT_EQ("1.500", velmo::c_number_text(1.5, 3));
    EXPECT_EQ("0.1", velmo::c_number_text(0.1));
    EXPECT_EQ("-12.3456", velmo::c_number_text(-12.34564, 4));
    char text[16];
    // Like snprintf, it returns the length written, here 10 for a width of 10.
    EXPECT_EQ(10, velmo::c_snprintf(text, sizeof text, "%10.3f", 2.5));
    EXPECT_STREQ("     2.500", text);
}

// One number reads as one value however it is written: with or without an
// exponent, with leading zeros or many digits, below the smallest double
// (0) or above the largest (infinity).
TEST(CNotation, OneNumberReadsAlikeHoweverItIsWritten)
{
    // Runs of 400 zeros push digits far beyond the range of a double without changing the value
    // they denote.
    const std::string zeros400(400, '0');
    const struct {
        double value;
        std::vector<std::string> texts;
    } numbers[] = {
        {0.0, {"1e-400", "0." + zeros400 + "1", "0.0000000001e-390", "." + zeros400 + "9", zeros400 + "0.0e-99999999999"}},
        {-0.0, {"-1e-400", "-0." + zeros400 + "1", "-0.", "-0", "-0e5"}},
        {HUGE_VAL, {"1e400", "1" + zeros400, "1" + zeros400 + ".5", "0." + zeros400 + "1e801", "10" + zeros400 + "e-10"}},
        {-HUGE_VAL, {"-1e400", "-1" + zeros400}},
        {1.5, {"1.5", "001.500", "15e-1", "0.15e1", "1.5" + zeros400, "0." + zeros400 + "15e401"}},
        {4.9406564584124654e-324, {"4.9406564584124654e-324", "0.49406564584124654e-323", "5e-324"}},
        {1e-310, {"1e-310", "0." + std::string(309, '0') + "1"}},
        {1.7976931348623157e308, {"1.7976931348623157e308", "17976931348623157" + std::string(292, '0')}},
    };
    for (const auto &n : numbers)
        for (const std::string &text : n.texts) {
            double value = -7;
            const char *end = velmo::read_c_number(text.c_str(), &value);
            ASSERT_NE(end, nullptr) << text.substr(0, 40);
            // Each text must be read to its end, however many digits it has.
            EXPECT_EQ(end, text.c_str() + text.size()) << text.substr(0, 40);
            EXPECT_EQ(value, n.value) << text.substr(0, 40) << "...";
            // EXPECT_EQ counts -0.0 equal to 0.0, so the sign bit is checked on its own.
            EXPECT_EQ(std::signbit(value), std::signbit(n.value)) << text.substr(0, 40);
        }
}
