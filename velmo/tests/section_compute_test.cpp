/*
 * Checks that computing a section from a cloud gives exactly the points of its slab, strip or
 * window, with plane coordinates that project back to world coordinates, and that its automatic
 * ground line follows the design surface. Expected values are found by brute force: all_points
 * decodes every point of every tile, and count_if with plane_coordinates or a chainage and offset
 * test counts the cloud points a section should hold. ProgressLog gathers the progress callback's
 * calls in static members, so a test clears it before each computation it inspects. Later tests
 * cover range changes, which points exports keep, batch exports and removed sections.
 */
#include "section_corridor.h"

#include "section_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace section_test;

namespace {

// Every point of a cloud, read the way the scene reads tiles.
std::vector<velmo_point_t> all_points(velmo_t *cloud)
{
    std::vector<velmo_point_t> points;
    TreeTableIter iter;
    TreeTableEntry entry;
    // Walks the cloud's tile table until the iterator stops returning CC_OK, decoding each entry
    // of each tile into a full point, so the result holds every point of the cloud.
    treetable_iter_init(&iter, cloud->tiles);
    while (treetable_iter_next(&iter, &entry) == CC_OK) {
        auto *tile = static_cast<tile_t *>(entry.value);
        for (size_t i = 0; i < array_size(tile->entries); i++) {
            velmo_point_t p{};
            velmo_read_point_osg(cloud, tile, item<tile_point_t>(tile->entries, i), &p);
            points.push_back(p);
        }
    }
    return points;
}

// Casts the std::count_if result to size_t so it can be compared directly with the size_t counts
// of section points.
size_t count_if(const std::vector<velmo_point_t> &points, const std::function<bool(const velmo_point_t &)> &f)
{
    return size_t(std::count_if(points.begin(), points.end(), f));
}

// Offset of a world point across a vertical section's plane, and along it.
void plane_coordinates(const section_t *s, const velmo_point_t &p, double *u, double *w)
{
    // Offsets are taken from the section centre, so u is the distance along axis_u and w the
    // distance across the plane along the normal; the height v is not needed here.
    double d[3] = {p.x - s->center[0], p.y - s->center[1], p.z - s->center[2]};
    *u = dot(d, s->axis_u);
    *w = dot(d, s->normal);
}

// Float u, v, w keep about seven digits of what they measure.
double float_tolerance(double magnitude)
{
    // Allows a few float steps plus a floor of 1e-6, so values near zero need not match exactly;
    // for example a magnitude of 12 gives 4e-7 * 12 + 1e-6 = 5.8e-6.
    return 4e-7 * std::fabs(magnitude) + 1e-6;
}

void expect_reverse_projection(section_t *s, const velmo_point_t &p, double tolerance)
{
    // Only u, v and w are set and x, y, z start at zero, so the world position must be rebuilt
    // from the plane coordinates alone; a zero return counts as failure.
    velmo_point_t back{};
    back.u = p.u;
    back.v = p.v;
    back.w = p.w;
    ASSERT_NE(section_rev_proj_point(s, &back), 0);
    EXPECT_NEAR(back.x, p.x, tolerance);
    EXPECT_NEAR(back.y, p.y, tolerance);
    EXPECT_NEAR(back.z, p.z, tolerance);
}

// The callback has no context argument, so what it records is held in static members, shared by
// every test that uses it.
struct ProgressLog {
    static std::vector<std::vector<int>> steps;
    static std::string message;
    static void record(int total, int current, const char *text)
    {
        // Each call keeps its total and current count, in the order the calls came.
        steps.push_back({total, current});
        // Only the text of the last call is kept.
        message = text;
    }
};
std::vector<std::vector<int>> ProgressLog::steps;
std::string ProgressLog::message;

TEST(SectionCompute, LatitudeSectionsHoldExactlyThePointsOfTheirSlab)
{
    Project p(CorridorFiles::curved());
    std::vector<velmo_point_t> cloud = all_points(p.cloud);
    // The reference must be the whole cloud, or the exact counts below would compare against too
    // few points.
    ASSERT_EQ(cloud.size(), p.spec().points);
    std::vector<double> rows = latitude_rows(10, 290, 40);
    // Rows come as two values per section, so there are half as many sections as values.
    int n = int(rows.size() / 2);
    // A thickness of 1.0 and a width of 24 give the slab checked below: w within plus or minus 0.5
    // and u within plus or minus 12.
    ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, n, rows.data(), 1.0, 24.0), n);
    for (int i = 0; i < n; i++) {
        section_t *s = item<section_t>(p.wks->latitude_sections, size_t(i));
        SCOPED_TRACE(s->name);
        ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
        std::vector<velmo_point_t> points = records(s->points);
        size_t expected = count_if(cloud, [&](const velmo_point_t &q) {
            double u, w;
            plane_coordinates(s, q, &u, &w);
            return u >= -12 && u <= 12 && w >= -0.5 && w <= 0.5;
        });
        // The count must match exactly: a tile holding any slab point that is left unread, or a
        // point outside the slab that is kept, would break it.
        EXPECT_EQ(points.size(), expected) << "the tiles read must hold every point of the slab";
        EXPECT_GT(points.size(), 500u);
        for (const velmo_point_t &q : points) {
            double u, w;
            plane_coordinates(s, q, &u, &w);
            // The bounds are compared as floats because u and w are stored as floats.
            ASSERT_GE(q.u, -12.0f);
            ASSERT_LE(q.u, 12.0f);
            ASSERT_GE(q.w, -0.5f);
            ASSERT_LE(q.w, 0.5f);
            ASSERT_NEAR(q.u, u, float_tolerance(u));
            ASSERT_NEAR(q.w, w, float_tolerance(w));
            // In a latitude section the height on the section is the world height, only cast to
            // float.
            ASSERT_EQ(q.v, float(q.z));
            // The error of the rebuilt point grows with the height, so the tolerance is taken from
            // z.
            expect_reverse_projection(s, q, float_tolerance(q.z) + 1e-5);
        }
    }
}

