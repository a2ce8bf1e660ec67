// Unit tangents along the curve runs of a Torvek digitization (a chord-length spline with end
// conditions from the run's end codes, then a balancing pass), and the segment geometry the
// smoothing, the conic fitting and the tangent report share: segment classification and biarcs.
//
// Points are numbered from 1; codes 12 start, 13 corner, 14 curve, 15 tangent point. A run s..e has
// curve points s+1..e-1 and belongs to the contour first..last.
#pragma once

#include <cstdint>

#include "glyphlib/one_based.h"

// The point arrays and the six tangent arrays of one conversion, each seen from 1 with the number of
// entries it holds. TX, TY: unit tangents; V: the spline solve's coefficients, and for a run that
// ends at a non-curve point e, V(e-2), V(e-1) hold the run's tangent at e (the kept end tangent);
// CX, CY, CL: unit direction and length of the chord from each point to the next.
struct CurveArrays {
    glyphlib::OneBased<int16_t> codes;
    glyphlib::OneBased<float> x;
    glyphlib::OneBased<float> y;
    glyphlib::OneBased<float> tx;
    glyphlib::OneBased<float> ty;
    glyphlib::OneBased<float> v;
    glyphlib::OneBased<float> cx;
    glyphlib::OneBased<float> cy;
    glyphlib::OneBased<float> cl;
};

void run_chords(const int &s, const int &e, const int &first, const int &last, const CurveArrays &a);
void run_tangents(const int &s, const int &e, const int &first, const int &last, const CurveArrays &a);
void closed_run_tangents(const int &s, const int &e, const CurveArrays &a);
void balance_run_tangents(const int &s, const int &e, const CurveArrays &a);
void contour_tangents(const int &first, const int &last, const CurveArrays &a);

// The run's tangent at its end e when e is not a curve point.
void kept_end_tangent(const int &e, const CurveArrays &a, float &tx, float &ty);

// Signed sines s0, s1 and cosines d0, d1 between the chord c and the end tangents; flag 1 for a
// simple arc turning counter-clockwise, -1 clockwise, 0 otherwise (s0..d1 then not meaningful).
void classify_segment(const float &cx, const float &cy, const float &t0x, const float &t0y, const float &t1x,
                      const float &t1y, float &s0, float &s1, float &d0, float &d1, int &flag);

void rotate_tangent(const int &flag, const float &a0, const float &a1, const float &b0, const float &b1, float &tx,
                    float &ty, int &rotated);

// Two circular arcs from P0 (tangent T0) to P1 (tangent T1) meeting at J parallel to the chord;
// signed radii (positive counter-clockwise) and centres. failure 1 when there is none.
void biarc(const float &p0x, const float &p0y, const float &t0x, const float &t0y, const float &p1x,
           const float &p1y, const float &t1x, const float &t1y, float &jx, float &jy, float &r1, float &c1x,
           float &c1y, float &r2, float &c2x, float &c2y, int &failure);
