// The set_directions outline edit; the buffer's edit interface (rwb_insert_points ... rwb_set_contour_directions)
// is declared in char_buffer.h.
#pragma once

#include <cstdint>

// Reverses the selected contours (one flag per contour; none selected without a selection) that do
// not run as the rule wants: 0 reverse, 1 clockwise, 2 counter-clockwise, 3 outer clockwise and
// holes counter-clockwise, 4 the opposite, 5 rule 4 for kind 2 and rule 3 otherwise. 1 for a rule
// outside 0 to 5 (nothing changes), else 0.
int outline_set_directions(int kind, int16_t *codes, float *x, float *y, int16_t *table, int table_capacity,
                           const int32_t *selection, int rule);
