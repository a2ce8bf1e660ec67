// Point labels and point insertion on cubic Bezier outlines (kind 2): an anchor toggled between
// plain and soft (its control points brought onto one tangent), and a point inserted on the nearest
// segment (an exact curve split, or a new anchor on a line). Only the cubic path lives here: the
// choice by outline kind (outline_change_label, outline_insert_point) is made in outline_edits.cpp,
// and the quadratic path in quadratic_edits.cpp, which inserts through insert_on_segment below.
#pragma once

#include <cstdint>

// The kind 2 paths of outline_change_label and outline_insert_point, with their arguments less the
// kind: 0 edit made, 1 refused; the contour table is rebuilt after an edit. The label change
// refuses an outline without points; the insertion refuses arrays without room for three more
// points than count.
int cubic_change_label(int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                       int table_capacity, float px, float py);
int cubic_insert_point(int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                       int table_capacity, float px, float py);

// 0-based index of the point nearest to (px, py) (ties to the first), or -1; distance its distance.
int nearest_point(int n, const int16_t *codes, const float *x, const float *y, float px, float py, float &distance);

// point 0-based; convert 1 allows a plain anchor to become soft. Returns 0.
int toggle_soft_anchor(int16_t *codes, float *x, float *y, const int16_t *table, int point, int convert);

// 1-based: anchor k of the contour first..last becomes soft, its control points turned onto one
// tangent at their distances. refused 1 when it is no anchor next to a control point.
void make_soft_anchor(int16_t *codes, float *x, float *y, const int &k, const int &first, const int &last,
                      const int &convert, int &refused);

// The tangent frame of anchor k (1-based) of the contour first..last: s the anchor (last for the
// start), its neighbours, the leg lengths b and e with their angles a1, a2, and the tangent u.
// false when the anchor has no control point beside it or the contour is too short; legs below one
// unit leave frame.usable false.
struct soft_anchor_frame {
    int s = 0, prev = 0, next = 0;
    bool control_before = false, control_after = false, usable = false;
    float b = 0, e = 0, a1 = 0, a2 = 0, ux = 0, uy = 1;
};
bool find_soft_anchor_frame(const int16_t *codes, const float *x, const float *y, const int &k, const int &first,
                            const int &last, soft_anchor_frame &frame);
// Marks the frame's anchor soft and puts its control points on the frame's tangent, before and after
// units from it (1-based, in a contour ending at last): the toggle keeps the legs' lengths, the
// moves' realignment shortens them.
void place_soft_anchor_controls(int16_t *codes, float *x, float *y, const int &last, const soft_anchor_frame &frame,
                                float before, float after);

// Inserts a point on the segment nearest to (px, py); the arrays hold count + 3 points. Returns 0.
int insert_on_segment(int &count, int16_t *codes, float *x, float *y, float px, float py);

// 0-based start of the segment nearest to (px, py), the curve parameter for a curve; none 1 when no
// segment qualifies.
void nearest_segment(const int &n, const int16_t *codes, const float *x, const float *y, const float &px,
                     const float &py, float &t, int &start, int &none);
