// Least-squares fit of one cubic segment with fixed ends and end tangent directions (only the two
// leg lengths free), alternating with a re-parametrisation of the samples; used to merge the two
// curves around a removed anchor into one.
#pragma once

#include <cstdint>
#include <string>

// Deviation reported by a fit that failed.
constexpr float fit_failed = 32768.0f;

// x, y: anchor, control, control, anchor, control, control, anchor. On success cx, cy get the
// fitted segment's two inner control points and its end, failed 0; failed 1 otherwise. Returns 0.
int fit_point_run(const float x[7], const float y[7], float cx[3], float cy[3], int &failed);

// Fits samples x[0..n-1], y[0..n-1] with chord lengths l[0..n-2] and unit end tangents t0, t1. On
// success out_x, out_y [1..3] get scale * (P1, P2, P3), codes[1..3] 14, 14, 15, and deviation the
// largest normal distance of the last pass; on failure deviation is 32768 and nothing is written.
int bezier(const int &n, const float *x, const float *y, const float *l, const float &t0x, const float &t0y,
           const float &t1x, const float &t1y, const float &scale, const float &tolerance, float &deviation,
           float out_x[4], float out_y[4], int16_t codes[4]);

// The reason of the last failure that gave one (32 characters, blank padded); kept across calls.
std::string bezier_failure_text();
