// Removing the selected points of an outline and repairing the segments around them: on cubic
// outlines two curves meeting at a removed anchor become one, a curve that loses a control point
// becomes a line and a contour that loses its start gets a new one; on quadratic outlines the
// control points around a removed anchor merge.
#pragma once

#include <cstdint>

// 0 for kinds 2 and 4, 1 for other kinds (points kept); the contour table is rebuilt in every case.
// A null selection selects nothing. Only contours that hold a selected point change; the start of a
// closed contour and its closing point are one point (removing either removes both), a contour that
// loses its start is started at its first kept anchor, and every contour left is closed again with,
// on cubic outlines, its controls in pairs.
int outline_remove_points(int kind, int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                          int table_capacity, int32_t *selection);

// The cubic removal into the out lists (room points each); refit 1 allows the least-squares fit.
// count becomes the number of output points, and the table describes them. Returns 0.
int remove_points_refit(const int &refit, int &count, const int16_t *codes, const float *x, const float *y,
                        int16_t *table, int table_capacity, int32_t *selection, int16_t *out_codes, float *out_x,
                        float *out_y, int room);
