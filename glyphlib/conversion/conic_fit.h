// Conic fitting of a smoothed Torvek digitization: every curve run is cut into pieces that turn one
// way, each piece is sampled along the biarcs of its segments, and conic segments are fitted to the
// samples within a tolerance. The output is the conic form that rwb_cntobe turns into cubics:
// 12 start, 15 on-curve point, and per conic segment 13 apex, 14 shape point (x = shape factor,
// y = 0), 15 end point.
//
// Input points are numbered from 1; codes 12 start, 13 corner, 14 curve, 15 tangent point.
#pragma once

#include <array>
#include <cstdint>

#include "glyphlib/conversion/curve_run_geometry.h"

// Samples of one piece: 5 per segment and the end point; a piece of more than 103 points is refused.
constexpr int max_conic_samples = 512;

struct ConicSamples {
    std::array<float, max_conic_samples> x{};
    std::array<float, max_conic_samples> y{};
    std::array<float, max_conic_samples> sx{};
    std::array<float, max_conic_samples> sy{};
    int count = 0;
};

// The output point list of the fitting (0-based storage, count points in use).
struct ConicOutput {
    int16_t *codes;
    float *x;
    float *y;
    int capacity;
    int &count;
};

// mode 0 orients contours and drops contours without direction, 1 only drops them, 2 or more keeps
// everything. status 0, or 17 when the output or a piece is too large, or when the table lists fewer
// contours than the points hold. Returns 0.
int tv_to_conics(float *header, int16_t *table, const int &table_capacity, const float &scale, const CurveArrays &a,
                 int16_t *out_codes, float *out_x, float *out_y, const int &capacity, int &m, const float &tolerance,
                 const int &mode, int &status);

int fit_contour_conics(const int &n, const int &first, const int &last, const float &scale, const CurveArrays &a,
                       ConicOutput &out, const float &tolerance, int &status);

// Turning direction (1, -1, or 0) of the segment from b to b + 1.
int segment_biarc_turn(const int &b, const CurveArrays &a, float &r, int &flag);

// 5 (b - first_point) + 1 samples of the points first_point..b.
int sample_biarcs(const CurveArrays &a, const int &first_point, const int &b, ConicSamples &samples);

int fit_conic_pieces(const ConicSamples &samples, const float &scale, ConicOutput &out, const float &tolerance,
                     int &status);

// Fits the conic through the first and last of m samples with the end tangents T0, T1; deviation
// 1000 when there is none.
int fit_conic_to_samples(const int &m, const float *x, const float *y, const float &t0x, const float &t0y,
                         const float &t1x, const float &t1y, float &apex_x, float &apex_y, float &f,
                         float &deviation);

// kind 15 for a conic from P0 to P1 with the end tangents, 0 for a straight segment.
int conic_from_tangents(const float &p0x, const float &p0y, const float &p1x, const float &p1y, const float &t0x,
                        const float &t0y, const float &t1x, const float &t1y, float &apex_x, float &apex_y, float &f,
                        int &kind);
