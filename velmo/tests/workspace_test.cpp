/*
 * Tests the workspace layer: creating and opening project files, importing, creating and removing
 * roads, saving and reopening them, and the message left by each refused import. The helpers write
 * a real alignment with the library's own exporters and add a known vertical profile, so the tests
 * can check exact geometry after a round trip. Every test makes its own TempDir and Workspace, so
 * no file or state carries from one test to the next. A project must be created or opened before
 * roads can be imported. Two small checks of vector helpers and the version string close the file.
 */
#include "velmo.h"

#include "decimal_comma_locale.h"
#include "temp_dir.h"
#include "test_workspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// A real five-element alignment written as a ".pm" file in either format.
std::string write_alignment(const std::string &path, int format)
{
    // The start element goes in at index 0 and the five elements at indexes 1 to 5, so the road
    // holds six horizontal elements, which the tests later count. The lengths add up to about
    // 179.14 m, so chainage 100 falls inside the road.
    road_t road;
    road_init(&road);
    horizon_element_t e{};
    e.type = HORIZON_START;
    e.start_x = 41801.83399;
    e.start_y = 36973.58929;
    e.start_azimuth = 6.252194703415;
    road_insert_horizon(&road, &e, 0);
    const double lengths[] = {36.39140501, 35, 50.30392997, 35, 22.44628361};
    const int types[] = {HORIZON_LINE, HORIZON_TRANSITION, HORIZON_CIRCLE, HORIZON_TRANSITION, HORIZON_LINE};
    // Only the transitions use start and end radius: the first runs from 0 to 54 and the second
    // from 54 back to 0, around the circle of radius 54 set by h.radius.
    const double start_radius[] = {0, 0, 0, 54, 0}, end_radius[] = {0, 54, 0, 0, 0};
    for (int i = 0; i < 5; i++) {
        horizon_element_t h{};
        h.type = types[i];
        h.length = lengths[i];
        h.radius = 54;
        h.start_radius = start_radius[i];
        h.end_radius = end_radius[i];
        h.direction = 1;
        road_insert_horizon(&road, &h, i + 1);
    }
    road_apply_horizon(&road);
    // Format 1 selects the WeiDi exporter, and any other value selects HaiDi.
    int result = format == 1 ? road_export_weidi(&road, path.c_str()) : road_export_haidi(&road, path.c_str());
    EXPECT_EQ(result, 0);
    road_final(&road);
    return path;
}

// The start grade is given as an angle, atan(0.015), which is a slope of 1.5%. At chainage 100 the
// height is 120.5 + 100 × 0.015 = 122.0, the value the round trip expects. The 180 m grade reaches
// past that chainage.
void add_profile(road_t *road)
{
    vertical_element_t start{}, grade{};
    start.type = VERTICAL_START;
    start.start_elevation = 120.5;
    start.start_grade = atan(0.015);
    grade.type = VERTICAL_GRADE;
    grade.length = 180;
    road_insert_vertical(road, &start, 0);
    road_insert_vertical(road, &grade, 1);
    road_apply_vertical(road);
}

TEST(Project, CreateGivesAnEmptyNamedProjectWithItsDataFolder)
{
    TempDir dir;
    Workspace w;
    std::string path = dir.file("Bridge km4.qpj");
    // A nonzero result means success. The project takes its name from the file name without ".qpj"
    // and gets a "<name>.data" folder beside the file.
    ASSERT_NE(wks_create_project(w.wks, 0, path.c_str()), 0);
    ASSERT_NE(w.wks->project, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(w.wks->project), "Bridge km4");
    EXPECT_TRUE(fs::is_directory(dir.file("Bridge km4.data")));
    EXPECT_EQ(array_size(w.wks->clouds), 0u);
    EXPECT_EQ(w.wks->base_elevation, 0.0);
    // After reopening, the name is read back from the saved file.
    w.reopen(path);
    EXPECT_STREQ(w.wks->project->name, "Bridge km4");
}

