// Measurements of a section: its ground points picked by the surveyor, kept
// ordered by u so that they read as a profile.
#include "velmo.h"

#include "section_plane.h"
#include "section_state.h"
#include "workspace_state.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>

namespace velmo {

namespace {

float u_at(const Array *list, size_t index)
{
    void *item = nullptr;
    array_get_at(list, index, &item);
    return static_cast<const velmo_point_t *>(item)->u;
}

// The arrays only append, so the records after the new one's place are
// taken from the front of that run and appended again.  The new record is
// appended first: the array then has room for the rest, and the shuffle
// cannot fail half-way.  Readers on other threads stay memory-safe meanwhile.
bool insert_by_u(Array *list, velmo_point_t *record)
{
    size_t size = array_size(list), place = size;
    while (place > 0 && u_at(list, place - 1) > record->u)
        place--;
    if (array_add(list, record) != CC_OK)
        return false;
    for (size_t i = place; i < size; i++) {
        void *item = nullptr;
        array_remove_at(list, place, &item);
        array_add(list, item);
    }
    return true;
}

// Height of the record nearest in u among those of a list, in double
// precision; false for an empty list.
bool nearest_height(const section_t *section, const Array *records, float u, double *v)
{
    const velmo_point_t *nearest = nullptr;
    double best = HUGE_VAL;
    for (size_t i = 0; records && i < array_size(records); i++) {
        void *item = nullptr;
        array_get_at(records, i, &item);
        const auto *p = static_cast<const velmo_point_t *>(item);
        double d = std::fabs(double(p->u) - u);
        if (d < best && std::isfinite(p->v)) {
            best = d;
            nearest = p;
        }
    }
    if (nearest)
        *v = SectionPlane(section).at(*nearest).v;
    return nearest != nullptr;
}

bool nearest_measured_height(section_t *section, float u, double *v)
{
    std::lock_guard<std::mutex> guard(section->state->lock);
    return nearest_height(section, section->measurements, u, v);
}

// A float of this size or more steps by more than a millimetre.
const float COARSER_THAN_MILLIMETRES = 16384.0f;

// The value a float was entered as: the shortest decimal that it is the
// float of (100.1, not 100.09999847), so that a height typed or picked to
// the millimetre reaches the files as that height.  Where a float steps by
// more than a millimetre (a chainage past 16 km) no millimetre survived in
// it, and its shortest decimal may lie a whole step from what was clicked
// (120023.45 for a click at 120023.456): the float's own value is taken
// instead, to its nearest millimetre.
double entered(float value)
{
    double wide = value;
    if (std::fabs(value) >= COARSER_THAN_MILLIMETRES)
        return std::isfinite(wide) ? std::round(wide * 1000.0) / 1000.0 : wide;
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    std::from_chars(text, written.ptr, wide);
    return wide;
}

} // namespace

bool measurement_ok(const velmo_point_t &p)
{
    const double plane[3] = {p.u, p.v, p.w}, world[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; k++)
        if (!std::isfinite(plane[k]) || std::fabs(plane[k]) > MEASUREMENT_LIMIT ||
            !(std::fabs(world[k]) <= WORLD_LIMIT))
            return false;
    return true;
}

} // namespace velmo

using namespace velmo;

extern "C" {

velmo_point_t *section_add_meas(section_t *section, const velmo_point_t *point)
{
    if (!section || !section->state || !section->measurements || !point || !measurement_ok(*point))
        return nullptr;
    auto *record = static_cast<velmo_point_t *>(malloc(sizeof(velmo_point_t)));
    if (!record)
        return nullptr;
    *record = *point;
    std::lock_guard<std::mutex> guard(section->state->lock);
    if (!insert_by_u(section->measurements, record)) {
        free(record);
        return nullptr;
    }
    return record;
}

// A click gives u and one more coordinate: the front view (0) gives v, and
// the measurement lies in the section plane; the side view (1) gives w, and
// the height comes from the section point nearest in u (else the nearest
// measurement).
velmo_point_t *section_create_meas(section_t *section, const velmo_point_t *point, int view_mode)
{
    if (!section || !section->state || !point)
        return nullptr;
    const double plane[3] = {point->u, point->v, point->w};
    for (double value : plane)
        if (!std::isfinite(value) || std::fabs(value) > MEASUREMENT_LIMIT)
            return nullptr;
    velmo_point_t m = *point;
    double u = entered(m.u), v = entered(m.v), w = entered(m.w);
    if (view_mode == 0)
        w = 0.0;
    else if (view_mode == 1 && !nearest_height(section, __atomic_load_n(&section->points, __ATOMIC_ACQUIRE), m.u, &v))
        nearest_measured_height(section, m.u, &v);
    section_unproject(section, u, v, w, &m);
    m.v = float(v);
    m.w = float(w);
    return section_add_meas(section, &m);
}

// The record is retired, not freed: the frame may still hold it.
int section_remove_meas(section_t *section, velmo_point_t *measurement)
{
    if (!section || !section->state || !measurement)
        return 0;
    std::lock_guard<std::mutex> guard(section->state->lock);
    size_t index = 0;
    if (array_index_of(section->measurements, measurement, &index) != CC_OK)
        return 0;
    array_remove_at(section->measurements, index, nullptr);
    section_retire_point(section, measurement);
    return 1;
}

int section_clear_meas(section_t *section)
{
    if (!section || !section->state)
        return 0;
    std::lock_guard<std::mutex> guard(section->state->lock);
    while (array_size(section->measurements) > 0) {
        void *item = nullptr;
        array_remove_at(section->measurements, array_size(section->measurements) - 1, &item);
        section_retire_point(section, static_cast<velmo_point_t *>(item));
    }
    return 1;
}

} // extern "C"
