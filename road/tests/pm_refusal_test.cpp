// Every refused road file says why: the line, the element, the number and
// the limit it passed, so that the program can tell the surveyor.
#include "road.h"

#include "file_test_support.h"
#include "test_roads.h"
#include "utf8_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace file_tests;
using namespace test_roads;

// A valid start at chainage 0, X 100, Y 200 and azimuth 10 degrees.
const char HAIDI_START[] = "NE\n0.0000 100.0000 200.0000 10D0F0M\n";
// The first field of the second line is the element count, 1 here, as the "count larger than the
// elements" and "count that is no number" cases show.
const std::string WEIDI_HEAD = "HINTCAD5.83_PM_SHUJU_PM\n1\tNULL\tNULL\t0.0000\n";
// The fifth and sixth fields are the start X and Y, as the coordinate-limit cases show.
const std::string WEIDI_START = "1\t0.000000\t0.300000\t0.000000\t100.000000\t200.000000\n";
// Fixed lines that follow each element line; a WEIDI_B of only three fields is refused.
const std::string WEIDI_B = "1\t2\t3\t4\t5\t6\t0\t0\n", WEIDI_C = "0.000000\t20.000000\t0.300000\t0.300000\n";

std::string weidi(const std::string &start, const std::string &a, const std::string &b = WEIDI_B)
{
    return WEIDI_HEAD + start + a + "\n" + b + WEIDI_C;
}

// The format codes passed to road_import_pm_explained.
const int HAIDI = 0, WEIDI = 1;

// What reading the bytes as a road file of the format says, into a road
// already in use: the reason, the line and the element are those expected,
// and a refused file leaves the road as it was.
road_refusal_t expect_import(const ScratchFile &file, const std::string &bytes, int format, int reason, int line,
                             int element)
{
    write_bytes(file.path(), bytes);
    Road r;
    road_in_use(r.get());
    RoadSnapshot before(r.get());
    road_refusal_t why;
    const int result = road_import_pm_explained(r.get(), file.c_str(), format, &why);
    // Only an accepted file returns 0.
    EXPECT_EQ(result, reason == ROAD_REFUSAL_NONE ? 0 : -1);
    EXPECT_EQ(why.reason, reason);
    EXPECT_EQ(why.line, line);
    EXPECT_EQ(why.element, element);
    if (result != 0) {
        EXPECT_TRUE(before.same_as(r.get())) << "a refused file leaves the road as it was";
    }
    return why;
}

