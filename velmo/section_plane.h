// A section's own coordinates of its records in double precision, from
// their world x, y, z and the section's frame: what its files are written
// from.  The records' float u, v and w serve the section view; past 16 km of
// chainage, or for a height entered to the tenth of a millimetre, they
// cannot carry the number measured.
#pragma once

#include "velmo.h"

#include <memory>

namespace velmo {

class CentreLine;
class RoadStretch;

// A point of a section's plane: u across (a longitude section's chainage),
// v up (the elevation of a vertical section).
struct PlanePoint {
    double u, v;
};

class SectionPlane {
public:
    // The section's frame and centre line must outlive this.
    explicit SectionPlane(const section_t *section);
    ~SectionPlane();
    SectionPlane(const SectionPlane &) = delete;
    SectionPlane &operator=(const SectionPlane &) = delete;

    // The record's u and v from its world position.  On a longitude section
    // its float u only tells where along the centre line to look, and the
    // chainage is the one the section computed for its points: on the road
    // when the section has its stretch of road.
    PlanePoint at(const velmo_point_t &record) const;

private:
    const section_t &section_;
    std::unique_ptr<const CentreLine> line_;  // longitude sections
    std::shared_ptr<const RoadStretch> road_; // longitude sections with their road
};

} // namespace velmo
