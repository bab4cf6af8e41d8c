// Longitude sections along bends: the chainages and centre-line positions
// their files give must be the road's own, on its arcs and transitions of
// either hand, at the half millimetre, whatever the slab's width and however
// far along the road.  The road library's projection is the judge.
#include "section_corridor.h"

#include "ezdxf_reader.h"
#include "las_writer.h"
#include "project_files.h"
#include "temp_dir.h"
#include "test_workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace section_test;

namespace {

// A file's millimetre rounds a true number by at most half of one.
const double HALF_MM = 0.0005 + 1e-9;
const double BIN = 0.25; // the automatic ground line's bins along the chainage
const int RIGHT = 1, LEFT = 0;
// The LAS files' offset: east, north, height.
const double ORIGIN[3] = {500000, 4000000, 0};

struct Element {
    int type;
    double length, start_radius, end_radius;
    int hand;
};

struct Bend {
    const char *name;
    std::vector<Element> elements;
};

Element line(double length) { return {HORIZON_LINE, length, 0, 0, RIGHT}; }
Element arc(double length, double radius, int hand) { return {HORIZON_CIRCLE, length, radius, radius, hand}; }
Element spiral(double length, double from, double to, int hand) { return {HORIZON_TRANSITION, length, from, to, hand}; }

// A bend of a radius between two transitions and short straights.
Bend bend(const char *name, double radius, double transition, int hand)
{
    return {name,
            {line(15), spiral(transition, 0, radius, hand), arc(40, radius, hand), spiral(transition, radius, 0, hand),
             line(15)}};
}

const std::vector<Bend> &bends()
{
    static const std::vector<Bend> all = {
        {"straight", {line(120)}},
        bend("R 60 right", 60, 20, RIGHT),
        bend("R 60 left", 60, 20, LEFT),
        bend("R 150 right", 150, 40, RIGHT),
        bend("R 150 left", 150, 40, LEFT),
        bend("R 15 hairpin", 15, 10, RIGHT),
        {"reverse curve",
         {line(10), spiral(20, 0, 60, RIGHT), arc(30, 60, RIGHT), spiral(20, 60, 0, RIGHT), spiral(30, 0, 150, LEFT),
          arc(30, 150, LEFT), spiral(30, 150, 0, LEFT), line(10)}},
    };
    return all;
}

void build_road(const std::vector<Element> &elements, double start_chainage, road_t *road)
{
    horizon_element_t start{};
    start.type = HORIZON_START;
    start.start_x = ORIGIN[1]; // north
    start.start_y = ORIGIN[0]; // east
    start.start_azimuth = 0.6;
    start.start_chainage = start_chainage;
    road_insert_horizon(road, &start, 0);
    for (const Element &e : elements) {
        horizon_element_t h{};
        h.type = e.type;
        h.length = e.length;
        h.radius = e.type == HORIZON_CIRCLE ? e.start_radius : 0;
        h.start_radius = e.start_radius;
        h.end_radius = e.end_radius;
        h.direction = e.hand;
        road_insert_horizon(road, &h, road_number_horizon(road));
    }
    road_apply_horizon(road);
}

double road_length(const road_t *road)
{
    const horizon_element_t *last = road_horizon(const_cast<road_t *>(road), road_number_horizon(road) - 1);
    return last->start_chainage + last->length;
}

// Ground points spread over 3.5 m on each side of the road, the length of
// the road: some lie beyond the ends of the sections cut along it.
std::vector<velmo::LasPoint> corridor_points(const road_t *road, double start)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> along(start, road_length(road)), across(-3.5, 3.5), noise(0, 0.02);
    std::vector<velmo::LasPoint> points(size_t((road_length(road) - start) * 7 * 12));
    for (velmo::LasPoint &p : points) {
        double north = 0, east = 0;
        road_lo2xy(road, along(random), across(random), &north, &east, nullptr);
        p.X = int32_t(std::lround((east - ORIGIN[0]) * 1000));
        p.Y = int32_t(std::lround((north - ORIGIN[1]) * 1000));
        p.Z = int32_t(std::lround((100 + noise(random) - ORIGIN[2]) * 1000));
        p.classification = 2;
        p.return_number = p.number_of_returns = 1;
    }
    return points;
}

