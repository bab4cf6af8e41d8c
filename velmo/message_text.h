// What the engine puts in the messages it hands the program: text that is
// always valid UTF-8, and numbers a surveyor can read.
#pragma once

#include <string>

namespace velmo {

// The text as valid UTF-8, for a message that quotes a path (Linux paths
// are bytes) or a file's text: every byte that is no part of a UTF-8
// character is written as "\xHH", as the road library writes the lines it
// quotes.  A program taking the message as UTF-8 would otherwise drop it
// whole.  Text that is valid UTF-8 comes back as it was.
std::string readable_text(const std::string &text);

// The value with the given number of decimals in the C notation while it is
// of a size a survey measures; in the exponent form ("1e+300", "2.5e-07")
// when it is a billion or more, or too small for the decimals to show: a
// damaged number would otherwise fill a message with hundreds of digits, or
// show as 0.
std::string readable_number(double value, int decimals);

} // namespace velmo