TEST(Project, RefusesFilesThatAreNotOursAndLeavesThemUntouched)
{
    TempDir dir;
    std::string text = dir.file("notes.qpj");
    write_bytes(text, "not a project\n");
    std::string other = dir.file("other.qpj");
    {
        Workspace maker;
        ASSERT_NE(wks_create_project(maker.wks, 0, other.c_str()), 0);
    }
    // An SQLite file of another program.
    std::string foreign = dir.file("foreign.qpj");
    {
        road_t road;
        road_init(&road);
        ASSERT_EQ(road_export_file(&road, foreign.c_str()), 0);
        road_final(&road);
    }
    std::string before_text = read_bytes(text), before_foreign = read_bytes(foreign);
    // The paths cover a plain text file, another program's SQLite file, a missing file and a
    // 2000-character name. Each one must fail and leave the workspace with no project.
    for (const std::string &path : {text, foreign, dir.file("missing.qpj"), std::string(2000, 'a')}) {
        Workspace w;
        EXPECT_EQ(wks_open_project(w.wks, path.c_str()), 0) << path.substr(0, 80);
        EXPECT_EQ(w.wks->project, nullptr);
    }
    EXPECT_EQ(read_bytes(text), before_text);
    EXPECT_EQ(read_bytes(foreign), before_foreign);

    Workspace w;
    EXPECT_EQ(wks_create_project(w.wks, 0, text.c_str()), 0) << "an existing file is never replaced";
    EXPECT_EQ(read_bytes(text), before_text);
    // A null path is refused. Opening `other` then succeeds, so a second open in the same
    // workspace is refused.
    EXPECT_EQ(wks_open_project(w.wks, nullptr), 0);
    ASSERT_NE(wks_open_project(w.wks, other.c_str()), 0);
    EXPECT_EQ(wks_open_project(w.wks, other.c_str()), 0) << "only into an empty workspace";
}

