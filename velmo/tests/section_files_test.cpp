/*
 * Checks the section exports and the DXF import end to end, writing real files and reading them
 * back. Each test builds sections by hand, or generates a corridor cloud and road with lasgen,
 * then calls a workspace or section export or import. It checks the bytes written, or what ezdxf
 * reads in a Python subprocess, or the red line and the message left on the section. new_section
 * and Workspace::add put a zero-filled section into one of the workspace's lists, and add_point
 * projects an (u, v) pair into world coordinates and appends it. The Workspace must outlive the
 * sections added through it, since its destructor takes them back before destroying the workspace.
 */
#include "velmo.h"

#include "section_state.h"
#include "decimal_comma_locale.h"
#include "ezdxf_reader.h"
#include "temp_dir.h"
#include "workspace_state.h"

#include "lasgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- sections built by hand --------------------------------------------------

struct Frame {
    // Copied component by component into the section by new_section; axis_v is not part of the
    // frame and is always set straight up there.
    double center[3];
    double normal[3];
    double axis_u[3];
};

// A vertical section across a road of azimuth a through (x, y): u to the
// right of travel, v the elevation.
Frame across(double x, double y, double azimuth)
{
    // Travel runs along (sin a, cos a), so the normal points back against travel and u points to
    // its right. At azimuth 0 the normal is (0, -1, 0) and u is (1, 0, 0), so u grows eastward.
    double s = std::sin(azimuth), c = std::cos(azimuth);
    return {{x, y, 0}, {-s, -c, 0}, {c, -s, 0}};
}

// calloc leaves every field not set below at zero or null. The thickness is ±0.5 about the plane
// and the width ±20 along u.
section_t *new_section(int type, const char *name, const Frame &frame)
{
    auto *section = static_cast<section_t *>(calloc(1, sizeof(section_t)));
    // "%s" with the field's size cuts a long name to fit and always ends it with NUL.
    std::snprintf(section->name, sizeof section->name, "%s", name);
    section->type = type;
    section->normal_range[0] = -0.5;
    section->normal_range[1] = 0.5;
    section->width_range[0] = -20;
    section->width_range[1] = 20;
    for (int k = 0; k < 3; k++) {
        section->center[k] = frame.center[k];
        section->normal[k] = frame.normal[k];
        section->axis_u[k] = frame.axis_u[k];
    }
    // Only the z component is set, the others staying zero from calloc, so v is elevation in every
    // hand-built section.
    section->axis_v[2] = 1;
    array_new(&section->points);
    array_new(&section->red_line);
    array_new(&section->measurements);
    section->state = new velmo_section_state;
    // Gives 0 for latitude, 1 for longitude and 2 for any other type; the tests add custom and
    // horizontal sections to custom_sections.
    section->state->list = type == SECTION_LONGITUDE ? 1 : type == SECTION_LATITUDE ? 0 : 2;
    return section;
}

// Returns the record itself so a test can keep its address, as the DXF test does with the red line
// it replaces.
velmo_point_t *add_point(section_t *section, Array *list, double u, double v)
{
    auto *p = static_cast<velmo_point_t *>(calloc(1, sizeof(velmo_point_t)));
    // u and v are kept as floats, but the world point below is computed from the double arguments
    // with w = 0, so x, y and z keep the full precision.
    p->u = float(u);
    p->v = float(v);
    double world[3];
    velmo::section_world_point(section, u, v, 0, world);
    p->x = world[0];
    p->y = world[1];
    p->z = world[2];
    array_add(list, p);
    return p;
}

// Copies each record by value, so a later change to the list cannot alter what a test compares.
// The items must be velmo_point_t pointers.
std::vector<velmo_point_t> records(Array *list)
{
    std::vector<velmo_point_t> out;
    for (size_t i = 0; i < array_size(list); i++) {
        void *item = nullptr;
        array_get_at(list, i, &item);
        out.push_back(*static_cast<velmo_point_t *>(item));
    }
    return out;
}

// Numbers of the process in another locale's manner while the test runs.
struct NumericLocale {
    bool taken;
    // taken is false when the system lacks the named locale; the caller must check it before
    // relying on the switch.
    explicit NumericLocale(const char *name) : taken(std::setlocale(LC_NUMERIC, name) != nullptr) {}
    // Restores "C" even when the switch was refused.
    ~NumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
};

// A workspace whose hand-built sections are taken back before it goes.
struct Workspace {
    wks_t *wks;
    // One pair per call to add, so the destructor can take each section out of the very list it
    // was put in. Sections made through wks_add_custom_section or a project are not here and are
    // left to wks_destroy.
    std::vector<std::pair<Array *, section_t *>> owned;

    Workspace()
    {
        wks = static_cast<wks_t *>(malloc(96));
        wks_init(wks);
    }
    ~Workspace()
    {
        // Each section is removed from its list before it is freed, so wks_destroy never meets a
        // freed section in a list.
        for (auto &[list, section] : owned) {
            array_remove(list, section, nullptr);
            velmo::section_free(section);
        }
        wks_destroy(wks);
    }
    section_t *add(Array *list, int type, const char *name, const Frame &frame)
    {
        section_t *section = new_section(type, name, frame);
        // The workspace link is set before the section enters the list.
        section->state->workspace = wks;
        array_add(list, section);
        owned.push_back({list, section});
        return section;
    }
};

// ---- reading the files back ------------------------------------------------------

std::vector<std::string> crlf_lines(const std::string &text)
{
    // Splits at each CRLF. A final piece without CRLF is reported and dropped, and an LF inside a
    // line is reported. For example, "a\r\nb\r\n" gives {"a", "b"}, and an empty text gives no
    // lines.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "last line not ended by CRLF";
        if (end == std::string::npos)
            break;
        std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "bare LF in " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// getline drops an empty last field: "a,,b" gives {"a", "", "b"}, but "a," gives {"a"}, and an
// empty line gives none.
std::vector<std::string> fields(const std::string &line, char separator)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, separator);)
        out.push_back(f);
    return out;
}

// One HDM station: its number and each side's points, rebuilt from the
// incremental pairs as (distance from the centre, height above it).
struct HdmStation {
    double station;
    std::vector<std::pair<double, double>> left, right;
};

// The first field is the count n, followed by n pairs of (distance step, height step), each added
// to the running totals. For example, "2\t1.5\t0.1\t2\t-0.3" gives (1.5, 0.1) then (3.5, -0.2).
std::vector<std::pair<double, double>> rebuild_side(const std::string &line)
{
    std::vector<std::string> f = fields(line, '\t');
    EXPECT_FALSE(f.empty());
    // std::stoul throws on a field that does not start with digits, which fails the test with an
    // exception.
    size_t n = std::stoul(f[0]);
    EXPECT_EQ(f.size(), 1 + 2 * n) << line;
    std::vector<std::pair<double, double>> points;
    double d = 0, h = 0;
    // The second bound stops at the last whole pair of a short line, so a count larger than the
    // fields given is reported above rather than read past.
    for (size_t i = 0; i < n && 2 + 2 * i < f.size(); i++) {
        double step = std::stod(f[1 + 2 * i]);
        EXPECT_GE(step, 0.0) << "distances are never negative";
        d += step;
        h += std::stod(f[2 + 2 * i]);
        points.push_back({d, h});
    }
    return points;
}

// After the header, each station takes three lines: its number, then the left side, then the right
// side.
std::vector<HdmStation> read_hdm(const std::string &path)
{
    std::vector<std::string> lines = crlf_lines(read_bytes(path));
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return {};
    EXPECT_EQ(lines[0], "HINTCAD5.83_HDM_SHUJU");
    // A remainder here means a station was cut short; the loop below reads only complete groups of
    // three.
    EXPECT_EQ((lines.size() - 1) % 3, 0u);
    std::vector<HdmStation> stations;
    for (size_t i = 1; i + 2 < lines.size(); i += 3)
        stations.push_back({std::stod(lines[i]), rebuild_side(lines[i + 1]), rebuild_side(lines[i + 2])});
    return stations;
}

// Each row is a station and an elevation separated by a tab, after the header line.
std::vector<std::pair<double, double>> read_dmx(const std::string &path)
{
    std::vector<std::string> lines = crlf_lines(read_bytes(path));
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return {};
    EXPECT_EQ(lines[0], "HINTCAD5.83_DMX_SHUJU");
    std::vector<std::pair<double, double>> rows;
    for (size_t i = 1; i < lines.size(); i++) {
        double station = 0, elevation = 0;
        char expected[64];
        // Printing the two numbers back with the same widths and decimals and comparing whole
        // lines checks the layout too. A station must fill 12 characters with 3 decimals, and an
        // elevation 10 characters with 6 decimals.
        EXPECT_EQ(std::sscanf(lines[i].c_str(), "%lf\t%lf", &station, &elevation), 2);
        std::snprintf(expected, sizeof expected, "%12.3f\t%10.6f", station, elevation);
        EXPECT_EQ(lines[i], expected);
        if (!rows.empty()) {
            // Strictly greater, so a repeated station fails as well.
            EXPECT_GT(station, rows.back().first) << "stations increase";
        }
        rows.push_back({station, elevation});
    }
    return rows;
}

