// The contour table: how a point list splits into contours, with each contour's direction and
// nesting; built, read and walked here for the character buffer, the outline algorithms and the engine.
//
// Layout (16-bit words): words 0-1 the length L = 6n + 2 as a two-word value, then six words per
// contour: first-point position 2f + 3 (two-word value, f the 0-based first point), Direction,
// Order, Color, NumberOfPoints. A two-word value V is stored as hi = (V - 1) div 2048,
// lo = V - 2048 hi and read as hi * 2048 + lo. Indices and counts are passed by reference;
// point and contour numbers are 1-based unless said otherwise.
#pragma once

#include <cstdint>

// Status when the contour table (or a routine's working storage) is full.
constexpr int contour_status_storage_full = 17;

// The layout above, for every reader and writer of the table.
constexpr int contour_table_length_words = 2;  // words 0-1: L as a two-word value
constexpr int contour_entry_words = 6;         // words per contour
// Word offsets inside one contour's entry.
constexpr int contour_entry_position_hi = 0;
constexpr int contour_entry_position_lo = 1;
constexpr int contour_entry_direction = 2;
constexpr int contour_entry_order = 3;
constexpr int contour_entry_color = 4;
constexpr int contour_entry_points = 5;
// Two-word values split at 2048, the block size of the font files that store them.
constexpr int contour_pair_base = 2048;
// NumberOfPoints is one 16-bit word, read unsigned.
constexpr int contour_points_limit = 65535;

// Builds the table of the n points into table (capacity words). status 0, or 17 when the table
// cannot hold every contour (the table is then incomplete and must not be read). Returns 0.
int contour_table_build(const int16_t *codes, const float *x, const float *y, const int &n, int16_t *table,
                        const int &capacity, int &status);

// Direction, Order, first and last point (1-based) of contour c; status 1 and outputs untouched
// when c is not a contour of the table. Returns 0.
int contour_get(const int16_t *table, const int &c, int &direction, int &order, int &first, int &last,
                int &status);

// The point after current when walking the closed contour first..last in direction (1 or -1).
// Returns 0.
int contour_step(const int &first, const int &last, const int &direction, const int &current, int &next);

// Direction of the contour first..last: 1.0 counter-clockwise, -1.0 clockwise; status 0, 1 when
// the contour is open, 2 when last is not above first. Returns 0.
int contour_orientation(const int16_t *codes, const float *x, const float *y, const int &first, const int &last,
                        float &direction, int &status);

// Writes the Order of each of count contours into a table that holds the builder's temporary
// words (see contour_table.cpp); start is the 0-based first point of the first contour. Returns 0.
int contour_nesting(const float *x, const float *y, const int &start, int16_t *table, const int &count);

// Two-word values as the table and the record headers keep them.
void contour_put_pair(int16_t *words, int value);
int contour_read_pair(const int16_t *words);

// Number of contours the table holds, from its length words; 0 for a null table.
int contour_count(const int16_t *table);
