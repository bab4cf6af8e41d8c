#include "centre_line.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Points this close outside the reach are still taken; the slab's exact
// test decides.
const double SLACK = 1e-6;
// Added to the allowances of a road's chords: the curvature three vertices
// show falls short of the road's where an element starts between two.
const double CHORD_MARGIN = 1e-4;

} // namespace

CentreLine::CentreLine(const section_t *section, bool road_chords) : road_chords_(road_chords)
{
    const double *v = section->vertices;
    for (int i = 0; v && i + 1 < section->vertex_count; i++) {
        const double *a = v + 3 * i, *b = a + 3;
        Segment s;
        s.ax = a[0];
        s.ay = a[1];
        double dx = b[0] - a[0], dy = b[1] - a[1];
        s.length = std::hypot(dx, dy);
        s.ex = s.length > 0 ? dx / s.length : 0;
        s.ey = s.length > 0 ? dy / s.length : 0;
        s.chainage = a[2];
        s.span = b[2] - a[2];
        if (s.length > 0 && std::isfinite(s.length))
            segments_.push_back(s);
    }
    if (road_chords) {
        measure_chords();
        offset_allowance_ = 2 * sagitta_ + CHORD_MARGIN;
        end_reach_ = HUGE_VAL;
    }
}

CentreLine::CentreLine(const section_t *section, double reach, bool road_chords) : CentreLine(section, road_chords)
{
    reach_ = reach + offset_allowance_;
    if (road_chords) {
        chainage_allowance_ = chainage_shift(reach_);
        // No farther than the grid lists a segment.
        end_reach_ = std::fmin(chainage_allowance_, reach_);
    }
    if (!segments_.empty())
        build_grid();
}

// From each three neighbouring vertices, which lie on the road: the turn
// between their two chords, and the curvature of the circle through them,
// which gives a chord's sagitta, L^2 k / 8.
void CentreLine::measure_chords()
{
    for (size_t i = 0; i + 1 < segments_.size(); i++) {
        const Segment &a = segments_[i], &b = segments_[i + 1];
        const double turn = std::atan2(std::fabs(a.ex * b.ey - a.ey * b.ex), a.ex * b.ex + a.ey * b.ey);
        const double span = std::hypot(a.ex * a.length + b.ex * b.length, a.ey * a.length + b.ey * b.length);
        const double curvature = span > 0 ? 2 * std::sin(turn) / span : 0.0;
        const double longer = std::fmax(a.length, b.length);
        bend_ = std::fmax(bend_, turn);
        sagitta_ = std::fmax(sagitta_, longer * longer * curvature / 8);
    }
}

// How far a point's chainage on the chords may lie from its chainage on the
// road, for a point up to distance from the chords: its offset times the
// angle between its chord and the road's tangent at its foot (at most two
// turns between chords), and what the chords' sagitta adds.
double CentreLine::chainage_shift(double distance) const
{
    return 2 * bend_ * distance + offset_allowance_ + CHORD_MARGIN;
}

// Distance of a point from the chords' point at a chainage.
double CentreLine::chord_distance(double x, double y, double rough) const
{
    auto holder = std::partition_point(segments_.begin(), segments_.end() - 1,
                                       [&](const Segment &s) { return s.chainage + s.span < rough; });
    const double along = holder->span > 0 ? (rough - holder->chainage) / holder->span * holder->length : 0.0;
    return std::hypot(x - holder->ax - along * holder->ex, y - holder->ay - along * holder->ey);
}

bool CentreLine::meets(const double box[6]) const
{
    if (segments_.empty())
        return false;
    int x0, y0, x1, y1;
    if (!cell_span(box[0], box[1], box[3], box[4], &x0, &y0, &x1, &y1))
        return false;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (first_[cell(x, y) + 1] > first_[cell(x, y)])
                return true;
    return false;
}

bool CentreLine::locate(double x, double y, double *u, double *w) const
{
    double fx = (x - min_x_) / cell_, fy = (y - min_y_) / cell_;
    if (!(fx >= 0 && fy >= 0 && fx < nx_ && fy < ny_))
        return false;
    size_t c = cell(int(fx), int(fy));
    double best = reach_ * (1 + 1e-9) + SLACK;
    bool found = false;
    for (uint32_t k = first_[c]; k < first_[c + 1]; k++)
        found = nearer(items_[k], x, y, &best, u, w) || found;
    return found;
}

bool CentreLine::locate_near(double x, double y, double rough, double *u, double *w) const
{
    if (segments_.empty() || !std::isfinite(rough))
        return false;
    double tolerance = std::fabs(rough) * 0x1p-22 + SLACK;
    if (road_chords_)
        tolerance += chainage_shift(chord_distance(x, y, rough) + offset_allowance_);
    auto first = std::partition_point(segments_.begin(), segments_.end(), [&](const Segment &s) {
        return s.chainage + s.span < rough - tolerance;
    });
    auto end = std::partition_point(first, segments_.end(),
                                    [&](const Segment &s) { return s.chainage <= rough + tolerance; });
    double best = HUGE_VAL;
    bool found = false;
    for (auto s = first; s != end; ++s)
        found = nearer(uint32_t(s - segments_.begin()), x, y, &best, u, w) || found;
    if (found)
        return true;
    auto holder = std::partition_point(segments_.begin(), segments_.end() - 1,
                                       [&](const Segment &s) { return s.chainage + s.span < rough; });
    const Segment &s = *holder;
    const double px = x - s.ax, py = y - s.ay;
    *u = s.chainage + (px * s.ex + py * s.ey) / s.length * s.span;
    *w = px * s.ey - py * s.ex;
    return true;
}

