// What a section derived from the clouds and its ranges (its points, its
// automatic ground line, the files written from them) follows them: after a
// cloud is imported, removed or opened, or a range changes, the section is
// what a project of the clouds and ranges as they are now gives.
#include "section_corridor.h"
#include "section_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace section_test;

namespace {

const double CHAINAGES[] = {1050, 1150};
const double THICKNESS = 1.0;
const double WIDTH = 40.0;

// The straight corridor's ground 5 m lower, with fewer points: with it in
// the project every ground line lies lower.
Corridor low_corridor(const TempDir &dir)
{
    Corridor c = CorridorFiles::straight();
    c.spec.points = 100000;
    c.spec.seed = 2;
    c.spec.centre_height -= 5;
    c.las = dir.file("low.las");
    std::string error;
    EXPECT_TRUE(lasgen::write_corridor(c.spec, c.las, &error)) << error;
    return c;
}

// A project of some clouds along the straight road, with one latitude
// section at each of CHAINAGES.
struct Survey {
    Survey(const TempDir &dir, const std::string &name, const std::vector<std::string> &clouds, double width)
        : path(dir.file(name + ".qpj"))
    {
        EXPECT_NE(wks_create_project(ws.wks, 0, path.c_str()), 0);
        for (const std::string &las : clouds)
            EXPECT_NE(wks_import_velmo(ws.wks, las.c_str(), nullptr), nullptr) << las;
        wks_road_t *road = wks_import_road(ws.wks, CorridorFiles::straight().pm.c_str(), 0);
        const double rows[] = {CHAINAGES[0], 0, CHAINAGES[1], 0};
        EXPECT_EQ(wks_generate_road_latitude_sections(ws.wks, road, 2, rows, THICKNESS, width), 2);
        EXPECT_NE(wks_export_project(ws.wks), 0);
    }

    section_t *section(size_t i) const { return item<section_t>(ws.wks->latitude_sections, i); }

    // Opened again, its clouds left unopened, as a task opens them later.
    void reopen_without_clouds()
    {
        ws.reopen(path);
        wks_road_t *road = item<wks_road_t>(ws.wks->roads, 0);
        ASSERT_NE(road_open_file(road, road->path, road->format), 0);
    }

    std::string path;
    Workspace ws;
};

template <typename T>
std::string bytes_of(const std::vector<T> &items)
{
    return std::string(reinterpret_cast<const char *>(items.data()), items.size() * sizeof(T));
}

// What a survey shows and writes of its two sections, byte for byte: their
// ground lines, the first one's DXF file and the HDM file of both, then the
// first one's points (sorted) once it is shown.
struct Outcome {
    std::string lines[2], dxf, hdm, points;
};

Outcome outcome_of(Survey &s, const TempDir &dir)
{
    Outcome o;
    for (int i = 0; i < 2; i++)
        o.lines[i] = bytes_of(velmo::section_ground_line(s.ws.wks, s.section(size_t(i)), true));
    const std::string dxf = dir.file("section.dxf"), hdm = dir.file("all.HDM");
    const int options[3] = {1, 0, 1};
    EXPECT_NE(section_export_dxf(s.ws.wks, s.section(0), dxf.c_str(), 0), 0) << section_last_message(s.section(0));
    EXPECT_NE(wks_export_latitude_sections(s.ws.wks, hdm.c_str(), options), 0);
    o.dxf = read_bytes(dxf);
    o.hdm = read_bytes(hdm);
    EXPECT_NE(wks_cal_section(s.ws.wks, s.section(0), nullptr), 0);
    std::vector<velmo_point_t> points = records(s.section(0)->points);
    std::sort(points.begin(), points.end(),
              [](const velmo_point_t &a, const velmo_point_t &b) { return std::memcmp(&a, &b, sizeof a) < 0; });
    o.points = bytes_of(points);
    return o;
}

} // namespace

TEST(SectionCloudChange, WhatASectionDerivedFollowsItsCloudsAndRanges)
{
    TempDir dir;
    const std::string high = CorridorFiles::straight().las, low = low_corridor(dir).las;
    struct Case {
        const char *change;
        std::vector<std::string> before, after;
        std::function<void(Survey &)> prepare, apply;
        double width;      // of the sections afterwards
        bool drops_points; // the points computed before go at once
    };
    const auto none = [](Survey &) {};
    const std::vector<Case> cases = {
        {"a cloud imported", {high}, {high, low}, none,
         [&](Survey &s) { ASSERT_NE(wks_import_velmo(s.ws.wks, low.c_str(), nullptr), nullptr); }, WIDTH, true},
        {"a cloud removed", {high, low}, {high}, none,
         [](Survey &s) { ASSERT_NE(wks_remove_velmo(s.ws.wks, item<velmo_t>(s.ws.wks->clouds, 1)), 0); }, WIDTH,
         true},
        {"the clouds opened", {high, low}, {high, low}, [](Survey &s) { s.reopen_without_clouds(); },
         [](Survey &s) {
             for (size_t i = 0; i < array_size(s.ws.wks->clouds); i++)
                 velmo_open_file(item<velmo_t>(s.ws.wks->clouds, i));
         },
         WIDTH, true},
        {"the width changed", {high}, {high}, none,
         [](Survey &s) {
             const double range[2] = {-12, 12};
             for (size_t i = 0; i < 2; i++)
                 ASSERT_NE(wks_modify_section_width(s.ws.wks, s.section(i), range), 0);
         },
         24, false},
    };
    for (size_t n = 0; n < cases.size(); n++) {
        const Case &c = cases[n];
        SCOPED_TRACE(c.change);
        Outcome expected;
        {
            Survey reference(dir, "reference" + std::to_string(n), c.after, c.width);
            expected = outcome_of(reference, dir);
        }
        ASSERT_GT(expected.points.size(), 1000 * sizeof(velmo_point_t));
        ASSERT_GT(expected.lines[1].size(), 50 * sizeof(velmo::GroundPoint));

        Survey s(dir, "survey" + std::to_string(n), c.before, WIDTH);
        c.prepare(s);
        // The first section shown, the second's ground line taken for a file.
        ASSERT_NE(wks_cal_section(s.ws.wks, s.section(0), nullptr), 0);
        velmo::section_ground_line(s.ws.wks, s.section(1), true);
        c.apply(s);
        if (c.drops_points) {
            EXPECT_EQ(array_size(s.section(0)->points), 0u) << "the points computed from the clouds before are kept";
        }
        const Outcome now = outcome_of(s, dir);
        // Compared whole, told in short: the files are long.
        for (int i = 0; i < 2; i++)
            EXPECT_TRUE(now.lines[i] == expected.lines[i]) << "ground line of section " << i;
        EXPECT_TRUE(now.dxf == expected.dxf) << "the shown section's DXF file";
        EXPECT_TRUE(now.hdm == expected.hdm) << "the HDM file of all sections";
        EXPECT_TRUE(now.points == expected.points) << "the points computed again";
    }
}