TEST(PmRefusal, EveryRefusedFileNamesItsLineAndTheLimitItPassed)
{
    // NaN marks a value or limit that the case does not check.
    const double any = NAN;
    // Two full turns, in radians.
    const double turn_limit = 4 * M_PI;
    // Lines count from 1 at the header, and element 0 is the start point. value is the number that
    // passed the limit and limit is the bound itself. Each limit is inclusive: a Y of exactly -1e8
    // is accepted. Blank lines count in the numbering. A curve turns length / radius: 200/10 = 20
    // rad is over 4π ≈ 12.57, while 125/10 = 12.5 is not. The road limit's value is the 1.2e7 sum
    // of the two lengths. A file cut short names the last line it has: 0 when empty, 1 for a lone
    // header, 6 for the WeiDi file lacking two elements.
    struct Case {
        const char *name;
        int format;
        std::string bytes;
        int reason, line, element;
        double value, limit;
    } cases[] = {
        {"start X beyond the coordinate limit", HAIDI, "NE\n0.0000 1.5e8 200.0000 10D0F0M\nZ L10\n",
         ROAD_REFUSAL_COORDINATE_LIMIT, 2, 0, 1.5e8, 1e8},
        {"start Y just beyond it", HAIDI, "NE\n0.0000 100.0000 -100000000.001 10D0F0M\nZ L10\n",
         ROAD_REFUSAL_COORDINATE_LIMIT, 2, 0, -100000000.001, 1e8},
        {"start Y on the limit", HAIDI, "NE\n0.0000 100.0000 -100000000 10D0F0M\nZ L10\n", ROAD_REFUSAL_NONE, 0,
         -1, any, any},
        {"start chainage beyond the length limit", HAIDI, "NE\n5e12 100.0000 200.0000 10D0F0M\nZ L10\n",
         ROAD_REFUSAL_CHAINAGE_LIMIT, 2, 0, 5e12, 1e7},
        {"an element longer than the limit", HAIDI, std::string(HAIDI_START) + "Z L10\nZ L10000001\n",
         ROAD_REFUSAL_ELEMENT_LIMIT, 4, 2, 10000001, 1e7},
        {"a road longer than the limit", HAIDI, std::string(HAIDI_START) + "Z L6000000\n\nZ L6000000\n",
         ROAD_REFUSAL_ROAD_LIMIT, 5, 2, 1.2e7, 1e7},
        {"a curve turning more than twice round", HAIDI, std::string(HAIDI_START) + "Y R L200 R10\n",
         ROAD_REFUSAL_TURN_LIMIT, 3, 1, 20, turn_limit},
        {"a curve turning just under twice round", HAIDI, std::string(HAIDI_START) + "Y R L125 R10\n",
         ROAD_REFUSAL_NONE, 0, -1, any, any},
        {"a curve without a radius", HAIDI, std::string(HAIDI_START) + "Y L L20 R0\n", ROAD_REFUSAL_NO_RADIUS, 3,
         1, 0, any},
        {"a negative length", HAIDI, std::string(HAIDI_START) + "Z L-5\n", ROAD_REFUSAL_NEGATIVE, 3, 1, -5, any},
        {"a number too large for a double", HAIDI, std::string(HAIDI_START) + "Z L1e400\n",
         ROAD_REFUSAL_MALFORMED, 3, 1, any, any},
        {"a hexadecimal number", HAIDI, std::string(HAIDI_START) + "Z L0x10\n", ROAD_REFUSAL_MALFORMED, 3, 1, any,
         any},
        {"a start line that does not parse", HAIDI, "NE\n0 100 200\n", ROAD_REFUSAL_MALFORMED, 2, 0, any, any},
        {"an empty file", HAIDI, "", ROAD_REFUSAL_CUT_SHORT, 0, 0, any, any},
        {"a header alone", HAIDI, "NE\n", ROAD_REFUSAL_CUT_SHORT, 1, 0, any, any},
        {"a NUL byte", HAIDI, std::string(HAIDI_START) + std::string("Z L1\0", 5) + "0\n", ROAD_REFUSAL_NUL, 3, 1,
         any, any},
        {"an overlong line", HAIDI, std::string(HAIDI_START) + "Z L10\n" + std::string(70000, 'x') + "\n",
         ROAD_REFUSAL_LONG_LINE, 4, 2, any, 65536},
        {"WeiDi start X beyond the coordinate limit", WEIDI,
         weidi("1\t0.000000\t0.300000\t0.000000\t2e8\t200.000000\n", "-1\t0\t20\t0\t9999\t9999\t1"),
         ROAD_REFUSAL_COORDINATE_LIMIT, 3, 0, 2e8, 1e8},
        {"WeiDi element longer than the limit", WEIDI, weidi(WEIDI_START, "-1\t0\t2e7\t0\t9999\t9999\t1"),
         ROAD_REFUSAL_ELEMENT_LIMIT, 4, 1, 2e7, 1e7},
        {"WeiDi element of unknown code", WEIDI, weidi(WEIDI_START, "-1\t0\t20\t0\t9999\t9999\t5"),
         ROAD_REFUSAL_UNKNOWN_CODE, 4, 1, any, any},
        {"WeiDi circle of negative radius", WEIDI, weidi(WEIDI_START, "1\t0\t-30\t0\t-80\t-80\t3"),
         ROAD_REFUSAL_NEGATIVE, 4, 1, -80, any},
        {"WeiDi circle without a radius", WEIDI, weidi(WEIDI_START, "1\t0\t-30\t0\t0\t0\t3"),
         ROAD_REFUSAL_NO_RADIUS, 4, 1, 0, any},
        {"WeiDi line B short of a field", WEIDI, weidi(WEIDI_START, "-1\t0\t20\t0\t9999\t9999\t1", "1\t2\t3\n"),
         ROAD_REFUSAL_MALFORMED, 5, 1, any, any},
        {"WeiDi count larger than the elements", WEIDI,
         "HINTCAD5.83_PM_SHUJU_PM\n3\tNULL\tNULL\t0.0000\n" + WEIDI_START + "-1\t0\t20\t0\t9999\t9999\t1\n" +
             WEIDI_B + WEIDI_C,
         ROAD_REFUSAL_CUT_SHORT, 6, 2, any, any},
        {"WeiDi count that is no number", WEIDI, "HINTCAD5.83_PM_SHUJU_PM\nNULL\n", ROAD_REFUSAL_MALFORMED, 2, 0,
         any, any},
    };
    ScratchFile file("refusal.pm");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const road_refusal_t why = expect_import(file, c.bytes, c.format, c.reason, c.line, c.element);
        // Checked exactly, only where the case gives a number.
        if (!std::isnan(c.value)) {
            EXPECT_EQ(why.value, c.value);
        }
        if (!std::isnan(c.limit)) {
            EXPECT_EQ(why.limit, c.limit);
        }
    }
}

