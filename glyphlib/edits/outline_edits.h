// The character buffer's edit interface (rwb_insert_points ... rwb_set_contour_directions, defined in
// outline_edits.cpp), and the outline edits whose choice by outline kind is made there: the label
// change and the point insertion (their cubic paths in point_insertion.h, their quadratic paths in
// quadratic_edits.h) and the contour directions. The removal and the moves choose their kind paths
// themselves (point_removal.h, point_moves.h).
//
// Edit algorithms take the outline kind, the point count, the arrays, the point capacity and the
// contour table with its capacity in words; they return 0 (edit made) or 1 (kind not handled or
// edit refused) and rebuild the contour table when done.
#pragma once

#include <cstdint>

struct rwb_buffer;

// Outline edits. The list edits record their status and return it (102 without buffer; 0 from
// rwb_remove_selected_contours); the outline edits return 0 (edit made) or 1 (outline kind not
// handled, edit refused, or no buffer) and leave the recorded status and the header to the caller.
int rwb_insert_points(rwb_buffer *buffer, int position, int n);
int rwb_remove_contour(rwb_buffer *buffer, int contour);
int rwb_remove_selected_contours(rwb_buffer *buffer);
int rwb_append_contour(rwb_buffer *dst, rwb_buffer *src, int before, int contour);
int rwb_append_selected_contours(rwb_buffer *dst, rwb_buffer *src);
int rwb_remove_selected_points(rwb_buffer *buffer);
int rwb_shift_selected_points(rwb_buffer *buffer, float dx, float dy);
int rwb_shift_selected_anchors(rwb_buffer *buffer, float dx, float dy);
int rwb_insert_point(rwb_buffer *buffer, float x, float y);
int rwb_change_point_label(rwb_buffer *buffer, float x, float y);
int rwb_set_contour_directions(rwb_buffer *buffer, int rule);

int outline_change_label(int kind, int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                         int table_capacity, float px, float py);
// Kind 2 needs room for three more points than count: 1 otherwise.
int outline_insert_point(int kind, int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                         int table_capacity, float px, float py);

// Reverses the selected contours (one flag per contour; none selected without a selection) that do
// not run as the rule wants: 0 reverse, 1 clockwise, 2 counter-clockwise, 3 outer clockwise and
// holes counter-clockwise, 4 the opposite, 5 rule 4 for kind 2 and rule 3 otherwise. 1 for a rule
// outside 0 to 5 (nothing changes), else 0.
int outline_set_directions(int kind, int16_t *codes, float *x, float *y, int16_t *table, int table_capacity,
                           const int32_t *selection, int rule);
