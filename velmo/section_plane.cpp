/*
 * Turns a record's world x, y, z into its section's u and v in double precision: longitude
 * sections measure along their centre line, or their road stretch when they have one, while others
 * project onto their axes from the centre.
 */
#include "section_plane.h"

#include "centre_line.h"
#include "road_stretch.h"
#include "section_state.h"

namespace velmo {

SectionPlane::SectionPlane(const section_t *section) : section_(*section)
{
    if (section->type == SECTION_LONGITUDE) {
        // Loaded once here, so every call of at uses this stretch even if section_set_road_stretch
        // replaces it later.
        road_ = section_road_stretch(section);
        line_ = std::make_unique<const CentreLine>(section, road_ != nullptr);
    }
}

SectionPlane::~SectionPlane() = default;

PlanePoint SectionPlane::at(const velmo_point_t &record) const
{
    const section_t &s = section_;
    const double d[3] = {record.x - s.center[0], record.y - s.center[1], record.z - s.center[2]};
    // The offset from the centre along axis_u, which is u itself for every type but longitude.
    const double across = d[0] * s.axis_u[0] + d[1] * s.axis_u[1] + d[2] * s.axis_u[2];
    double u = 0, w = 0;
    switch (s.type) {
    case SECTION_LONGITUDE:
        // A line without vertices runs along the width axis from the start.
        if (!line_->locate_near(record.x, record.y, record.u, &u, &w))
            u = s.width_range[0] + across;
        else if (road_)
            road_->foot(record.x, record.y, &u, &w);
        return {u, record.z};
    case SECTION_HORIZONTAL:
        return {across, d[0] * s.axis_v[0] + d[1] * s.axis_v[1] + d[2] * s.axis_v[2]};
    default:
        return {across, record.z};
    }
}

} // namespace velmo
