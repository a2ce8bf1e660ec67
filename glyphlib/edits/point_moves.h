// Moving points and anchors of cubic Bezier outlines: moved points with the outline repaired around
// soft anchors, and moved anchors that stretch the curve runs beside them so that the curves keep
// their shape. Quadratic outlines are translated point by point.
#pragma once

#include <cstdint>

// Edit algorithms: 0 edit made, 1 kind not handled or refused. A null selection selects nothing.
int outline_shift_points(int kind, int &count, int16_t *codes, float *x, float *y, int capacity, float dx, float dy,
                         int16_t *table, int table_capacity, int32_t *selection);
int outline_shift_anchors(int kind, int &count, int16_t *codes, float *x, float *y, int capacity, float dx, float dy,
                          int16_t *table, int table_capacity, int32_t *selection);
int outline_shift_anchor(int kind, int &count, int16_t *codes, float *x, float *y, int capacity, float dx, float dy,
                         int16_t *table, int table_capacity, int point);

// The selection rules of a move, applied in place to the n flags of selection.
void extend_selection_for_move(const int16_t *codes, const float *x, const float *y, const int16_t *table,
                               int32_t *selection, int n);

// 1-based: moves point k of the contour first..last to (tx, ty), stretching the runs beside it;
// moved receives a flag for every point that moved.
void move_anchor_with_runs(int16_t *codes, float *x, float *y, const int &first, const int &last, const float &tx,
                           const float &ty, const int &k, int32_t *moved);

// 1-based: brings the control points of soft anchor k back onto one tangent.
void realign_soft_anchor(int16_t *codes, float *x, float *y, const int &k, const int &first, const int &last,
                         int &refused);
