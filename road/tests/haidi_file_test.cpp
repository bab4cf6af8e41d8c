/*
 * Tests that road_export_haidi and road_import_haidi carry a horizontal alignment through the
 * ".pm" text format and back. The format is an "NE" header, then a start line of chainage, X, Y
 * and an azimuth in degrees, minutes and seconds, then one line per element. Read-back elements
 * are compared within four decimals for lengths and one second for azimuths. The written bytes are
 * compared exactly. Any refused file must leave the road as RoadSnapshot recorded it. Each test
 * uses its own scratch file name.
 */
#include "road.h"
#include "file_test_support.h"
#include "test_roads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace test_roads;
using namespace file_tests;

// Lengths and coordinates are written with four decimals, so reading one back is off by at most
// half a unit in the fourth place.
constexpr double kFourDecimals = 5e-5;
// One second of arc in radians (degrees to radians, divided by 3600), since azimuths are written
// in whole seconds.
constexpr double kOneSecond = M_PI / 180 / 3600;

TEST(HaiDiFile, WriteAndReadKeepTheRealAlignment)
{
    ScratchFile file("haidi_round_trip.pm");
    Road written, read;
    five_element_alignment(written.get());
    // ASSERT so that a failed write stops here rather than reading a stale or absent file.
    ASSERT_EQ(road_export_haidi(written.get(), file.c_str()), 0);
    ASSERT_EQ(road_import_haidi(read.get(), file.c_str()), 0);

    expect_same_elements(written.get(), read.get(), kFourDecimals, kOneSecond);
    // The seconds are truncated, never rounded up, so the azimuth read back can only be smaller;
    // the 1e-12 absorbs conversion noise.
    EXPECT_LE(road_horizon(read.get(), 0)->start_azimuth, road_horizon(written.get(), 0)->start_azimuth + 1e-12)
        << "seconds are rounded down";
    // One second of azimuth is under a millimetre over the road's length.
    expect_same_centre_line(written.get(), read.get(), 1e-3);
    const horizon_element_t *last = road_horizon(read.get(), 5);
    // 179.14161859 is the end chainage of this alignment; the tolerance covers the four-decimal
    // rounding of each length read back, which adds up along the chain.
    EXPECT_NEAR(last->start_chainage + last->length, 179.14161859, 2e-4);
}

TEST(HaiDiFile, WriteAndReadKeepARoadTurningAcrossNorth)
{
    ScratchFile file("haidi_north.pm");
    Road written, read;
    // This road's azimuth passes through zero, where the degrees written must wrap within one
    // turn.
    road_across_north(written.get());
    ASSERT_EQ(road_export_haidi(written.get(), file.c_str()), 0);
    ASSERT_EQ(road_import_haidi(read.get(), file.c_str()), 0);
    expect_same_elements(written.get(), read.get(), kFourDecimals, kOneSecond);
    expect_same_centre_line(written.get(), read.get(), 1e-3);
}

TEST(HaiDiFile, AzimuthIsWrittenInWholeDegreesMinutesAndSeconds)
{
    ScratchFile file("haidi_dms.pm");
    Road r;
    // 45 degrees 30 minutes 15 seconds is 45 + 0.5 + 0.0041667 = 45.5041667 degrees, the value
    // checked after reading back.
    append(r.get(), start_point(10, 20, (45 + 30 / 60.0 + 15 / 3600.0) * M_PI / 180, 0));
    append(r.get(), line(10));
    // Chaining fills the end fields that the export uses.
    road_apply_horizon(r.get());
    ASSERT_EQ(road_export_haidi(r.get(), file.c_str()), 0);
    // The start line is chainage, X, Y, then the azimuth with D, F and M after degrees, minutes
    // and seconds; the 10 m straight becomes "Z L10.0000".
    EXPECT_EQ(read_bytes(file.path()), "NE\n0.0000 10.0000 20.0000 45D30F15M\nZ L10.0000\n");

    Road back;
    ASSERT_EQ(road_import_haidi(back.get(), file.c_str()), 0);
    EXPECT_NEAR(road_horizon(back.get(), 0)->start_azimuth * 180 / M_PI, 45.5041666667, 1e-9);

    // A direction given below zero is the same direction within one turn.
    road_horizon(r.get(), 0)->start_azimuth = -0.5 * M_PI / 180;
    ASSERT_EQ(road_export_haidi(r.get(), file.c_str()), 0);
    EXPECT_NE(read_bytes(file.path()).find(" 359D30F0M\n"), std::string::npos) << read_bytes(file.path());
}

