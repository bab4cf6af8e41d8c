// The automatic ground line of sections over several clouds of one road: a
// point is judged by what its own cloud says.  A cloud that holds ground
// points (classes 2 and 11) gives those alone, so its tree crowns never
// become ground; a cloud without any gives every point.  A section shown
// with its points and one computed for its files alone give the same line.
#include "las_writer.h"
#include "lasgen.h"
#include "section_plane.h"
#include "section_state.h"
#include "temp_dir.h"
#include "test_workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The road: a line, a transition, a circle, a transition and a line from
// K1+000 to K1+100.
const double FIRST_CHAINAGE = 1000, LAST_CHAINAGE = 1100;
const double GROUND_HALF_WIDTH = 15;   // m either side of the centre line
const double CROWN_RADIUS = 1.5;       // m; no ground is seen under a crown
const double POINTS_PER_M2 = 40;
const double BIN = 0.25;               // the ground line's bin along u (m)
const double LATITUDE_CHAINAGES[] = {1020, 1030, 1050, 1060, 1080};

lasgen::CorridorSpec road_spec()
{
    lasgen::CorridorSpec spec;
    spec.alignment = lasgen::Alignment::curved;
    spec.start_chainage = FIRST_CHAINAGE;
    spec.length = LAST_CHAINAGE - FIRST_CHAINAGE;
    spec.transition_length = 20;
    return spec;
}

// The classes a cloud's points carry.
enum class Classes {
    none,         // every point 0: never classified
    unclassified, // every point 1
    classified,   // ground 11 on the road, 2 beside it; crowns 5
    from_middle,  // classified from K1+050 on, 1 before it
};

struct Crown {
    double chainage, offset;
};

struct CloudSpec {
    double from, to; // chainages its ground spans
    Classes classes;
    std::vector<Crown> crowns;
    double density;
};

bool classified_at(const CloudSpec &cloud, double chainage)
{
    return cloud.classes == Classes::classified || (cloud.classes == Classes::from_middle && chainage >= 1050);
}

// What the engine must find of the cloud: whether it holds ground points.
bool holds_ground(const CloudSpec &cloud)
{
    return cloud.classes == Classes::classified || cloud.classes == Classes::from_middle;
}

uint8_t class_at(const CloudSpec &cloud, double chainage, double offset, bool crown)
{
    if (cloud.classes == Classes::none)
        return 0;
    if (!classified_at(cloud, chainage))
        return 1;
    return crown ? 5 : std::fabs(offset) < 3.5 ? 11 : 2;
}

bool under_crown(const CloudSpec &cloud, double chainage, double offset)
{
    for (const Crown &c : cloud.crowns)
        if (std::hypot(chainage - c.chainage, offset - c.offset) < CROWN_RADIUS)
            return true;
    return false;
}

double ground_height(double chainage, double offset)
{
    return 100 + 0.01 * (chainage - FIRST_CHAINAGE) - 0.02 * std::fabs(offset);
}

// Writes the cloud as a LAS file whose points carry `tag` as their red,
// so that the test knows each section point's cloud.
void write_cloud(const road_t *road, const CloudSpec &cloud, uint16_t tag, int seed, const std::string &path)
{
    velmo::LasWriteSpec spec;
    spec.point_format = 3;
    spec.offset[0] = 500000;
    spec.offset[1] = 4000000;
    std::string error;
    auto writer = velmo::LasWriter::create(path, spec, &error);
    ASSERT_TRUE(writer) << error;
    std::mt19937 random{uint32_t(seed)};
    std::uniform_real_distribution<double> unit(0, 1);
    auto add = [&](double chainage, double offset, double z, bool crown) {
        double north = 0, east = 0, azimuth = 0;
        road_lo2xy(road, chainage, offset, &north, &east, &azimuth);
        velmo::LasPoint p;
        p.X = int32_t(std::lround((east - spec.offset[0]) / spec.scale[0]));
        p.Y = int32_t(std::lround((north - spec.offset[1]) / spec.scale[1]));
        p.Z = int32_t(std::lround(z / spec.scale[2]));
        p.classification = class_at(cloud, chainage, offset, crown);
        p.red = tag;
        p.has_colour = true;
        ASSERT_TRUE(writer->write(p)) << writer->error();
    };
    const double length = cloud.to - cloud.from, width = 2 * GROUND_HALF_WIDTH;
    for (long i = 0; i < long(cloud.density * length * width); i++) {
        const double chainage = cloud.from + length * unit(random), offset = width * (unit(random) - 0.5);
        if (!under_crown(cloud, chainage, offset))
            add(chainage, offset, ground_height(chainage, offset) + 0.04 * (unit(random) - 0.5), false);
    }
    for (const Crown &c : cloud.crowns)
        for (long i = 0; i < long(cloud.density * M_PI * CROWN_RADIUS * CROWN_RADIUS); i++) {
            const double r = CROWN_RADIUS * std::sqrt(unit(random)), a = 2 * M_PI * unit(random);
            const double chainage = c.chainage + r * std::cos(a), offset = c.offset + r * std::sin(a);
            add(chainage, offset, ground_height(c.chainage, c.offset) + 4 + 2 * unit(random), true);
        }
    ASSERT_TRUE(writer->finish()) << writer->error();
}

