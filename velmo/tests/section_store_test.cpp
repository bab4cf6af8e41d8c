/*
 * Checks that sections survive a project file round trip: generated, custom and edited sections
 * reopen with the same geometry, ranges, measurements and design line; batch custom calls match
 * single calls; damaged rows are dropped or emptied; foreign-workspace calls write nothing; and an
 * implausible centre line is left out with a message. Each test builds a section set through the
 * public calls and snapshots it with Copy before reopening. After the reopen it compares with
 * expect_same_section, while stored_sections counts what a separate workspace finds on disk.
 */
#include "section_corridor.h"

#include "section_state.h"
#include "sqlite_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace section_test;

namespace {

// Copies the list's pointers in index order for range-for loops; the sections stay in the
// workspace's list.
std::vector<section_t *> sections_of(Array *list)
{
    std::vector<section_t *> out;
    for (size_t i = 0; i < array_size(list); i++)
        out.push_back(item<section_t>(list, i));
    return out;
}

// What a surveyor sees of a section, for comparing before and after.
void expect_same_section(const section_t *a, const section_t *b)
{
    SCOPED_TRACE(a->name);
    EXPECT_STREQ(a->name, b->name);
    EXPECT_EQ(a->type, b->type);
    // memcmp compares the ranges bit for bit, so 0.0 against -0.0 or differing NaN payloads count
    // as different, which is stricter than ==.
    EXPECT_EQ(std::memcmp(a->normal_range, b->normal_range, sizeof a->normal_range), 0);
    EXPECT_EQ(std::memcmp(a->width_range, b->width_range, sizeof a->width_range), 0);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(a->center[k], b->center[k]);
        EXPECT_EQ(a->normal[k], b->normal[k]);
        EXPECT_EQ(a->axis_u[k], b->axis_u[k]);
        EXPECT_EQ(a->axis_v[k], b->axis_v[k]);
    }
    // Asserting equal counts first keeps the loop below from reading past the shorter array; each
    // vertex is three doubles.
    ASSERT_EQ(a->vertex_count, b->vertex_count);
    for (int i = 0; i < 3 * a->vertex_count; i++)
        EXPECT_EQ(a->vertices[i], b->vertices[i]);
    std::vector<velmo_point_t> ma = records(a->measurements), mb = records(b->measurements);
    ASSERT_EQ(ma.size(), mb.size());
    // Only the bytes before the reserved field are compared, so reserved and anything after it may
    // differ after a reload.
    for (size_t i = 0; i < ma.size(); i++)
        EXPECT_EQ(std::memcmp(&ma[i], &mb[i], offsetof(velmo_point_t, reserved)), 0) << "measurement " << i;
    std::vector<velmo_point_t> ra = records(a->red_line), rb = records(b->red_line);
    ASSERT_EQ(ra.size(), rb.size());
    // The design line is compared on u, v and x only.
    for (size_t i = 0; i < ra.size(); i++) {
        EXPECT_EQ(ra[i].u, rb[i].u);
        EXPECT_EQ(ra[i].v, rb[i].v);
        EXPECT_EQ(ra[i].x, rb[i].x);
    }
}

// A copy of a section's visible content that outlives its workspace.
struct Copy {
    // Starts as a member-wise copy, so its pointers first refer to the live section; the
    // constructor repoints vertices, measurements and red_line at storage this object owns, and
    // any other pointer keeps the original's address.
    section_t record;
    std::vector<double> vertices;
    Array *measurements = nullptr, *red_line = nullptr;
    // The two Arrays hold addresses of these vectors' elements, so m and r must not grow or shrink
    // after construction.
    std::vector<velmo_point_t> m, r;

    explicit Copy(const section_t *s) : record(*s), m(records(s->measurements)), r(records(s->red_line))
    {
        vertices.assign(s->vertices, s->vertices + 3 * s->vertex_count);
        record.vertices = vertices.data();
        // The new Arrays store pointers to the copied records in m and r, not to the section's own
        // records.
        array_new(&measurements);
        array_new(&red_line);
        for (velmo_point_t &p : m)
            array_add(measurements, &p);
        for (velmo_point_t &p : r)
            array_add(red_line, &p);
        record.measurements = measurements;
        record.red_line = red_line;
    }
    ~Copy()
    {
        // Only the two Arrays are destroyed here; the records they point to are freed by the
        // vectors m and r.
        array_destroy(measurements);
        array_destroy(red_line);
    }
    // A copy would share the same two Arrays and destroy them twice, and its record would point
    // into the other object's vectors.
    Copy(const Copy &) = delete;
    Copy &operator=(const Copy &) = delete;
};