// "layer type entities vertices" per layer and entity type of the model space.
std::map<std::string, std::pair<int, int>> ezdxf_census(const std::string &path)
{
    // The script counts the entities of the model space per "layer type" key, adding up the
    // vertices of POLYLINE and LWPOLYLINE entities. It prints the keys sorted, one line each.
    const char *script = R"(
import sys, ezdxf, collections
doc = ezdxf.readfile(sys.argv[1])
count = collections.Counter(); vertices = collections.Counter()
for e in doc.modelspace():
    key = e.dxf.layer + " " + e.dxftype()
    count[key] += 1
    if e.dxftype() == "POLYLINE": vertices[key] += len(e.vertices)
    if e.dxftype() == "LWPOLYLINE": vertices[key] += len(e)
for key in sorted(count): print(key, count[key], vertices[key])
)";
    std::map<std::string, std::pair<int, int>> census;
    std::stringstream in(run_python(script, path));
    // Reads the whitespace-separated tokens back four at a time into the map.
    for (std::string layer, type; in >> layer >> type;) {
        int n = 0, v = 0;
        in >> n >> v;
        census[layer + " " + type] = {n, v};
    }
    return census;
}

// ---- HDM ---------------------------------------------------------------------

// Irregular ground on both sides, no measurement at the centre stake.
void measure_irregular_ground(section_t *section)
{
    // 161 points from u = -20.1 to 19.9 in steps of 0.25. Index 80 gives -0.1 and index 81 gives
    // 0.15, so no point lies at u = 0 and the centre height must be interpolated. 81 points lie
    // left of the centre and 80 to its right.
    for (int i = 0; i <= 160; i++) {
        double u = -20.1 + i * 0.25;
        add_point(section, section->measurements, u, 100.0 + 0.37 * std::sin(u * 1.7) + 0.0123 * u);
    }
}

TEST(SectionFiles, HdmPairsRebuildTheGroundLineToTheMillimetre)
{
    TempDir dir;
    Workspace w;
    section_t *section = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+020.00", across(100, 200, 0.3));
    measure_irregular_ground(section);
    std::string path = dir.file("road.HDM");
    // Only the HDM is asked for. The options test shows index 1 adding a DMX of centre heights and
    // index 2 adding sections that have only automatic points.
    int options[3] = {1, 0, 0};
    // These exports return the number of sections written, and 0 when they write nothing.
    ASSERT_NE(wks_export_latitude_sections(w.wks, path.c_str(), options), 0);

    std::vector<HdmStation> stations = read_hdm(path);
    ASSERT_EQ(stations.size(), 1u);
    // The workspace has no road here, so the station comes from the name: 0+020.00 reads as 20.
    EXPECT_DOUBLE_EQ(stations[0].station, 20.0);
    std::vector<velmo_point_t> ground = records(section->measurements);
    std::vector<velmo::GroundPoint> line;
    for (const auto &p : ground)
        line.push_back({p.u, p.v, p.x, p.y, p.z});
    // Heights in an HDM side are relative to the ground at u = 0, so the expected values add this
    // interpolated centre back.
    double centre = velmo::ground_height_at(line, 0.0);
    size_t left = 0, right = 0;
    for (const auto &p : ground)
        (p.u < 0 ? left : right)++;
    ASSERT_EQ(stations[0].left.size(), left);
    ASSERT_EQ(stations[0].right.size(), right);
    for (size_t i = 0; i < left; i++) {
        // Each side is listed outward from the centre, so the left side is the records before the
        // centre in reverse, with distances given as -u.
        const velmo_point_t &p = ground[left - 1 - i];
        EXPECT_NEAR(stations[0].left[i].first, -p.u, 0.001);
        EXPECT_NEAR(centre + stations[0].left[i].second, p.v, 0.001);
    }
    for (size_t i = 0; i < right; i++) {
        const velmo_point_t &p = ground[left + i];
        EXPECT_NEAR(stations[0].right[i].first, p.u, 0.001);
        EXPECT_NEAR(centre + stations[0].right[i].second, p.v, 0.001);
    }
}

// A straight and a curved road as ".pm" files in the workspace.
void import_road(wks_t *wks, const std::string &path, lasgen::Alignment alignment, road_t *road)
{
    // Builds the alignment into road, writes it as a .pm file, then imports that file into the
    // workspace. road_export_haidi returns 0 on success. The caller must call road_final on road.
    lasgen::CorridorSpec spec;
    spec.alignment = alignment;
    road_init(road);
    lasgen::build_alignment(spec, road);
    ASSERT_EQ(road_export_haidi(road, path.c_str()), 0);
    ASSERT_NE(wks_import_road(wks, path.c_str(), 0), nullptr);
}

TEST(SectionFiles, HdmStationsAreChainagesOnTheRoadThroughTheCentreInOrder)
{
    TempDir dir;
    Workspace w;
    // The roads go into a project created first.
    ASSERT_NE(wks_create_project(w.wks, 0, dir.file("roads.qpj").c_str()), 0);
    road_t straight, curved;
    import_road(w.wks, dir.file("straight.pm"), lasgen::Alignment::straight, &straight);
    import_road(w.wks, dir.file("curved.pm"), lasgen::Alignment::curved, &curved);
    // Named at other chainages: the road through the centre decides.
    const double chainages[] = {133.333, 27.5, 81.25};
    for (double s : chainages) {
        double north = 0, east = 0, azimuth = 0;
        // road_l2xy gives north before east, while across takes x (east) then y (north), so the
        // pair is swapped in the call below.
        road_l2xy(&curved, s, &north, &east, &azimuth);
        Frame frame = across(east, north, azimuth);
        // All three carry the same name, so a station of 9999 would show if the name were used
        // instead of the road through the centre.
        section_t *section = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK9+999.00", frame);
        add_point(section, section->measurements, -2, 50);
        add_point(section, section->measurements, 3, 51);
    }
    // Cut on a road since removed: its name keeps the mileage.
    section_t *orphan = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK1+234.50", across(0, 0, 0));
    add_point(orphan, orphan->measurements, -1, 10);
    add_point(orphan, orphan->measurements, 1, 10);

    std::string path = dir.file("road.HDM");
    // A null options pointer is accepted and still writes the HDM of all four sections.
    EXPECT_EQ(wks_export_latitude_sections(w.wks, path.c_str(), nullptr), 4);
    std::vector<HdmStation> stations = read_hdm(path);
    ASSERT_EQ(stations.size(), 4u);
    EXPECT_DOUBLE_EQ(stations[0].station, 27.5);
    EXPECT_DOUBLE_EQ(stations[1].station, 81.25);
    EXPECT_DOUBLE_EQ(stations[2].station, 133.333);
    EXPECT_DOUBLE_EQ(stations[3].station, 1234.5);
    road_final(&straight);
    road_final(&curved);
}

TEST(SectionFiles, LatitudeOptionsChooseFilesAndAutomaticGround)
{
    TempDir dir;
    Workspace w;
    section_t *measured = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+040.00", across(0, 0, 0));
    add_point(measured, measured->measurements, -4, 101);
    // Linear between (-4, 101) and (6, 104): 101 + 3 × 4 / 10 = 102.2 at u = 0.
    add_point(measured, measured->measurements, 6, 104); // centre at 102.2
    section_t *unmeasured = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+020.00", across(50, 0, 0));
    // 40 points at height 90 from u = -5 to 4.75 in points only, with no measurements. This
    // section is written only when automatic ground is asked for.
    for (int i = 0; i < 40; i++)
        add_point(unmeasured, unmeasured->points, -5 + i * 0.25, 90.0);

    std::string hdm = dir.file("a.HDM"), dmx = dir.file("a.DMX");
    int plain[3] = {1, 0, 0};
    // Without index 1 no DMX appears, and without index 2 the unmeasured section is left out.
    EXPECT_EQ(wks_export_latitude_sections(w.wks, hdm.c_str(), plain), 1);
    EXPECT_EQ(read_hdm(hdm).size(), 1u);
    EXPECT_FALSE(fs::exists(dmx));

    int with_points_and_dmx[3] = {1, 1, 1};
    // Both sections are written and sorted by station, so the unmeasured one at 20 comes first
    // though it was added second.
    EXPECT_EQ(wks_export_latitude_sections(w.wks, hdm.c_str(), with_points_and_dmx), 2);
    std::vector<HdmStation> stations = read_hdm(hdm);
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_DOUBLE_EQ(stations[0].station, 20.0);
    EXPECT_GT(stations[0].left.size() + stations[0].right.size(), 0u);
    std::vector<std::pair<double, double>> centres = read_dmx(dmx);
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_DOUBLE_EQ(centres[0].first, 20.0);
    // The automatic ground is built from points rather than read from them, so only nearness is
    // checked.
    EXPECT_NEAR(centres[0].second, 90.0, 0.05);
    EXPECT_DOUBLE_EQ(centres[1].first, 40.0);
    EXPECT_NEAR(centres[1].second, 102.2, 1e-6);

    // Both files are removed so the next call shows which files it writes by itself.
    fs::remove(hdm);
    fs::remove(dmx);
    int dmx_only[3] = {0, 1, 0};
    // Index 1 alone writes the DMX of the measured section only, and no HDM.
    EXPECT_EQ(wks_export_latitude_sections(w.wks, hdm.c_str(), dmx_only), 1);
    EXPECT_FALSE(fs::exists(hdm));
    EXPECT_EQ(read_dmx(dmx).size(), 1u);
    int nothing[3] = {0, 0, 0};
    // Asking for nothing returns 0 and creates no file.
    EXPECT_EQ(wks_export_latitude_sections(w.wks, dir.file("b.HDM").c_str(), nothing), 0);
    EXPECT_FALSE(fs::exists(dir.file("b.HDM")));
}

