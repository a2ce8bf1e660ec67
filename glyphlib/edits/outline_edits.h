// The outline edits whose choice by outline kind is made in outline_edits.cpp: the label change and
// the point insertion (their cubic paths in point_insertion.h, their quadratic paths in
// quadratic_edits.h) and the contour directions. The buffer's edit interface (rwb_insert_points ...
// rwb_set_contour_directions, also in outline_edits.cpp) is declared in char_buffer.h; the removal and
// the moves choose their kind paths themselves (point_removal.h, point_moves.h).
//
// Edit algorithms take the outline kind, the point count, the arrays, the point capacity and the
// contour table with its capacity in words; they return 0 (edit made) or 1 (kind not handled or
// edit refused) and rebuild the contour table when done.
#pragma once

#include <cstdint>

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