// The lowest ground points of a section are the surveyed ground: on the
// road, the footpaths and the flat ground beyond the ditches, the automatic
// ground line lies on the design surface.
TEST(SectionCompute, AutomaticGroundLineLiesOnTheDesignSurface)
{
    for (const Corridor *corridor : {&CorridorFiles::straight(), &CorridorFiles::curved()}) {
        Project p(*corridor);
        const lasgen::CorridorSpec &spec = p.spec();
        // Sections start and end 10 m inside the corridor, so every slab lies over surveyed
        // ground.
        std::vector<double> rows = latitude_rows(spec.start_chainage + 10, spec.start_chainage + spec.length - 10, 20);
        int n = int(rows.size() / 2);
        ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, n, rows.data(), 1.0, 40.0), n);
        for (int i = 0; i < n; i++) {
            section_t *s = item<section_t>(p.wks->latitude_sections, size_t(i));
            ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
            std::vector<velmo::GroundPoint> line = velmo::section_ground_line(p.wks, s, true);
            ASSERT_GT(line.size(), 80u) << s->name;
            int compared = 0;
            for (const velmo::GroundPoint &g : line) {
                double a = std::fabs(g.u);
                // Only bands clear of the breaks in the surface are compared; for example u = 4.0
                // lies in the footpath band and is compared, while u = 3.5 falls between bands and
                // is skipped.
                bool flat = a < 3.2 || (a > 3.8 && a < 4.8) || (a > 7.3 && a < 12.7);
                if (!flat)
                    continue;
                compared++;
                // The design height is taken at the section's chainage, rows[2 * i], and the
                // ground point's offset, within 2 cm.
                EXPECT_NEAR(g.v, lasgen::design_height(spec, rows[2 * i], g.u), 0.02) << s->name << " u " << g.u;
                // For a vertical section the ground line's height on the section and its world
                // height are the same value.
                EXPECT_EQ(g.z, g.v);
            }
            EXPECT_GT(compared, 60);
            // The ground line is expected in order of increasing offset u.
            EXPECT_TRUE(std::is_sorted(line.begin(), line.end(),
                                       [](const velmo::GroundPoint &a, const velmo::GroundPoint &b) {
                                           return a.u < b.u;
                                       }));
        }
    }
}

