#include "message_text.h"

#include "c_notation.h"
#include "road.h"

#include <cmath>

namespace velmo {

namespace {

// Past this, decimals hide the size of a number rather than show it.
constexpr double kLargestPlain = 1e9;

} // namespace

std::string readable_text(const std::string &text)
{
    // Each byte takes at most the four characters of its escape.
    std::string readable(4 * text.size() + 1, '\0');
    readable.resize(road_readable_text(readable.data(), readable.size(), text.c_str()));
    return readable;
}

std::string readable_number(double value, int decimals)
{
    const double magnitude = std::fabs(value);
    const bool plain = value == 0 || !std::isfinite(value) ||
                       (magnitude < kLargestPlain && magnitude >= 0.5 * std::pow(10.0, -decimals));
    return plain ? c_number_text(value, decimals) : c_number_text(value);
}

} // namespace velmo