TEST(PmRefusal, FilesThatCannotBeOpenedSayWhy)
{
    // Never written to, so no file exists at its path.
    ScratchFile missing("refusal_missing.pm");
    const std::string too_long(4096, 'p');
    struct Case {
        const char *name;
        const char *path;
        int reason;
        double limit;
    } cases[] = {
        {"missing", missing.c_str(), ROAD_REFUSAL_MISSING, 0},
        {"in a missing folder", "/nonexistent-folder/road.pm", ROAD_REFUSAL_MISSING, 0},
        {"a folder", "/", ROAD_REFUSAL_NOT_REGULAR, 0},
        {"no path", nullptr, ROAD_REFUSAL_PATH, 1024},
        {"an empty path", "", ROAD_REFUSAL_PATH, 1024},
        {"a path too long", too_long.c_str(), ROAD_REFUSAL_PATH, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Road r;
        road_refusal_t haidi, weidi, file;
        EXPECT_EQ(road_import_pm_explained(r.get(), c.path, HAIDI, &haidi), -1);
        EXPECT_EQ(road_import_pm_explained(r.get(), c.path, WEIDI, &weidi), -1);
        EXPECT_EQ(road_import_file_explained(r.get(), c.path, &file), -1);
        for (const road_refusal_t &why : {haidi, weidi, file}) {
            EXPECT_EQ(why.reason, c.reason);
            EXPECT_EQ(why.limit, c.limit);
            EXPECT_EQ(why.line, 0);
        }
    }
}

// Chains the road, writes it as a road file and reads that back into a
// fresh road, which must refuse it and stay empty.
road_refusal_t read_back_refused(const ScratchFile &file, road_t *written)
{
    road_apply_horizon(written);
    // The road is expected to be written, so the refusal comes from reading.
    EXPECT_EQ(road_export_file(written, file.c_str()), 0);
    Road r;
    road_refusal_t why;
    EXPECT_EQ(road_import_file_explained(r.get(), file.c_str(), &why), -1);
    EXPECT_EQ(road_number_horizon(r.get()), 0);
    return why;
}

// Road files in the project are held to the limits of the ".pm" files, and
// say which element passed them.
TEST(PmRefusal, RoadFilesNameTheElementBeyondALimit)
{
    ScratchFile file("refusal.road"), text("refusal_text.road");
    Road far;
    // X 2e8 is twice the 1e8 coordinate limit.
    append(far.get(), start_point(2e8, 200, 0.3, 0));
    append(far.get(), line(10));
    const road_refusal_t why = read_back_refused(file, far.get());
    EXPECT_EQ(why.reason, ROAD_REFUSAL_COORDINATE_LIMIT);
    EXPECT_EQ(why.element, 0);
    // Road files name the element but no line.
    EXPECT_EQ(why.line, 0);
    EXPECT_EQ(why.value, 2e8);
    EXPECT_EQ(why.limit, 1e8);

    // Bytes that are not in the road-file format at all.
    write_bytes(text.path(), "not a road file");
    Road r;
    road_refusal_t not_road;
    EXPECT_EQ(road_import_file_explained(r.get(), text.c_str(), &not_road), -1);
    EXPECT_EQ(not_road.reason, ROAD_REFUSAL_NOT_ROAD_FILE);
}

// An element line of a HaiDi file that does not parse, with the given bytes
// starting at byte offset of the line: the refusal quotes the line.
std::string haidi_line_with(size_t offset, const std::string &bytes)
{
    // The prefix is 6 bytes, so the offset must be at least 6. The text after the length makes the
    // line fail to parse.
    std::string line = "Z L10 ";
    line += std::string(offset - line.size(), 'x');
    return line + bytes + " and more";
}

TEST(PmRefusal, TheQuotedLineIsValidUtf8CutBetweenCharactersWithOtherBytesEscaped)
{
    // With 10 bytes of fields before it, 58 x's alone reach past the 63 bytes of a quote.
    const std::string x58(58, 'x');
    struct Case {
        const char *name;
        int format;
        std::string line; // the line refused, quoted
        // The quote is at most 63 bytes before its NUL. A character that would not fit whole is
        // dropped, and so is a 4-byte escape. Bytes not forming valid UTF-8 are shown as \xHH
        // escapes. For example, 2 bytes at offset 62 would end at byte 64, so the quote stops at
        // 62, while at 61 they fit and 63 bytes are shown.
        std::string shown;
    } cases[] = {
        {"a 2-byte character straddling the cut", HAIDI, haidi_line_with(62, "\xC3\xA9"),
         haidi_line_with(62, "").substr(0, 62)},
        {"a 2-byte character just fitting", HAIDI, haidi_line_with(61, "\xC3\xA9"),
         haidi_line_with(61, "\xC3\xA9").substr(0, 63)},
        {"a 3-byte character straddling the cut", HAIDI, haidi_line_with(61, "\xE4\xB8\xAD"),
         haidi_line_with(61, "").substr(0, 61)},
        {"a 3-byte character over the cut's last two bytes", HAIDI, haidi_line_with(62, "\xE4\xB8\xAD"),
         haidi_line_with(62, "").substr(0, 62)},
        {"a 4-byte character straddling the cut", HAIDI, haidi_line_with(60, "\xF0\x9D\x84\x9E"),
         haidi_line_with(60, "").substr(0, 60)},
        {"a 4-byte character just fitting", HAIDI, haidi_line_with(59, "\xF0\x9D\x84\x9E"),
         haidi_line_with(59, "\xF0\x9D\x84\x9E").substr(0, 63)},
        // "道路" in GBK: its second character happens to be UTF-8 too.
        {"GBK text", HAIDI, "Z L10 \xB5\xC0\xC2\xB7", "Z L10 \\xB5\\xC0\xC2\xB7"},
        {"GBK bytes straddling the cut", HAIDI, haidi_line_with(60, "\xB5\xC0"),
         haidi_line_with(60, "").substr(0, 60)},
        {"stray continuation bytes", HAIDI, "Z L10 \x80\xBF!", "Z L10 \\x80\\xBF!"},
        {"overlong forms", HAIDI, "Z L10 \xC0\xAF\xE0\x80\xAF", "Z L10 \\xC0\\xAF\\xE0\\x80\\xAF"},
        {"a surrogate and bytes beyond U+10FFFF", HAIDI, "Z L10 \xED\xA0\x80\xF4\x90\x80\x80\xF5",
         "Z L10 \\xED\\xA0\\x80\\xF4\\x90\\x80\\x80\\xF5"},
        {"a character cut short by the line's end", HAIDI, "Z L10 \xE4\xB8", "Z L10 \\xE4\\xB8"},
        {"a start line of invalid bytes only", HAIDI, std::string(20, '\xFF'), [] {
             std::string escapes;
             for (int i = 0; i < 15; i++)
                 escapes += "\\xFF";
             return escapes;
         }()},
        {"WeiDi: a 3-byte character straddling the cut", WEIDI, "-1\t0\t20\t0\t" + x58 + "\xE5\x9C\xB0",
         "-1\t0\t20\t0\t" + x58.substr(0, 53)},
    };
    ScratchFile file("quoted.pm");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The one HaiDi case not starting with 'Z' is put in place of the start line, with a valid
        // element after it.
        const bool start = c.line[0] != 'Z' && c.format == HAIDI;
        write_bytes(file.path(), c.format == WEIDI ? weidi(WEIDI_START, c.line)
                                 : start           ? "NE\n" + c.line + "\nZ L10\n"
                                                   : std::string(HAIDI_START) + c.line + "\n");
        Road r;
        road_refusal_t why;
        // Prefilled with 'z' so that a missing terminator shows, rather than leftover zeros
        // passing for one.
        std::memset(why.text, 'z', sizeof why.text);
        ASSERT_EQ(road_import_pm_explained(r.get(), file.c_str(), c.format, &why), -1);
        EXPECT_EQ(why.reason, ROAD_REFUSAL_MALFORMED);
        // Looks for the NUL within the buffer before treating the text as a C string.
        const void *end = std::memchr(why.text, '\0', sizeof why.text);
        ASSERT_NE(end, nullptr) << "NUL-terminated within its 64 bytes";
        const std::string shown(why.text);
        EXPECT_TRUE(utf8_check::valid_utf8(shown)) << shown;
        EXPECT_EQ(shown, c.shown);
    }
}