TEST(SectionCompute, LongitudeSectionsHoldTheStripAlongTheCentreLine)
{
    Project p(CorridorFiles::straight());
    std::vector<velmo_point_t> cloud = all_points(p.cloud);
    // Two strips, from chainage 1030.5 to 1090 and from 1100 to 1200; a width of 2.0 gives offsets
    // within plus or minus 1 m.
    double rows[] = {1030.5, 1090, 1100, 1200};
    ASSERT_EQ(wks_generate_road_longitude_sections(p.wks, p.road, 2, rows, 2.0), 2);
    const lasgen::CorridorSpec &spec = p.spec();
    for (size_t i = 0; i < 2; i++) {
        section_t *s = item<section_t>(p.wks->longitude_sections, i);
        SCOPED_TRACE(s->name);
        ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
        std::vector<velmo_point_t> points = records(s->points);
        // On a straight road the strip is a rectangle along the travel direction.
        double t[3] = {std::sin(spec.start_azimuth), std::cos(spec.start_azimuth), 0};
        // The right of the travel direction: an azimuth of 0 gives t = (0, 1), north, and right =
        // (1, 0), east.
        double right[3] = {t[1], -t[0], 0};
        auto chainage = [&](const velmo_point_t &q) {
            double d[3] = {q.x - spec.start_east, q.y - spec.start_north, 0};
            return spec.start_chainage + dot(d, t);
        };
        auto offset = [&](const velmo_point_t &q) {
            double d[3] = {q.x - spec.start_east, q.y - spec.start_north, 0};
            return dot(d, right);
        };
        // The road file keeps the azimuth to the arc second: a few tenths of a
        // millimetre of play at the strip's borders.
        auto strip = [&](double margin) {
            return count_if(cloud, [&](const velmo_point_t &q) {
                double c = chainage(q), o = offset(q);
                return c >= rows[2 * i] + margin && c <= rows[2 * i + 1] - margin && std::fabs(o) <= 1 - margin;
            });
        };
        // A strip shrunk by 2 mm gives a lower bound and one grown by 2 mm an upper bound, so
        // rounding at the borders is allowed without letting whole rows of points go missing.
        EXPECT_GE(points.size(), strip(0.002));
        EXPECT_LE(points.size(), strip(-0.002));
        for (const velmo_point_t &q : points) {
            ASSERT_GE(q.u, float(rows[2 * i]));
            ASSERT_LE(q.u, float(rows[2 * i + 1]));
            ASSERT_LE(std::fabs(q.w), 1.0f);
            // In a longitude section u is the chainage and w the offset from the centre line, both
            // within 3 mm.
            ASSERT_NEAR(q.u, chainage(q), 0.003);
            ASSERT_NEAR(q.w, offset(q), 0.003);
            expect_reverse_projection(s, q, float_tolerance(q.u) + 1e-5);
        }
        // Along the centre line the ground line follows the crown of the road,
        // whose lowest points lie at the strip's edges.
        std::vector<velmo::GroundPoint> line = velmo::section_ground_line(p.wks, s, true);
        ASSERT_GT(line.size(), 100u);
        for (const velmo::GroundPoint &g : line) {
            // The ground line must lie between the design height at the strip's edge, offset 1,
            // and at the crown, offset 0, each with 1 cm of play.
            EXPECT_GE(g.v, lasgen::design_height(spec, g.u, 1.0) - 0.01) << g.u;
            EXPECT_LE(g.v, lasgen::design_height(spec, g.u, 0.0) + 0.01) << g.u;
        }
    }
}

