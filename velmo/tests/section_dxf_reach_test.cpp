// A design line drawn in map coordinates over a surveyed corridor: the
// section that is not shown holds no points, and still knows its heights.
#include "velmo.h"

#include "section_corridor.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace section_test;

std::string line_drawing(double u1, double v1, double u2, double v2)
{
    return "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n" + std::to_string(u1) + "\n 20\n" +
           std::to_string(v1) + "\n 11\n" + std::to_string(u2) + "\n 21\n" + std::to_string(v2) +
           "\n  0\nENDSEC\n  0\nEOF\n";
}

// The corridor lies at easting 500,000 and northing 4,000,000; its road at
// about 100 m.  A drawing of its map coordinates is refused by a 30 m
// section whether the section is shown, saved with its ground line, or
// reopened with neither (its heights are then the cloud's); the same line
// in offset and elevation is taken.
TEST(SectionDxfReach, AMapDrawingIsRefusedByEverySectionOfTheCorridor)
{
    Project p(CorridorFiles::straight());
    TempDir dir;
    const std::string map = dir.file("map.dxf"), design = dir.file("design.dxf");
    write_bytes(map, line_drawing(500100, 4000060, 500140, 4000060));
    const double centre = lasgen::design_height(p.spec(), 1100, 0);
    write_bytes(design, line_drawing(-7, centre - 0.14, 7, centre - 0.14));
    const double row[2] = {1100, 0};
    ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, 1, row, 1.0, 30.0), 1);
    ASSERT_NE(wks_export_section(p.wks, item<section_t>(p.wks->latitude_sections, 0)), 0);
    const struct {
        const char *state;
        std::function<void()> make;
    } states[] = {
        {"saved, its ground line kept", [] {}},
        {"shown", [&] { ASSERT_NE(wks_cal_section(p.wks, item<section_t>(p.wks->latitude_sections, 0), nullptr), 0); }},
        {"reopened, not shown", [&] { p.reopen(); }},
    };
    for (const auto &s : states) {
        s.make();
        section_t *section = item<section_t>(p.wks->latitude_sections, 0);
        const size_t red = array_size(section->red_line);
        EXPECT_EQ(section_import_dxf(section, map.c_str()), 0) << s.state;
        EXPECT_EQ(array_size(section->red_line), red) << s.state;
        const std::string message = section_last_message(section);
        EXPECT_NE(message.find("Its lines lie at offsets 500100.000 to 500140.000 m, elevations 4000060.000 to "
                               "4000060.000 m, and none comes within reach of the section (offsets -115.000 to "
                               "115.000 m, elevations "),
                  std::string::npos)
            << s.state << ": " << message;
        ASSERT_NE(section_import_dxf(section, design.c_str()), 0) << s.state << ": " << section_last_message(section);
        EXPECT_EQ(array_size(section->red_line), 2u) << s.state;
        ASSERT_NE(wks_export_project(p.wks), 0);
    }
}

} // namespace