// A project of the clouds and the road, with a latitude section at each
// of LATITUDE_CHAINAGES and a longitude section over the whole road.
struct Survey {
    Survey(const TempDir &dir, const std::vector<CloudSpec> &clouds) : project(dir.file("survey.qpj"))
    {
        const lasgen::CorridorSpec spec = road_spec();
        road_t road;
        road_init(&road);
        lasgen::build_alignment(spec, &road);
        const std::string pm = dir.file("road.pm");
        EXPECT_EQ(road_export_haidi(&road, pm.c_str()), 0);
        for (size_t i = 0; i < clouds.size(); i++) {
            const std::string las = dir.file("cloud" + std::to_string(i) + ".las");
            write_cloud(&road, clouds[i], uint16_t(i + 1), int(i) + 11, las);
            paths.push_back(las);
        }
        road_final(&road);
        EXPECT_NE(wks_create_project(ws.wks, 0, project.c_str()), 0);
        for (const std::string &las : paths)
            EXPECT_NE(wks_import_velmo(ws.wks, las.c_str(), nullptr), nullptr) << las;
        wks_road_t *imported = wks_import_road(ws.wks, pm.c_str(), 0);
        std::vector<double> rows;
        for (double chainage : LATITUDE_CHAINAGES)
            rows.insert(rows.end(), {chainage, 0});
        const int count = int(rows.size() / 2);
        EXPECT_EQ(wks_generate_road_latitude_sections(ws.wks, imported, count, rows.data(), 1.0, 40.0), count);
        const double along[] = {FIRST_CHAINAGE, LAST_CHAINAGE};
        EXPECT_EQ(wks_generate_road_longitude_sections(ws.wks, imported, 1, along, 1.0), 1);
        EXPECT_NE(wks_export_project(ws.wks), 0);
        list_sections();
    }

    // Closes the workspace and opens the project again as the program does.
    void reopen()
    {
        ws.reopen(project);
        for (size_t i = 0; i < array_size(ws.wks->clouds); i++)
            EXPECT_NE(velmo_open_file(item<velmo_t>(ws.wks->clouds, i)), 0);
        wks_update_bounding_box(ws.wks);
        wks_road_t *road = item<wks_road_t>(ws.wks->roads, 0);
        EXPECT_NE(road_open_file(road, road->path, road->format), 0);
        list_sections();
        for (section_t *s : sections)
            wks_import_section(ws.wks, s);
    }

    void list_sections()
    {
        sections.clear();
        for (Array *list : {ws.wks->latitude_sections, ws.wks->longitude_sections})
            for (size_t i = 0; i < array_size(list); i++)
                sections.push_back(item<section_t>(list, i));
    }

    std::string project;
    Workspace ws;
    std::vector<std::string> paths;
    std::vector<section_t *> sections;
};

bool ground_class(uint8_t classification)
{
    return classification == 2 || classification == 11;
}

// What a surveyor reads off a section's points: the bins along u, each
// with the heights of its ground candidates, and the bins that hold points
// of a cloud without classes or only points no cloud lets be ground.
struct Bins {
    std::map<long long, std::vector<double>> candidates;
    std::set<long long> unclassified, without_ground;
};

Bins bins_of(const section_t *section, const std::vector<velmo_point_t> &points,
             const std::vector<CloudSpec> &clouds)
{
    const velmo::SectionPlane plane(section);
    Bins bins;
    std::set<long long> held;
    size_t misread = 0;
    for (const velmo_point_t &p : points) {
        const CloudSpec &cloud = clouds.at(size_t(p.red) - 1);
        misread += p.cloud_classified != (holds_ground(cloud) ? 1 : 0);
        const velmo::PlanePoint at = plane.at(p);
        const long long bin = (long long)std::floor(at.u / BIN);
        held.insert(bin);
        if (!holds_ground(cloud))
            bins.unclassified.insert(bin);
        if (!holds_ground(cloud) || ground_class(p.classification))
            bins.candidates[bin].push_back(at.v);
    }
    EXPECT_EQ(misread, 0u) << "points whose record misstates whether their cloud is classified, of "
                           << points.size();
    for (long long bin : held)
        if (!bins.candidates.count(bin))
            bins.without_ground.insert(bin);
    return bins;
}

// In every bin, the lowest tenth of its candidates' heights.
std::vector<std::pair<double, double>> line_by_definition(Bins bins)
{
    std::vector<std::pair<double, double>> line;
    for (auto &[bin, heights] : bins.candidates) {
        std::sort(heights.begin(), heights.end());
        line.emplace_back((double(bin) + 0.5) * BIN, heights[size_t(0.1 * double(heights.size() - 1))]);
    }
    return line;
}

