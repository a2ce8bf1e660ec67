// Smoothing of the curve runs of a Torvek digitization before the conic fitting: points inserted
// where a run's tangent turns too much between two points and at the curve's horizontal and
// vertical extremes, contour starts moved, metrics recomputed and the outline shifted to XMin 0.
//
// Points are numbered from 1; codes 12 start, 13 corner, 14 curve, 15 tangent point.
#pragma once

#include <cstdint>

#include "glyphlib/conversion/curve_run_geometry.h"

// Smooths every run; n is the point count (updated), capacity the entries each array holds, mode 2
// inserts and moves points, mode 1 only looks (one round). Returns 0, or 17 (nothing changed) when
// the contour table cannot list every contour.
int tv_smooth_curve_runs(const CurveArrays &a, float *header, int16_t *table, const int &table_capacity,
                         const int &capacity, const int &mode, int &n, const float &percentage);

int run_subdivide(const int &s, int &e, const int &first, int &last, const CurveArrays &a, int &n,
                  const int &capacity);

int run_insert_extremes(const int &s, int &e, int &first, int &last, const CurveArrays &a, const int &contour,
                        int16_t *table, const int &table_capacity, int &n, const int &capacity,
                        const float &percentage, const int &mode);

// kind 0 none, 1 an extreme in x, 2 in y, 3 both (treated as 2) between k and k + 1.
int find_extreme_point(const CurveArrays &a, const int &k, float &px, float &py, int &kind);

int insert_extreme_point(const CurveArrays &a, float px, float py, const int &k, const int &capacity, int &n,
                         int16_t *table, const int &table_capacity, const int &s, int &e, const int &contour,
                         int &first, int &last, float percentage, const int &mode);

// Inserts m points after point after_index when n + m < capacity; else refused = 1, nothing changes.
int insert_points(const int &after_index, const int &m, int &n, const int &capacity, const float *new_x,
                  const float *new_y, const int16_t *new_codes, float *x, float *y, int16_t *codes, int &refused);

// Intersection of the line P1 P2 with the line P3 P4; status -1 when P1 = P2, -2 when P3 = P4,
// -3 when the lines are parallel. Returns 0.
int line_intersection(const float &x1, const float &y1, const float &x2, const float &y2, const float &x3,
                      const float &y3, const float &x4, const float &y4, float &px, float &py, int &status);

void normalize_angle(const float &a, float &result);
// a - b brought into one turn, with the smoothing's own turn constants (the edits' routine differs).
void smoothing_angle_difference(const float &a, const float &b, float &d);
