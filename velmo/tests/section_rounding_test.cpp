// A value at half a unit of its last decimal, whether a section was cut
// there, a height was typed or an offset clicked, reads the same in every
// file of an export and is rounded away from zero: at an easting of
// 500,000 m and at a zone-prefixed one of 38,500,000 m, where a double
// steps by 7.5 nm and a clicked offset comes back from the world a few
// steps off its half.
#include "velmo.h"

#include "lasgen.h"
#include "section_state.h"
#include "temp_dir.h"
#include "test_workspace.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Values are exact decimals counted in tenths of a micrometre: the half
// millimetres of the files and the half micrometres of the drawing are
// whole numbers of them.
const long long PER_METRE = 10000000;

long long tenths(const std::string &decimal)
{
    const bool negative = decimal[0] == '-';
    const std::string digits = decimal.substr(negative ? 1 : 0);
    const size_t point = digits.find('.');
    std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    fraction.resize(7, '0');
    const long long value = std::stoll(digits.substr(0, point)) * PER_METRE + std::stoll(fraction);
    return negative ? -value : value;
}

// The double nearest the decimal.
double metres(long long value)
{
    return double(value) / double(PER_METRE);
}

// The decimal to so many decimals, half away from zero, as it must be
// written; "0.000", never "-0.000".
std::string away(long long value, int decimals)
{
    long long step = 1;
    for (int k = decimals; k < 7; k++)
        step *= 10;
    const long long units = (std::llabs(value) + step / 2) / step;
    std::string digits = std::to_string(units);
    if (digits.size() <= size_t(decimals))
        digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - size_t(decimals), ".");
    return (value < 0 && units > 0 ? "-" : "") + digits;
}

// As the drawing writes it: to the micrometre, without trailing zeros.
std::string drawn(long long value)
{
    std::string text = away(value, 6);
    while (text.back() == '0' && text[text.size() - 2] != '.')
        text.pop_back();
    return text;
}

// ---- what is measured ------------------------------------------------------------

struct Measurement {
    long long offset, height;
    bool typed; // clicked with its height typed; else picked with an exact height no float holds
};

struct Cut {
    long long chainage;
    Measurement left, centre, right;
};

// Forty cuts at a millimetre and a half.  The first ones hold the heights
// and offsets that went either way: typed heights at half millimetres,
// exact binary halves at three decimals (x.0625, x.1875) and at six
// (1/128 m), heights just below zero, and one that rounds to zero.
std::vector<Cut> cuts()
{
    const char *const offsets[] = {"0.9945", "0.0625", "0.1875", "0.0078125", "12.3455", "19.9995", "0.0005", "4.4995"};
    const char *const deltas[] = {"0.1005", "0.3455", "0.0625", "0.1875", "-0.0005", "-0.1005", "-0.0625", "1.2345"};
    std::vector<Cut> out;
    for (long long k = 0; k < 40; k++) {
        Cut c;
        c.chainage = tenths("1002.0005") + k * tenths("4.321");
        // Whole millimetres, but two cuts in four at a half micrometre: a
        // decimal half and a binary one.  Every fourth stands below zero.
        long long centre = k % 4 == 3 ? -tenths("1.5") - k * tenths("0.007") : tenths("102") + k * tenths("0.007");
        const long long extra[] = {0, tenths("0.0000005"), tenths("0.0078125"), 0};
        c.centre = {0, centre + extra[k % 4], extra[k % 4] == 0};
        const size_t n = sizeof offsets / sizeof *offsets;
        long long left = k < long(n) ? tenths(offsets[k]) : tenths("0.0005") + (1 + 487 * k) % 19000 * tenths("0.001");
        long long right =
            k < long(n) ? tenths(offsets[(k + 3) % n]) : tenths("0.0005") + (3 + 733 * k) % 19000 * tenths("0.001");
        long long up = k < long(n) ? tenths(deltas[k]) : tenths("0.0005") + (13 * k % 500) * tenths("0.001");
        long long down = tenths(deltas[(k + 5) % n]) - (k < long(n) ? 0 : (7 * k % 300) * tenths("0.001"));
        c.left = {-left, centre + up, true};
        c.right = {right, centre + down, true};
        out.push_back(c);
    }
    out[3].left.height = -tenths("0.0004");
    return out;
}