// Chained, the elements after a start point within the coordinate limit can
// still run past it, at their ends or where a curve bulges out between them.
TEST(PmRefusal, AnElementReachingBeyondTheCoordinateLimitIsRefusedNamingItsLine)
{
    const double any = NAN;
    struct Case {
        const char *name;
        int format;
        std::string bytes;
        int reason, line, element;
        double value;
    } cases[] = {
        {"a straight north past the limit", HAIDI, "NE\n0 99999999 200 0D0F0M\nZ L105\n",
         ROAD_REFUSAL_COORDINATE_LIMIT, 3, 1, 100000104},
        {"a straight ending on the limit", HAIDI, "NE\n0 99999999 200 0D0F0M\nZ L1\n", ROAD_REFUSAL_NONE, 0, -1,
         any},
        {"a straight west past the negative limit", HAIDI, "NE\n0 200 -99999990 270D0F0M\nZ L5\n\nnote\nZ L20\n",
         ROAD_REFUSAL_COORDINATE_LIMIT, 6, 2, -100000015},
        // A half turn from heading north: both ends lie 50 m inside the
        // limit, the curve's northernmost point 50 m beyond it.
        {"an arc bulging past the limit", HAIDI, "NE\n0 99999950 200 0D0F0M\nZ L10\n\nY R L314.159 R100\n",
         ROAD_REFUSAL_COORDINATE_LIMIT, 5, 2, 100000060},
        {"the same arc turning left", HAIDI, "NE\n0 99999950 200 0D0F0M\nZ L10\nY L L314.159 R100\n",
         ROAD_REFUSAL_COORDINATE_LIMIT, 4, 2, 100000060},
        {"the same arc 70 m further back", HAIDI, "NE\n0 99999880 200 0D0F0M\nZ L10\nY R L314.159 R100\n",
         ROAD_REFUSAL_NONE, 0, -1, any},
        // From heading south, round through east and north to west.
        {"three quarters of a circle bulging east past the limit", HAIDI,
         "NE\n0 200 99999850 180D0F0M\nY L L471.239 R100\n", ROAD_REFUSAL_COORDINATE_LIMIT, 3, 1, 100000050},
        {"WeiDi: a straight past the limit", WEIDI,
         weidi("1\t0.000000\t0.000000\t0.000000\t99999990.000000\t200.000000\n", "-1\t0\t20\t0\t9999\t9999\t1"),
         ROAD_REFUSAL_COORDINATE_LIMIT, 4, 1, 100000010},
    };
    // Shared by all cases; expect_import rewrites it for each.
    ScratchFile file("reach.pm");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const road_refusal_t why = expect_import(file, c.bytes, c.format, c.reason, c.line, c.element);
        if (!std::isnan(c.value)) {
            // Coordinate refusals all report the 1e8 limit.
            EXPECT_NEAR(why.value, c.value, 1e-3);
            EXPECT_EQ(why.limit, 1e8);
        }
    }
}