TEST(HaiDiFile, ReadingPassesOverNotesAndReplacesOnlyTheHorizontalElements)
{
    ScratchFile file("haidi_notes.pm");
    // CRLF line ends, a blank line, a line with a leading space, a lowercase "z" and a trailing
    // note: only lines beginning with an uppercase element letter are elements.
    write_bytes(file.path(), "NE\r\n100.0000 5000.0000 3000.0000 90D0F0M\r\n"
                             "\r\n"
                             " Z L10.0000\r\n"
                             "z L10.0000\r\n"
                             "Z L20.0000\r\n"
                             "Y R L120.0000 R500.0000\r\n"
                             "# end of road\r\n");
    Road r;
    // The road starts out with elements of its own, including the two vertical elements that must
    // survive the import.
    road_in_use(r.get());
    ASSERT_EQ(road_import_haidi(r.get(), file.c_str()), 0);
    ASSERT_EQ(road_number_horizon(r.get()), 3) << "only lines starting with an element letter count";
    // Index 1 is the "Z L20" line, so the skipped "Z L10" lines added nothing.
    EXPECT_EQ(road_horizon(r.get(), 1)->length, 20.0);
    const horizon_element_t *curve = road_horizon(r.get(), 2);
    EXPECT_EQ(curve->type, HORIZON_CIRCLE);
    // "Y R" reads as direction 1.
    EXPECT_EQ(curve->direction, 1);
    EXPECT_EQ(curve->length, 120.0);
    EXPECT_EQ(curve->radius, 500.0);
    // The start chainage of 100 plus the 20 m straight gives 120.
    EXPECT_EQ(curve->start_chainage, 120.0) << "the elements read are chained";
    // An azimuth of 90 degrees runs along +Y, so the 20 m straight moves Y from 3000 to 3020.
    EXPECT_NEAR(curve->start_y, 3020.0, 1e-9);
    EXPECT_EQ(road_number_vertical(r.get()), 2) << "the profile is not part of the file and stays";
}

TEST(HaiDiFile, BadFilesLeaveTheRoadAsItWas)
{
    // A valid header and start line, shared by the files that go wrong only in their elements.
    const char *start = "NE\n0.0000 100.0000 200.0000 10D0F0M\n";
    // Each file is refused for one flaw: being empty or cut short, a start line short of a field
    // or an azimuth part, a number that is not a number, NaN, infinite, overflowing, negative or
    // trailed by junk, an element with no length or radius, a zero or negative radius, an unknown
    // hand letter, a transition with a bad RZ value, a 100000-digit number, or a NUL byte. The
    // 7-byte string holds "Z L1", a NUL, "0" and a newline. Several bad lines follow a valid
    // element, so nothing may be kept from a file refused part way.
    const std::string bad_files[] = {
        "",
        "NE\n",
        "NE\n0.0000 100.0000 200.0000\n",
        "NE\n0.0000 100.0000 200.0000 10D0M\n",
        "NE\n0.0000 abc 200.0000 10D0F0M\n",
        "NE\nnan 100.0000 200.0000 10D0F0M\nZ L10\n",
        std::string(start) + "Z L10.0000\nZ Lnan\n",
        std::string(start) + "Z Linf\n",
        std::string(start) + "Z L1e999\n",
        std::string(start) + "Z L-10.0000\n",
        std::string(start) + "Z L12abc\n",
        std::string(start) + "Z L1.2.3\n",
        std::string(start) + "Z\n",
        std::string(start) + "Y R L50.0000 R-100.0000\n",
        std::string(start) + "Y R L50.0000 R0.0000\n",
        std::string(start) + "Y R L-50.0000 R100.0000\n",
        std::string(start) + "Y X L50.0000 R100.0000\n",
        std::string(start) + "Y R L50.0000\n",
        std::string(start) + "H R L35.0000 RQ-1.0000 RZ54.0000\n",
        std::string(start) + "H R L35.0000 RQ0.0000\n",
        std::string(start) + "Z L10.0000\nZ L" + std::string(100000, '1') + "\n",
        std::string(start) + std::string("Z L1\0" "0\n", 7),
    };
    ScratchFile file("haidi_bad.pm");
    Road r;
    road_in_use(r.get());
    // Records the road once, so each refusal is compared against the same starting state.
    RoadSnapshot before(r.get());
    for (const std::string &bytes : bad_files) {
        write_bytes(file.path(), bytes);
        // Only the first 200 bytes are shown, so the 100000-digit case does not flood the output.
        EXPECT_EQ(road_import_haidi(r.get(), file.c_str()), -1) << bytes.substr(0, 200);
        EXPECT_TRUE(before.same_as(r.get())) << bytes.substr(0, 200);
    }

    // Removes the scratch file so that the next call reads a path with no file.
    std::remove(file.c_str());
    EXPECT_EQ(road_import_haidi(r.get(), file.c_str()), -1) << "missing file";
    EXPECT_EQ(road_import_haidi(r.get(), nullptr), -1);
    EXPECT_EQ(road_import_haidi(r.get(), ""), -1);
    // A 1024-byte path is already refused.
    std::string too_long(1024, 'a');
    EXPECT_EQ(road_import_haidi(r.get(), too_long.c_str()), -1);
    // None of the path refusals changed the road either.
    EXPECT_TRUE(before.same_as(r.get()));
}