// What another program opening the file now would find.
size_t stored_sections(const std::string &path)
{
    // A fresh workspace reads only what is in the file, not p.wks's memory; if the open fails the
    // count stays 0.
    wks_t *other = new_workspace();
    size_t count = 0;
    if (wks_open_project(other, path.c_str()))
        count = array_size(other->latitude_sections) + array_size(other->longitude_sections) +
                array_size(other->custom_sections);
    wks_destroy(other);
    return count;
}

// calloc zeroes every field, section_rev_proj_point fills the rest from u and v, and the append is
// made under the section's state lock.
velmo_point_t *add_red_point(section_t *s, float u, float v)
{
    auto *p = static_cast<velmo_point_t *>(calloc(1, sizeof(velmo_point_t)));
    p->u = u;
    p->v = v;
    section_rev_proj_point(s, p);
    std::lock_guard<std::mutex> guard(s->state->lock);
    array_add(s->red_line, p);
    return p;
}

TEST(SectionStore, ReopenedProjectHasTheSameSectionsMeasurementsAndRanges)
{
    Project p(CorridorFiles::straight());
    // Rows every 20 from 1020 to 1100 give 1020, 1040, 1060, 1080 and 1100, the five sections
    // asserted.
    std::vector<double> rows = latitude_rows(1020, 1100, 20, 99.5);
    ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, 5, rows.data(), 1.0, 40.0), 5);
    EXPECT_EQ(stored_sections(p.path()), 5u) << "generated sections are saved at once";
    // Longitude rows come in pairs: (1010, 1060.5) and (1100, 1190) make the two sections.
    double lrows[] = {1010, 1060.5, 1100, 1190};
    ASSERT_EQ(wks_generate_road_longitude_sections(p.wks, p.road, 2, lrows, 2.0), 2);
    // custom is a vertical cut facing west; ch, z and east make plan a horizontal cut at height
    // 101.
    double c[3] = {500050, 4000050, 0}, n[3] = {-1, 0, 0}, up[3] = {0, 0, 1}, r[2] = {-0.5, 0.5}, w[2] = {-15, 15};
    double z[3] = {0, 0, 1}, east[3] = {1, 0, 0}, ch[3] = {500050, 4000050, 101};
    section_t *custom = wks_add_custom_section(p.wks, "custom1", c, n, up, r, w);
    // The name carries non-ASCII UTF-8 bytes, so the comparison after reopening checks that names
    // are stored byte for byte.
    section_t *plan = wks_add_custom_section(p.wks, "plan \xe5\x9b\xbe", ch, z, east, r, w);
    ASSERT_TRUE(custom && plan);
    // 5 latitude + 2 longitude + 2 custom = 9, all on disk before any explicit save.
    EXPECT_EQ(stored_sections(p.path()), 9u);

    // The worker computes every new section.
    for (Array *list : {p.wks->latitude_sections, p.wks->longitude_sections, p.wks->custom_sections})
        for (section_t *s : sections_of(list))
            ASSERT_NE(wks_export_section(p.wks, s), 0);

    std::vector<section_t *> lat = sections_of(p.wks->latitude_sections);
    std::vector<section_t *> lon = sections_of(p.wks->longitude_sections);
    ASSERT_NE(wks_cal_section(p.wks, lat[0], nullptr), 0);
    // The step is a fifth of the point count, so this adds five or six measurements; it needs at
    // least five points, or the step is zero and the loop never advances.
    for (size_t i = 0; i < array_size(lat[0]->points); i += array_size(lat[0]->points) / 5)
        ASSERT_NE(section_add_meas(lat[0], item<velmo_point_t>(lat[0]->points, i)), nullptr);
    velmo_point_t click{};
    click.u = 3;
    click.v = 100;
    ASSERT_NE(section_create_meas(custom, &click, 0), nullptr);
    click.u = 1040;
    ASSERT_NE(section_create_meas(lon[0], &click, 0), nullptr);
    add_red_point(lat[0], -5, 100.1f);
    add_red_point(lat[0], 5, 100.2f);
    for (section_t *s : {lat[0], custom, lon[0]})
        ASSERT_NE(wks_save_section_data(p.wks, s), 0);

    double thick[2] = {-1.5, 1.5}, narrow[2] = {-7.5, 7.5};
    ASSERT_NE(wks_modify_section_offset(p.wks, lat[1], thick), 0);
    ASSERT_NE(wks_modify_section_width(p.wks, lat[2], narrow), 0);
    ASSERT_NE(wks_modify_section_offset(p.wks, lon[1], narrow), 0);
    // A measurement is saved and then cleared and saved again, so lat[3] must reopen with none: an
    // empty list has to replace the stored one.
    ASSERT_NE(section_add_meas(lat[3], item<velmo_point_t>(lat[0]->points, 0)), nullptr);
    ASSERT_NE(wks_save_section_data(p.wks, lat[3]), 0);
    ASSERT_NE(section_clear_meas(lat[3]), 0);
    ASSERT_NE(wks_save_section_data(p.wks, lat[3]), 0);
    // The row is deleted first and the section removed from memory second; the file then holds 9 -
    // 1 = 8.
    ASSERT_NE(wks_save_remove_section(p.wks, lat[4]), 0);
    ASSERT_NE(wks_remove_section(p.wks, lat[4]), 0);
    EXPECT_EQ(array_size(p.wks->latitude_sections), 4u);
    EXPECT_EQ(stored_sections(p.path()), 8u);
    // A section generated after a deletion still comes last.
    double later[] = {1010, 0};
    ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, 1, later, 1.0, 40.0), 1);

    // Snapshots are taken in list order, and the list after reopening is compared index by index,
    // so the load must keep that order.
    std::vector<std::unique_ptr<Copy>> before;
    for (Array *list : {p.wks->latitude_sections, p.wks->longitude_sections, p.wks->custom_sections})
        for (section_t *s : sections_of(list))
            before.push_back(std::make_unique<Copy>(s));
    p.reopen();
    std::vector<section_t *> after;
    for (Array *list : {p.wks->latitude_sections, p.wks->longitude_sections, p.wks->custom_sections})
        for (section_t *s : sections_of(list))
            after.push_back(s);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(array_size(p.wks->latitude_sections), 5u);
    EXPECT_EQ(array_size(p.wks->longitude_sections), 2u);
    EXPECT_EQ(array_size(p.wks->custom_sections), 2u);
    for (size_t i = 0; i < after.size(); i++)
        expect_same_section(&before[i]->record, after[i]);
    // The fifth latitude section is the one at chainage 1010, named kilometre 1 plus 010.00 m,
    // even though its chainage is lowest.
    EXPECT_STREQ(item<section_t>(p.wks->latitude_sections, 4)->name, "LK1+010.00");
    // At least five, from the spaced picks added above.
    EXPECT_GE(array_size(item<section_t>(p.wks->latitude_sections, 0)->measurements), 5u);
    EXPECT_EQ(array_size(item<section_t>(p.wks->latitude_sections, 3)->measurements), 0u);

    // Reopened sections compute and save like new ones.
    section_t *again = item<section_t>(p.wks->latitude_sections, 1);
    ASSERT_NE(wks_cal_section(p.wks, again, nullptr), 0);
    EXPECT_GT(array_size(again->points), 100u);
    ASSERT_NE(section_add_meas(again, item<velmo_point_t>(again->points, 0)), nullptr);
    ASSERT_NE(wks_save_section_data(p.wks, again), 0);
    p.reopen();
    EXPECT_EQ(array_size(item<section_t>(p.wks->latitude_sections, 1)->measurements), 1u);
}