void write_las(const std::string &path, const std::vector<velmo::LasPoint> &points)
{
    velmo::LasWriteSpec spec;
    spec.point_format = 1;
    spec.sync = false;
    for (int a = 0; a < 3; a++) {
        spec.scale[a] = 0.001;
        spec.offset[a] = ORIGIN[a];
    }
    std::string error;
    auto writer = velmo::LasWriter::create(path, spec, &error);
    ASSERT_TRUE(writer) << error;
    for (const velmo::LasPoint &p : points)
        writer->write(p);
    ASSERT_TRUE(writer->finish()) << writer->error();
}

// A copy of a road's centre line, to judge by after the workspace's road
// changed.
void copy_road(const road_t *from, road_t *to)
{
    road_init(to);
    for (int i = 0; i < road_number_horizon(from); i++)
        road_insert_horizon(to, road_horizon(const_cast<road_t *>(from), i), i);
    road_apply_horizon(to);
}

// A project of a cloud along a bend and the bend as its road, with two
// longitude sections over the road but its first and last 5 m: 4 m thick,
// then 1 m.
class BendProject {
public:
    BendProject(const Bend &bend, double start)
    {
        road_t built;
        road_init(&built);
        build_road(bend.elements, start, &built);
        points_ = corridor_points(&built, start);
        write_las(dir_.file("bend.las"), points_);
        EXPECT_EQ(0, road_export_haidi(&built, pm().c_str()));
        road_final(&built);
        wks = new_workspace();
        EXPECT_NE(wks_create_project(wks, 0, project_.c_str()), 0);
        EXPECT_NE(wks_import_velmo(wks, dir_.file("bend.las").c_str(), nullptr), nullptr);
        road = wks_import_road(wks, pm().c_str(), 0);
        EXPECT_NE(road, nullptr);
        if (!road)
            return;
        const double range[2] = {start + 5, road_length(&road->road) - 5};
        EXPECT_EQ(wks_generate_road_longitude_sections(wks, road, 1, range, 4.0), 1);
        EXPECT_EQ(wks_generate_road_longitude_sections(wks, road, 1, range, 1.0), 1);
        wks_export_project(wks);
    }
    ~BendProject() { close(); }
    BendProject(const BendProject &) = delete;
    BendProject &operator=(const BendProject &) = delete;

    section_t *section(size_t i) const { return item<section_t>(wks->longitude_sections, i); }
    std::string pm() const { return dir_.file("bend.pm"); }
    const std::string &project() const { return project_; }
    std::string file(const std::string &name) const { return dir_.file(name); }

    // The world positions of the cloud's points as the project reads them.
    std::vector<std::pair<double, double>> cloud() const
    {
        std::vector<std::pair<double, double>> xy;
        for (const velmo::LasPoint &p : points_)
            xy.push_back({ORIGIN[0] + p.X * 0.001, ORIGIN[1] + p.Y * 0.001});
        return xy;
    }

    void close()
    {
        if (wks)
            wks_destroy(wks);
        wks = nullptr;
    }

    // Opens the project again as the program does: clouds, roads, sections.
    void reopen()
    {
        close();
        wks = new_workspace();
        ASSERT_NE(wks_open_project(wks, project_.c_str()), 0);
        velmo_open_file(item<velmo_t>(wks->clouds, 0));
        wks_update_bounding_box(wks);
        road = item<wks_road_t>(wks->roads, 0);
        road_open_file(road, road->path, road->format);
        for (size_t i = 0; i < array_size(wks->longitude_sections); i++)
            wks_import_section(wks, section(i));
    }

    wks_t *wks = nullptr;
    wks_road_t *road = nullptr;

private:
    TempDir dir_;
    std::string project_ = dir_.file("bend.qpj");
    std::vector<velmo::LasPoint> points_;
};

double chainage_on(const road_t *road, double x, double y, double *offset = nullptr)
{
    double chainage = NAN;
    EXPECT_GE(road_xy2l(road, y, x, &chainage, nullptr, nullptr, nullptr, offset), 0) << x << ", " << y;
    return chainage;
}