// The value the measurement window takes from a float typed or clicked: the
// shortest decimal of that float, which must be the one meant.
bool typed_as_meant(long long value)
{
    char text[32];
    const float typed = float(metres(value));
    double back = 0;
    std::from_chars(text, std::to_chars(text, text + sizeof text, typed).ptr, back);
    return back == metres(value);
}

void measure(section_t *section, const Measurement &m)
{
    velmo_point_t point{};
    point.u = float(metres(m.offset));
    point.v = float(metres(m.height));
    if (m.typed) {
        ASSERT_TRUE(typed_as_meant(m.offset) && typed_as_meant(m.height)) << m.offset << " " << m.height;
        ASSERT_NE(section_create_meas(section, &point, 0), nullptr);
        return;
    }
    double world[3];
    velmo::section_world_point(section, metres(m.offset), metres(m.height), 0, world);
    point.x = world[0];
    point.y = world[1];
    point.z = world[2];
    ASSERT_NE(section_add_meas(section, &point), nullptr);
}

// ---- reading the files ------------------------------------------------------------

std::vector<std::string> split(const std::string &text, const std::string &separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + separator.size())
        out.push_back(text.substr(start, end - start));
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

std::string unpadded(const std::string &field)
{
    return field.substr(std::min(field.find_first_not_of(' '), field.size()));
}

// The u and v of the GROUND polyline's vertices, as the drawing writes them.
std::vector<std::pair<std::string, std::string>> ground_vertices(const std::string &path)
{
    struct Entity {
        std::string type, layer, u, v;
    };
    std::vector<Entity> entities;
    const std::vector<std::string> lines = split(read_bytes(path), "\n");
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string code = unpadded(lines[i]), &value = lines[i + 1];
        if (code == "0")
            entities.push_back({value, "", "", ""});
        else if (!entities.empty() && code == "8")
            entities.back().layer = value;
        else if (!entities.empty() && code == "10")
            entities.back().u = value;
        else if (!entities.empty() && code == "20")
            entities.back().v = value;
    }
    std::vector<std::pair<std::string, std::string>> vertices;
    for (const Entity &e : entities)
        if (e.type == "VERTEX" && e.layer == "GROUND")
            vertices.emplace_back(e.u, e.v);
    return vertices;
}

// Mismatches per kind of number, counted over all places and cuts.
class Tally {
public:
    void check(const std::string &kind, const std::string &written, const std::string &meant, const std::string &where)
    {
        Count &c = counts_[kind];
        c.total++;
        if (written == meant)
            return;
        if (c.failed++ < 3)
            c.examples += "\n  " + where + ": \"" + written + "\", not \"" + meant + "\"";
    }
    void report() const
    {
        for (const auto &[kind, c] : counts_)
            if (c.failed)
                ADD_FAILURE() << kind << ": " << c.failed << " of " << c.total << " written otherwise" << c.examples;
    }

private:
    struct Count {
        int total = 0, failed = 0;
        std::string examples;
    };
    std::map<std::string, Count> counts_;
};

struct Place {
    const char *name;
    double east, north, azimuth;
    bool ties_in_world; // a road due north puts the cuts and offsets at half millimetres of the world too
};