TEST(SectionCompute, LongitudeSectionsOnACurveKeepTheirPointsAtTheirOffset)
{
    Project p(CorridorFiles::curved());
    double rows[] = {40, 260};
    ASSERT_EQ(wks_generate_road_longitude_sections(p.wks, p.road, 1, rows, 1.0), 1);
    section_t *s = item<section_t>(p.wks->longitude_sections, 0);
    ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
    std::vector<velmo_point_t> points = records(s->points);
    // Only one section is checked, so it must hold enough points to be a real test.
    ASSERT_GT(points.size(), 10000u);
    road_t road;
    road_init(&road);
    // An alignment built again from the corridor spec gives a separate measure of each point's
    // chainage and offset.
    lasgen::build_alignment(p.spec(), &road);
    // Only every seventh point is checked, which keeps the test short while still covering the
    // whole curve.
    for (size_t i = 0; i < points.size(); i += 7) {
        const velmo_point_t &q = points[i];
        double chainage = 0, offset = 0;
        // The road functions take and give north before east, as road_l2xy does below.
        ASSERT_GE(road_xy2l(&road, q.y, q.x, &chainage, nullptr, nullptr, nullptr, &offset), 0);
        ASSERT_NEAR(q.u, chainage, 0.005);
        ASSERT_NEAR(q.w, offset, 0.005);
        // One-metre chords: a point beyond a bend's vertex is placed there.
        expect_reverse_projection(s, q, 0.005);
    }
    // The alignment built here is released once the checks are done.
    road_final(&road);
    // The chainages the files are written from, measured again from the
    // points kept, are those the computation gave them.
    const std::vector<velmo::GroundPoint> from_kept = velmo::section_ground_line(p.wks, s, true);
    // Once the kept points are released, the second ground line must be computed again from the
    // cloud, and it must match the first exactly.
    ASSERT_NE(wks_release_section_points(p.wks, nullptr), 0);
    const std::vector<velmo::GroundPoint> computed = velmo::section_ground_line(p.wks, s, true);
    ASSERT_EQ(from_kept.size(), computed.size());
    for (size_t i = 0; i < computed.size(); i++) {
        EXPECT_EQ(from_kept[i].u, computed[i].u) << i;
        EXPECT_EQ(from_kept[i].v, computed[i].v) << i;
    }
}

TEST(SectionCompute, CustomAndHorizontalSectionsCutTheirWindow)
{
    Project p(CorridorFiles::curved());
    std::vector<velmo_point_t> cloud = all_points(p.cloud);
    const lasgen::CorridorSpec &spec = p.spec();
    double east, north, azimuth;
    road_t road;
    road_init(&road);
    lasgen::build_alignment(spec, &road);
    // The road's position and azimuth at chainage 150 place both custom sections.
    road_l2xy(&road, 150, &north, &east, &azimuth);
    road_final(&road);
    // The normal points against the travel direction, so this vertical section cuts across the
    // road at chainage 150.
    double centre[3] = {east, north, 0}, normal[3] = {-std::sin(azimuth), -std::cos(azimuth), 0}, up[3] = {0, 0, 1};
    // The ranges are lopsided: from 0.25 behind the plane to 0.75 in front, and from 30 on one
    // side to 8 on the other.
    double buffer[2] = {-0.25, 0.75}, width[2] = {-30, 8};
    section_t *v = wks_add_custom_section(p.wks, "custom1", centre, normal, up, buffer, width);
    // A horizontal plan: its normal points up and its up axis points north, with a 0.4 m thick
    // layer and a 12 m window.
    double z[3] = {0, 0, 1}, north_up[3] = {0, 1, 0}, level[2] = {-0.2, 0.2}, window[2] = {-6, 6};
    // The plan is centred on the design height of the crown at chainage 150.
    double centre_h[3] = {east, north, lasgen::design_height(spec, 150, 0)};
    section_t *h = wks_add_custom_section(p.wks, "plan", centre_h, z, north_up, level, window);
    ASSERT_TRUE(v && h);
    for (section_t *s : {v, h}) {
        SCOPED_TRACE(s->name);
        ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
        std::vector<velmo_point_t> points = records(s->points);
        auto inside = [&](const velmo_point_t &q) {
            double d[3] = {q.x - s->center[0], q.y - s->center[1], q.z - s->center[2]};
            double u = dot(d, s->axis_u), w = dot(d, s->normal), vv = dot(d, s->axis_v);
            // For a horizontal section the width range limits both axes of the window, so v is
            // also kept within plus or minus 6.
            bool window_ok = s->type != SECTION_HORIZONTAL || (vv >= s->width_range[0] && vv <= s->width_range[1]);
            return u >= s->width_range[0] && u <= s->width_range[1] && w >= s->normal_range[0] &&
                   w <= s->normal_range[1] && window_ok;
        };
        EXPECT_EQ(points.size(), count_if(cloud, inside));
        EXPECT_GT(points.size(), 100u);
        for (const velmo_point_t &q : points) {
            ASSERT_TRUE(inside(q));
            if (s->type == SECTION_HORIZONTAL) {
                ASSERT_LE(std::fabs(q.v), 6.0f);
                // In a plan w is the height above the centre.
                ASSERT_NEAR(q.w, q.z - centre_h[2], 1e-5);
            } else {
                // For the vertical custom section, v is the world height cast to float.
                ASSERT_EQ(q.v, float(q.z));
            }
            expect_reverse_projection(s, q, float_tolerance(q.z) + 1e-5);
        }
    }
    // A plan has no profile, so it gives no ground line, while the vertical custom section gives
    // one.
    EXPECT_TRUE(velmo::section_ground_line(p.wks, h, true).empty()) << "a plan has no profile";
    EXPECT_FALSE(velmo::section_ground_line(p.wks, v, true).empty());
}

