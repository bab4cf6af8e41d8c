// Every rounded number the engine writes to its files (HDM, DMX, DAT and
// the drawing) is rounded here, so that one value reads the same in all of
// them.  Half a unit of the last decimal rounds away from zero.  Whether a
// value is that half is decided with a slack that covers the noise of the
// arithmetic that computed it: an offset or a chainage computed from world
// coordinates near 38,500,000 m is a few steps of a double there (7.5 nm
// each) off the half it was measured at.
#pragma once

#include <string>

namespace velmo {

// The value as a whole number of units of its last decimal (millimetres at
// 3 decimals, 0 to 15 of them).  magnitude is the largest of the numbers
// the value was computed from (for an offset or a chainage, the world
// coordinates); a value within four steps of a double at that magnitude of
// a half is that half, and rounds away from zero.  The slack is never below
// a millionth of a unit nor above a tenth of one: 0.03 micrometres at any
// coordinate from 33,554,432 m up to 67,108,864 m.  NaN is 0; a count
// beyond 2^62 units is cut there.
long long decimal_units(double value, int decimals, double magnitude);

// A count of units of the last decimal as fixed-point text with a decimal
// point: "-1.234" for -1234 at 3 decimals.  Zero has no sign.
std::string units_text(long long units, int decimals);

// The value rounded as decimal_units rounds it, as fixed-point text with a
// decimal point; a value too large for a count, or not finite, as "%.*f"
// writes it in the C notation.
std::string fixed_decimals(double value, int decimals, double magnitude);

// The larger of a magnitude and the size of a coordinate; a coordinate that
// is not finite adds nothing.
double magnitude_with(double magnitude, double coordinate);

} // namespace velmo