void export_and_check(const Place &place, Tally &tally)
{
    TempDir dir;
    Workspace w;
    ASSERT_NE(wks_create_project(w.wks, 0, dir.file("survey.qpj").c_str()), 0);
    lasgen::CorridorSpec spec;
    spec.start_east = place.east;
    spec.start_north = place.north;
    spec.start_azimuth = place.azimuth;
    spec.start_chainage = 1000;
    road_t road;
    road_init(&road);
    lasgen::build_alignment(spec, &road);
    ASSERT_EQ(road_export_haidi(&road, dir.file("road.pm").c_str()), 0);
    road_final(&road);
    wks_road_t *record = wks_import_road(w.wks, dir.file("road.pm").c_str(), 0);
    ASSERT_NE(record, nullptr);

    const std::vector<Cut> table = cuts();
    std::vector<double> rows;
    for (const Cut &c : table)
        rows.insert(rows.end(), {metres(c.chainage), 0.0});
    ASSERT_EQ(wks_generate_road_latitude_sections(w.wks, record, int(table.size()), rows.data(), 1.0, 40.0),
              int(table.size()));
    for (size_t k = 0; k < table.size(); k++) {
        section_t *section = item<section_t>(w.wks->latitude_sections, k);
        for (const Measurement &m : {table[k].left, table[k].centre, table[k].right})
            measure(section, m);
    }

    const std::string hdm = dir.file("cuts.HDM");
    const int with_dmx[3] = {1, 1, 0};
    ASSERT_EQ(wks_export_latitude_sections(w.wks, hdm.c_str(), with_dmx), int(table.size()));
    const std::vector<std::string> stations = split(read_bytes(hdm), "\r\n");
    const std::vector<std::string> centres = split(read_bytes(dir.file("cuts.DMX")), "\r\n");
    ASSERT_EQ(stations.size(), 1 + 3 * table.size());
    ASSERT_EQ(centres.size(), 1 + table.size());
    for (size_t k = 0; k < table.size(); k++) {
        const Cut &c = table[k];
        const std::string where = std::string(place.name) + ", cut " + std::to_string(k);
        const std::vector<std::string> left = split(stations[2 + 3 * k], "\t"), right = split(stations[3 + 3 * k], "\t");
        const std::vector<std::string> dmx = split(centres[1 + k], "\t");
        ASSERT_EQ(dmx.size(), 2u) << where;
        tally.check("HDM station", stations[1 + 3 * k], away(c.chainage, 3), where);
        tally.check("DMX station", unpadded(dmx[0]), away(c.chainage, 3), where);
        tally.check("DMX centre elevation", unpadded(dmx[1]), away(c.centre.height, 6), where);
        // A point half a millimetre off the centre stake is a point of its side.
        tally.check("HDM left points", left[0], "1", where);
        tally.check("HDM right points", right[0], "1", where);
        if (left.size() == 3) {
            tally.check("HDM left offset", left[1], away(-c.left.offset, 3), where);
            tally.check("HDM left height", left[2], away(c.left.height - c.centre.height, 3), where);
        }
        if (right.size() == 3) {
            tally.check("HDM right offset", right[1], away(c.right.offset, 3), where);
            tally.check("HDM right height", right[2], away(c.right.height - c.centre.height, 3), where);
        }

        section_t *section = item<section_t>(w.wks->latitude_sections, k);
        const std::string dat = dir.file("cut" + std::to_string(k) + ".dat");
        ASSERT_NE(section_export_dat(w.wks, section, dat.c_str(), 1), 0) << section_last_message(section);
        const std::vector<std::string> points = split(read_bytes(dat), "\r\n");
        ASSERT_EQ(points.size(), 3u) << where;
        const Measurement *order[] = {&c.left, &c.centre, &c.right};
        for (size_t i = 0; i < 3; i++) {
            const std::vector<std::string> f = split(points[i], ",");
            ASSERT_EQ(f.size(), 5u) << points[i];
            tally.check("DAT elevation", f[4], away(order[i]->height, 3), where);
            if (!place.ties_in_world)
                continue;
            const long long east = std::llround(place.east) * PER_METRE + order[i]->offset;
            const long long north = std::llround(place.north) * PER_METRE + c.chainage - tenths("1000");
            tally.check("DAT east", f[2], away(east, 3), where);
            tally.check("DAT north", f[3], away(north, 3), where);
        }

        const std::string dxf = dir.file("cut" + std::to_string(k) + ".dxf");
        ASSERT_NE(section_export_dxf(w.wks, section, dxf.c_str(), 0), 0) << section_last_message(section);
        const std::vector<std::pair<std::string, std::string>> ground = ground_vertices(dxf);
        ASSERT_EQ(ground.size(), 3u) << where;
        for (size_t i = 0; i < 3; i++) {
            tally.check("DXF offset", ground[i].first, drawn(order[i]->offset), where);
            tally.check("DXF height", ground[i].second, drawn(order[i]->height), where);
        }
    }
}

TEST(SectionRounding, HalfUnitsReadTheSameInEveryFileAndRoundAwayFromZero)
{
    const Place places[] = {
        {"easting 500,000, road due north", 500000, 4000000, 0.0, true},
        {"easting 500,000, oblique road", 500000, 4000000, 0.6, false},
        {"zone-prefixed easting 38,500,000, road due north", 38500000, 4000000, 0.0, true},
        {"zone-prefixed easting 38,500,000, oblique road", 38500000, 4000000, 0.6, false},
    };
    Tally tally;
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        export_and_check(place, tally);
    }
    tally.report();
}

} // namespace