// A length reads as one value however it is written; a number below the
// smallest double is 0 and one above the largest is refused, with or without
// an exponent; only decimal digits are numbers.
TEST(HaiDiFile, OneNumberReadsAlikeHoweverItIsWritten)
{
    // 400 zeros run far past the precision and exponent range of a double, so the digits must be
    // read as a whole and not a fixed number at a time.
    const std::string zeros400(400, '0');
    const struct {
        // Every text in the row must read as exactly this length.
        double length; // NAN: the file is refused
        std::vector<std::string> texts;
    } numbers[] = {
        {10.5, {"10.5", "0010.500", "1.05e1", "105e-1", "10.5" + zeros400, "0." + zeros400 + "105e402"}},
        {0.0, {"0", "-0.", "1e-400", "0." + zeros400 + "1", "0.0000000001e-390"}},
        {NAN, {"1e400", "1" + zeros400, "0." + zeros400 + "1e801", "0x10", "0X1p3", "infinity", "nan"}},
    };
    ScratchFile file("haidi_numbers.pm");
    for (const auto &n : numbers)
        for (const std::string &text : n.texts) {
            // Each text is the length of the one straight after the same start line.
            write_bytes(file.path(), "NE\n0.0000 100.0000 200.0000 10D0F0M\nZ L" + text + "\n");
            Road r;
            // A fresh road per text, so one reading cannot affect the next.
            const int result = road_import_haidi(r.get(), file.c_str());
            if (std::isnan(n.length)) {
                EXPECT_EQ(result, -1) << text.substr(0, 40);
                continue;
            }
            ASSERT_EQ(result, 0) << text.substr(0, 40);
            // Element 1 is the straight; the value must be exact, not merely close.
            EXPECT_EQ(road_horizon(r.get(), 1)->length, n.length) << text.substr(0, 40);
        }
}

TEST(HaiDiFile, ARoadThatCannotBeWrittenLeavesTheFileAlone)
{
    ScratchFile file("haidi_keep.pm");
    // Known old contents that a refused export must not overwrite or truncate.
    write_bytes(file.path(), "old road\n");
    Road empty;
    EXPECT_EQ(road_export_haidi(empty.get(), file.c_str()), -1) << "no start point";
    Road r;
    five_element_alignment(r.get());
    // Element 3 is the curve; a NaN radius makes the road unwritable.
    road_horizon(r.get(), 3)->radius = NAN;
    EXPECT_EQ(road_export_haidi(r.get(), file.c_str()), -1) << "a radius that is not a number";
    // Neither refusal touched the file's old bytes.
    EXPECT_EQ(read_bytes(file.path()), "old road\n");

    // Restores the radius so the remaining refusals come from the paths alone.
    road_horizon(r.get(), 3)->radius = 54;
    EXPECT_EQ(road_export_haidi(r.get(), "/nonexistent-folder/road.pm"), -1);
    // The temporary directory itself is a folder, not a file.
    EXPECT_EQ(road_export_haidi(r.get(), ::testing::TempDir().c_str()), -1) << "a folder";
    std::string too_long(1024, 'a');
    EXPECT_EQ(road_export_haidi(r.get(), too_long.c_str()), -1);
    EXPECT_EQ(road_export_haidi(r.get(), nullptr), -1);
}

} // namespace