TEST(SectionFiles, CustomHdmFilesSectionsUnderTheirPlaceInTheList)
{
    TempDir dir;
    Workspace w;
    // Custom HDM stations are 1-based places in the list. A is at place 1 and D at place 4, while
    // the horizontal section H and the empty one keep their places 2 and 3 without being written.
    section_t *first = w.add(w.wks->custom_sections, SECTION_CUSTOM, "A", across(0, 0, 1));
    add_point(first, first->measurements, -1, 5);
    add_point(first, first->measurements, 2, 8);
    section_t *flat = w.add(w.wks->custom_sections, SECTION_HORIZONTAL, "H", across(0, 0, 0));
    add_point(flat, flat->measurements, -1, 5);
    add_point(flat, flat->measurements, 1, 5);
    w.add(w.wks->custom_sections, SECTION_CUSTOM, "empty", across(0, 0, 0));
    section_t *fourth = w.add(w.wks->custom_sections, SECTION_CUSTOM, "D", across(0, 0, 2));
    add_point(fourth, fourth->measurements, 1, 3);
    add_point(fourth, fourth->measurements, 2, 4);

    std::string path = dir.file("custom.HDM");
    int options[3] = {1, 0, 0};
    EXPECT_EQ(wks_export_custom_sections(w.wks, path.c_str(), options), 2);
    std::vector<HdmStation> stations = read_hdm(path);
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_DOUBLE_EQ(stations[0].station, 1.0);
    EXPECT_DOUBLE_EQ(stations[1].station, 4.0);
    // All on the right: the centre takes the nearest ground, flat.
    EXPECT_TRUE(stations[1].left.empty());
    // D's ground lies at u = 1 and 2. The centre takes the height of the nearest ground point, 3,
    // so the right side is (1, 0) then (1 + 1, 4 − 3) = (2, 1).
    ASSERT_EQ(stations[1].right.size(), 2u);
    EXPECT_DOUBLE_EQ(stations[1].right[0].first, 1.0);
    EXPECT_DOUBLE_EQ(stations[1].right[0].second, 0.0);
    EXPECT_DOUBLE_EQ(stations[1].right[1].second, 1.0);
}

// ---- DMX and DAT -----------------------------------------------------------------

TEST(SectionFiles, LongitudeDmxIsOneIncreasingProfile)
{
    TempDir dir;
    Workspace w;
    // V2 spans 100 to 140 with heights s / 10; V1, added after it, spans 0 to 110 with s / 10 +
    // 0.5.
    section_t *later = w.add(w.wks->longitude_sections, SECTION_LONGITUDE, "V2", across(0, 0, 0));
    for (double s : {100.0, 120.0, 140.0})
        add_point(later, later->measurements, s, s / 10);
    section_t *earlier = w.add(w.wks->longitude_sections, SECTION_LONGITUDE, "V1", across(0, 0, 0));
    for (double s : {0.0, 50.0, 110.0})
        add_point(earlier, earlier->measurements, s, s / 10 + 0.5);
    // V3 has only automatic points, from 200 to 220 at height 7, and is counted only when index 1
    // is set.
    section_t *automatic = w.add(w.wks->longitude_sections, SECTION_LONGITUDE, "V3", across(0, 0, 0));
    for (int i = 0; i <= 20; i++)
        add_point(automatic, automatic->points, 200 + i, 7.0);

    std::string path = dir.file("road.DMX");
    int options[3] = {1, 0, 0};
    // The profile merges by chainage into 0, 50, 110, 120, 140. V2's point at 100 lies inside V1's
    // span and is dropped, and 110 takes V1's height of 11.5.
    EXPECT_EQ(wks_export_longitude_sections(w.wks, path.c_str(), options), 2);
    std::vector<std::pair<double, double>> rows = read_dmx(path);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_DOUBLE_EQ(rows[2].first, 110.0);
    EXPECT_DOUBLE_EQ(rows[2].second, 11.5); // the section that starts first keeps the overlap
    EXPECT_DOUBLE_EQ(rows[3].first, 120.0);

    int with_points[3] = {1, 1, 0};
    // Index 1 adds V3's automatic ground, which ends at or after chainage 215.
    EXPECT_EQ(wks_export_longitude_sections(w.wks, path.c_str(), with_points), 3);
    rows = read_dmx(path);
    ASSERT_GT(rows.size(), 5u);
    EXPECT_GE(rows.back().first, 215.0);
    EXPECT_NEAR(rows.back().second, 7.0, 0.01);
}

TEST(SectionFiles, DatListsTheGroundLinePoints)
{
    TempDir dir;
    Workspace w;
    // At azimuth 0, u runs east. u = -1 gives x = 500122.4561, written "500122.456", while y stays
    // 3012345.6784, written "3012345.678", and the height is v.
    Frame frame = across(500123.4561, 3012345.6784, 0);
    section_t *section = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+000.00", frame);
    add_point(section, section->measurements, -1, 45.21);
    add_point(section, section->measurements, 2, 46.0);
    // Though the name ends in .dxf, the DAT export still writes DAT text.
    std::string path = dir.file("section.dxf"); // the program's filter decides, not the name
    ASSERT_NE(section_export_dat(w.wks, section, path.c_str(), 1), 0);
    // Each line holds a 1-based number, an empty field, then x, y and height with 3 decimals,
    // ended by CRLF.
    EXPECT_EQ(read_bytes(path), "1,,500122.456,3012345.678,45.210\r\n"
                                "2,,500125.456,3012345.678,46.000\r\n");
}

// ---- bad input -----------------------------------------------------------------

TEST(SectionFiles, ExportsThatCannotWriteReturnZeroAndLeaveNothing)
{
    TempDir dir;
    Workspace w;
    int options[3] = {1, 1, 1};
    std::string path = dir.file("x.HDM");
    // The end of the test checks these bytes, proving that no refused export truncates an existing
    // file.
    write_bytes(path, "earlier export");
    EXPECT_EQ(wks_export_latitude_sections(w.wks, path.c_str(), options), 0) << "no sections";
    EXPECT_EQ(wks_export_longitude_sections(w.wks, path.c_str(), options), 0);
    EXPECT_EQ(wks_export_custom_sections(w.wks, path.c_str(), options), 0);

    // A red line alone, with no ground, must still be refused by both the HDM export and the DAT
    // export.
    section_t *section = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+000.00", across(0, 0, 0));
    add_point(section, section->red_line, 0, 1);
    EXPECT_EQ(wks_export_latitude_sections(w.wks, path.c_str(), options), 0) << "no ground anywhere";
    EXPECT_EQ(section_export_dat(w.wks, section, path.c_str(), 1), 0);
    // With ground present, the refusals below are due to the paths alone.
    add_point(section, section->measurements, -1, 1);
    add_point(section, section->measurements, 1, 1);

    std::string file = dir.file("plain.txt");
    write_bytes(file, "keep");
    const std::string missing = dir.file("missing/x.HDM");
    // Each bad path comes with the exact message the section keeps. The first two carry the
    // system's error text for the missing directory and for the regular file used as one.
    const std::pair<std::string, std::string> refusals[] = {
        {missing, "Cannot write \"" + missing + "\": No such file or directory."},
        {file + "/x.HDM", "Cannot write \"" + file + "/x.HDM\": Not a directory."},
        {std::string(), "The file's path is empty or too long."},
        {"/" + std::string(VELMO_PATH_SIZE, 'a'), "The file's path is empty or too long."},
    };
    for (const auto &[bad, why] : refusals) {
        EXPECT_EQ(wks_export_latitude_sections(w.wks, bad.c_str(), options), 0) << bad;
        EXPECT_EQ(section_export_dat(w.wks, section, bad.c_str(), 1), 0) << bad;
        // The message is read from the section after each call, so each section export must
        // replace it.
        EXPECT_EQ(section_last_message(section), why);
        EXPECT_EQ(section_export_dxf(w.wks, section, bad.c_str(), 0), 0) << bad;
        EXPECT_EQ(section_last_message(section), why);
    }
    // A null workspace, path or section makes each call return 0.
    EXPECT_EQ(wks_export_latitude_sections(nullptr, path.c_str(), options), 0);
    EXPECT_EQ(wks_export_latitude_sections(w.wks, nullptr, options), 0);
    EXPECT_EQ(section_export_dat(w.wks, nullptr, path.c_str(), 1), 0);
    EXPECT_EQ(section_export_dxf(w.wks, nullptr, path.c_str(), 0), 0);
    EXPECT_EQ(section_import_dxf(nullptr, path.c_str()), 0);
    EXPECT_EQ(section_import_dxf(section, nullptr), 0);
    // The directory still holds exactly the two files written at the start, so no partial or
    // temporary file remains.
    EXPECT_EQ(read_bytes(file), "keep");
    EXPECT_EQ(read_bytes(path), "earlier export");
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"plain.txt", "x.HDM"}));
}

