#include "road_stretch.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// A vertex is the road's when the road's point at its chainage is this close.
const double ON_VERTEX = 1e-6;
// Newton's method stops when its step, or the next step its error bound
// foresees, is below this (m), and gives up after MOST_STEPS.  From a
// chainage on the chords it takes one step on a line and two on an arc or
// a transition.
const double FOOT_STEP = 1e-9;
const int MOST_STEPS = 8;
// How much the foreseen step is made larger than its bound.
const double FORESIGHT = 4;
// Where the distance to the foot shrinks this much slower than the foot
// moves (a point near the centre of a bend), the point has no single foot.
const double LEAST_SLOPE = 0.1;

// A metre of road turns by far less than this (radians): the sine and
// cosine of such a turn are taken from their Taylor series, exact but for
// rounding, at a fraction of the library's cost.
const double SMALL_TURN = 0.05;

void sin_cos(double turn, double *sine, double *cosine)
{
    if (!(std::fabs(turn) < SMALL_TURN)) {
        *sine = std::sin(turn);
        *cosine = std::cos(turn);
        return;
    }
    const double t2 = turn * turn;
    *sine = turn * (1 - t2 * (1.0 / 6) * (1 - t2 * (1.0 / 20) * (1 - t2 * (1.0 / 42) * (1 - t2 * (1.0 / 72)))));
    *cosine = 1 - t2 * 0.5 * (1 - t2 * (1.0 / 12) * (1 - t2 * (1.0 / 30) * (1 - t2 * (1.0 / 56) * (1 - t2 * (1.0 / 90)))));
}

double curvature_of(double radius)
{
    return radius <= ROAD_INFINITE_RADIUS ? 0.0 : 1.0 / radius;
}

// The step Newton's method takes after a step of move: its error shrinks
// by the second derivative of the point's distance along the road's
// tangent, over twice the first (slope).  The turn's rate makes the first
// part, the curvature the second.
double next_step(double move, double across, double slope, double curvature, double rate)
{
    const double second = std::fabs(rate * across) + curvature * curvature * std::fabs(move);
    return FORESIGHT * second * move * move / (2 * slope);
}

} // namespace

std::shared_ptr<const RoadStretch> RoadStretch::along(std::shared_ptr<const AlignmentCopy> alignment,
                                                      const section_t *section)
{
    if (!alignment || !section->vertices || section->vertex_count < 2)
        return nullptr;
    std::shared_ptr<RoadStretch> stretch(new RoadStretch(std::move(alignment)));
    if (!stretch->passes_through(section))
        return nullptr;
    const std::vector<double> starts = stretch->piece_starts(section);
    stretch->pieces_.reserve(starts.size());
    for (size_t i = 0; i + 1 < starts.size(); i++)
        if (!stretch->add_piece(starts[i], starts[i + 1]))
            return nullptr;
    if (stretch->pieces_.empty() || !stretch->meets_road(starts.back()))
        return nullptr;
    stretch->index_pieces();
    return stretch;
}

// Whether each piece, carried to its end, meets the road's point there: an
// element the pieces would draw otherwise than the road library does (of a
// kind it does not know) leaves the section to its chords.
bool RoadStretch::meets_road(double end) const
{
    for (size_t i = 0; i < pieces_.size(); i++) {
        const Piece &piece = pieces_[i];
        const double to = i + 1 < pieces_.size() ? pieces_[i + 1].chainage : end;
        double north = 0, east = 0;
        if (road_l2xy(alignment_->road(), to, &north, &east, nullptr) < 0)
            return false;
        const Place p = place(piece, to);
        if (!(std::fabs(piece.east + p.east - east) <= ON_VERTEX) ||
            !(std::fabs(piece.north + p.north - north) <= ON_VERTEX))
            return false;
    }
    return true;
}

bool RoadStretch::passes_through(const section_t *section) const
{
    const road_t *road = alignment_->road();
    for (int i = 0; i < section->vertex_count; i++) {
        const double *v = section->vertices + 3 * i;
        double north = 0, east = 0;
        if (road_l2xy(road, v[2], &north, &east, nullptr) < 0 || !(std::fabs(east - v[0]) <= ON_VERTEX) ||
            !(std::fabs(north - v[1]) <= ON_VERTEX))
            return false;
    }
    return true;
}

