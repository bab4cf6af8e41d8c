/* Reading a ".pm" centre-line file into a road handle, element by element,
 * and saying why a file was refused: which line, which number, which limit. */
#include "horizon_internal.h"
#include "pm_text.h"

#include <math.h>
#include <string.h>

/* No element turns more than twice round. */
#define TURN_LIMIT (4.0 * M_PI)

static double curvature_of(double radius)
{
    return radius <= ROAD_INFINITE_RADIUS ? 0.0 : 1.0 / radius;
}

double pm_azimuth(double azimuth)
{
    double a = fmod(azimuth, 2.0 * M_PI);
    return a < 0.0 ? a + 2.0 * M_PI : a;
}

int pm_all_finite(const double *values, int count)
{
    for (int i = 0; i < count; i++) {
        if (!isfinite(values[i]))
            return 0;
    }
    return 1;
}

void pm_refusal_clear(road_refusal_t *why)
{
    memset(why, 0, sizeof *why);
    why->element = -1;
    why->count = -1;
}

static int refuse(road_refusal_t *why, int reason, double value, double limit)
{
    why->reason = reason;
    why->value = value;
    why->limit = limit;
    return -1;
}

/* Why the element cannot be chained from, or ROAD_REFUSAL_NONE. */
static int element_fault(const horizon_element_t *e, road_refusal_t *why)
{
    double turn = 0.0;
    if (e->length < 0.0)
        return refuse(why, ROAD_REFUSAL_NEGATIVE, e->length, 0.0);
    if (e->type == HORIZON_CIRCLE) {
        if (e->radius < 0.0)
            return refuse(why, ROAD_REFUSAL_NEGATIVE, e->radius, 0.0);
        if (!(e->radius > 0.0))
            return refuse(why, ROAD_REFUSAL_NO_RADIUS, e->radius, 0.0);
        turn = e->length / e->radius;
    } else if (e->type == HORIZON_TRANSITION) {
        if (e->start_radius < 0.0 || e->end_radius < 0.0)
            return refuse(why, ROAD_REFUSAL_NEGATIVE, fmin(e->start_radius, e->end_radius), 0.0);
        turn = e->length * (curvature_of(e->start_radius) + curvature_of(e->end_radius)) / 2.0;
    }
    return turn <= TURN_LIMIT ? 0 : refuse(why, ROAD_REFUSAL_TURN_LIMIT, turn, TURN_LIMIT);
}

/* No road is longer than PM_LENGTH_LIMIT, nor lies farther from its
 * coordinate origin than PM_COORDINATE_LIMIT (zone-prefixed eastings reach
 * some 4e7 m); beyond that a number is damaged, and chaining along a
 * billion-metre element would crawl.  *road_length adds up the elements. */
static int beyond_limits(const horizon_element_t *e, double *road_length, road_refusal_t *why)
{
    if (e->type == HORIZON_START) {
        if (!(fabs(e->start_chainage) <= PM_LENGTH_LIMIT))
            return refuse(why, ROAD_REFUSAL_CHAINAGE_LIMIT, e->start_chainage, PM_LENGTH_LIMIT);
        if (!(fabs(e->start_x) <= PM_COORDINATE_LIMIT))
            return refuse(why, ROAD_REFUSAL_COORDINATE_LIMIT, e->start_x, PM_COORDINATE_LIMIT);
        if (!(fabs(e->start_y) <= PM_COORDINATE_LIMIT))
            return refuse(why, ROAD_REFUSAL_COORDINATE_LIMIT, e->start_y, PM_COORDINATE_LIMIT);
        return 0;
    }
    *road_length += e->length;
    if (!(e->length <= PM_LENGTH_LIMIT))
        return refuse(why, ROAD_REFUSAL_ELEMENT_LIMIT, e->length, PM_LENGTH_LIMIT);
    if (!(*road_length <= PM_LENGTH_LIMIT))
        return refuse(why, ROAD_REFUSAL_ROAD_LIMIT, *road_length, PM_LENGTH_LIMIT);
    return 0;
}

/* A start point within the limit does not keep the elements after it
 * within it: an element is held to the limit at every point that reaches
 * farthest.  lines, when not NULL, holds the line each element was read
 * from. */
