// Quadratic outlines (kind 4: on-curve points and off-curve controls, with on-curve points implied
// between two controls) turned into cubic Bezier outlines or Torvek digitizations, and the implied
// on-curve points made explicit or dropped again.
#pragma once

#include <cstdint>

#include "glyphlib/buffer/char_buffer.h"

// Points the conversion's scratch area holds; also the limit handed to the emitting steps.
constexpr int convert_scratch_points = 60000;

int rwb_qq_to_be(rwb_buffer *buffer, int units);
int rwb_qq_insert_implied(rwb_buffer *buffer);
int rwb_qq_drop_implied(rwb_buffer *buffer);

// 0, 1 when the scratch cannot be allocated, 2 when the result exceeds capacity (nothing changes).
int qq_insert_implied_anchors(int &count, int16_t *codes, float *x, float *y, const int &capacity);
// Drops implied on-curve points that sit on their controls' midpoint. Returns 0.
int qq_drop_implied_anchors(int &count, int16_t *codes, float *x, float *y);

// Converts count points (in place; the caller's arrays hold capacity points) to the target format
// (a digitization for a code of the Torvek family such as "tv", in either case; a cubic Bezier
// outline for "be" and any other code), scales from source to target units and fills the header
// values. Returns 0, or 17 when the scratch cannot be allocated, the result exceeds the scratch or
// the caller's capacity (arrays and header then unchanged), or the contour table overflows.
// table_status receives the contour table builder's status.
int outline_convert(int16_t *codes, float *x, float *y, int &count, const int &capacity, int number, float width,
                    float *header, int16_t *table, int table_capacity, const char *target_code, int target_units,
                    int source_units, int &table_status);

// Converts every contour of the table into cubic segments in the out arrays; status 0 or 17.
void quad_contours_to_cubic(const int16_t *table, const int16_t *codes, const float *x, const float *y,
                            int16_t *out_codes, float *out_x, float *out_y, const int &out_capacity, int &out_count,
                            int &status);

// The two cubic controls of the quadratic segment from A with control C to B.
void quad_segment_to_cubic(const float &ax, const float &ay, const float &cx, const float &cy, const float &bx,
                           const float &by, float &c1x, float &c1y, float &c2x, float &c2y);

// Appends (code, x * factor, y * factor) at position count (0-based) and raises count; status 17
// and nothing stored once count exceeds capacity, else 0.
void emit_point(const int &capacity, const float &factor, const int16_t &code, const float &x, const float &y,
                int &count, int16_t *codes, float *xs, float *ys, int &status);

// Copies n floats from source to target; a negative n copies |n| values starting with the last one
// (for an overlapping target above the source).
void copy_floats(const float *source, int n, float *target);