// ---- DXF -------------------------------------------------------------------------

TEST(SectionFiles, DxfExportIsReadByEzdxfAndGivesTheRedLineBack)
{
    // This test fails rather than skips when ezdxf is missing.
    ASSERT_TRUE(have_ezdxf()) << "/usr/bin/python3 with ezdxf is not installed (tools/install-deps.sh installs it)";
    TempDir dir;
    Workspace w;
    section_t *section = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+100.00", across(10, 20, 0.7));
    // 25 points at 30 plus 0.01 per step, on the points list only.
    for (int i = 0; i < 25; i++)
        add_point(section, section->points, -6 + i * 0.5, 30 + 0.01 * i);
    measure_irregular_ground(section);
    // Two vertices share u = 3.5, forming a vertical step whose order the round trip must keep.
    const double design[][2] = {{-7, 30.2}, {-3.5, 30.27}, {0, 30.34}, {3.5, 30.27}, {3.5, 30.42}, {7, 30.42}};
    for (const auto &d : design)
        add_point(section, section->red_line, d[0], d[1]);

    std::string path = dir.file("section.dxf");
    ASSERT_NE(section_export_dxf(w.wks, section, path.c_str(), 0), 0);
    std::map<std::string, std::pair<int, int>> census = ezdxf_census(path);
    // Exactly three keys, so the export puts nothing else in the model space. The points become
    // POINT entities, and the ground and the design each become one POLYLINE holding all their
    // vertices.
    EXPECT_EQ(census.size(), 3u);
    EXPECT_EQ(census["POINTS POINT"], std::make_pair(25, 0));
    EXPECT_EQ(census["GROUND POLYLINE"], std::make_pair(1, 161));
    EXPECT_EQ(census["DESIGN POLYLINE"], std::make_pair(1, 6));

    // The drawing is imported into a section with another frame and azimuth, so the comparison
    // shows that u and v are taken from the drawing as they are.
    section_t *other = w.add(w.wks->custom_sections, SECTION_CUSTOM, "C", across(-5, 3, 2.0));
    // This red line record is replaced by the import.
    velmo_point_t *old = add_point(other, other->red_line, 1, 1);
    ASSERT_NE(section_import_dxf(other, path.c_str()), 0);
    std::vector<velmo_point_t> red = records(other->red_line);
    ASSERT_EQ(red.size(), 6u);
    for (size_t i = 0; i < red.size(); i++) {
        EXPECT_NEAR(red[i].u, design[i][0], 1e-5);
        EXPECT_NEAR(red[i].v, design[i][1], 1e-5);
        EXPECT_EQ(red[i].w, 0.0f);
        // The frame's u axis is (cos 2, -sin 2, 0) from (-5, 3), so x is -5 + u × cos 2, and z is
        // v because v is vertical.
        EXPECT_NEAR(red[i].x, -5 + design[i][0] * std::cos(2.0), 1e-4) << "world point by reverse projection";
        EXPECT_NEAR(red[i].z, design[i][1], 1e-4);
    }
    // The import moves the previous red line array into retired_arrays instead of freeing it, so
    // the record kept above can still be found there.
    ASSERT_EQ(other->state->retired_arrays.size(), 1u);
    size_t at = 0;
    EXPECT_EQ(array_index_of(other->state->retired_arrays[0], old, &at), CC_OK)
        << "the replaced record stays readable";
}

TEST(SectionFiles, ImportedRedLineIsSavedInTheProject)
{
    TempDir dir;
    std::string project = dir.file("design.qpj"), drawing = dir.file("design.dxf");
    {
        // The first workspace only writes the drawing and is destroyed at the end of its block.
        Workspace w;
        section_t *source = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+000.00", across(0, 0, 0));
        add_point(source, source->red_line, -3, 10.5);
        add_point(source, source->red_line, 4, 11.25);
        ASSERT_NE(section_export_dxf(w.wks, source, drawing.c_str(), 0), 0);
    }
    {
        Workspace w;
        ASSERT_NE(wks_create_project(w.wks, 0, project.c_str()), 0);
        const double centre[3] = {10, 20, 0}, normal[3] = {0, -1, 0}, up[3] = {0, 0, 1};
        const double thickness[2] = {-0.5, 0.5}, width[2] = {-10, 10};
        // This section is made by the workspace itself, not by add, so it belongs to the project.
        section_t *section = wks_add_custom_section(w.wks, "C1", centre, normal, up, thickness, width);
        ASSERT_NE(section, nullptr);
        ASSERT_NE(section_import_dxf(section, drawing.c_str()), 0);
    }
    // A third workspace reopens the project. Nothing was called between the import and the end of
    // the previous block, yet the project must now hold the imported line.
    Workspace w;
    ASSERT_NE(wks_open_project(w.wks, project.c_str()), 0);
    ASSERT_EQ(array_size(w.wks->custom_sections), 1u);
    void *item = nullptr;
    array_get_at(w.wks->custom_sections, 0, &item);
    std::vector<velmo_point_t> red = records(static_cast<section_t *>(item)->red_line);
    ASSERT_EQ(red.size(), 2u);
    EXPECT_FLOAT_EQ(red[1].u, 4.0f);
    EXPECT_FLOAT_EQ(red[1].v, 11.25f);
}

// Design lines drawn by another program: pieces in any order and direction,
// LINE, LWPOLYLINE and POLYLINE, R12 and 2000.
TEST(SectionFiles, DxfImportJoinsLinesDrawnElsewhereIntoOneDesignLine)
{
    ASSERT_TRUE(have_ezdxf()) << "/usr/bin/python3 with ezdxf is not installed (tools/install-deps.sh installs it)";
    // The pieces touch end to end but come in mixed order and direction: two LINEs on the right
    // drawn right to left, a polyline on the left and a middle piece. The circle is not a line
    // piece and must be left out.
    const char *script = R"(
import sys, ezdxf
for version, name in (("R12", "r12.dxf"), ("R2000", "r2000.dxf")):
    doc = ezdxf.new(version); msp = doc.modelspace()
    msp.add_line((3.5, 0.15), (3.5, 0.0))
    msp.add_line((8, 0.15), (3.5, 0.15))
    msp.add_polyline2d([(-8, 0.15), (-3.5, 0.15), (-3.5, 0.0)])
    if version == "R12": msp.add_polyline2d([(3.5, 0.0), (0, 0.07), (-3.5, 0.0)])
    else: msp.add_lwpolyline([(3.5, 0.0), (0, 0.07), (-3.5, 0.0)])
    msp.add_circle((0, 0), 1)
    doc.saveas(sys.argv[1] + "/" + name)
print("written")
)";
    TempDir dir;
    // run_python gives the script's output, so "written" confirms both files were saved.
    ASSERT_EQ(run_python(script, dir.path().string()), "written\n");
    // The joined line runs from u = -8 to 8, and each shared end appears once: 4 pieces with 2 + 2
    // + 3 + 3 ends make 7 vertices.
    const double expected[][2] = {{-8, 0.15}, {-3.5, 0.15}, {-3.5, 0}, {0, 0.07}, {3.5, 0}, {3.5, 0.15}, {8, 0.15}};
    for (const char *name : {"r12.dxf", "r2000.dxf"}) {
        Workspace w;
        section_t *section = w.add(w.wks->custom_sections, SECTION_CUSTOM, "C", across(0, 0, 0));
        ASSERT_NE(section_import_dxf(section, dir.file(name).c_str()), 0) << name;
        std::vector<velmo_point_t> red = records(section->red_line);
        ASSERT_EQ(red.size(), 7u) << name;
        for (size_t i = 0; i < red.size(); i++) {
            EXPECT_NEAR(red[i].u, expected[i][0], 1e-6) << name << " " << i;
            EXPECT_NEAR(red[i].v, expected[i][1], 1e-6) << name << " " << i;
        }
    }
}