static int beyond_coordinate_limit(road_t *chained, const int *lines, road_refusal_t *why)
{
    for (int i = 1; i < road_number_horizon(chained); i++) {
        double farthest = horizon_farthest_coordinate(road_horizon(chained, i));
        if (!(fabs(farthest) <= PM_COORDINATE_LIMIT)) {
            why->element = i;
            why->line = lines ? lines[i] : 0;
            return refuse(why, ROAD_REFUSAL_COORDINATE_LIMIT, farthest, PM_COORDINATE_LIMIT);
        }
    }
    return 0;
}

/* The road's elements are chained in a copy: the caller's derived fields
 * stay as the file gave them. */
static int chained_beyond_coordinate_limit(const road_t *road, road_refusal_t *why)
{
    road_t chained;
    road_init(&chained);
    int result = 0;
    if (road->horizon.length > 0 && !vpool_insert(&chained.horizon, 0, road->horizon.data, road->horizon.length))
        result = refuse(why, ROAD_REFUSAL_NO_MEMORY, 0.0, 0.0);
    if (result == 0) {
        road_apply_horizon(&chained);
        result = beyond_coordinate_limit(&chained, NULL, why);
    }
    road_final(&chained);
    return result;
}

int pm_road_limits(road_t *road, road_refusal_t *why)
{
    double length = 0.0;
    for (int i = 0; i < road_number_horizon(road); i++) {
        if (beyond_limits(road_horizon(road, i), &length, why) != 0) {
            why->element = i;
            return -1;
        }
    }
    return chained_beyond_coordinate_limit(road, why);
}

/* The current line as the reader saw it, for the message. */
static void quote_line(pm_reading *r)
{
    road_readable_text(r->why->text, sizeof r->why->text, r->lines.text);
}

int pm_next_line(pm_reading *r, int element)
{
    int status = pm_lines_next(&r->lines);
    return status == 1 ? 1 : pm_refuse_unread_line(r, status, element);
}

int pm_refuse_unread_line(pm_reading *r, int status, int element)
{
    r->why->element = element;
    if (status == 0) {
        r->why->line = r->lines.number;
        return refuse(r->why, ROAD_REFUSAL_CUT_SHORT, 0.0, 0.0);
    }
    r->why->line = r->lines.number + 1;
    r->why->system_error = r->lines.system_error;
    return refuse(r->why, r->lines.fault, 0.0, r->lines.fault == ROAD_REFUSAL_LONG_LINE ? PM_LINE_MAX : 0.0);
}

int pm_refuse_line(pm_reading *r, int reason, int element, double value)
{
    r->why->line = r->lines.number;
    r->why->element = element;
    quote_line(r);
    return refuse(r->why, reason, value, 0.0);
}

int pm_take_element(pm_reading *r, const horizon_element_t *e)
{
    int index = road_number_horizon(&r->road);
    if (element_fault(e, r->why) != 0 || beyond_limits(e, &r->road_length, r->why) != 0) {
        r->why->line = r->lines.number;
        r->why->element = index;
        quote_line(r);
        return -1;
    }
    if (road_insert_horizon(&r->road, e, index) != 0 || road_number_horizon(&r->road) != index + 1
        || !vpool_insert(&r->element_lines, r->element_lines.length, &r->lines.number, sizeof r->lines.number))
        return pm_refuse_line(r, ROAD_REFUSAL_NO_MEMORY, index, 0.0);
    return 0;
}

int pm_import_horizon(road_t *road, const char *path, int (*read_elements)(pm_reading *reading),
                      road_refusal_t *why)
{
    road_refusal_t unused;
    pm_reading r;
    r.why = why ? why : &unused;
    pm_refusal_clear(r.why);
    if (!road)
        return -1;
    if (pm_lines_open(&r.lines, path, r.why) != 0) {
        pm_lines_close(&r.lines);
        return -1;
    }
    road_init(&r.road);
    r.road_length = 0.0;
    vpool_init(&r.element_lines, sizeof(int), 0);
    int result = read_elements(&r);
    pm_lines_close(&r.lines);
    if (result == 0) {
        road_apply_horizon(&r.road);
        result = beyond_coordinate_limit(&r.road, (const int *)r.element_lines.data, r.why);
    }
    vpool_final(&r.element_lines);
    if (result == 0) {
        road_clear_horizon(road);
        road->horizon = r.road.horizon;
        vpool_init(&r.road.horizon, sizeof(horizon_element_t), 0);
    }
    road_final(&r.road);
    return result == 0 ? 0 : -1;
}

int road_import_pm_explained(road_t *road, const char *path, int format, road_refusal_t *why)
{
    return format == 0 ? pm_import_haidi(road, path, why) : pm_import_weidi(road, path, why);
}
