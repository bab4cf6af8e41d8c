// The one rounding of every number the exports write: a half away from
// zero, a half decided within the noise of doubles at the magnitude the
// value was computed at, and never more slack than a surveyor could see.
#include "fixed_decimals.h"
#include "decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

// The double one step above or below.
double up(double value)
{
    return std::nextafter(value, HUGE_VAL);
}
double down(double value)
{
    return std::nextafter(value, -HUGE_VAL);
}

// An offset as the exports compute it: a point set at it from a centre at
// such a coordinate, taken back relative to that centre.
double back_from(double centre, double offset)
{
    volatile double world = centre + offset;
    return world - centre;
}

TEST(FixedDecimals, HalvesRoundAwayFromZeroWithinTheNoiseOfTheirMagnitude)
{
    const struct {
        double value;
        int decimals;
        double magnitude;
        const char *text;
    } table[] = {
        // Exact binary halves, which "%.3f" rounds to even.
        {0.0625, 3, 0, "0.063"},
        {0.1875, 3, 0, "0.188"},
        {102.0625, 3, 0, "102.063"},
        {-0.0625, 3, 0, "-0.063"},
        {2.5, 0, 0, "3"},
        {-2.5, 0, 0, "-3"},
        {0.0078125, 6, 0, "0.007813"},
        {-100.0078125, 6, 0, "-100.007813"},
        // Decimal halves whose doubles lie below the half, and above.
        {1234.5675, 3, 0, "1234.568"},
        {102.1005, 3, 0, "102.101"},
        {102.3455, 3, 0, "102.346"},
        {-0.9945, 3, 0, "-0.995"},
        {100.0010005, 6, 0, "100.001001"},
        // One step of a double either side of a half is that half, at any
        // magnitude.
        {down(0.0625), 3, 0, "0.063"},
        {up(0.0625), 3, 0, "0.063"},
        {down(38500000.0625), 3, 38500000, "38500000.063"},
        {up(38500000.0625), 3, 38500000, "38500000.063"},
        {down(-4000000.0005), 3, 4000000, "-4000000.001"},
        {up(-4000000.0005), 3, 4000000, "-4000000.001"},
        {down(1e9 + 0.0625), 3, 1e9, "1000000000.063"},
        // Offsets taken back from the world at zone-prefixed eastings and
        // northings, the half a few steps of a double away.
        {back_from(38500000, 0.9945), 3, 38500000.9945, "0.995"},
        {back_from(38500000, -0.9945), 3, 38500000, "-0.995"},
        {back_from(38512345.678, 12.3455), 3, 38512358.0235, "12.346"},
        {back_from(38500000, 19.9995), 3, 38500020, "20.000"},
        {back_from(4000000, 0.0005), 3, 4000000.0005, "0.001"},
        {back_from(500000, -4.4995), 3, 500000, "-4.500"},
        {back_from(60999999.5, 0.1235), 3, 61000000, "0.124"},
        // A value that is no half, however near, keeps its nearest: the
        // slack stays under a tenth of a micrometre where coordinates go.
        {0.9945 - 4e-8, 3, 38500000, "0.994"},
        {-0.9945 + 1e-7, 3, 61000000, "-0.994"},
        {0.9945 - 2e-9, 3, 500000, "0.994"},
        {0.12345635, 6, 1e12, "0.123456"},
        {0.4999, 0, 0, "0"},
        {0.5001, 0, 0, "1"},
        // Zero has no sign.
        {0.0, 3, 0, "0.000"},
        {-0.0, 3, 0, "0.000"},
        {-0.0004, 3, 38500000, "0.000"},
        {-0.0000004, 6, 0, "0.000000"},
        {-0.4, 0, 0, "0"},
        {-0.0005, 3, 0, "-0.001"},
        // Beyond a count of units: as "%.*f" writes it.
        {1e17, 3, 0, "100000000000000000.000"},
        {-HUGE_VAL, 3, 0, "-inf"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(testing::Message() << row.text << " from " << row.value << " (" << row.decimals
                                        << " decimals, magnitude " << row.magnitude << ")");
        EXPECT_EQ(velmo::fixed_decimals(row.value, row.decimals, row.magnitude), row.text);
        if (std::fabs(row.value) < 1e15) {
            const long long units = velmo::decimal_units(row.value, row.decimals, row.magnitude);
            EXPECT_EQ(velmo::units_text(units, row.decimals), row.text);
        }
    }
}

TEST(FixedDecimals, CountsReadAsFixedPointTextUnderAnyLocale)
{
    DecimalCommaLocale locale;
    ASSERT_DECIMAL_COMMA_LOCALE(locale);
    const struct {
        long long units;
        int decimals;
        const char *text;
    } table[] = {
        {-1234, 3, "-1.234"}, {5, 3, "0.005"},        {-5, 3, "-0.005"}, {0, 3, "0.000"},
        {7, 0, "7"},          {100007813, 6, "100.007813"}, {LLONG_MIN, 3, "-9223372036854775.808"},
    };
    for (const auto &row : table)
        EXPECT_EQ(velmo::units_text(row.units, row.decimals), row.text);
    EXPECT_EQ(velmo::fixed_decimals(2.5, 1, 0), "2.5");
    EXPECT_EQ(velmo::fixed_decimals(1e17, 1, 0), "100000000000000000.0");
    EXPECT_EQ(velmo::decimal_units(NAN, 3, 0), 0);
    EXPECT_EQ(velmo::decimal_units(1e300, 3, 0), 1LL << 62);
    EXPECT_EQ(velmo::decimal_units(-HUGE_VAL, 3, 0), -(1LL << 62));
    EXPECT_EQ(velmo::magnitude_with(500000, -38500000), 38500000);
    EXPECT_EQ(velmo::magnitude_with(500000, NAN), 500000);
    EXPECT_EQ(velmo::magnitude_with(500000, -HUGE_VAL), 500000);
}

} // namespace
