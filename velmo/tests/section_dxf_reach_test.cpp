// A design line drawn in map coordinates over a surveyed corridor: the
// section that is not shown holds no points, and still knows its heights.
#include "velmo.h"

#include "section_corridor.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// An entity of a drawing: LINE (its first two points), LWPOLYLINE or
// POLYLINE, with its handle ("" for none) and layer.
struct Entity {
    std::string kind, handle, layer;
    std::vector<std::array<double, 2>> points;
};

std::string entity_text(const Entity &e)
{
    auto at = [](const std::array<double, 2> &p, const char *x, const char *y) {
        return std::string(x) + "\n" + std::to_string(p[0]) + "\n" + y + "\n" + std::to_string(p[1]) + "\n";
    };
    const std::string layer = "  8\n" + e.layer + "\n";
    std::string text = "  0\n" + e.kind + "\n" + (e.handle.empty() ? "" : "  5\n" + e.handle + "\n") + layer;
    if (e.kind == "LINE")
        return text + at(e.points[0], " 10", " 20") + at(e.points[1], " 11", " 21");
    if (e.kind == "LWPOLYLINE") {
        text += " 90\n" + std::to_string(e.points.size()) + "\n 70\n0\n";
        for (const auto &p : e.points)
            text += at(p, " 10", " 20");
        return text;
    }
    text += " 66\n1\n 70\n0\n";
    for (const auto &p : e.points)
        text += "  0\nVERTEX\n" + layer + at(p, " 10", " 20");
    return text + "  0\nSEQEND\n";
}

std::string drawing(const std::vector<Entity> &entities)
{
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    for (const Entity &e : entities)
        text += entity_text(e);
    return text + "  0\nENDSEC\n  0\nEOF\n";
}

std::vector<std::pair<float, float>> red_line(const section_t *section)
{
    std::vector<std::pair<float, float>> line;
    for (const velmo_point_t &p : records(section->red_line))
        line.push_back({p.u, p.v});
    return line;
}

