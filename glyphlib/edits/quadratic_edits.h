// Label change and point insertion on quadratic outlines (kind 4) through their cubic form: the
// cubic edit is made on a copy, and the quadratic outline is rebuilt by matching the edited copy's
// segments against the unedited cubic form (untouched segments get their exact quadratic form back,
// new ones a control point where their end tangents meet). The cubic insertion comes from
// point_insertion.h; outline_edits.cpp chooses between the two paths by kind.
#pragma once

#include <cstdint>

struct cubic_segment {
    int32_t type;  // 1 line, 2 curve
    int32_t flags; // 1 first segment of a contour, 2 last
    float xa, ya, xe, ye, xc1, yc1, xc2, yc2;
};

struct quadratic_segment {
    int32_t type;
    int32_t flags;
    float xa, ya, xe, ye, xc, yc;
};

// The kind 4 paths of outline_change_label and outline_insert_point: 0 edit made, 1 refused.
int quadratic_change_label(int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                           int table_capacity, float px, float py);
int quadratic_insert_point(int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                           int table_capacity, float px, float py);

// The most points a label change or an insertion can leave in the outline: its implied anchors come
// out explicit, and the edit adds up to growth points. -1 when the outline cannot be prepared.
int quadratic_edit_room(int count, const int16_t *codes, const float *x, const float *y, int growth);

// Cubic form of every contour (appended to the out arrays, at most capacity points). Returns 0.
int conic2bezier_contours(const int16_t *codes, const float *x, const float *y, int n, int16_t *out_codes,
                          float *out_x, float *out_y, int &out_count, int capacity);
int conic2bezier_contour(const int16_t *codes, const float *x, const float *y, int koanf, int koend,
                         int16_t *out_codes, float *out_x, float *out_y, int &count, int capacity);
void conic_to_cubic(float x0, float y0, float xc, float yc, float x1, float y1, float &c1x, float &c1y, float &c2x,
                    float &c2y);

// One record per segment of every contour (at most room records); returns the number filled.
int cubic_segments(cubic_segment *records, int room, int n, const int16_t *codes, const float *x, const float *y);
int quadratic_segments(quadratic_segment *records, int room, int n, const int16_t *codes, const float *x,
                       const float *y);
// 1 equal within 1 unit, -1 equal reversed, 0 otherwise.
int segments_equal(const cubic_segment &a, const cubic_segment &b);
void match_segments(const quadratic_segment *quadratic, int na, const cubic_segment *a, int nb,
                    const cubic_segment *b, int &count, quadratic_segment *out);

int conic_apex(int i, const float x[2], const float y[2], float u1x, float u1y, float u2x, float u2y, float &px,
               float &py, int &found);
int tangent_intersection(int i, const float *x, const float *y, float u1x, float u1y, float u2x, float u2y, float &px,
                         float &py, float &factor);

// Line/curve toggle of the segment nearest to (px, py) on a cubic list holding capacity points.
int toggle_segment(int &count, int16_t *codes, float *x, float *y, int capacity, float px, float py);

int dump_cubic_segments(const char *label, const cubic_segment *records, int n);
int dump_quadratic_segments(const char *label, const quadratic_segment *records, int n);