TEST(SectionCompute, ProgressIsReportedInTilesAndEmptySlabsStayEmpty)
{
    Project p(CorridorFiles::curved());
    // A single section at chainage 150, 40 m wide.
    double rows[] = {150, 0};
    ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, 1, rows, 1.0, 40.0), 1);
    section_t *s = item<section_t>(p.wks->latitude_sections, 0);
    ProgressLog::steps.clear();
    ASSERT_NE(wks_cal_section(p.wks, s, ProgressLog::record), 0);
    // Progress is reported per tile rather than per point, so there are at least a start and an
    // end step but no more than 20 steps.
    ASSERT_GE(ProgressLog::steps.size(), 2u);
    EXPECT_LE(ProgressLog::steps.size(), 20u);
    EXPECT_EQ(ProgressLog::message, "Computing section...");
    // The first step gives the total with current at 0, the last reaches the total, and no step
    // goes past its total.
    int total = ProgressLog::steps.front()[0];
    EXPECT_GE(total, 1);
    EXPECT_EQ(ProgressLog::steps.front()[1], 0);
    EXPECT_EQ(ProgressLog::steps.back()[1], total);
    for (const auto &step : ProgressLog::steps)
        EXPECT_LE(step[1], step[0]);

    // Far from the cloud: no tile is read and the section is empty.
    double far[3] = {0, 0, 0}, normal[3] = {0, -1, 0}, up[3] = {0, 0, 1}, r[2] = {-1, 1};
    section_t *lost = wks_add_custom_section(p.wks, "lost", far, normal, up, r, r);
    ProgressLog::steps.clear();
    ASSERT_NE(wks_cal_section(p.wks, lost, ProgressLog::record), 0);
    EXPECT_EQ(array_size(lost->points), 0u);
    ASSERT_FALSE(ProgressLog::steps.empty());
    // When no tile is read, the progress total is 0.
    EXPECT_EQ(ProgressLog::steps.back()[0], 0);
    EXPECT_TRUE(velmo::section_ground_line(p.wks, lost, true).empty());
    // A height asked of an empty ground line is NaN.
    EXPECT_TRUE(std::isnan(velmo::ground_height_at({}, 0)));
    // A null section or a null workspace makes the computation fail with 0.
    EXPECT_EQ(wks_cal_section(p.wks, nullptr, nullptr), 0);
    EXPECT_EQ(wks_cal_section(nullptr, s, nullptr), 0);
}