// Every line of a drawing must come within the section's reach, and the
// heights of that reach are those of the cloud's tiles the section's slab
// meets, whether its points are computed, computed and released, or never
// computed.  At chainage 1100 the corridor's ground lies at 100.28 to
// 101.085 m in the section; the tiles its slab meets span 99.287 m (a
// ditch near the start) to 108.343 m (a crown), the whole cloud to 108.910.
// A refused drawing leaves the red line as it was and names its stray line
// by its entity, handle, layer and ends.
TEST(SectionDxfReach, EveryLineOfADrawingMustComeWithinReachInEveryStateOfTheSection)
{
    Project p(CorridorFiles::straight());
    TempDir dir;
    const double g = lasgen::design_height(p.spec(), 1100, 0);
    const Entity line{"LINE", "", "0", {{-7, g - 0.14}, {0, g}}};
    const Entity lwpolyline{"LWPOLYLINE", "A1", "0", {{0, g}, {3.5, g - 0.07}, {7, g - 0.14}}};
    const Entity polyline{"POLYLINE", "B2", "0", {{7, g - 0.14}, {7, g + 0.01}, {9, g + 0.01}}};
    const Entity map_line{"LINE", "1F", "MAP", {{500100, 4000060}, {500140, 4000060}}};
    const Entity map_lwpolyline{"LWPOLYLINE", "", "0", {{500100, 4000060}, {500120, 4000061}, {500140, 4000060}}};
    // A layer named in a Western code page, as older drawings are.
    const Entity map_polyline{"POLYLINE", "2B", "Stra\xDF" "e", {{500100, 4000060}, {500140, 4000062}}};
    auto flat = [](double height) { return Entity{"LINE", "", "0", {{-5, height}, {5, height}}}; };
    const std::string window = "(offsets -115.000 to 115.000 m, elevations -0.713 to 208.343 m)";
    const std::string stray = " lies at offsets 500100.000 to 500140.000 m, elevations 4000060.000 to ";
    const std::string own_plane = " A section's design line is drawn in offset and elevation in the section's own "
                                  "plane, not in map coordinates.";
    const std::string out = ", out of reach of the section " + window + "; every line of a design line must come "
                            "within it." + own_plane;
    const struct {
        const char *name;
        std::vector<Entity> entities;
        std::string refusal; // "" when taken
    } cases[] = {
        {"lines of every kind within reach", {line, lwpolyline, polyline}, ""},
        {"a stray LINE first",
         {map_line, lwpolyline, polyline},
         "Its LINE (handle 1F, layer \"MAP\") from (500100.000, 4000060.000) to (500140.000, 4000060.000)" + stray +
             "4000060.000 m" + out},
        {"a stray LWPOLYLINE between",
         {polyline, map_lwpolyline, line},
         "Its LWPOLYLINE (layer \"0\") from (500100.000, 4000060.000) to (500140.000, 4000060.000)" + stray +
             "4000061.000 m" + out},
        {"a stray POLYLINE last",
         {lwpolyline, line, map_polyline},
         "Its POLYLINE (handle 2B, layer \"Stra\\xDFe\") from (500100.000, 4000060.000) to (500140.000, "
         "4000062.000)" + stray + "4000062.000 m" + out},
        {"a stray line off the design layer", {{"LWPOLYLINE", "", "DESIGN", lwpolyline.points}, map_line}, ""},
        {"near the crowns", {flat(205)}, ""},
        {"above the ground's reach", {flat(200.4)}, ""},
        {"near the ditch", {flat(-0.6)}, ""},
        {"above the tiles' reach",
         {flat(208.9)},
         "Its lines lie at offsets -5.000 to 5.000 m, elevations 208.900 to 208.900 m, and none comes within reach "
         "of the section " + window + "." + own_plane},
        {"below the ditch's reach",
         {flat(-0.8)},
         "Its lines lie at offsets -5.000 to 5.000 m, elevations -0.800 to -0.800 m, and none comes within reach "
         "of the section " + window + "." + own_plane},
    };
    const std::string design = dir.file("design.dxf");
    write_bytes(design, drawing({line}));
    const double row[2] = {1100, 0};
    for (const auto &c : cases) {
        ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, 1, row, 1.0, 30.0), 1);
        section_t *section = item<section_t>(p.wks->latitude_sections, array_size(p.wks->latitude_sections) - 1);
        ASSERT_NE(section_import_dxf(section, design.c_str()), 0) << section_last_message(section);
        const auto kept = red_line(section);
        const std::string path = dir.file(std::string(c.name) + ".dxf");
        write_bytes(path, drawing(c.entities));
        const struct {
            const char *name;
            std::function<void()> make;
            bool holds_points;
        } states[] = {
            {"points never computed", [] {}, false},
            {"points computed", [&] { ASSERT_NE(wks_cal_section(p.wks, section, nullptr), 0); }, true},
            {"points released", [&] { ASSERT_NE(wks_release_section_points(p.wks, nullptr), 0); }, false},
        };
        std::vector<std::pair<float, float>> taken;
        for (const auto &state : states) {
            state.make();
            ASSERT_EQ(array_size(section->points) > 0, state.holds_points) << state.name;
            Array *before = section->red_line;
            const int imported = section_import_dxf(section, path.c_str());
            const std::string message = section_last_message(section);
            if (!c.refusal.empty()) {
                EXPECT_EQ(imported, 0) << c.name << ", " << state.name;
                EXPECT_EQ(section->red_line, before) << c.name << ", " << state.name;
                EXPECT_EQ(red_line(section), kept) << c.name << ", " << state.name;
                EXPECT_EQ(message, "\"" + path + "\" was not imported. " + c.refusal) << c.name << ", " << state.name;
                continue;
            }
            EXPECT_NE(imported, 0) << c.name << ", " << state.name << ": " << message;
            if (taken.empty())
                taken = red_line(section);
            EXPECT_EQ(red_line(section), taken) << c.name << ", " << state.name;
            EXPECT_NE(red_line(section), kept) << c.name << ", " << state.name;
        }
    }
    // A section beside the corridor meets none of its tiles: its heights are
    // the whole cloud's.
    const double centre[3] = {500300, 4000300, 100}, normal[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    const double across[2] = {-0.5, 0.5}, width[2] = {-15, 15};
    section_t *beside = wks_add_custom_section(p.wks, "beside", centre, normal, up, across, width);
    ASSERT_NE(beside, nullptr);
    const std::string high = dir.file("high.dxf");
    write_bytes(high, drawing({flat(208.9)}));
    EXPECT_NE(section_import_dxf(beside, high.c_str()), 0) << section_last_message(beside);
    write_bytes(high, drawing({flat(209)}));
    EXPECT_EQ(section_import_dxf(beside, high.c_str()), 0);
    EXPECT_NE(std::string(section_last_message(beside))
                  .find("(offsets -115.000 to 115.000 m, elevations -0.713 to 208.910 m)"),
              std::string::npos)
        << section_last_message(beside);
}

} // namespace