TEST(SectionFiles, DxfImportOfBrokenFilesKeepsTheRedLine)
{
    TempDir dir;
    Workspace w;
    // The section has ground and a two-point red line, so its export is a complete file to cut and
    // splice.
    section_t *section = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+100.00", across(0, 0, 0));
    add_point(section, section->measurements, -2, 1);
    add_point(section, section->measurements, 2, 1);
    add_point(section, section->red_line, -1, 2);
    add_point(section, section->red_line, 1, 2);
    std::string good = dir.file("good.dxf");
    ASSERT_NE(section_export_dxf(w.wks, section, good.c_str(), 0), 0);
    std::string bytes = read_bytes(good);

    // Everything before "ENTITIES" of a real export, to which each case appends its own entities
    // section.
    std::string text = bytes.substr(0, bytes.find("ENTITIES"));
    // Each file must be refused with a message naming its fault: no bytes, plain text, a binary
    // header, a cut export, no line at all, or an item count far beyond what the file holds.
    std::map<std::string, std::string> broken = {
        {"empty.dxf", ""},
        {"text.dxf", "station,offset,height\n1,2,3\n"},
        {"binary.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0\x00\xff\x10", 26)},
        {"truncated.dxf", bytes.substr(0, bytes.size() * 2 / 3)},
        {"no entities.dxf", text + "ENTITIES\n  0\nENDSEC\n  0\nEOF\n"},
        {"huge count.dxf", text + "ENTITIES\n  0\nLWPOLYLINE\n  8\nDESIGN\n 90\n500000000\n 10\n1\n 20\n2\n"
                                  "  0\nENDSEC\n  0\nEOF\n"},
    };
    std::string design = text + "ENTITIES\n  0\nPOLYLINE\n  8\nDESIGN\n 66\n1\n";
    auto vertex = [](const std::string &u, const std::string &v) {
        return "  0\nVERTEX\n  8\nDESIGN\n 10\n" + u + "\n 20\n" + v + "\n 30\n0\n";
    };
    const std::string end = "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";
    // inf, a number beyond the double range, and a point 2e7 m away are each refused.
    broken["inf.dxf"] = design + vertex("0", "1") + vertex("inf", "2") + end;
    broken["overflow.dxf"] = design + vertex("0", "1") + vertex("1", "1e400") + end;
    broken["far.dxf"] = design + vertex("0", "1") + vertex("2e7", "2") + end;
    std::string many = design;
    // One vertex more than VELMO_DESIGN_LINE_MAX.
    for (int i = 0; i <= VELMO_DESIGN_LINE_MAX; i++)
        many += vertex(std::to_string(i * 0.001), "1");
    broken["many.dxf"] = many + end;
    // Shapes the reader would take otherwise than a check line by line: a
    // count read from its leading digits, a name cut at a NUL, a line split
    // at the reader's buffer.
    auto lwpolyline = [](const std::string &name, const std::string &layer, const std::string &count) {
        // Writes two vertices, (0, 1) and (1, 1), whatever count it is given, so only the count
        // field differs between cases.
        return "  0\n" + name + "\n  8\n" + layer + "\n 90\n" + count + "\n 10\n0\n 20\n1\n 10\n1\n 20\n1\n";
    };
    const std::string entities = text + "ENTITIES\n", close = "  0\nENDSEC\n  0\nEOF\n";
    // The first polyline is valid. The second's count must be refused whole rather than read as
    // its leading digits.
    broken["count with letters.dxf"] =
        entities + lwpolyline("LWPOLYLINE", "DESIGN", "2") + lwpolyline("LWPOLYLINE", "DESIGN", "600000000x") + close;
    broken["signed count.dxf"] = entities + lwpolyline("LWPOLYLINE", "DESIGN", "-2") + close;
    // A text of the file quoted in the message is shown in UTF-8, whole: a
    // byte that is not UTF-8 would blank the program's message box.
    std::string accents;
    // 30 two-byte UTF-8 é characters, which the message must quote whole.
    for (int i = 0; i < 30; i++)
        accents += "\xC3\xA9";
    // A lone 0xE9 byte is not UTF-8 and must be quoted as the escape text \xE9.
    broken["latin-1 count.dxf"] = entities + lwpolyline("LWPOLYLINE", "DESIGN", "2\xE9") + close;
    broken["accented count.dxf"] = entities + lwpolyline("LWPOLYLINE", "DESIGN", "x" + accents) + close;
    // Twelve bytes, so the name holds a NUL followed by 'x'.
    broken["nul in a name.dxf"] = entities + lwpolyline(std::string("LWPOLYLINE\0x", 12), "DESIGN", "2") + close;
    // The length 8 takes the literal's own terminating NUL too, so NUL bytes fall inside the group
    // code line and at the start of the next one.
    broken["nul in a code.dxf"] = entities + lwpolyline("LWPOLYLINE", "DESIGN", "2") + std::string(" 10\0 7\n", 8) +
                                  "5\n" + close;
    // Each count alone is accepted; the two together claim more than the limit the message names.
    broken["claims.dxf"] = entities + lwpolyline("LWPOLYLINE", "DESIGN", "60000") +
                           lwpolyline("LWPOLYLINE", "DESIGN", "60000") + close;
    // A 1500-byte layer name, past the 1000 bytes the message names.
    broken["long layer.dxf"] = entities + lwpolyline("LWPOLYLINE", std::string(1500, 'D'), "2") + close;
    const std::map<std::string, std::string> why = {
        {"empty.dxf", "The file is empty."},
        {"text.dxf", "line 1 is not a group code"},
        {"binary.dxf", "line 1 is not a group code"},
        {"truncated.dxf", "It is cut short"},
        {"no entities.dxf", "holds no line"},
        {"huge count.dxf", "claims 500000000 items"},
        {"inf.dxf", "\"inf\" on line"},
        {"overflow.dxf", "\"1e400\" on line"},
        {"far.dxf", "farther than 10000 km"},
        {"many.dxf", "more than 100000 line vertices"},
        {"count with letters.dxf", "the count \"600000000x\" on line"},
        {"signed count.dxf", "the count \"-2\" on line"},
        {"latin-1 count.dxf", "the count \"2\\xE9\" on line"},
        {"accented count.dxf", "the count \"x" + accents + "\" on line"},
        {"nul in a name.dxf", "holds a NUL byte"},
        {"nul in a code.dxf", "holds a NUL byte"},
        {"long layer.dxf", "is longer than 1000 bytes"},
        {"claims.dxf", "claims more than 100000 line vertices"},
    };
    // Every refusal must leave this very array in place, not a copy.
    Array *before = section->red_line;
    for (const auto &[name, content] : broken) {
        write_bytes(dir.file(name), content);
        EXPECT_EQ(section_import_dxf(section, dir.file(name).c_str()), 0) << name;
        EXPECT_EQ(section->red_line, before) << name;
        // Messages are matched by a part only, since they also quote paths and line numbers.
        EXPECT_NE(std::string(section_last_message(section)).find(why.at(name)), std::string::npos)
            << name << ": " << section_last_message(section);
    }
    // Cut anywhere before its last pair, an export of ours is refused.
    std::string cut = dir.file("cut.dxf");
    // Cuts at every 37th byte, from empty up to 5 bytes short of the end, must all be refused.
    for (size_t size = 0; size + 4 < bytes.size(); size += 37) {
        write_bytes(cut, bytes.substr(0, size));
        ASSERT_EQ(section_import_dxf(section, cut.c_str()), 0) << size;
    }
    EXPECT_EQ(section_import_dxf(section, dir.file("absent.dxf").c_str()), 0);
    EXPECT_EQ(section_last_message(section), "\"" + dir.file("absent.dxf") + "\" was not imported. The file does not exist.");
    // A directory is refused with its own message.
    EXPECT_EQ(section_import_dxf(section, dir.path().string().c_str()), 0);
    EXPECT_NE(std::string(section_last_message(section)).find("not a regular file"), std::string::npos);
    // After every refusal the two original red line points remain, and no array was retired.
    EXPECT_EQ(array_size(section->red_line), 2u);
    EXPECT_TRUE(section->state->retired_arrays.empty());
    // A good import succeeds and clears the message to "".
    ASSERT_NE(section_import_dxf(section, good.c_str()), 0);
    EXPECT_STREQ(section_last_message(section), "");
}

// A DXF file of LINE entities, each {u1, v1, u2, v2}.
std::string line_drawing(const std::vector<std::array<double, 4>> &lines)
{
    // Holds only an ENTITIES section of LINE entities on layer "0". std::to_string writes each
    // number with six decimals.
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    for (const auto &l : lines)
        text += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(l[0]) + "\n 20\n" + std::to_string(l[1]) + "\n 11\n" +
                std::to_string(l[2]) + "\n 21\n" + std::to_string(l[3]) + "\n";
    return text + "  0\nENDSEC\n  0\nEOF\n";
}