TEST(SectionCompute, NewRangesTakeEffectAtTheNextComputation)
{
    Project p(CorridorFiles::straight());
    double rows[] = {1100, 0};
    ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, 1, rows, 1.0, 40.0), 1);
    section_t *s = item<section_t>(p.wks->latitude_sections, 0);
    ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
    size_t before = array_size(s->points);
    // A pointer to the first record, together with a copy of it, shows below whether replaced
    // records stay readable.
    velmo_point_t *old_point = item<velmo_point_t>(s->points, 0);
    velmo_point_t kept = *old_point;

    double thicker[2] = {-1, 1}, narrow[2] = {-5, 5};
    // Doubling the thickness from 1.0 to 2.0 should about double the count, so a ratio of 2 is
    // allowed to be off by 0.3.
    ASSERT_NE(wks_modify_section_offset(p.wks, s, thicker), 0);
    ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
    size_t thick = array_size(s->points);
    EXPECT_NEAR(double(thick) / double(before), 2.0, 0.3);
    ASSERT_NE(wks_modify_section_width(p.wks, s, narrow), 0);
    ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
    for (const velmo_point_t &q : records(s->points))
        ASSERT_LE(std::fabs(q.u), 5.0f);
    // After two recomputations the old record still holds the same bytes, so arrays that are
    // replaced are kept, not freed.
    EXPECT_EQ(std::memcmp(old_point, &kept, sizeof kept), 0) << "replaced points stay readable";

    // A NaN bound or a missing range is refused, and the range set before, plus or minus 1, stays
    // in place.
    double bad[2] = {std::nan(""), 1};
    EXPECT_EQ(wks_modify_section_offset(p.wks, s, bad), 0);
    EXPECT_EQ(wks_modify_section_offset(p.wks, s, nullptr), 0);
    EXPECT_EQ(s->normal_range[0], -1.0);

    double lrows[] = {1010, 1190};
    ASSERT_EQ(wks_generate_road_longitude_sections(p.wks, p.road, 1, lrows, 1.0), 1);
    section_t *l = item<section_t>(p.wks->longitude_sections, 0);
    // The width range of a longitude section holds its chainages, so a width change is refused and
    // the start chainage of 1010 stays.
    EXPECT_EQ(wks_modify_section_width(p.wks, l, narrow), 0) << "a longitude section spans its chainages";
    EXPECT_EQ(l->width_range[0], 1010.0);
}

// Records in the arrays a section replaced and keeps readable.
size_t retired_records(const section_t *section)
{
    // Adds up the records in every array that the section replaced and still keeps.
    size_t records = 0;
    for (const Array *list : section->state->retired_arrays)
        records += array_size(list);
    return records;
}

// A batch of new sections is computed for its ground line without keeping
// every point in memory; a section on show gets its points recomputed.
TEST(SectionCompute, ExportKeepsPointsOnlyOfSectionsThatShowThem)
{
    Project p(CorridorFiles::straight());
    double rows[] = {1050, 0, 1150, 0};
    ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, 2, rows, 1.0, 40.0), 2);
    section_t *fresh = item<section_t>(p.wks->latitude_sections, 0);
    section_t *shown = item<section_t>(p.wks->latitude_sections, 1);
    ASSERT_NE(wks_cal_section(p.wks, shown, nullptr), 0);
    size_t count = array_size(shown->points);
    // The array pointer shows below whether an export replaced the array or kept it.
    Array *before = shown->points;
    ASSERT_NE(wks_export_section(p.wks, fresh), 0);
    ASSERT_NE(wks_export_section(p.wks, shown), 0);
    // A section that was never shown is exported without keeping its points.
    EXPECT_EQ(array_size(fresh->points), 0u);
    // Computed again with nothing changed, it keeps the records it shows
    // rather than piling up replaced ones until it is freed.
    EXPECT_EQ(shown->points, before);
    EXPECT_EQ(array_size(shown->points), count);
    EXPECT_EQ(retired_records(shown), 0u);
    // A narrower slab shows fewer points, in new records.
    double half[2] = {-10, 10};
    // The width shrinks from plus or minus 20 to plus or minus 10, so the slab keeps about half of
    // its points.
    ASSERT_NE(wks_modify_section_width(p.wks, shown, half), 0);
    ASSERT_NE(wks_export_section(p.wks, shown), 0);
    EXPECT_NE(shown->points, before);
    EXPECT_LT(array_size(shown->points), count);
    EXPECT_GT(array_size(shown->points), count / 3);
    // The one replaced array holds every record shown before, and it is the last array retired.
    EXPECT_EQ(retired_records(shown), count);
    EXPECT_EQ(shown->state->retired_arrays.back(), before) << "the replaced points stay readable";
    for (const velmo_point_t &q : records(shown->points))
        ASSERT_TRUE(q.u >= -10 && q.u <= 10) << q.u;
    std::vector<velmo::GroundPoint> line = velmo::section_ground_line(p.wks, fresh, true);
    ASSERT_GT(line.size(), 100u);
    // The fresh section's ground line at the centre line must lie within 2 cm of the design height
    // at chainage 1050, even though its points were not kept.
    EXPECT_NEAR(velmo::ground_height_at(line, 0), lasgen::design_height(p.spec(), 1050, 0), 0.02);
    EXPECT_EQ(array_size(fresh->points), 0u);
    EXPECT_EQ(wks_export_section(p.wks, nullptr), 0);
}

