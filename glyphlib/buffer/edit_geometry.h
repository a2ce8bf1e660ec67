// Index and geometry routines shared by the outline edits and conversions: walking closed contours,
// contour ranges, copying and compacting point lists, reversing a contour, unit directions,
// projections, angle differences and cubic-segment splitting and nearest points.
//
// Routines marked 1-based take point indices counted from 1 and every value by reference; the
// others take 0-based values directly. A closed contour first..last ends with a repeat of its start.
#pragma once

#include <cstdint>

// Neighbour of index in the closed contour first..last; switch 1 forwards, -1 backwards. Bad input
// is reported on the standard output and gives last.
int nextind(int first, int last, int direction, int index);

// The same walk without messages (by reference); any other switch leaves next unchanged.
void next_index(const int &first, const int &last, const int &direction, const int &index, int &next);

// 0-based first point, last point and number of the first contour that holds point; 0 when found,
// 1 when no contour does.
int contour_of_point(int point, const int16_t *table, int &first, int &last, int &contour);

// From position on, the next contour start becomes position and end its last point; 1 when found.
int contour_range(int n, const int16_t *codes, int &position, int &end);

// first = the first contour start at or after from (-1 and last -1 when none), last = its last point.
void next_contour_range(int n, const int16_t *codes, int from, int &first, int &last);

void copy_points(int n, const int16_t *codes, const float *x, const float *y, int &count, int16_t *target_codes,
                 float *target_x, float *target_y);

// 1-based: drops every point whose code is 0, keeping the order.
void compact_points(int &count, int16_t *codes, float *x, float *y);

// 1-based: reverses the points first..last, keeping the start code first and the closing code last.
void contour_reverse(const int &first, const int &last, int16_t *codes, float *x, float *y);

// Unit vector and length from A to B; below 0.1 apart gives length 0 and direction (1, 0).
void unit_direction(const float &ax, const float &ay, const float &bx, const float &by, float &length, float &ux,
                    float &uy);

// Signed distance of P from the line A->B (positive to the left), the line's direction, the foot
// of P on it and the region: 0 between A and B, 1 before A, 2 beyond B.
void project_on_line(const float &px, const float &py, const float &ax, const float &ay, const float &bx,
                     const float &by, float &distance, float &ux, float &uy, float &footx, float &footy, int &region);

// Distance and direction as project_on_line; outside 0 between A and B, else 1.
void line_distance(const float &px, const float &py, const float &ax, const float &ay, const float &bx,
                   const float &by, float &distance, float &ux, float &uy, int &outside);

// a - b in radians, brought into one turn.
float angle_difference(const float &a, const float &b);

void min_max(const float *values, const int &n, float &min, float &max);

// de Casteljau at t: first half's inner controls, split point, second half's inner controls.
void split_cubic(const float x[4], const float y[4], float t, float out_x[5], float out_y[5]);

// Components of P - C(t) across and along the curve's tangent at t.
void cubic_residual(const float &x0, const float &x1, const float &x2, const float &x3, const float &y0,
                    const float &y1, const float &y2, const float &y3, const float &px, const float &py,
                    const float &t, float &normal, float &tangential);

// Parameter of the segment's point nearest to P (bisection on the tangential component).
void nearest_parameter(const float &px, const float &py, const float &x0, const float &y0, const float &x1,
                       const float &y1, const float &x2, const float &y2, const float &x3, const float &y3, float &t,
                       float &normal, float &tangential);
