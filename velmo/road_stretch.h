// The stretch of road a longitude section was cut along, on the road's own
// lines, arcs and transitions.  The section's centre line is a polyline of
// 1 m chords, which cut inside every bend: a point's chainage and offset on
// the chords are millimetres off its chainage and offset on the road, and
// a point placed on the chords lies off the road by up to a chord's
// sagitta.  Points found on the chords are measured again here.
#pragma once

#include "alignment_copy.h"
#include "velmo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmo {

class RoadStretch {
public:
    // The stretch of the alignment under the section's centre line; null
    // unless the alignment passes through every vertex of it (to 1e-6 m).
    static std::shared_ptr<const RoadStretch> along(std::shared_ptr<const AlignmentCopy> alignment,
                                                    const section_t *section);

    // The foot of a plane point on the road, found by Newton's method from
    // its chainage on the chords (*u on entry): its chainage in *u and its
    // signed offset (right of travel positive) in *w.  False, leaving both
    // as they were, where the point has no single foot near there (close
    // to the centre of a bend).
    bool foot(double x, double y, double *u, double *w) const;

    // World x and y of the point at a chainage and offset, as road_lo2xy
    // places it; false where the alignment has no point.
    bool world(double chainage, double offset, double *x, double *y) const;

private:
    // The road from one vertex, or element joint, to the next: at most a
    // metre of one element, whose turn is a quadratic of the distance.
    struct Piece {
        double chainage;     // at its start
        double east, north;  // its start
        double sin_a, cos_a; // travel direction at its start: (sin, cos) of the azimuth
        double curvature;    // at its start; positive where the road turns right
        double rate;         // change of the curvature a metre
    };
    // A road point relative to its piece's start, with its direction.
    struct Place {
        double east, north, sin_a, cos_a, curvature;
    };

    explicit RoadStretch(std::shared_ptr<const AlignmentCopy> alignment) : alignment_(std::move(alignment)) {}
    bool passes_through(const section_t *section) const;
    std::vector<double> piece_starts(const section_t *section) const;
    bool add_piece(double start, double end);
    bool meets_road(double end) const;
    void index_pieces();
    void element_turning(double middle, double start, double *curvature, double *rate) const;
    size_t piece_at(double chainage, size_t hint) const;
    static Place place(const Piece &piece, double chainage);

    std::shared_ptr<const AlignmentCopy> alignment_;
    std::vector<Piece> pieces_;
    // The piece that holds the start of each bucket of chainage (a metre,
    // or longer where pieces are), from the first piece's start.
    std::vector<uint32_t> bucket_piece_;
    double bucket_ = 1;
};

} // namespace velmo