// Sections saved together, several at once, end as each saved alone does:
// the same ground line, the points kept only by those that showed some.
// Null, repeated and foreign sections in the list are passed over.
TEST(SectionCompute, SectionsExportedTogetherOnThreadsMatchThoseExportedAlone)
{
    // Two identical projects: in one each section is exported alone, in the other all are exported
    // in one call.
    Project alone(CorridorFiles::curved()), together(CorridorFiles::curved());
    std::vector<double> rows = latitude_rows(10, 290, 20);
    // One section more than the latitude rows give, for the longitude section placed last.
    const int n = int(rows.size() / 2) + 1; // and a longitude section, large enough to share among threads
    const double along[] = {0, 300};
    std::vector<section_t *> single, batch;
    for (Project *p : {&alone, &together}) {
        ASSERT_EQ(wks_generate_road_latitude_sections(p->wks, p->road, n - 1, rows.data(), 1.0, 40.0), n - 1);
        ASSERT_EQ(wks_generate_road_longitude_sections(p->wks, p->road, 1, along, 10.0), 1);
        // Sections 0 and 5 are shown in both projects, so only they should keep points after
        // export.
        for (int i : {0, 5})
            ASSERT_NE(wks_cal_section(p->wks, item<section_t>(p->wks->latitude_sections, size_t(i)), nullptr), 0);
    }
    for (int i = 0; i < n; i++) {
        const bool last = i == n - 1;
        single.push_back(last ? item<section_t>(alone.wks->longitude_sections, 0)
                              : item<section_t>(alone.wks->latitude_sections, size_t(i)));
        batch.push_back(last ? item<section_t>(together.wks->longitude_sections, 0)
                             : item<section_t>(together.wks->latitude_sections, size_t(i)));
        ASSERT_NE(wks_export_section(alone.wks, single.back()), 0);
    }
    std::vector<section_t *> list = batch;
    // A null, a repeat of batch[1] and a section of the other project go in at index 3; the count
    // of n shows all three are skipped.
    list.insert(list.begin() + 3, {nullptr, batch[1], single[2]});
    EXPECT_EQ(wks_export_sections(together.wks, list.data(), int(list.size())), n);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(single[i]->name);
        EXPECT_EQ(array_size(batch[i]->points), array_size(single[i]->points));
        EXPECT_EQ(array_size(batch[i]->points) > 0, i == 0 || i == 5);
        std::vector<velmo::GroundPoint> a = velmo::section_ground_line(alone.wks, single[i], true);
        std::vector<velmo::GroundPoint> b = velmo::section_ground_line(together.wks, batch[i], true);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_GT(a.size(), 100u);
        for (size_t k = 0; k < a.size(); k++)
            ASSERT_EQ(std::memcmp(&a[k], &b[k], sizeof a[k]), 0) << "point " << k;
    }
    // A null list, an empty count or a null workspace each give 0.
    EXPECT_EQ(wks_export_sections(together.wks, nullptr, 3), 0);
    EXPECT_EQ(wks_export_sections(together.wks, list.data(), 0), 0);
    EXPECT_EQ(wks_export_sections(nullptr, list.data(), int(list.size())), 0);
}