// A design line is drawn in the section's offset and elevation.  A drawing
// with a line that passes nowhere within 100 m of the section's width range
// and of the heights it knows (of its clouds' tiles and its measurements,
// never of its points; not judged when it knows none) is in another frame,
// as a map's coordinates are, and is refused, saying where it lies.
TEST(SectionFiles, DxfImportRefusesADrawingOutOfTheSectionsReach)
{
    TempDir dir;
    Workspace w;
    // Width ±15 makes the offset reach -115 to 115.
    section_t *shown = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+100.00", across(0, 0, 0));
    shown->width_range[0] = -15;
    shown->width_range[1] = 15;
    // 31 points rising from 98 to 107. Points never set the height reach, as the comment at the
    // top of this test says.
    for (int i = 0; i <= 30; i++)
        add_point(shown, shown->points, -15 + i, 98 + 9 * i / 30.0);
    // Its heights, as its points do not give them.
    add_point(shown, shown->measurements, -15, 98);
    // The measurements give heights 98 to 107, so the elevation reach is -2 to 207.
    add_point(shown, shown->measurements, 15, 107);
    // Heights 50 to 52 give an elevation reach of -50 to 152.
    section_t *measured = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+120.00", across(0, 20, 0));
    add_point(measured, measured->measurements, -10, 50);
    add_point(measured, measured->measurements, 10, 52);
    // With no measurements its heights are unknown, so only offsets are judged.
    section_t *bare = w.add(w.wks->custom_sections, SECTION_CUSTOM, "C", across(5, 5, 1));
    // The width range is a span of chainages, so its reach is 900 to 1300. Its points give no
    // heights.
    section_t *profile = w.add(w.wks->longitude_sections, SECTION_LONGITUDE, "VK1+000-K1+200", across(0, 0, 0));
    profile->width_range[0] = 1000;
    profile->width_range[1] = 1200;
    add_point(profile, profile->points, 1010, 30);
    add_point(profile, profile->points, 1190, 40);
    // A horizontal section, with the default width ±20.
    section_t *plan = w.add(w.wks->custom_sections, SECTION_HORIZONTAL, "H", across(0, 0, 0));
    for (section_t *s : {shown, measured, bare, profile, plan}) {
        add_point(s, s->red_line, 0, 1);
        add_point(s, s->red_line, 1, 1);
    }
    // says defaults to the start of the message for a drawing whose lines are all out of reach. A
    // drawing with only some lines out names the first of them instead.
    const struct {
        const char *name;
        section_t *section;
        std::vector<std::array<double, 4>> lines;
        bool taken;
        const char *says = "Its lines lie at ";
    } cases[] = {
        {"map coordinates", shown, {{500100, 4000060, 500140, 4000060}}, false},
        {"offset and elevation", shown, {{-7, 100.2, 7, 100.3}}, true},
        {"starting inside the offset reach", shown, {{114.5, 100, 200, 100}}, true},
        {"starting beyond the offset reach", shown, {{115.5, 100, 200, 100}}, false},
        {"crossing the section from far on both sides", shown, {{-1000, 100, 1000, 100}}, true},
        {"just under the height reach", shown, {{-5, 206.5, 5, 206.5}}, true},
        {"just over the height reach", shown, {{-5, 207.5, 5, 207.5}}, false},
        {"just below the lowest height reach", shown, {{-5, -2.5, 5, -2.5}}, false},
        {"passing outside a corner", shown, {{100, 250, 160, 190}}, false},
        {"one line in reach beside one far",
         shown,
         {{500100, 4000060, 500140, 4000060}, {-3, 99, 3, 99}},
         false,
         "Its LINE (layer \"0\") from (500100.000, 4000060.000) to (500140.000, 4000060.000) lies at "},
        {"near its measurements", measured, {{-5, 151, 5, 151}}, true},
        {"above its measurements", measured, {{-5, 153, 5, 153}}, false},
        {"heights unknown, offsets near", bare, {{-5, 4000060, 5, 4000060}}, true},
        {"heights unknown, offsets far", bare, {{500100, 10, 500140, 10}}, false},
        {"along a profile", profile, {{1050, 35, 1100, 36}}, true},
        {"an offset drawing on a profile", profile, {{-10, 35, 10, 35}}, false},
        {"on a plan", plan, {{0, 0, 10, 10}}, true},
        {"beyond a plan", plan, {{0, 500, 10, 500}}, false},
    };
    // Each case rewrites the same path, so nothing is left from the previous case.
    for (const auto &c : cases) {
        const std::string path = dir.file("drawing.dxf");
        write_bytes(path, line_drawing(c.lines));
        Array *before = c.section->red_line;
        EXPECT_EQ(section_import_dxf(c.section, path.c_str()) != 0, c.taken) << c.name;
        const std::string message = section_last_message(c.section);
        if (c.taken) {
            EXPECT_EQ(message, "") << c.name;
            EXPECT_NE(c.section->red_line, before) << c.name;
            continue;
        }
        EXPECT_EQ(c.section->red_line, before) << c.name << ": the red line is kept";
        // rfind at position 0 tests that the message starts with the quoted path and the expected
        // text.
        EXPECT_EQ(message.rfind("\"" + path + "\" was not imported. " + c.says, 0), 0u) << message;
        EXPECT_NE(message.find("drawn in offset and elevation"), std::string::npos) << message;
    }
    write_bytes(dir.file("map.dxf"), line_drawing({{500100, 4000060, 500140, 4000060}}));
    EXPECT_EQ(section_import_dxf(shown, dir.file("map.dxf").c_str()), 0);
    // The reach in the message is the section's ranges widened by 100 m: width ±15 gives ±115, and
    // heights 98 to 107 give -2 to 207.
    EXPECT_EQ(section_last_message(shown),
              "\"" + dir.file("map.dxf") +
                  "\" was not imported. Its lines lie at offsets 500100.000 to 500140.000 m, elevations 4000060.000 to "
                  "4000060.000 m, and none comes within reach of the section (offsets -115.000 to 115.000 m, "
                  "elevations -2.000 to 207.000 m). A section's design line is drawn in offset and elevation in the "
                  "section's own plane, not in map coordinates.");
    // The bare section reports that its heights are not known instead of giving an elevation
    // range.
    EXPECT_EQ(section_import_dxf(bare, dir.file("map.dxf").c_str()), 0);
    EXPECT_NE(std::string(section_last_message(bare)).find("; its heights are not known)"), std::string::npos);
    // The profile's reach is given as chainages, 1000 − 100 to 1200 + 100.
    EXPECT_EQ(section_import_dxf(profile, dir.file("map.dxf").c_str()), 0);
    EXPECT_NE(std::string(section_last_message(profile)).find("(chainages 900.000 to 1300.000 m"), std::string::npos);
}

// What the design line is read from is what was checked: nothing after the
// end marker, and nothing of entities a design line is not made of, however
// long their lines; numbers read alike in every locale.
TEST(SectionFiles, DxfImportReadsTheDesignLineBeforeTheEndMarkerAlone)
{
    TempDir dir;
    Workspace w;
    section_t *section = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+100.00", across(0, 0, 0));
    // head opens the entities section directly, with no header section before it.
    const std::string head = "  0\nSECTION\n  2\nENTITIES\n", close = "  0\nENDSEC\n  0\nEOF\n";
    auto lwpolyline = [](const std::string &count, const std::string &vertices) {
        return "  0\nLWPOLYLINE\n  8\nDESIGN\n 90\n" + count + "\n" + vertices;
    };
    // Two vertices: (-1.5, 2.25) and (1.5, 2.75).
    const std::string design = lwpolyline("2", " 10\n-1.5\n 20\n2.25\n 10\n1.5\n 20\n2.75\n");
    // Placed after EOF, with a count far beyond its vertices, so reading past the end marker would
    // refuse the file.
    const std::string after = lwpolyline("356948853", " 10\n40\n 20\n9\n 10\n41\n 20\n9\n") + close;
    // A TEXT entity of 5000 bytes, and a 999 comment of 3000 bytes placed before the entities
    // section, must both be skipped.
    const std::string long_text = "  0\nTEXT\n  8\nNOTES\n  1\n" + std::string(5000, 'n') + "\n";
    const std::string comment = "999\n" + std::string(3000, 'c') + "\n";
    // Each file must give the same two exact floats. Underflow to 0 is accepted here, while
    // overflow to infinity is refused in the broken files test.
    const std::map<std::string, std::string> files = {
        {"after the end.dxf", head + design + close + after},
        {"long text.dxf", head + long_text + design + close},
        {"long comment.dxf", comment + head + design + close},
        {"hatch.dxf", head + "  0\nHATCH\n  8\nDESIGN\n 91\n1\n 92\n2\n 93\n3\n" + design + close},
        // The same numbers written otherwise, and an elevation below the
        // smallest double, which is 0 however it is written.
        {"numbers written otherwise.dxf",
         head + "  0\nLWPOLYLINE\n  8\nDESIGN\n 90\n2\n 38\n0." + std::string(400, '0') + "1\n 10\n-15e-1\n 20\n" +
             "0.0000225e5\n 10\n001.5\n 20\n2.75" + std::string(400, '0') + "\n" + close},
        {"tiny elevation.dxf", head + "  0\nLWPOLYLINE\n  8\nDESIGN\n 90\n2\n 38\n1e-400\n" +
                                   design.substr(design.find(" 10\n")) + close},
    };
    // The decimal-comma locale stays set for the whole loop and is restored to "C" when the test
    // ends.
    NumericLocale decimal_comma("de_DE.UTF-8");
    ASSERT_TRUE(decimal_comma.taken) << "the de_DE.UTF-8 locale is needed (locales-all)";
    for (const auto &[name, content] : files) {
        write_bytes(dir.file(name), content);
        // The message is printed with a failure to show why a file was refused.
        EXPECT_NE(section_import_dxf(section, dir.file(name).c_str()), 0) << name << ": " << section_last_message(section);
        std::vector<velmo_point_t> red = records(section->red_line);
        ASSERT_EQ(red.size(), 2u) << name;
        EXPECT_EQ(red[0].u, -1.5f) << name;
        EXPECT_EQ(red[0].v, 2.25f) << name;
        EXPECT_EQ(red[1].u, 1.5f) << name;
        EXPECT_EQ(red[1].v, 2.75f) << name;
    }
}

