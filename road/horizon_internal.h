/* Horizontal-alignment helpers shared inside the road library (not exported). */
#ifndef CORVANE_HORIZON_INTERNAL_H
#define CORVANE_HORIZON_INTERNAL_H

#include "road.h"

/* Of a chained element's points, the coordinate (X or Y, with its sign)
 * farthest from the origin: its end point's, and on a curve or transition
 * those of the points where it runs square to an axis, where it reaches
 * farthest along that axis, often beyond both ends.  A transition turning
 * more than two whole turns (no ".pm" file holds one) is bounded by its
 * start point plus its length instead.  NaN when a point is not a number. */
double horizon_farthest_coordinate(const horizon_element_t *element);

#endif