// Whether segment i is nearer the point than *best, which it then becomes,
// with the point's chainage and offset on it.
bool CentreLine::nearer(uint32_t i, double x, double y, double *best, double *u, double *w) const
{
    const Segment &s = segments_[i];
    double px = x - s.ax, py = y - s.ay;
    double along = px * s.ex + py * s.ey, across = px * s.ey - py * s.ex;
    const bool first = i == 0, last = i + 1 == segments_.size();
    const double low = first ? -end_reach_ : 0.0, high = last ? s.length + end_reach_ : s.length;
    if ((along < low && !(!first && past_end(segments_[i - 1], x, y))) ||
        (along > high && !(!last && before_start(segments_[i + 1], x, y))))
        return false;
    double clamped = std::clamp(along, low, high);
    double distance = clamped == along ? std::fabs(across) : std::hypot(px - clamped * s.ex, py - clamped * s.ey);
    if (!(distance < *best))
        return false;
    *best = distance;
    *u = s.chainage + clamped / s.length * s.span;
    *w = across < 0 ? -distance : distance;
    return true;
}

// A point past one segment's end and before the next one's start lies in
// the wedge outside a bend: it belongs to the vertex between them.
bool CentreLine::past_end(const Segment &s, double x, double y)
{
    return (x - s.ax) * s.ex + (y - s.ay) * s.ey >= s.length;
}

bool CentreLine::before_start(const Segment &s, double x, double y)
{
    return (x - s.ax) * s.ex + (y - s.ay) * s.ey <= 0;
}

bool CentreLine::cell_span(double xa, double ya, double xb, double yb, int *x0, int *y0, int *x1, int *y1) const
{
    double max_x = min_x_ + nx_ * cell_, max_y = min_y_ + ny_ * cell_;
    if (xb < min_x_ || yb < min_y_ || xa > max_x || ya > max_y)
        return false;
    *x0 = cell_index(xa - min_x_, nx_);
    *y0 = cell_index(ya - min_y_, ny_);
    *x1 = cell_index(xb - min_x_, nx_);
    *y1 = cell_index(yb - min_y_, ny_);
    return true;
}

// Clamped before it becomes an int: a box far off the grid would not fit.
int CentreLine::cell_index(double offset, int n) const
{
    return int(std::fmin(std::fmax(offset / cell_, 0.0), double(n - 1)));
}

void CentreLine::segment_box(const Segment &s, double *xa, double *ya, double *xb, double *yb) const
{
    double bx = s.ax + s.ex * s.length, by = s.ay + s.ey * s.length, r = reach_ + 1e-6;
    *xa = std::fmin(s.ax, bx) - r;
    *ya = std::fmin(s.ay, by) - r;
    *xb = std::fmax(s.ax, bx) + r;
    *yb = std::fmax(s.ay, by) + r;
}

void CentreLine::build_grid()
{
    double xa, ya, xb, yb;
    double lo_x = HUGE_VAL, lo_y = HUGE_VAL, hi_x = -HUGE_VAL, hi_y = -HUGE_VAL;
    for (const Segment &s : segments_) {
        segment_box(s, &xa, &ya, &xb, &yb);
        lo_x = std::fmin(lo_x, xa);
        lo_y = std::fmin(lo_y, ya);
        hi_x = std::fmax(hi_x, xb);
        hi_y = std::fmax(hi_y, yb);
    }
    const double width = hi_x - lo_x, height = hi_y - lo_y;
    if (!std::isfinite(width) || !std::isfinite(height)) {
        segments_.clear();
        return;
    }
    // Cells of about two slab widths, but never more than a few million,
    // counted as whole rows and columns: a line with one far vertex gets
    // large cells, not one endless row of them.
    cell_ = std::fmax(1.0, 2 * reach_);
    while ((std::floor(width / cell_) + 1) * (std::floor(height / cell_) + 1) > MAX_GRID_CELLS)
        cell_ *= 2;
    min_x_ = lo_x;
    min_y_ = lo_y;
    nx_ = int((hi_x - lo_x) / cell_) + 1;
    ny_ = int((hi_y - lo_y) / cell_) + 1;
    first_.assign(size_t(nx_) * size_t(ny_) + 1, 0);
    for_each_cell([this](size_t c, uint32_t) { first_[c + 1]++; });
    for (size_t c = 1; c < first_.size(); c++)
        first_[c] += first_[c - 1];
    items_.resize(first_.back());
    std::vector<uint32_t> fill(first_.begin(), first_.end() - 1);
    for_each_cell([&](size_t c, uint32_t i) { items_[fill[c]++] = i; });
}

// Calls f(cell, segment) for every cell near every segment.
template <typename F>
void CentreLine::for_each_cell(F f) const
{
    double xa, ya, xb, yb;
    int x0, y0, x1, y1;
    for (uint32_t i = 0; i < segments_.size(); i++) {
        segment_box(segments_[i], &xa, &ya, &xb, &yb);
        if (!cell_span(xa, ya, xb, yb, &x0, &y0, &x1, &y1))
            continue;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                f(cell(x, y), i);
    }
}

} // namespace velmo