// A transition turns ever tighter: where it reaches farthest is found on the
// curve, not at its ends.
TEST(PmRefusal, ATransitionBulgingPastTheCoordinateLimitIsRefused)
{
    ScratchFile file("transition.pm");
    // 200 m from radius 9999 to 50, turning right by about 200 × (1/9999 + 1/50) / 2 ≈ 2.0 rad,
    // more than a right angle. X therefore peaks inside the curve and falls back before the end.
    const std::string transition = "H R L200 RQ9999 RZ50\n";
    write_bytes(file.path(), "NE\n0 0 200 0D0F0M\n" + transition);
    Road near;
    // A null refusal record is accepted.
    ASSERT_EQ(road_import_pm_explained(near.get(), file.c_str(), HAIDI, nullptr), 0);
    double reach = 0, x = 0;
    // Samples every 5 mm for the largest X, from a start at X 0.
    for (double s = 0; s <= 200; s += 0.005) {
        road_l2xy(near.get(), s, &x, nullptr, nullptr);
        reach = std::max(reach, x);
    }
    ASSERT_GT(reach, road_horizon(near.get(), 1)->end_x + 1) << "the transition bulges beyond its end";
    // Puts the peak 0.5 m past 1e8, while the end, more than 1 m lower, stays inside the limit.
    const double start = 1e8 - reach + 0.5;
    write_bytes(file.path(), "NE\n0 " + std::to_string(start) + " 200 0D0F0M\n" + transition);
    Road r;
    road_refusal_t why;
    ASSERT_EQ(road_import_pm_explained(r.get(), file.c_str(), HAIDI, &why), -1);
    EXPECT_EQ(why.reason, ROAD_REFUSAL_COORDINATE_LIMIT);
    EXPECT_EQ(why.line, 3);
    EXPECT_EQ(why.element, 1);
    // The reported value is the peak, not the end point.
    EXPECT_NEAR(why.value, start + reach, 1e-3);
}

// The project's road files are held to the same limit.
TEST(PmRefusal, ARoadFileWhoseElementRunsPastTheCoordinateLimitIsRefused)
{
    ScratchFile file("reach.road");
    Road far;
    append(far.get(), start_point(99999999, 200, 0, 0));
    append(far.get(), line(105));
    const road_refusal_t why = read_back_refused(file, far.get());
    EXPECT_EQ(why.reason, ROAD_REFUSAL_COORDINATE_LIMIT);
    EXPECT_EQ(why.element, 1);
    EXPECT_EQ(why.line, 0);
    // 99999999 plus 105 m north, as in the ".pm" case.
    EXPECT_NEAR(why.value, 100000104, 1e-6);
}

} // namespace
