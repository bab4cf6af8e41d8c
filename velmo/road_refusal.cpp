// Why the road library refused a road's file, in the surveyor's words: the
// line, the number and the limit it passed.
#include "velmo.h"

#include "message_text.h"
#include "road_refusal.h"
#include "workspace_state.h"

#include <cstring>
#include <string>

namespace velmo {

namespace {

std::string metres(double value)
{
    // Lengths and coordinates get three decimals, in exponent form when huge or tiny, through
    // readable_number.
    return readable_number(value, 3) + " m";
}

// "line 12" or, for a file without lines, nothing.
std::string on_line(const road_refusal_t &why)
{
    // A line of 0 or less adds nothing, for files without lines.
    return why.line > 0 ? " on line " + std::to_string(why.line) : "";
}

std::string element_name(const road_refusal_t &why)
{
    // An element of 0 or less places the fault in the start point.
    return why.element <= 0 ? std::string("the start point") : "element " + std::to_string(why.element);
}

std::string quoted_line(const road_refusal_t &why)
{
    // An empty text, first byte NUL, means the library quoted nothing.
    return why.text[0] ? " (\"" + std::string(why.text) + "\")" : "";
}

// What a line of the format holds at the place of the refused line.
std::string expected_line(const road_refusal_t &why, int format)
{
    if (format == 0)
        return why.element <= 0 ? "the start line \"<chainage> <X> <Y> <degrees>D<minutes>F<seconds>M\""
                                : "an element line \"Z L<length>\", \"Y <L|R> L<length> R<radius>\" or "
                                  "\"H <L|R> L<length> RQ<radius> RZ<radius>\"";
    if (why.element <= 0)
        return why.line == 2 ? "the element count, a whole number of 0 or more"
                             : "the start line \"1 <chainage> <azimuth> 0 <X> <Y>\"";
    return "one of the three lines of element " + std::to_string(why.element) +
           " (seven fields, then eight, then four)";
}

std::string cut_short(const road_refusal_t &why)
{
    if (why.line == 0)
        return "the road file is empty.";
    std::string text = "the road file ends after line " + std::to_string(why.line) + ", before " + element_name(why);
    if (why.element > 0 && why.count >= 0)
        text += " of the " + std::to_string(why.count) + " its line 2 announces";
    return text + " is whole.";
}

std::string limit_passed(const road_refusal_t &why)
{
    // Only road_refusal_text's five limit cases reach this switch, so the default wording serves
    // ROAD_REFUSAL_ROAD_LIMIT.
    switch (why.reason) {
    case ROAD_REFUSAL_TURN_LIMIT:
        return element_name(why) + on_line(why) + " turns " + readable_number(why.value, 3) +
               " radians, more than the limit of " + readable_number(why.limit, 3) +
               " (two whole turns) an element may turn.";
    case ROAD_REFUSAL_COORDINATE_LIMIT:
        return element_name(why) + on_line(why) + (why.element <= 0 ? " lies at" : " reaches") +
               " a coordinate of " + metres(why.value) +
               ", farther from the origin than the limit of " + metres(why.limit) + " a road's coordinates have.";
    case ROAD_REFUSAL_CHAINAGE_LIMIT:
        return "the start chainage" + on_line(why) + " is " + metres(why.value) + ", beyond the limit of " +
               metres(why.limit) + " a chainage has.";
    case ROAD_REFUSAL_ELEMENT_LIMIT:
        return element_name(why) + on_line(why) + " is " + metres(why.value) + " long, longer than the limit of " +
               metres(why.limit) + " for an element.";
    default:
        return "the road is " + metres(why.value) + " long up to " + element_name(why) + on_line(why) +
               ", longer than the limit of " + metres(why.limit) + " for a road.";
    }
}

} // namespace

std::string road_refusal_text(const road_refusal_t &why, int format)
{
    // Built once for the cases that quote the line number.
    const std::string line = "line " + std::to_string(why.line);
    switch (why.reason) {
    case ROAD_REFUSAL_PATH:
        // Every result starts in lower case because callers append it after a colon, as in "was
        // not read: ".
        return "the path is empty or " + readable_number(why.limit, 0) + " bytes long or longer.";
    case ROAD_REFUSAL_MISSING:
        return "the road file does not exist.";
    case ROAD_REFUSAL_NOT_REGULAR:
        return "it is a folder or a device, not a road file.";
    case ROAD_REFUSAL_UNREADABLE:
        // system_error carries the errno value that strerror turns into text.
        return "the road file cannot be read: " + std::string(std::strerror(why.system_error)) + ".";
    case ROAD_REFUSAL_NUL:
        return line + " holds a NUL byte; a road file is text.";
    case ROAD_REFUSAL_LONG_LINE:
        return line + " is longer than " + readable_number(why.limit - 1, 0) +
               " bytes, the most a line of a road file may hold.";
    case ROAD_REFUSAL_CUT_SHORT:
        return cut_short(why);
    case ROAD_REFUSAL_MALFORMED:
        return line + quoted_line(why) + " is not " + expected_line(why, format) + " of a " +
               (format == 0 ? "HaiDi" : "WeiDi") + " road file (every number finite and written whole).";
    case ROAD_REFUSAL_UNKNOWN_CODE:
        return line + " holds an element of code " + std::to_string(why.code) +
               ", and a WeiDi road has only the codes 1 (straight), 3 (circular curve), 21 and 22 (transitions).";
    case ROAD_REFUSAL_NEGATIVE:
        return line + quoted_line(why) + " gives " + element_name(why) + " a negative length or radius (" +
               readable_number(why.value, 3) + "); lengths and radii are 0 or more.";
    case ROAD_REFUSAL_NO_RADIUS:
        return line + quoted_line(why) + " gives the circular curve of " + element_name(why) + " a radius of 0.";
    case ROAD_REFUSAL_TURN_LIMIT:
    case ROAD_REFUSAL_COORDINATE_LIMIT:
    case ROAD_REFUSAL_CHAINAGE_LIMIT:
    case ROAD_REFUSAL_ELEMENT_LIMIT:
    case ROAD_REFUSAL_ROAD_LIMIT:
        return limit_passed(why);
    case ROAD_REFUSAL_NOT_ROAD_FILE:
        return "it is not a road file, or it is damaged.";
    case ROAD_REFUSAL_NO_MEMORY:
        return "memory ran out while reading it.";
    // A reason code this switch does not know still yields a sentence.
    default:
        return "the road library gave no reason.";
    }
}

} // namespace velmo
