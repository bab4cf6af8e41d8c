// Longitude sections far along a road: the chainages their files give must
// be those of the points and measurements to the half millimetre, where a
// float steps by up to 7.8 mm.
#include "section_corridor.h"

#include "ezdxf_reader.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace section_test;

namespace {

// A measurement on the centre line at a chainage, as picked from a point there.
void measure_on_road(section_t *section, const road_t *road, double chainage, double height)
{
    double north = 0, east = 0, azimuth = 0;
    ASSERT_GE(road_l2xy(road, chainage, &north, &east, &azimuth), 0);
    velmo_point_t m{};
    m.x = east;
    m.y = north;
    m.z = height;
    m.u = float(chainage);
    m.v = float(height);
    ASSERT_NE(section_add_meas(section, &m), nullptr);
}

std::string dmx_line(double chainage, double height)
{
    char text[64];
    std::snprintf(text, sizeof text, "%12.3f\t%10.6f\r\n", chainage, height);
    return text;
}

TEST(SectionChainage, FilesGiveChainagesToTheHalfMillimetreAtAnyDistance)
{
    ASSERT_TRUE(have_ezdxf()) << "/usr/bin/python3 with ezdxf is not installed (tools/install-deps.sh installs it)";
    for (double start : {0.0, 16400.0, 120000.0}) {
        SCOPED_TRACE(start);
        Project p(CorridorFiles::starting_at(start));
        const double range[2] = {start + 10, start + 90};
        ASSERT_EQ(wks_generate_road_longitude_sections(p.wks, p.road, 1, range, 1.0), 1);
        section_t *s = item<section_t>(p.wks->longitude_sections, 0);
        ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
        ASSERT_GT(array_size(s->points), 1000u);
        const double measured[2] = {start + 23.456, start + 61.0005};
        measure_on_road(s, &p.road->road, measured[0], 100.25);
        measure_on_road(s, &p.road->road, measured[1], 100.5);

        TempDir dir;
        const std::string dmx = dir.file("profile.DMX"), dxf = dir.file("section.dxf");
        int options[3] = {1, 0, 0};
        ASSERT_NE(wks_export_longitude_sections(p.wks, dmx.c_str(), options), 0);
        // Half a millimetre rounds away from zero, whatever the last bits say.
        EXPECT_EQ(read_bytes(dmx), "HINTCAD5.83_DMX_SHUJU\r\n" + dmx_line(measured[0], 100.25) +
                                       dmx_line(start + 61.001, 100.5));

        // Each point's chainage in the drawing against the road's chainage of
        // its world position.
        ASSERT_NE(section_export_dxf(p.wks, s, dxf.c_str(), 0), 0) << section_last_message(s);
        std::vector<std::string> numbers = ezdxf_coordinates(dxf);
        const std::vector<velmo_point_t> points = records(s->points);
        ASSERT_EQ(numbers.size(), points.size() + 2);
        size_t off = 0;
        for (size_t i = 0; i < points.size(); i++) {
            double chainage = 0, u = 0;
            ASSERT_GE(road_xy2l(&p.road->road, points[i].y, points[i].x, &chainage, nullptr, nullptr, nullptr, nullptr), 0);
            ASSERT_EQ(std::sscanf(numbers[i].c_str(), "POINTS %lf", &u), 1) << numbers[i];
            off += std::fabs(u - chainage) > 0.0005;
        }
        EXPECT_EQ(off, 0u) << "points more than half a millimetre off their chainage, of " << points.size();
        for (size_t k = 0; k < 2; k++) {
            double u = 0, v = 0;
            ASSERT_EQ(std::sscanf(numbers[points.size() + k].c_str(), "GROUND %lf %lf", &u, &v), 2);
            EXPECT_NEAR(u, measured[k], 1e-6);
        }
    }
}

// A Shift-click in the section view reaches the engine as the view's float:
// far along the road that float steps by up to 7.8 mm, and the measurement
// may lie no farther from the click than the float does, plus the
// millimetre it is rounded to.  Nearer than 16 km the click keeps its
// millimetre.
TEST(SectionChainage, AClickFarAlongTheRoadLiesNoFartherFromItThanItsFloat)
{
    struct Case {
        double start, clicked;
    };
    const Case cases[] = {{0.0, 23.456},          {0.0, 61.0005},          {16400.0, 16423.456},
                          {16400.0, 16461.0015}, {120000.0, 120023.456}, {120000.0, 120061.0015},
                          {120000.0, 120047.9999}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clicked);
        Project p(CorridorFiles::starting_at(c.start));
        const double range[2] = {c.start + 10, c.start + 90};
        ASSERT_EQ(wks_generate_road_longitude_sections(p.wks, p.road, 1, range, 1.0), 1);
        section_t *s = item<section_t>(p.wks->longitude_sections, 0);
        for (double clicked : {c.clicked, c.start + 80.0}) {
            velmo_point_t click{};
            click.u = float(clicked);
            click.v = 100.25f;
            ASSERT_NE(section_create_meas(s, &click, 0), nullptr);
        }
        TempDir dir;
        const std::string dmx = dir.file("profile.DMX");
        int options[3] = {1, 0, 0};
        ASSERT_NE(wks_export_longitude_sections(p.wks, dmx.c_str(), options), 0);
        double station = 0, height = 0;
        const std::string text = read_bytes(dmx);
        ASSERT_EQ(std::sscanf(text.c_str() + text.find('\n') + 1, "%lf %lf", &station, &height), 2) << text;
        const float view = float(c.clicked);
        const double float_step = double(std::nextafter(view, HUGE_VALF)) - double(view);
        const double allowed = float_step > 0.001 ? float_step / 2 + 0.0005 : 0.0005;
        EXPECT_LE(std::fabs(station - c.clicked), allowed + 1e-9) << "written " << station;
    }
}

} // namespace