// The section holds every point of the cloud whose foot on the road lies
// in its chainage range and whose offset lies in its slab, and each point's
// chainage in the drawing is the road's chainage of its world position.
void expect_points_on_road(BendProject &p, section_t *s, const road_t *road)
{
    ASSERT_NE(wks_cal_section(p.wks, s, nullptr), 0);
    size_t in_slab = 0;
    for (const auto &[x, y] : p.cloud()) {
        double offset = 0, chainage = chainage_on(road, x, y, &offset);
        in_slab += chainage >= s->width_range[0] && chainage <= s->width_range[1] &&
                   offset >= s->normal_range[0] && offset <= s->normal_range[1];
    }
    const std::vector<velmo_point_t> points = records(s->points);
    EXPECT_EQ(points.size(), in_slab) << "points in the slab on the road";
    const std::string dxf = p.file("section.dxf");
    ASSERT_NE(section_export_dxf(p.wks, s, dxf.c_str(), 0), 0) << section_last_message(s);
    const std::vector<std::string> numbers = ezdxf_coordinates(dxf);
    ASSERT_GE(numbers.size(), points.size());
    size_t off = 0;
    double worst = 0;
    for (size_t i = 0; i < points.size(); i++) {
        double u = 0;
        ASSERT_EQ(std::sscanf(numbers[i].c_str(), "POINTS %lf", &u), 1) << numbers[i];
        const double miss = std::fabs(u - chainage_on(road, points[i].x, points[i].y));
        off += miss > HALF_MM;
        worst = std::fmax(worst, miss);
    }
    EXPECT_EQ(off, 0u) << "of " << points.size() << " points more than half a millimetre off their chainage, up to "
                       << worst * 1000 << " mm";
}

// The DAT file's ground vertices, "n,,east,north,elevation".
std::vector<std::pair<double, double>> dat_vertices(BendProject &p, section_t *s)
{
    const std::string dat = p.file("ground.dat");
    EXPECT_NE(section_export_dat(p.wks, s, dat.c_str(), 0), 0) << section_last_message(s);
    std::vector<std::pair<double, double>> vertices;
    std::ifstream in(dat);
    for (std::string text; std::getline(in, text);) {
        int n = 0;
        double x = 0, y = 0, z = 0;
        EXPECT_EQ(std::sscanf(text.c_str(), "%d,,%lf,%lf,%lf", &n, &x, &y, &z), 4) << text;
        vertices.push_back({x, y});
    }
    EXPECT_GT(vertices.size(), 100u);
    return vertices;
}

// The centre-line point of a bin of the automatic ground line, whose centre
// is the chainage nearest a vertex's.
double bin_centre(double chainage)
{
    return (std::floor(chainage / BIN) + 0.5) * BIN;
}

// The automatic ground line's vertices lie on the road at their bins'
// centres.
void expect_ground_on_road(BendProject &p, section_t *s, const road_t *road)
{
    size_t off = 0;
    double worst = 0;
    for (const auto &[x, y] : dat_vertices(p, s)) {
        double north = 0, east = 0;
        ASSERT_GE(road_l2xy(road, bin_centre(chainage_on(road, x, y)), &north, &east, nullptr), 0);
        const double miss = std::fmax(std::fabs(x - east), std::fabs(y - north));
        off += miss > HALF_MM;
        worst = std::fmax(worst, miss);
    }
    EXPECT_EQ(off, 0u) << "ground vertices off the road by up to " << worst * 1000 << " mm";
}

// Stations of the measurements, picked from the section's points farthest
// off the centre line every 5 m, in the DMX file.
void expect_stations_on_road(BendProject &p, section_t *s, const road_t *road)
{
    const std::vector<velmo_point_t> points = records(s->points);
    std::vector<velmo_point_t> picked;
    for (double from = s->width_range[0]; from + 5 <= s->width_range[1]; from += 5) {
        const velmo_point_t *farthest = nullptr;
        for (const velmo_point_t &q : points)
            if (q.u >= from && q.u < from + 5 && (!farthest || std::fabs(q.w) > std::fabs(farthest->w)))
                farthest = &q;
        ASSERT_NE(farthest, nullptr);
        picked.push_back(*farthest);
        ASSERT_NE(section_add_meas(s, farthest), nullptr);
    }
    const std::string dmx = p.file("profile.dmx");
    const int options[3] = {1, 0, 0};
    ASSERT_EQ(wks_export_longitude_sections(p.wks, dmx.c_str(), options), 1);
    std::ifstream in(dmx);
    std::string text;
    std::getline(in, text);
    std::vector<double> stations;
    for (double station = 0, height = 0; std::getline(in, text);) {
        ASSERT_EQ(std::sscanf(text.c_str(), "%lf %lf", &station, &height), 2) << text;
        stations.push_back(station);
    }
    ASSERT_EQ(stations.size(), picked.size());
    for (size_t i = 0; i < picked.size(); i++)
        EXPECT_NEAR(stations[i], chainage_on(road, picked[i].x, picked[i].y), HALF_MM)
            << "measurement " << i << " at offset " << picked[i].w;
}

