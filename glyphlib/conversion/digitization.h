// Cubic Bezier outline to Torvek digitization: anchors kept and classified by their angle, the two
// controls of every segment replaced by curve points at equal steps of tangent direction.
//
// Segments are addressed by their start anchor i (1-based): points i, i+1, i+2, i+3.
//
// Anchor codes follow the quadratic conversion that feeds this routine: 15 means "an anchor after a
// curve" (an implied on-curve point), 13 any other anchor. At a smooth join a 15 becomes a curve
// point and a 13 a tangent point. This is not the soft anchor of a cubic outline: a soft anchor
// where a line meets a curve, passed as 15, becomes a curve point, and the straight stem beside it
// comes out bent.
#pragma once

#include <cstdint>

// Converts every contour of the table; status 0, or 17 when the output capacity is exceeded (the
// points emitted until then stay).
void cubic_to_digitization(const int16_t *table, const float &factor, const int16_t *codes, const float *x,
                           const float *y, int16_t *out_codes, float *out_x, float *out_y, const int &out_capacity,
                           int &out_count, int &status);

void bezier_point(const float *x, const float *y, const int &i, const float &t, float &px, float &py);
void bezier_tangent_angle(const float *x, const float *y, const int &i, const float &t, float &angle);
void bezier_turning(const float *x, const float *y, const int &i, float &total);
void bezier_param_for_angle(const float *x, const float *y, const int &i, float &t, float lower, float upper,
                            const float &turning, const float &target);
