// The one walk over the contours a contour table lists, for the outline routines that work contour
// by contour, with the one rule for a table that is out of step with its points.
#pragma once

#include "glyphlib/contour_table.h"

#include <cstdint>

namespace glyphlib {

struct contour_span {
    int number = 0;
    int direction = 0;
    int order = 0;
    // One-based, as the table holds them.
    int first = 0;
    int last = 0;
};

// Calls visit for each listed contour in order; visit returns false to end the walk. A contour that
// reaches past point_count ends it too. point_count is read again for every contour, and the table
// entry of every contour when it is reached, so a visit may add points and rebuild the table.
template <typename Visit>
void contour_walk(const int16_t *table, const int &point_count, Visit &&visit)
{
    const int contours = contour_count(table);
    for (int k = 1; k <= contours; ++k) {
        contour_span span;
        span.number = k;
        int status = 0;
        (void)contour_get(table, k, span.direction, span.order, span.first, span.last, status);
        if (status != 0 || span.last > point_count)
            return;
        if (!visit(span))
            return;
    }
}

} // namespace glyphlib