// The automatic ground line's vertices lie on the section's 1 m chords.
void expect_ground_on_chords(BendProject &p, section_t *s, const road_t *road)
{
    const double *v = s->vertices;
    for (const auto &[x, y] : dat_vertices(p, s)) {
        const double u = bin_centre(chainage_on(road, x, y));
        int k = 0;
        while (k + 2 < s->vertex_count && v[3 * (k + 1) + 2] <= u)
            k++;
        const double *a = v + 3 * k, *b = a + 3;
        const double t = (u - a[2]) / (b[2] - a[2]);
        EXPECT_NEAR(x, a[0] + t * (b[0] - a[0]), HALF_MM);
        EXPECT_NEAR(y, a[1] + t * (b[1] - a[1]), HALF_MM);
    }
}

} // namespace

TEST(SectionCurveChainage, FilesGiveTheRoadsOwnChainagesAndLineOnBendsOfEitherHand)
{
    ASSERT_TRUE(have_ezdxf()) << "/usr/bin/python3 with ezdxf is not installed (tools/install-deps.sh installs it)";
    for (const Bend &b : bends())
        for (double start : {1000.0, 120000.0}) {
            SCOPED_TRACE(std::string(b.name) + " from " + std::to_string(start));
            BendProject p(b, start);
            ASSERT_NE(p.road, nullptr);
            const road_t *road = &p.road->road;
            for (size_t i : {0, 1}) {
                SCOPED_TRACE(i == 0 ? "4 m slab" : "1 m slab");
                expect_points_on_road(p, p.section(i), road);
                expect_ground_on_road(p, p.section(i), road);
            }
            expect_stations_on_road(p, p.section(0), road);
        }
}

// A section measures on its road as the road was when it was cut, whatever
// the alignment editor does to the road later; a project opened again finds
// that road by the id the section records (by its centre line in a project
// older than the record), unless the road has changed since: the section
// then keeps to its 1 m chords.
TEST(SectionCurveChainage, ASectionKeepsItsRoadAsCutUntilTheRoadChanges)
{
    ASSERT_TRUE(have_ezdxf()) << "/usr/bin/python3 with ezdxf is not installed (tools/install-deps.sh installs it)";
    BendProject p(bends()[1], 1000.0);
    ASSERT_NE(p.road, nullptr);
    road_t as_cut;
    copy_road(&p.road->road, &as_cut);
    horizon_element_t *circle = road_horizon(&p.road->road, 3);
    ASSERT_EQ(circle->type, HORIZON_CIRCLE);
    circle->radius = 80;
    road_apply_horizon(&p.road->road);
    {
        SCOPED_TRACE("edited after the cut");
        expect_points_on_road(p, p.section(0), &as_cut);
        expect_ground_on_road(p, p.section(1), &as_cut);
    }
    ASSERT_NE(wks_export_project(p.wks), 0);
    {
        SCOPED_TRACE("reopened: the road file is the road as cut");
        p.reopen();
        expect_points_on_road(p, p.section(0), &as_cut);
        expect_ground_on_road(p, p.section(1), &as_cut);
    }
    {
        SCOPED_TRACE("reopened as an older project, which records no road");
        p.close();
        project_test::sql(p.project(), "alter table sections drop column road");
        p.reopen();
        expect_points_on_road(p, p.section(0), &as_cut);
        expect_ground_on_road(p, p.section(1), &as_cut);
    }
    {
        SCOPED_TRACE("reopened with the road's file changed");
        road_t edited;
        copy_road(&as_cut, &edited);
        road_horizon(&edited, 3)->radius = 80;
        road_apply_horizon(&edited);
        p.close();
        ASSERT_EQ(0, road_export_haidi(&edited, p.pm().c_str()));
        road_final(&edited);
        p.reopen();
        expect_ground_on_chords(p, p.section(1), &as_cut);
    }
    road_final(&as_cut);
}