// A custom list comes in one call: each row makes the section a call of
// its own would make, rows that make none are skipped, the rest keep their
// order, and all are in the file when the call returns.
TEST(SectionStore, CustomSectionsOfOneCallAreThoseOfACallEachAndSavedAtOnce)
{
    Project p(CorridorFiles::straight());
    const double nan = std::nan("");
    double c[3] = {500050, 4000050, 0}, ch[3] = {500050, 4000050, 101}, bad[3] = {nan, 0, 0};
    double across[3] = {-0.5, -std::sqrt(0.75), 0}, z[3] = {0, 0, 1}, east[3] = {1, 0, 0}, none[3] = {0, 0, 0};
    double r[2] = {-0.5, 0.5}, w[2] = {-15, 15}, zero[2] = {0, 0};
    const wks_custom_section_t rows[] = {{"custom1", c, across, z, r, w},
                                         {"no direction", c, none, z, r, w},
                                         {"plan \xe5\x9b\xbe", ch, z, east, r, w},
                                         {"no centre", bad, across, z, r, w},
                                         {nullptr, c, across, z, zero, zero}};
    // A null workspace, zero rows or a null row array each return 0 and add nothing.
    EXPECT_EQ(wks_add_custom_sections(nullptr, 5, rows), 0);
    EXPECT_EQ(wks_add_custom_sections(p.wks, 0, rows), 0);
    EXPECT_EQ(wks_add_custom_sections(p.wks, 5, nullptr), 0);
    // Three of the five rows make a section, and all three are on disk when the call returns.
    ASSERT_EQ(wks_add_custom_sections(p.wks, 5, rows), 3);
    EXPECT_EQ(stored_sections(p.path()), 3u);

    // The same rows are added again one call each; only those that make a section give a Copy,
    // taken before the reopen.
    std::vector<std::unique_ptr<Copy>> one_each;
    for (const wks_custom_section_t &row : rows)
        if (section_t *s = wks_add_custom_section(p.wks, row.name, row.center, row.normal, row.up, row.normal_range,
                                                  row.width_range))
            one_each.push_back(std::make_unique<Copy>(s));
    ASSERT_EQ(one_each.size(), 3u);
    p.reopen();
    // Three from the batch call followed by three from single calls; the first three must equal
    // the single-call copies.
    ASSERT_EQ(array_size(p.wks->custom_sections), 6u);
    for (size_t i = 0; i < 3; i++)
        expect_same_section(item<section_t>(p.wks->custom_sections, i), &one_each[i]->record);
}

