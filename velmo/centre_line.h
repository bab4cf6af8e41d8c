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
    // The line alone, for locate_near.
    explicit CentreLine(const section_t *section);
    // With the grid, for meets and locate, over points up to reach (m) from
    // the line.
    CentreLine(const section_t *section, double reach);

    bool empty() const { return segments_.empty(); }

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
    std::vector<Segment> segments_;
    double min_x_ = 0, min_y_ = 0, cell_ = 1;
    int nx_ = 0, ny_ = 0;
    std::vector<uint32_t> first_; // cell c lists items_[first_[c] .. first_[c + 1])
    std::vector<uint32_t> items_;
};

} // namespace velmo