// With files written in the C locale, and the project worked on in the
// decimal-comma locale when asked.
void check_road_round_trip(bool decimal_comma)
{
    TempDir dir;
    std::string project = dir.file("roads.qpj");
    std::string haidi = write_alignment(dir.file("main.pm"), 0);
    std::string weidi = write_alignment(dir.file("ramp.pm"), 1);
    // The locale is set up only after both road files are written, so they are written in the C
    // locale. Import, export and reopen then all run under the decimal comma until the function
    // returns.
    std::optional<DecimalCommaLocale> locale;
    if (decimal_comma) {
        locale.emplace();
        ASSERT_DECIMAL_COMMA_LOCALE(*locale);
    }
    Workspace w;
    ASSERT_NE(wks_create_project(w.wks, 0, project.c_str()), 0);
    wks_road_t *first = wks_import_road(w.wks, haidi.c_str(), 0);
    wks_road_t *second = wks_import_road(w.wks, weidi.c_str(), 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(road_number_horizon(&first->road), 6);
    add_profile(&second->road);
    ASSERT_NE(wks_export_project(w.wks), 0);

    // The reopened project lists its roads in import order. Each road's file is loaded explicitly
    // before its elements are counted.
    w.reopen(project);
    ASSERT_EQ(array_size(w.wks->roads), 2u);
    wks_road_t *a = item<wks_road_t>(w.wks->roads, 0), *b = item<wks_road_t>(w.wks->roads, 1);
    EXPECT_EQ(fs::path(a->path).filename(), "main.pm");
    EXPECT_EQ(a->format, 0);
    EXPECT_EQ(b->format, 1);
    ASSERT_NE(road_open_file(a, a->path, a->format), 0);
    ASSERT_NE(road_open_file(b, b->path, b->format), 0);
    EXPECT_EQ(road_number_horizon(&a->road), 6);
    EXPECT_EQ(road_number_vertical(&a->road), 0);
    ASSERT_EQ(road_number_vertical(&b->road), 2) << "the profile survives in the road file";
    double z = 0, x = 0, y = 0;
    // Traced through add_profile: 120.5 + 100 × 0.015 = 122.0.
    EXPECT_EQ(road_l2h(&b->road, 100, &z, nullptr), 1);
    EXPECT_NEAR(z, 122.0, 1e-9);
    EXPECT_EQ(road_l2xy(&b->road, 100, &x, &y, nullptr), 3);
    double ax = 0, ay = 0;
    road_l2xy(&a->road, 100, &ax, &ay, nullptr);
    // Both roads come from the same alignment, so their positions at chainage 100 must agree to
    // within a millimetre whatever file format each was stored in.
    EXPECT_NEAR(x, ax, 1e-3);
    EXPECT_NEAR(y, ay, 1e-3);
}

TEST(ProjectRoads, RoundTripKeepsOrderFormatsElementsAndProfile)
{
    check_road_round_trip(false);
}

// The program sets the locale from the system language; a German user's
// program reads the roads everyone else writes, and keeps them as well.
TEST(ProjectRoads, RoundTripIgnoresADecimalCommaLocale)
{
    check_road_round_trip(true);
}

// Each road the import refuses adds nothing, and the message says why: the
// line at fault and, for a number beyond a road's limits, the number and the
// limit.
TEST(ProjectRoads, EveryRefusedRoadAddsNothingAndSaysWhy)
{
    TempDir dir;
    std::string project = dir.file("p.qpj");
    Workspace w;
    // Importing with no open project is refused before the file is read at all.
    EXPECT_EQ(wks_import_road(w.wks, write_alignment(dir.file("a.pm"), 0).c_str(), 0), nullptr);
    EXPECT_STREQ(wks_last_message(w.wks), "No project is open.");
    ASSERT_NE(wks_create_project(w.wks, 0, project.c_str()), 0);
    const std::string start = "NE\n0.0000 100.0000 200.0000 10D0F0M\n";
    const struct {
        const char *name;
        std::string bytes;
        int format;
        std::string why;
    } cases[] = {
        {"far.pm", "NE\n0.0000 500100.0000 1.5e8 10D0F0M\nZ L10\n", 0,
         "the start point on line 2 lies at a coordinate of 150000000.000 m, farther from the origin than the "
         "limit of 100000000.000 m a road's coordinates have."},
        {"far weidi.pm",
         "HINTCAD5.83_PM_SHUJU_PM\n0\tNULL\tNULL\t0.0000\n1\t0\t0.3\t0\t-2e8\t200\n", 1,
         "the start point on line 3 lies at a coordinate of -200000000.000 m, farther from the origin than the "
         "limit of 100000000.000 m"},
        {"chainage.pm", "NE\n2e7 100.0000 200.0000 10D0F0M\n", 0,
         "the start chainage on line 2 is 20000000.000 m, beyond the limit of 10000000.000 m a chainage has."},
        {"long element.pm", start + "Z L20000000\n", 0,
         "element 1 on line 3 is 20000000.000 m long, longer than the limit of 10000000.000 m for an element."},
        {"long road.pm", start + "Z L6000000\nZ L6000000\n", 0,
         "the road is 12000000.000 m long up to element 2 on line 4, longer than the limit of 10000000.000 m for "
         "a road."},
        {"turns.pm", start + "Y L L100 R5\n", 0,
         "element 1 on line 3 turns 20.000 radians, more than the limit of 12.566 (two whole turns)"},
        {"no radius.pm", start + "Y L L100 R0\n", 0,
         "line 3 (\"Y L L100 R0\") gives the circular curve of element 1 a radius of 0."},
        {"negative.pm", start + "H L L-3 RQ0 RZ50\n", 0, "line 3 (\"H L L-3 RQ0 RZ50\") gives element 1 a negative length"},
        {"garbage.pm", "Z L12\nnonsense\n", 0,
         "line 2 (\"nonsense\") is not the start line \"<chainage> <X> <Y> <degrees>D<minutes>F<seconds>M\""},
        {"overflow.pm", start + "Z L1e400\n", 0, "line 3 (\"Z L1e400\") is not an element line"},
        {"empty.pm", "", 0, "the road file is empty."},
        {"short.pm", "HINTCAD5.83_PM_SHUJU_PM\n2\tNULL\tNULL\t0.0000\n1\t0\t0.3\t0\t100\t200\n", 1,
         "the road file ends after line 3, before element 1 of the 2 its line 2 announces is whole."},
        {"nul.pm", start + std::string("Z L1\0\n", 6), 0, "line 3 holds a NUL byte"},
        {"long line.pm", start + std::string(70000, 'Z') + "\n", 0,
         "line 3 is longer than 65535 bytes, the most a line of a road file may hold."},
    };
    // `rfind(prefix, 0) == 0` only checks that the message starts with the expected text. That
    // lets cases such as "turns.pm" give just the start of a longer message.
    for (const auto &c : cases) {
        write_bytes(dir.file(c.name), c.bytes);
        EXPECT_EQ(wks_import_road(w.wks, dir.file(c.name).c_str(), c.format), nullptr) << c.name;
        const std::string message = wks_last_message(w.wks);
        // Traced for "turns.pm": a length of 100 on radius 5 turns 100 / 5 = 20 radians, above the
        // 12.566 limit. For "long road.pm", each 6000000 m element is under the element limit, but
        // together they reach 12000000 m at element 2.
        EXPECT_EQ(message.rfind("Nothing of \"" + dir.file(c.name) + "\" was imported: " + c.why, 0), 0u) << message;
    }
    // A missing file, a folder and a 1500-character name are refused too. For the last one, only a
    // non-empty message is required.
    EXPECT_EQ(wks_import_road(w.wks, dir.file("missing.pm").c_str(), 1), nullptr);
    EXPECT_EQ(wks_last_message(w.wks),
              "Nothing of \"" + dir.file("missing.pm") + "\" was imported: the road file does not exist.");
    EXPECT_EQ(wks_import_road(w.wks, dir.path().string().c_str(), 0), nullptr);
    EXPECT_NE(std::string(wks_last_message(w.wks)).find("it is a folder or a device, not a road file."), std::string::npos);
    EXPECT_EQ(wks_import_road(w.wks, std::string(1500, 'r').c_str(), 0), nullptr);
    EXPECT_NE(std::string(wks_last_message(w.wks)), "");
    // None of the refused imports, including the first one made with no project open, added a
    // road.
    EXPECT_EQ(array_size(w.wks->roads), 0u);
}

// A road whose files changed since the project was saved opens with what
// could be read, and says what could not.
TEST(ProjectRoads, OpeningARoadSaysWhatItsFilesCouldNotGive)
{
    TempDir dir;
    Workspace w;
    ASSERT_NE(wks_create_project(w.wks, 0, dir.file("p.qpj").c_str()), 0);
    std::string pm = write_alignment(dir.file("a.pm"), 0);
    wks_road_t *road = wks_import_road(w.wks, pm.c_str(), 0);
    ASSERT_NE(road, nullptr);
    ASSERT_NE(wks_export_project(w.wks), 0);
    // The saved road file is overwritten with a start point 300000000 m out, beyond the 100000000
    // m limit.
    write_bytes(pm, "NE\n0.0000 100.0000 -3e8 10D0F0M\nZ L10\n");
    // Opening still succeeds. As the message says, the road keeps what the project holds, so all
    // six elements remain.
    EXPECT_NE(road_open_file(road, road->path, road->format), 0) << "the road file still holds the road";
    EXPECT_EQ(road_number_horizon(&road->road), 6);
    EXPECT_EQ(wks_last_message(w.wks),
              "The centre line of the road \"" + pm + "\" was not read: the start point on line 2 lies at a "
              "coordinate of -300000000.000 m, farther from the origin than the limit of 100000000.000 m a road's "
              "coordinates have. The road keeps the one its road file in the project holds.");
}

TEST(ProjectRoads, ImportRefusesAFileWithAnElementOfUnknownKindNamingItsLineAndCode)
{
    TempDir dir;
    Workspace w;
    ASSERT_NE(wks_create_project(w.wks, 0, dir.file("p.qpj").c_str()), 0);
    std::string whole = write_alignment(dir.file("whole.pm"), 1), gaps = dir.file("gaps.pm");
    write_bytes(gaps, "HINTCAD5.83_PM_SHUJU_PM\n3\tNULL\tNULL\t0.0000\n"
                      "1\t0.000000\t0.300000\t0.000000\t100.000000\t200.000000\n"
                      "-1\t0.0000\t20.000000\t0.000000\t9999.000000\t9999.000000\t1\n1\t2\t3\t4\t5\t6\t7\t8\n0\t20\t\t0\t0\n"
                      "-1\t0.0000\t20.000000\t0.000000\t9999.000000\t9999.000000\t8\n1\t2\t3\t4\t5\t6\t7\t8\n0\t20\t\t0\t0\n"
                      "-1\t0.0000\t20.000000\t0.000000\t9999.000000\t9999.000000\t1\n1\t2\t3\t4\t5\t6\t7\t8\n0\t20\t\t0\t0\n");
    EXPECT_EQ(wks_import_road(w.wks, gaps.c_str(), 1), nullptr);
    EXPECT_EQ(array_size(w.wks->roads), 0u);
    const std::string message = wks_last_message(w.wks);
    EXPECT_EQ(message.rfind("Nothing of \"" + gaps + "\" was imported: line 7 holds an element of code 8,", 0), 0u)
        << message;
    ASSERT_NE(wks_import_road(w.wks, whole.c_str(), 1), nullptr);
    // A successful import clears the message to empty.
    EXPECT_STREQ(wks_last_message(w.wks), "") << "a whole import says nothing";
}

TEST(ProjectRoads, CreatedRoadsStartEmptyOrLoadAnExistingFile)
{
    TempDir dir;
    Workspace w;
    ASSERT_NE(wks_create_project(w.wks, 0, dir.file("p.qpj").c_str()), 0);
    // A path with no file yields an empty road in format 0.
    wks_road_t *fresh = wks_create_road(w.wks, dir.file("new.pm").c_str());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->format, 0);
    EXPECT_EQ(road_number_horizon(&fresh->road), 0);
    // An existing file is loaded as it is and keeps its format, 1.
    wks_road_t *existing = wks_create_road(w.wks, write_alignment(dir.file("old.pm"), 1).c_str());
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(existing->format, 1) << "an existing WeiDi file is not overwritten as HaiDi";
    EXPECT_EQ(road_number_horizon(&existing->road), 6);
    ASSERT_EQ(array_size(w.wks->roads), 2u);
    // New roads are appended after the existing ones.
    EXPECT_EQ(item<wks_road_t>(w.wks->roads, 1), existing);
}