TEST(SectionStore, DamagedRowsLoadWhatCanBeReadAndNothingElse)
{
    Project p(CorridorFiles::straight());
    double rows[] = {1020, 0, 1040, 0, 1060, 0};
    ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, 3, rows, 1.0, 40.0), 3);
    double lrows[] = {1010, 1050};
    ASSERT_EQ(wks_generate_road_longitude_sections(p.wks, p.road, 1, lrows, 1.0), 1);
    velmo_point_t click{};
    click.v = 100;
    for (section_t *s : sections_of(p.wks->latitude_sections)) {
        ASSERT_NE(section_create_meas(s, &click, 0), nullptr);
        ASSERT_NE(wks_save_section_data(p.wks, s), 0);
    }
    {
        velmo::Database db(p.path(), velmo::Database::READ_WRITE);
        // Garbage measurements keep the section but empty its list, while an unknown type and an
        // infinite centre (1e999) drop their rows.
        ASSERT_TRUE(db.exec("update sections set measurements = x'0102030405' where name = 'LK1+020.00'"));
        ASSERT_TRUE(db.exec("update sections set type = 7 where name = 'LK1+040.00'"));
        ASSERT_TRUE(db.exec("update sections set center_x = 1e999 where name = 'LK1+060.00'"));
        // 40 bytes is not a whole number of 24-byte vertices, so the longitude section loads with
        // no centre line instead of being dropped.
        ASSERT_TRUE(db.exec("update sections set vertices = zeroblob(40) where list = 1"));
    }
    p.reopen();
    ASSERT_EQ(array_size(p.wks->latitude_sections), 1u);
    section_t *kept = item<section_t>(p.wks->latitude_sections, 0);
    EXPECT_STREQ(kept->name, "LK1+020.00");
    EXPECT_EQ(array_size(kept->measurements), 0u);
    ASSERT_EQ(array_size(p.wks->longitude_sections), 1u);
    section_t *line = item<section_t>(p.wks->longitude_sections, 0);
    EXPECT_EQ(line->vertex_count, 0);
    // Computing a section with no centre line succeeds and yields no points.
    EXPECT_NE(wks_cal_section(p.wks, line, nullptr), 0);
    EXPECT_EQ(array_size(line->points), 0u);
    velmo_point_t point{};
    EXPECT_NE(section_rev_proj_point(line, &point), 0);
}

