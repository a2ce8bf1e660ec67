// Clean-up of a Torvek digitization: merging points that lie within a tolerance, rewriting the
// contour positions after points came or went, moving a closed contour's start, rotating a range.
//
// Points are numbered from 1; codes 12 start, 13 corner, 14 curve, 15 tangent point. The last point
// of a contour repeats its start point and carries the start point's kind.
#pragma once

#include <cstdint>

// Merges neighbouring points closer than tolerance; n shrinks accordingly. When a table is given,
// the entry of a one-point contour that vanishes in a merge is removed from it, so the contours
// that follow keep their own Direction and Order words. Returns 0.
int thin_points(int &n, int16_t *codes, float *x, float *y, const float &tolerance, int16_t *table = nullptr);

// Rewrites the length words and, per contour, the position and NumberOfPoints words from the codes;
// Direction, Order and Color keep what they held. Returns 0, or 17 when the table (capacity words)
// cannot hold every contour: it then lists the contours that fit.
int contour_table_from_types(const int16_t *codes, const int &n, int16_t *table, const int &capacity);

// Moves the start of the closed contour first..last to a corner, the first of two tangent points,
// or a reversal in x or y. Returns 0.
int contour_rotate_start(const int &first, const int &last, int16_t *codes, float *x, float *y);

// Rotates array[first..last] so that array[k] comes first; nothing unless first < k <= last.
int rotate_range(const int &first, const int &last, const int &k, int16_t *array);
int rotate_range(const int &first, const int &last, const int &k, float *array);
