// Private state of sections, and what the section files need of them.
#pragma once

#include "velmo.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmo {

class RoadStretch;

// A point of a ground line, in the section plane and in the world.
struct GroundPoint {
    double u, v;
    double x, y, z;
};

} // namespace velmo

struct velmo_section_state {
    int64_t id = 0;              // row of the section in the project file, while stored
    bool stored = false;         // the project file holds its row (any id, 0 too)
    int list = 0;                // 0 latitude, 1 longitude, 2 custom
    int64_t road = 0;            // id of the road it was generated on; 0: none recorded
    // A longitude section's stretch of that road as the road was when it
    // was cut (or when the project was opened); null when it has none.
    // Read and set only through section_road_stretch and
    // section_set_road_stretch, on any thread, without the lock.
    std::shared_ptr<const velmo::RoadStretch> road_stretch;
    // Guards replacing the points array and every change of the measurement
    // and red-line arrays.  Readers on other threads never see freed memory:
    // replaced arrays and removed measurements are retired.  A replaced
    // array, with its records, is freed by wks_release_section_points, when
    // the caller knows that no thread reads it any more; a removed
    // measurement, which the window may still hold, goes with the section.
    std::mutex lock;
    std::vector<Array *> retired_arrays;         // with their records
    std::vector<velmo_point_t *> retired_points; // removed measurements

    // The rest is the section modules' own bookkeeping.
    wks_t *workspace = nullptr;  // owner; lets section-only calls reach the project file
    uint64_t revision = 0;       // grows whenever a range changes (under lock)
    // The revision and the clouds' generation (velmo_workspace_state) the
    // published points were computed for (under lock).
    uint64_t points_revision = 0;
    uint64_t points_generation = 0;
    // The automatic ground line last computed from points that were not
    // kept, valid for one revision and one generation of the clouds (under
    // lock).
    std::vector<velmo::GroundPoint> auto_line;
    bool auto_line_valid = false;
    uint64_t auto_line_revision = 0;
    uint64_t auto_line_generation = 0;
    // Why the section's last file import or export failed (see
    // section_last_message); written by the thread making that call.
    std::string file_message;

    // What the project file holds of the section, to write only what changed
    // (under the one lock of all sections' rows, in section_store.cpp).
    bool deleted = false;        // its row was deleted: nothing more is written
    double saved_ranges[4] = {0, 0, 0, 0};
    std::string saved_measurements, saved_red_line;
};

namespace velmo {

// The section's ground line, ordered by u: its measurements when it has two
// or more; otherwise, when automatic is true, the automatic line of its
// points (computed first when the section has none); otherwise empty.
std::vector<GroundPoint> section_ground_line(wks_t *wks, section_t *section, bool automatic);

// Height of a ground line at u, by linear interpolation (the ends are
// extended flat); NaN for an empty line.
double ground_height_at(const std::vector<GroundPoint> &line, double u);

// Records why a file import or export of the section failed; returns 0 for
// the call to hand back.
int section_file_failure(section_t *section, const std::string &message);
// "Cannot write <path>: <reason>." from the errno of the failed write.
std::string cannot_write(const std::string &path, int error);

// Writes the section's measurements and red line to its project file (the
// one of the workspace that holds it); false without a project or on error.
bool section_save_data(section_t *section);

// ---- shared by the section modules ----------------------------------------

// A new, empty section of a type for a list (0 latitude, 1 longitude,
// 2 custom), with its three arrays; null when memory runs out.
section_t *section_new(int type, int list);

// Move a removed measurement to the retired list, or publish fresh in
// place of the section's points or red line and move the array it replaces,
// with its records, there.  Call with the section's lock held.
void section_retire_point(section_t *section, velmo_point_t *record) noexcept;
void section_replace_array(section_t *section, Array **place, Array *fresh) noexcept;
// Frees the section's retired arrays, and its points unless keep_points;
// no other thread may be reading them.
void section_release(section_t *section, bool keep_points);
// Frees an array of point records and every record in it.
void free_point_records(Array *list);

// The section's points as the clouds and its ranges are now: those it
// shows when they are computed from these, else computed afresh and not kept.
std::vector<velmo_point_t> section_current_points(wks_t *wks, section_t *section);

class WorkerPool;

// A section's normal_range and width_range, taken as one snapshot: the
// slab its points are computed in.
struct SectionRanges {
    double normal[2];
    double width[2];
};

// The automatic ground line of a set of section points.
std::vector<GroundPoint> section_automatic_line(const section_t *section,
                                                const std::vector<velmo_point_t> &points);
// The automatic ground line of the points in the section's slab, computed
// without keeping them, on the given helpers (null: on the calling thread).
std::vector<GroundPoint> section_profile_line(wks_t *wks, const section_t *section, const SectionRanges &ranges,
                                              WorkerPool *workers);

// Widens range to the heights (world z) of the clouds' tiles the section's
// slab meets, from their boxes alone: nothing is read, and nothing of the
// section's points counts, so it is the same whether they are computed or
// not.  Leaves range as it was when the slab meets no tile.
void section_tile_heights(const wks_t *wks, section_t *section, double range[2]);

// A longitude section's stretch of road (see velmo_section_state::road_stretch).
std::shared_ptr<const RoadStretch> section_road_stretch(const section_t *section);
void section_set_road_stretch(section_t *section, std::shared_ptr<const RoadStretch> stretch);
// A longitude section of a project just opened takes its stretch of the
// road it was cut on, when that road, as the project's roads now are,
// passes through every vertex of its centre line: the road whose id it
// records, or the first road it lies along when it records none.
void section_find_road(wks_t *wks, section_t *section) noexcept;

// World x, y, z of a point from its u, v, w in double precision (the frame
// never changes, so this needs no lock).  A longitude section with its
// stretch of road places the point on the road itself.
void section_world_point(const section_t *section, double u, double v, double w, double world[3]);
// The same, set as a record's x, y and z.
void section_unproject(const section_t *section, double u, double v, double w, velmo_point_t *point);

// Persistence in the open project file, each in one transaction.  Sections
// without a row get one (appended at the end of their list); the others
// have what changed since the last write updated.  False without a project
// or when the file could not be written.
bool sections_store(wks_t *wks, const std::vector<section_t *> &sections);
// Whether the project keeps the section as it is now: not deleted, and (in
// an open project file) its row holds its ranges, measurements and red line.
bool section_kept(wks_t *wks, section_t *section);
// Deletes the section's row; nothing of it is written afterwards.
bool section_store_delete(wks_t *wks, section_t *section);
// As section_store_delete for several sections, in one transaction.
bool sections_store_delete(wks_t *wks, const std::vector<section_t *> &sections);
// Deletes the row of a section whose deletion did not reach the file.
bool section_store_pending_delete(wks_t *wks, section_t *section);

// No section reaches farther than this (metres) from its centre; larger
// section coordinates are damaged numbers that would overflow the
// millimetre arithmetic of the exports.
constexpr double MEASUREMENT_LIMIT = 1e7;
// World coordinates reach farther (zone-prefixed eastings), but not this far.
constexpr double WORLD_LIMIT = 1e9;
// A measurement with world coordinates within WORLD_LIMIT and section
// coordinates within MEASUREMENT_LIMIT.
bool measurement_ok(const velmo_point_t &point);

class Database;
// Appends the sections stored in a project file to the workspace's lists.
void sections_load(const Database &db, wks_t *wks);

} // namespace velmo