void expect_line(const std::vector<velmo::GroundPoint> &line, const Bins &bins, const char *path)
{
    SCOPED_TRACE(path);
    const std::vector<std::pair<double, double>> expected = line_by_definition(bins);
    std::set<long long> vertices;
    for (const velmo::GroundPoint &g : line)
        vertices.insert((long long)std::floor(g.u / BIN));
    size_t missing = 0, crowns = 0;
    for (long long bin : bins.unclassified)
        missing += vertices.count(bin) == 0;
    for (long long bin : bins.without_ground)
        crowns += vertices.count(bin);
    EXPECT_EQ(missing, 0u) << "bins of a cloud without classes that have no vertex, of " << bins.unclassified.size();
    EXPECT_EQ(crowns, 0u) << "vertices in bins without ground points, of " << bins.without_ground.size();
    ASSERT_EQ(line.size(), expected.size());
    for (size_t i = 0; i < line.size(); i++) {
        EXPECT_EQ(line[i].u, expected[i].first) << i;
        EXPECT_EQ(line[i].v, expected[i].second) << i;
    }
}

std::vector<velmo_point_t> records(Array *list)
{
    std::vector<velmo_point_t> out;
    for (size_t i = 0; i < array_size(list); i++)
        out.push_back(*item<velmo_point_t>(list, i));
    return out;
}

TEST(SectionGroundLine, EachPointIsGroundByWhatItsOwnCloudSays)
{
    const Classes classified = Classes::classified, unclassified = Classes::unclassified;
    const struct {
        const char *survey;
        std::vector<CloudSpec> clouds;
        bool crown_alone; // some bin holds only a classified cloud's crown
    } cases[] = {
        {"side by side: the west cloud unclassified",
         {{1000, 1050, unclassified, {{1020, 0}, {1030, 8}}, POINTS_PER_M2},
          {1050, 1100, classified, {{1060, 0}, {1080, -8}}, POINTS_PER_M2}},
         true},
        {"overlapping: an unclassified survey over a classified one",
         {{1000, 1100, unclassified, {}, POINTS_PER_M2},
          {1000, 1100, classified, {{1030, 8}, {1060, 0}}, POINTS_PER_M2}},
         false},
        {"classified, with crowns beyond the ground's ends and in the middle",
         {{1000, 1094, classified, {{1030, 18}, {1060, 0}, {1097, 0}}, POINTS_PER_M2}},
         true},
        {"only clouds without classes",
         {{1000, 1060, Classes::none, {{1030, 8}}, POINTS_PER_M2},
          {1040, 1100, unclassified, {{1060, 0}}, POINTS_PER_M2}},
         false},
        {"classified over the east half of its extent only",
         {{1000, 1100, Classes::from_middle, {{1030, 8}, {1060, 0}}, POINTS_PER_M2}},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.survey);
        TempDir dir;
        Survey survey(dir, c.clouds);
        ASSERT_EQ(survey.sections.size(), std::size(LATITUDE_CHAINAGES) + 1);
        // Computed for the files alone, on the batch's threads.
        ASSERT_EQ(wks_export_sections(survey.ws.wks, survey.sections.data(), int(survey.sections.size())),
                  int(survey.sections.size()));
        std::vector<std::vector<velmo::GroundPoint>> not_kept;
        for (section_t *s : survey.sections) {
            ASSERT_EQ(array_size(s->points), 0u) << s->name;
            not_kept.push_back(velmo::section_ground_line(survey.ws.wks, s, true));
        }
        size_t crown_bins = 0;
        for (size_t i = 0; i < survey.sections.size(); i++) {
            section_t *s = survey.sections[i];
            SCOPED_TRACE(s->name);
            ASSERT_NE(wks_cal_section(survey.ws.wks, s, nullptr), 0);
            const Bins bins = bins_of(s, records(s->points), c.clouds);
            crown_bins += bins.without_ground.size();
            expect_line(velmo::section_ground_line(survey.ws.wks, s, true), bins, "section opened");
            expect_line(not_kept[i], bins, "section computed for its files");
        }
        EXPECT_EQ(crown_bins > 0, c.crown_alone);
        // Opened again, the project finds again which clouds are classified.
        survey.reopen();
        ASSERT_EQ(survey.sections.size(), not_kept.size());
        for (size_t i = 0; i < survey.sections.size(); i++) {
            section_t *s = survey.sections[i];
            SCOPED_TRACE(s->name);
            ASSERT_NE(wks_cal_section(survey.ws.wks, s, nullptr), 0);
            const std::vector<velmo::GroundPoint> line = velmo::section_ground_line(survey.ws.wks, s, true);
            ASSERT_EQ(line.size(), not_kept[i].size());
            for (size_t k = 0; k < line.size(); k++) {
                EXPECT_EQ(line[k].u, not_kept[i][k].u) << k;
                EXPECT_EQ(line[k].v, not_kept[i][k].v) << k;
            }
        }
    }
}

} // namespace