// The vertices' chainages and the element joints and road ends between
// them, in order: each piece then lies on one element, or on the tangent
// the road is extended by beyond an end.
std::vector<double> RoadStretch::piece_starts(const section_t *section) const
{
    const int count = section->vertex_count;
    const double first = section->vertices[2], last = section->vertices[3 * (count - 1) + 2];
    std::vector<double> starts;
    starts.reserve(size_t(count));
    for (int i = 0; i < count; i++)
        starts.push_back(section->vertices[3 * i + 2]);
    const int elements = alignment_->elements();
    const horizon_element_t *end = alignment_->element(elements - 1);
    for (int i = 1; i < elements; i++) {
        const double joint = alignment_->element(i)->start_chainage;
        if (joint > first && joint < last)
            starts.push_back(joint);
    }
    const double road_end = end->start_chainage + end->length;
    if (road_end > first && road_end < last)
        starts.push_back(road_end);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

bool RoadStretch::add_piece(double start, double end)
{
    Piece piece;
    double azimuth = 0;
    if (road_l2xy(alignment_->road(), start, &piece.north, &piece.east, &azimuth) < 0 ||
        !std::isfinite(piece.north) || !std::isfinite(piece.east) || !std::isfinite(azimuth))
        return false;
    piece.chainage = start;
    piece.sin_a = std::sin(azimuth);
    piece.cos_a = std::cos(azimuth);
    element_turning((start + end) / 2, start, &piece.curvature, &piece.rate);
    if (!std::isfinite(piece.curvature) || !std::isfinite(piece.rate))
        return false;
    pieces_.push_back(piece);
    return true;
}

// The curvature at start, and its rate, of the element that holds middle;
// the tangents beyond the road's ends are straight.
void RoadStretch::element_turning(double middle, double start, double *curvature, double *rate) const
{
    *curvature = *rate = 0;
    const int elements = alignment_->elements();
    const horizon_element_t *first = alignment_->element(0), *last = alignment_->element(elements - 1);
    if (middle <= first->start_chainage || middle >= last->start_chainage + last->length)
        return;
    const int index = road_l2xy(alignment_->road(), middle, nullptr, nullptr, nullptr);
    const horizon_element_t *e = alignment_->element(index);
    if (!e)
        return;
    // As the road library turns it: left only for direction 0.
    const double hand = e->direction == 0 ? -1.0 : 1.0;
    if (e->type == HORIZON_CIRCLE) {
        *curvature = hand / e->radius;
    } else if (e->type == HORIZON_TRANSITION) {
        const double from = curvature_of(e->start_radius), to = curvature_of(e->end_radius);
        const double change = e->length != 0.0 ? (to - from) / e->length : 0.0;
        *curvature = hand * (from + change * (start - e->start_chainage));
        *rate = hand * change;
    }
}

void RoadStretch::index_pieces()
{
    const double first = pieces_.front().chainage, span = pieces_.back().chainage - first;
    bucket_ = std::fmax(1.0, span / double(pieces_.size()));
    bucket_piece_.resize(size_t(span / bucket_) + 1);
    uint32_t piece = 0;
    for (size_t b = 0; b < bucket_piece_.size(); b++) {
        while (piece + 1 < pieces_.size() && pieces_[piece + 1].chainage <= first + double(b) * bucket_)
            piece++;
        bucket_piece_[b] = piece;
    }
}

// The piece that holds a chainage; the first or last one beyond the ends.
size_t RoadStretch::piece_at(double chainage, size_t hint) const
{
    const size_t last = pieces_.size() - 1;
    if (hint <= last && pieces_[hint].chainage <= chainage && (hint == last || chainage < pieces_[hint + 1].chainage))
        return hint;
    const double bucket = std::floor((chainage - pieces_.front().chainage) / bucket_);
    if (!(bucket >= 0))
        return 0;
    size_t piece = bucket_piece_[size_t(std::fmin(bucket, double(bucket_piece_.size() - 1)))];
    while (piece < last && pieces_[piece + 1].chainage <= chainage)
        piece++;
    return piece;
}

// The road point at a chainage, from its piece's start: the integrals of
// the cosine and sine of the turn, in closed form on lines and arcs and by
// four-point Gauss-Lobatto quadrature on a transition (off by the sixth
// derivative of the integrand over a million: below 1e-12 m on a metre of
// a transition to any radius above 10 m).
RoadStretch::Place RoadStretch::place(const Piece &piece, double chainage)
{
    const double d = chainage - piece.chainage;
    double along = d, right = 0, sin_t = 0, cos_t = 1;
    if (piece.rate == 0 && piece.curvature != 0) {
        double s = 0, c = 0;
        sin_cos(piece.curvature * d / 2, &s, &c);
        along = 2 * s * c / piece.curvature;
        right = 2 * s * s / piece.curvature;
        sin_t = 2 * s * c;
        cos_t = 1 - 2 * s * s;
    } else if (piece.rate != 0) {
        static const double node = 0.44721359549995793928; // 1 / sqrt(5)
        const auto turn = [&](double t) { return t * (piece.curvature + piece.rate * t * 0.5); };
        double sin_inner = 0, cos_inner = 0, sin_outer = 0, cos_outer = 0;
        sin_cos(turn(d * (1 - node) / 2), &sin_inner, &cos_inner);
        sin_cos(turn(d * (1 + node) / 2), &sin_outer, &cos_outer);
        sin_cos(turn(d), &sin_t, &cos_t);
        along = d * (1.0 / 12) * (1 + cos_t + 5 * (cos_inner + cos_outer));
        right = d * (1.0 / 12) * (sin_t + 5 * (sin_inner + sin_outer));
    }
    Place p;
    p.east = along * piece.sin_a + right * piece.cos_a;
    p.north = along * piece.cos_a - right * piece.sin_a;
    p.sin_a = piece.sin_a * cos_t + piece.cos_a * sin_t;
    p.cos_a = piece.cos_a * cos_t - piece.sin_a * sin_t;
    p.curvature = piece.curvature + piece.rate * d;
    return p;
}

// The distances are taken from the piece's start, not between world
// coordinates: far from the origin those would lose the digits the step
// is judged by.
bool RoadStretch::foot(double x, double y, double *u, double *w) const
{
    if (pieces_.empty())
        return false;
    double chainage = *u;
    size_t index = piece_at(chainage, 0);
    for (int step = 0; step < MOST_STEPS; step++) {
        const Piece &piece = pieces_[index];
        const Place p = place(piece, chainage);
        const double dx = (x - piece.east) - p.east, dy = (y - piece.north) - p.north;
        const double along = dx * p.sin_a + dy * p.cos_a, across = dx * p.cos_a - dy * p.sin_a;
        const double slope = 1 - p.curvature * across;
        if (!(slope > LEAST_SLOPE))
            return false;
        const double move = along / slope;
        chainage += move;
        const size_t next = piece_at(chainage, index);
        // The next step is foreseen only from a step within one piece: the
        // turn's rate, even the curvature, may change from one to the next.
        if (std::fabs(move) < FOOT_STEP ||
            (next == index && next_step(move, across, slope, p.curvature, piece.rate) < FOOT_STEP / 10)) {
            *u = chainage;
            // The offset measured before the last step, brought to its end:
            // the road's tangent turns by the curvature times the step.
            *w = across - p.curvature * along * move / 2;
            return true;
        }
        index = next;
    }
    return false;
}

bool RoadStretch::world(double chainage, double offset, double *x, double *y) const
{
    double north = 0, east = 0, azimuth = 0;
    if (road_l2xy(alignment_->road(), chainage, &north, &east, &azimuth) < 0)
        return false;
    // road_lo2xy's own arithmetic, which would find the point a second time
    *y = north + offset * std::cos(azimuth + M_PI / 2.0);
    *x = east + offset * std::sin(azimuth + M_PI / 2.0);
    return std::isfinite(*x) && std::isfinite(*y);
}

} // namespace velmo