// ---- numbers as they were measured -------------------------------------------------

std::string text_of(const char *format, double a, double b)
{
    // Formats two doubles with the given format into a text of at most 95 characters.
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A longitude section of a straight road of azimuth a from (x, y) at the
// given chainage, with a vertex every metre.
section_t *straight_longitude(Workspace &w, double x, double y, double azimuth, double start, int metres)
{
    // The section is placed at (x, y) with across, then given its own polyline.
    section_t *section = w.add(w.wks->longitude_sections, SECTION_LONGITUDE, "V", across(x, y, azimuth));
    section->vertices = static_cast<double *>(malloc(3 * sizeof(double) * size_t(metres + 1)));
    for (int k = 0; k <= metres; k++) {
        // Vertex k lies k metres along the travel direction (sin a, cos a), and its third
        // component holds the chainage start + k, not a height.
        section->vertices[3 * k] = x + k * std::sin(azimuth);
        section->vertices[3 * k + 1] = y + k * std::cos(azimuth);
        section->vertices[3 * k + 2] = start + k;
    }
    section->vertex_count = metres + 1;
    // The width range is the span of chainages: for start 1000 and 100 metres, 1000 to 1100 over
    // 101 vertices.
    section->width_range[0] = start;
    section->width_range[1] = start + metres;
    return section;
}

// Heights a float cannot hold, entered by a click in the section view, taken
// from a section point and drawn in a design: every file gives them as they
// were entered, to its last digit.
TEST(SectionFiles, FilesGiveHeightsAsTheyWereEnteredNotAsTheirFloats)
{
    ASSERT_TRUE(have_ezdxf()) << "/usr/bin/python3 with ezdxf is not installed (tools/install-deps.sh installs it)";
    // Two ways of entering a height. "Clicked" makes a measurement from a record holding only u
    // and v as floats. "Picked" adds a section point and then measures it.
    const std::function<void(section_t *, double, double)> entries[] = {
        [](section_t *s, double u, double height) {
            velmo_point_t click{};
            click.u = float(u);
            click.v = float(height);
            ASSERT_NE(section_create_meas(s, &click, 0), nullptr);
        },
        [](section_t *s, double u, double height) {
            velmo_point_t *picked = add_point(s, s->points, u, height);
            ASSERT_NE(section_add_meas(s, picked), nullptr);
        },
    };
    const char *const entry_names[] = {"clicked", "picked"};
    // To the millimetre, half of one rounds away from zero whatever its double.
    const std::map<double, std::string> in_millimetres = {{100.1, "100.100"}, {99.9815, "99.982"}, {57.3, "57.300"}};
    // As a float, 100.1 is 100.0999984741…, which "%10.6f" would print as 100.099998, so each file
    // must take its height from the entered double instead.
    for (double height : {100.1, 99.9815, 57.3}) {
        for (size_t e = 0; e < 2; e++) {
            SCOPED_TRACE(std::string(entry_names[e]) + " " + std::to_string(height));
            TempDir dir;
            Workspace w;
            section_t *latitude =
                w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK1+020.50", across(500123.4561, 3012345.6784, 0.3));
            entries[e](latitude, -2.5, height);
            entries[e](latitude, 4, height);
            // A straight profile from chainage 1000 to 1100 on the same azimuth as the cross
            // section.
            section_t *longitude = straight_longitude(w, 500100.25, 3012300.75, 0.3, 1000, 100);
            entries[e](longitude, 1020.5, height);
            entries[e](longitude, 1060.25, height);
            std::string design = dir.file("design.dxf");
            // std::to_string writes the height with six decimals, for example 100.100000.
            write_bytes(design, "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n  8\nDESIGN\n 90\n2\n 10\n-7.5\n 20\n" +
                                    std::to_string(height) + "\n 10\n7.5\n 20\n" + std::to_string(height) +
                                    "\n  0\nENDSEC\n  0\nEOF\n");
            ASSERT_NE(section_import_dxf(latitude, design.c_str()), 0) << section_last_message(latitude);

            int with_dmx[3] = {1, 1, 0}, plain[3] = {1, 0, 0};
            ASSERT_NE(wks_export_latitude_sections(w.wks, dir.file("a.HDM").c_str(), with_dmx), 0);
            std::vector<std::string> centre = crlf_lines(read_bytes(dir.file("a.DMX")));
            ASSERT_EQ(centre.size(), 2u);
            // The centre lies between two measurements of equal height, so the DMX row must give
            // that height exactly, at the station named 1+020.50.
            EXPECT_EQ(centre[1], text_of("%12.3f\t%10.6f", 1020.5, height));
            ASSERT_NE(wks_export_longitude_sections(w.wks, dir.file("b.DMX").c_str(), plain), 0);
            std::vector<std::string> profile = crlf_lines(read_bytes(dir.file("b.DMX")));
            ASSERT_EQ(profile.size(), 3u);
            EXPECT_EQ(profile[1], text_of("%12.3f\t%10.6f", 1020.5, height));
            EXPECT_EQ(profile[2], text_of("%12.3f\t%10.6f", 1060.25, height));
            ASSERT_NE(section_export_dat(w.wks, latitude, dir.file("a.dat").c_str(), 1), 0);
            // The fifth field of the first DAT line is the height, rounded to the millimetre.
            EXPECT_EQ(fields(crlf_lines(read_bytes(dir.file("a.dat")))[0], ',')[4], in_millimetres.at(height));

            ASSERT_NE(section_export_dxf(w.wks, latitude, dir.file("a.dxf").c_str(), 0), 0);
            std::vector<std::string> numbers = ezdxf_coordinates(dir.file("a.dxf"));
            char shortest[32];
            // to_chars with no precision writes the shortest text that reads back as the same
            // double, so a height rounded through a float would not match.
            const std::string v(shortest, std::to_chars(shortest, shortest + sizeof shortest, height).ptr);
            std::vector<std::string> expected = {"GROUND -2.5 " + v, "GROUND 4.0 " + v, "DESIGN -7.5 " + v,
                                                 "DESIGN 7.5 " + v};
            // Picked entries also leave two section points, which come first on the POINTS layer.
            if (e == 1)
                expected.insert(expected.begin(), {"POINTS -2.5 " + v, "POINTS 4.0 " + v});
            EXPECT_EQ(numbers, expected);
        }
    }
}

// ---- a surveyed corridor -------------------------------------------------------

// The lowest of the design heights over a bin of the automatic ground line and
// the highest, widened by the tolerance.
bool within_design(const lasgen::CorridorSpec &spec, double chainage, double offset, double height)
{
    // Samples the design height at 11 offsets across the 0.25 m bin, every 0.025 m. For offset 3
    // these run from 2.875 to 3.125, and the band found is widened by 2 cm on each side.
    const double tolerance = 0.02, half_bin = 0.125;
    double low = 1e300, high = -1e300;
    for (int i = 0; i <= 10; i++) {
        double z = lasgen::design_height(spec, chainage, offset - half_bin + i * half_bin / 5);
        low = std::min(low, z);
        high = std::max(high, z);
    }
    return height >= low - tolerance && height <= high + tolerance;
}

void check_corridor_exports(lasgen::Alignment alignment)
{
    TempDir dir;
    Workspace w;
    ASSERT_NE(wks_create_project(w.wks, 0, dir.file("corridor.qpj").c_str()), 0);
    lasgen::CorridorSpec spec;
    spec.alignment = alignment;
    // 400000 points for the generated cloud.
    spec.points = 400000;
    std::string las = dir.file("corridor.las"), error;
    ASSERT_TRUE(lasgen::write_corridor(spec, las, &error)) << error;
    ASSERT_NE(wks_import_velmo(w.wks, las.c_str(), nullptr), nullptr);
    road_t road;
    // The road uses the same alignment as the cloud; only its record in the workspace is used
    // after road_final.
    import_road(w.wks, dir.file("corridor.pm"), alignment, &road);
    road_final(&road);
    void *item = nullptr;
    array_get_at(w.wks->roads, 0, &item);
    auto *record = static_cast<wks_road_t *>(item);

    // One (chainage, 0.0) pair for each chainage from 20 to 180 in steps of 20, nine in all.
    std::vector<double> rows;
    for (double s = 20; s <= 180; s += 20)
        rows.insert(rows.end(), {s, 0.0});
    ASSERT_EQ(wks_generate_road_latitude_sections(w.wks, record, 9, rows.data(), 1.0, 2 * 12.0), 9);
    const double range[2] = {10, 190};
    // One profile along the road from chainage 10 to 190.
    ASSERT_EQ(wks_generate_road_longitude_sections(w.wks, record, 1, range, 1.0), 1);
    // Each generated section goes through wks_export_section before the file exports, and each
    // call must succeed.
    for (Array *list : {w.wks->latitude_sections, w.wks->longitude_sections})
        for (size_t i = 0; i < array_size(list); i++) {
            array_get_at(list, i, &item);
            ASSERT_NE(wks_export_section(w.wks, static_cast<section_t *>(item)), 0);
        }

    std::string hdm = dir.file("corridor.HDM");
    int options[3] = {1, 1, 1};
    ASSERT_EQ(wks_export_latitude_sections(w.wks, hdm.c_str(), options), 9);
    std::vector<HdmStation> stations = read_hdm(hdm);
    std::vector<std::pair<double, double>> centres = read_dmx(dir.file("corridor.DMX"));
    ASSERT_EQ(stations.size(), 9u);
    ASSERT_EQ(centres.size(), 9u);
    for (size_t k = 0; k < stations.size(); k++) {
        const HdmStation &st = stations[k];
        // Each station lies within half a millimetre of its chainage.
        EXPECT_NEAR(st.station, 20.0 * double(k + 1), 0.0005);
        // The centre height from the DMX must lie within 2 cm of the design height at offset 0.
        EXPECT_NEAR(centres[k].second, lasgen::design_height(spec, st.station, 0), 0.02);
        EXPECT_GT(st.left.size(), 40u);
        EXPECT_GT(st.right.size(), 40u);
        // Left distances become negative offsets, and each height is made absolute by adding the
        // centre back.
        for (const auto &[d, h] : st.left)
            EXPECT_TRUE(within_design(spec, st.station, -d, centres[k].second + h)) << st.station << " left " << d;
        for (const auto &[d, h] : st.right)
            EXPECT_TRUE(within_design(spec, st.station, d, centres[k].second + h)) << st.station << " right " << d;
    }

    std::string dmx = dir.file("profile.DMX");
    int profile[3] = {1, 1, 0};
    ASSERT_EQ(wks_export_longitude_sections(w.wks, dmx.c_str(), profile), 1);
    std::vector<std::pair<double, double>> ground = read_dmx(dmx);
    // A 180 m profile must give more than 600 rows.
    EXPECT_GT(ground.size(), 600u);
    for (const auto &[station, elevation] : ground)
        EXPECT_NEAR(elevation, lasgen::design_height(spec, station, 0), 0.02) << station;
}

TEST(SectionFiles, StraightCorridorExportsItsKnownCrossSectionsAndProfile)
{
    check_corridor_exports(lasgen::Alignment::straight);
}

TEST(SectionFiles, CurvedCorridorExportsItsKnownCrossSectionsAndProfile)
{
    check_corridor_exports(lasgen::Alignment::curved);
}

// ---- locale ----------------------------------------------------------------------

// The first line where two texts part, "" when they are the same.
std::string first_difference(const std::string &a, const std::string &b)
{
    // Compares line by line and reports the first pair that differs, with "(end)" for a text that
    // ran out. For example, "x\ny" against "x\nz" gives "y instead of z".
    std::istringstream in_a(a), in_b(b);
    for (std::string line_a, line_b;;) {
        bool more_a = bool(std::getline(in_a, line_a)), more_b = bool(std::getline(in_b, line_b));
        if (!more_a && !more_b)
            return "";
        if (more_a != more_b || line_a != line_b)
            return (more_a ? line_a : "(end)") + " instead of " + (more_b ? line_b : "(end)");
    }
}

// The program sets the locale from the system language: a German user's
// exports must hold the very bytes everyone else's do, a decimal point in
// every number, and his DXF import must read a drawing made anywhere.
TEST(SectionFiles, ExportsAndDxfImportIgnoreADecimalCommaLocale)
{
    TempDir dir;
    Workspace w;
    // Sections of all three kinds, with ground and a red line with 3 decimals, so every export has
    // numbers with fractions to write.
    section_t *latitude = w.add(w.wks->latitude_sections, SECTION_LATITUDE, "LK0+020.50", across(500.25, 300.75, 0.3));
    measure_irregular_ground(latitude);
    const double design[][2] = {{-7.25, 30.2}, {0, 30.345}, {7.5, 30.125}};
    for (const auto &d : design)
        add_point(latitude, latitude->red_line, d[0], d[1]);
    section_t *custom = w.add(w.wks->custom_sections, SECTION_CUSTOM, "C", across(0, 0, 1));
    measure_irregular_ground(custom);
    section_t *longitude = w.add(w.wks->longitude_sections, SECTION_LONGITUDE, "V", across(0, 0, 0));
    for (double s : {0.5, 20.25, 40.125})
        add_point(longitude, longitude->measurements, s, 57.3 - s / 100);

    int plain[3] = {1, 0, 0}, with_dmx[3] = {1, 1, 0};
    // files[0] is the path given to the export. The latitude HDM export also writes its DMX beside
    // it, which is listed second.
    const struct {
        const char *name;
        std::vector<std::string> files;
        std::function<int(const std::string &)> write;
    } exports[] = {
        {"DAT", {"a.dat"}, [&](const std::string &p) { return section_export_dat(w.wks, latitude, p.c_str(), 1); }},
        {"DXF", {"a.dxf"}, [&](const std::string &p) { return section_export_dxf(w.wks, latitude, p.c_str(), 0); }},
        {"latitude HDM and DMX", {"a.HDM", "a.DMX"},
         [&](const std::string &p) { return wks_export_latitude_sections(w.wks, p.c_str(), with_dmx); }},
        {"custom HDM", {"a.HDM"}, [&](const std::string &p) { return wks_export_custom_sections(w.wks, p.c_str(), plain); }},
        {"longitude DMX", {"a.DMX"},
         [&](const std::string &p) { return wks_export_longitude_sections(w.wks, p.c_str(), plain); }},
    };
    // Separate directories let both runs use the same file names.
    fs::create_directories(dir.path() / "c");
    fs::create_directories(dir.path() / "de");
    for (const auto &e : exports) {
        const std::string c = dir.file("c/" + e.files[0]), de = dir.file("de/" + e.files[0]);
        ASSERT_NE(e.write(c), 0) << e.name;
        {
            // The decimal-comma locale holds only for this block, and the macro fails the test if
            // the switch did not take.
            DecimalCommaLocale locale;
            ASSERT_DECIMAL_COMMA_LOCALE(locale);
            EXPECT_NE(e.write(de), 0) << e.name << ": " << section_last_message(latitude);
        }
        // Each file must contain a '.', and the comma run must match it byte for byte.
        for (const std::string &file : e.files) {
            const std::string written = read_bytes(dir.file("c/" + file));
            EXPECT_NE(written.find('.'), std::string::npos) << e.name << " " << file;
            EXPECT_EQ(first_difference(read_bytes(dir.file("de/" + file)), written), "") << e.name << " " << file;
        }
    }

    section_t *other = w.add(w.wks->custom_sections, SECTION_CUSTOM, "D", across(0, 0, 0));
    {
        DecimalCommaLocale locale;
        ASSERT_DECIMAL_COMMA_LOCALE(locale);
        // The DXF written under "C" is read back under the comma locale.
        ASSERT_NE(section_import_dxf(other, dir.file("c/a.dxf").c_str()), 0) << section_last_message(other);
    }
    std::vector<velmo_point_t> red = records(other->red_line);
    ASSERT_EQ(red.size(), 3u);
    for (size_t i = 0; i < red.size(); i++) {
        EXPECT_NEAR(red[i].u, design[i][0], 1e-5);
        EXPECT_NEAR(red[i].v, design[i][1], 1e-5);
    }
}

} // namespace
