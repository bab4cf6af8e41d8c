#include "fixed_decimals.h"

#include "c_notation.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

const int MOST_DECIMALS = 15;
// Counts stay below this, well inside a long long.
const double LARGEST_COUNT = 0x1p62;
const long long LARGEST_UNITS = 1LL << 62;

// Noise of the arithmetic, in steps of a double at the magnitude of its
// numbers: an offset or a chainage set on a road, straight or curved, and
// computed back from the world comes back within two.
const double NOISE_STEPS = 4;
// Of a unit of the last decimal: the millimetres always had the least; the
// most keeps a value that is no half from ever being taken for one.
const double LEAST_SLACK = 1e-6;
const double MOST_SLACK = 0.1;

int places(int decimals)
{
    return std::clamp(decimals, 0, MOST_DECIMALS);
}

double power_of_ten(int decimals)
{
    static const double powers[MOST_DECIMALS + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    return powers[places(decimals)];
}

// In units of the last decimal.  The value itself counts as a magnitude:
// scaling it to units is arithmetic too.
double tie_slack(double value, double power, double magnitude)
{
    const double scale = magnitude_with(std::fabs(value), magnitude);
    const double step = scale > 0 ? std::ldexp(1.0, std::ilogb(scale) - 52) : 0.0;
    return std::clamp(NOISE_STEPS * step * power, LEAST_SLACK, MOST_SLACK);
}

} // namespace

long long decimal_units(double value, int decimals, double magnitude)
{
    if (std::isnan(value))
        return 0;
    const double power = power_of_ten(decimals);
    const double scaled = std::fabs(value) * power;
    long long units = LARGEST_UNITS;
    if (scaled < LARGEST_COUNT) {
        const double whole = std::floor(scaled);
        units = static_cast<long long>(whole) + (scaled - whole >= 0.5 - tie_slack(value, power, magnitude) ? 1 : 0);
    }
    return value < 0 ? -units : units;
}

std::string units_text(long long units, int decimals)
{
    const size_t fraction = size_t(places(decimals));
    const unsigned long long size = units < 0 ? 0ULL - static_cast<unsigned long long>(units) : units;
    std::string digits = std::to_string(size);
    if (digits.size() <= fraction)
        digits.insert(0, fraction + 1 - digits.size(), '0');
    if (fraction > 0)
        digits.insert(digits.size() - fraction, 1, '.');
    return units < 0 ? "-" + digits : digits;
}

std::string fixed_decimals(double value, int decimals, double magnitude)
{
    if (!(std::fabs(value) * power_of_ten(decimals) < LARGEST_COUNT))
        return c_number_text(value, places(decimals));
    return units_text(decimal_units(value, decimals, magnitude), decimals);
}

double magnitude_with(double magnitude, double coordinate)
{
    return std::isfinite(coordinate) ? std::max(magnitude, std::fabs(coordinate)) : magnitude;
}

} // namespace velmo
