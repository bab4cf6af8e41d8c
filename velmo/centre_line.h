// The centre line of a longitude section: its polyline of road points, the
// chainage and offset of a plane point on it, and a grid over it that lists
// the segments near each cell.
#pragma once

#include "velmo.h"

#include <cstdint>
#include <vector>

namespace velmo {

class CentreLine {
public:
    // The line alone, for locate_near.  When road_chords, the points found
    // are measured again on the road the line's chords were cut from (see
    // RoadStretch): its ends are then open, so that a point is found where
    // its chainage on the chords lies before the start or past the end and
    // its chainage on the road may not.
    explicit CentreLine(const section_t *section, bool road_chords = false);
    // With the grid, for meets and locate, over points up to reach (m) from
    // the line; when road_chords, up to reach from the road, and its ends
    // stay open by the chainage allowance.
    CentreLine(const section_t *section, double reach, bool road_chords = false);

    bool empty() const { return segments_.empty(); }

    // When road_chords: by how much a point's offset, and its chainage, on
    // the chords may differ from those on the road, for the points within
    // reach; 0 otherwise.
    double offset_allowance() const { return offset_allowance_; }
    double chainage_allowance() const { return chainage_allowance_; }

    // Whether any segment lies near the box in x and y.
    bool meets(const double box[6]) const;

    // Chainage and signed offset (right of travel positive) of a plane point
    // from its nearest segment, or from the vertex of a bend it lies outside
    // of; false when nothing is within reach or the point lies before the
    // start or past the end.
    bool locate(double x, double y, double *u, double *w) const;

    // The same, at any distance, for a point whose chainage is known to lie
    // within a float's rounding of rough: among the segments around rough it
    // finds the one locate finds, so the numbers are locate's to the last
    // bit.  A point that no segment there takes (before the start, past the
    // end) is measured on the segment that holds rough, extended.  False
    // for an empty line.
    bool locate_near(double x, double y, double rough, double *u, double *w) const;

private:
    struct Segment {
        double ax, ay, ex, ey, length, chainage, span;
    };

    static constexpr double MAX_GRID_CELLS = 4e6;

    size_t cell(int x, int y) const { return size_t(y) * size_t(nx_) + size_t(x); }

    void measure_chords();
    double chainage_shift(double distance) const;
    double chord_distance(double x, double y, double rough) const;
    bool nearer(uint32_t i, double x, double y, double *best, double *u, double *w) const;
    static bool past_end(const Segment &s, double x, double y);
    static bool before_start(const Segment &s, double x, double y);
    bool cell_span(double xa, double ya, double xb, double yb, int *x0, int *y0, int *x1, int *y1) const;
    int cell_index(double offset, int n) const;
    void segment_box(const Segment &s, double *xa, double *ya, double *xb, double *yb) const;
    void build_grid();
    template <typename F>
    void for_each_cell(F f) const;

    double reach_ = 0;
    // How far a point may lie before the first segment or past the last one.
    double end_reach_ = 0;
    // The largest turn between two neighbouring chords, and the largest
    // sagitta of a chord; both 0 unless road_chords.
    double bend_ = 0, sagitta_ = 0;
    double offset_allowance_ = 0, chainage_allowance_ = 0;
    bool road_chords_ = false;
    std::vector<Segment> segments_;
    double min_x_ = 0, min_y_ = 0, cell_ = 1;
    int nx_ = 0, ny_ = 0;
    std::vector<uint32_t> first_; // cell c lists items_[first_[c] .. first_[c + 1])
    std::vector<uint32_t> items_;
};

} // namespace velmo