TEST(SectionStore, CallsWithoutAProjectOrOnAnotherWorkspaceWriteNothing)
{
    Project p(CorridorFiles::straight());
    double rows[] = {1020, 0};
    ASSERT_EQ(wks_generate_road_latitude_sections(p.wks, p.road, 1, rows, 1.0, 40.0), 1);
    section_t *s = item<section_t>(p.wks->latitude_sections, 0);
    wks_t *other = new_workspace();
    // Every call on a section through a workspace that does not hold it returns 0; the file still
    // has its one row.
    EXPECT_EQ(wks_save_section_data(other, s), 0);
    EXPECT_EQ(wks_save_remove_section(other, s), 0);
    EXPECT_EQ(wks_remove_section(other, s), 0);
    EXPECT_EQ(wks_export_section(other, s), 0);
    EXPECT_EQ(wks_import_section(other, s), 0);
    double range[2] = {-1, 1};
    EXPECT_EQ(wks_modify_section_offset(other, s, range), 0);
    wks_destroy(other);
    EXPECT_EQ(stored_sections(p.path()), 1u);
    EXPECT_EQ(wks_save_section_data(p.wks, nullptr), 0);
    EXPECT_EQ(wks_remove_section(p.wks, nullptr), 0);

    // Once its row is deleted, a section is never written again.
    ASSERT_NE(wks_save_remove_section(p.wks, s), 0);
    // After the row is deleted, modifying and exporting still succeed in memory, yet the row count
    // stays 0.
    ASSERT_NE(wks_modify_section_offset(p.wks, s, range), 0);
    ASSERT_NE(wks_export_section(p.wks, s), 0);
    EXPECT_EQ(stored_sections(p.path()), 0u);
    ASSERT_NE(wks_remove_section(p.wks, s), 0);
    // The second removal returns 0 because the section is no longer in the list.
    EXPECT_EQ(wks_remove_section(p.wks, s), 0);
}

} // namespace

// A stored centre line with a vertex farther out than any road lies is left
// out when the project opens, and the open says so.
TEST(SectionStore, ALongitudeLineNoRoadCouldHaveIsLeftOutWithAMessage)
{
    Project p(CorridorFiles::straight());
    double lrows[] = {1010, 1050};
    ASSERT_EQ(wks_generate_road_longitude_sections(p.wks, p.road, 1, lrows, 1.0), 1);
    const std::string name = item<section_t>(p.wks->longitude_sections, 0)->name;
    // Each far value is written into the stored line and the project reopened; the next pass reads
    // the blob again, so the open must leave the stored row as it was.
    for (double far : {2e8, 1e12, 9.4e25}) {
        {
            velmo::Database db(p.path(), velmo::Database::READ_WRITE);
            std::string blob;
            {
                velmo::Statement read(db, "select vertices from sections where list = 1");
                ASSERT_TRUE(read.step());
                blob = read.blob(0);
            }
            // At least two vertices of three 8-byte values each.
            ASSERT_GE(blob.size(), 6 * 8u);
            // The last vertex's x, little-endian as stored.
            uint64_t bits;
            std::memcpy(&bits, &far, 8);
            // Bytes size-24 to size-17 are the first value of the last vertex; byte i takes bits
            // >> (8 * i), lowest byte first.
            for (int i = 0; i < 8; i++)
                blob[blob.size() - 24 + i] = char(bits >> (8 * i));
            velmo::Statement write(db, "update sections set vertices = ? where list = 1");
            write.bind_blob(1, blob.data(), blob.size());
            ASSERT_TRUE(write.run());
        }
        p.reopen();
        ASSERT_EQ(array_size(p.wks->longitude_sections), 1u) << far;
        section_t *line = item<section_t>(p.wks->longitude_sections, 0);
        // The section stays in the list but loses its centre line, as with a damaged blob.
        EXPECT_EQ(line->vertex_count, 0) << far;
        const std::string message = wks_last_message(p.wks);
        EXPECT_NE(message.find("\"" + name + "\" has a centre line no road could have"), std::string::npos)
            << message;
    }
}