TEST(ProjectRoads, RemovalIsSavedAndTheRoadFileGoesWithTheWorkspace)
{
    TempDir dir;
    std::string project = dir.file("p.qpj");
    Workspace w;
    ASSERT_NE(wks_create_project(w.wks, 0, project.c_str()), 0);
    wks_road_t *a = wks_import_road(w.wks, write_alignment(dir.file("a.pm"), 0).c_str(), 0);
    wks_road_t *b = wks_import_road(w.wks, write_alignment(dir.file("b.pm"), 0).c_str(), 0);
    ASSERT_NE(wks_export_project(w.wks), 0);
    // After saving, the data folder holds one file per road.
    size_t files_before = std::distance(fs::directory_iterator(dir.file("p.data")), fs::directory_iterator());
    EXPECT_EQ(files_before, 2u);
    // Removal returns nonzero only the first time. The same road pointer cannot be removed twice.
    EXPECT_NE(wks_remove_road(w.wks, a), 0);
    EXPECT_EQ(wks_remove_road(w.wks, a), 0) << "already gone";
    // A removed road's memory stays valid until the workspace is destroyed.
    EXPECT_EQ(road_number_horizon(&a->road), 6) << "still readable until the workspace goes";
    ASSERT_NE(wks_export_project(w.wks), 0);
    w.reopen(project);
    ASSERT_EQ(array_size(w.wks->roads), 1u);
    EXPECT_EQ(fs::path(item<wks_road_t>(w.wks->roads, 0)->path).filename(), "b.pm");
    (void)b;
    // Once the project has been saved and reopened, the data folder holds only b's file.
    size_t files_after = std::distance(fs::directory_iterator(dir.file("p.data")), fs::directory_iterator());
    EXPECT_EQ(files_after, 1u);
}

TEST(Vectors, SubtractAndDot)
{
    double a[3] = {4, 5, 6}, b[3] = {1, 1, 1}, d[3];
    // Element-wise a − b gives {3, 4, 5}. The dot product with all ones is 4 + 5 + 6 = 15.
    vector_sub(a, b, d);
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[2], 5);
    EXPECT_EQ(vector_dot(a, b), 15);
}

TEST(Version, IsThreeNumbers)
{
    int major = -1, minor = -1, patch = -1;
    // sscanf returns the number of fields it converted, so 3 means the string begins with three
    // dot-separated integers.
    EXPECT_EQ(sscanf(cvVersion, "%d.%d.%d", &major, &minor, &patch), 3);
}

} // namespace