// A section the surveyor removed while a batch computed it is neither
// counted as saved nor written back: deleted (its row gone), or deleted and
// taken out of its list, as the program removes one.
TEST(SectionCompute, ExportsCountOnlyTheSectionsTheProjectKeeps)
{
    Project p(CorridorFiles::straight());
    std::vector<section_t *> list = latitude_sections(p, 1020, 1160, 20);
    const int n = int(list.size());
    // From 1020 to 1160 every 20 m gives eight sections.
    ASSERT_EQ(n, 8);
    section_t *deleted = list[1], *removed = list[4];
    // One section is only deleted and so stays in the list; the other is deleted and then taken
    // out of its list.
    ASSERT_NE(wks_save_remove_section(p.wks, deleted), 0);
    ASSERT_NE(wks_save_remove_section(p.wks, removed), 0);
    ASSERT_NE(wks_remove_section(p.wks, removed), 0);
    // Both removed sections are skipped, whether or not they are still in the list.
    EXPECT_EQ(wks_export_sections(p.wks, list.data(), n), n - 2);
    EXPECT_EQ(wks_export_sections(p.wks, &deleted, 1), 0);
    EXPECT_EQ(wks_export_sections(p.wks, &list[2], 1), 1);
    // After the project is saved and opened again, it holds two fewer latitude sections.
    ASSERT_NE(wks_export_project(p.wks), 0);
    p.reopen();
    EXPECT_EQ(array_size(p.wks->latitude_sections), size_t(n - 2));
}

} // namespace

// A centre line with one vertex far out along x or y (a damaged file) still
// gives the section of its near part, from a grid of bounded size: a long
// narrow grid neither overflows its row of cells nor grows with the distance.
TEST(SectionCompute, ALongitudeLineWithAFarVertexKeepsItsNearPart)
{
    Project p(CorridorFiles::straight());
    double rows[] = {1100, 1200};
    ASSERT_EQ(wks_generate_road_longitude_sections(p.wks, p.road, 1, rows, 2.0), 1);
    section_t *s = item<section_t>(p.wks->longitude_sections, 0);
    ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
    auto near_part = [s] {
        std::vector<velmo_point_t> points = records(s->points);
        // Points in the last half metre before chainage 1200 are left out of the count, since the
        // added far vertex begins there.
        return count_if(points, [](const velmo_point_t &q) { return q.u < 1199.5f; });
    };
    const size_t expected = near_part();
    ASSERT_GT(expected, 1000u);
    // Vertices are stored as three doubles each, so the last vertex starts three values before the
    // end.
    const std::vector<double> line(s->vertices, s->vertices + 3 * s->vertex_count);
    const size_t last = line.size() - 3;
    // Onwards along the axis nearest the road's way, so that the far segment
    // takes no point before the end.
    const double dx = line[last] - line[last - 3], dy = line[last + 1] - line[last - 2];
    const bool along_x = std::fabs(dx) >= std::fabs(dy);
    // The far vertex continues along the axis that the last segment moves along most, in the same
    // sign, so that segment takes no point before the end.
    const double way = (along_x ? dx : dy) > 0 ? 1.0 : -1.0;
    // The distances grow up to 9.4e25, so a grid sized by the line's extent would be far too
    // large.
    for (double far : {1e10, 1e12, 9.4e25}) {
        std::vector<double> longer = line;
        longer.insert(longer.end(), {line[last] + (along_x ? way * far : 0.0),
                                     line[last + 1] + (along_x ? 0.0 : way * far), line[last + 2] + 1.0});
        // The vertex buffer is resized with realloc, so it must come from the malloc family.
        auto *vertices = static_cast<double *>(std::realloc(s->vertices, longer.size() * sizeof(double)));
        ASSERT_NE(vertices, nullptr);
        std::copy(longer.begin(), longer.end(), vertices);
        s->vertices = vertices;
        s->vertex_count = int(longer.size() / 3);
        ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0) << far;
        // However far the vertex lies, the near part holds exactly the points it held before.
        EXPECT_EQ(expected, near_part()) << far;
    }
}
