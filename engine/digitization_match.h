// Between a decoded character and its report counts: the FontMatrix transform, the copy into the
// comparison arrays, the marking of ignored points per comparison mode, and point and hint matching.
#pragma once

#include "engine/t1_charstring.h"
#include "engine/t1_font.h"

#include <cstdint>

// Words of the contour table the run allocates per character.
constexpr int32_t t1_contour_table_words = 30000;

// Transforms count points in place: x' = round(x a + y c + e), y' = round(x b + y d + f), from the
// untransformed x and y, halves rounded upward. The run passes the FontMatrix numbers times 1000.
// Returns 0.
int t1_transform_points(t1_point *points, double a, double b, double c, double d, double e, double f,
                        int16_t count);

// Copies font.point_count points into the comparison arrays (codes, x, y) and the advance width from
// the header. More points than capacity: overflow = 1 and nothing copied; else overflow = 0.
void t1_glyph_points(const t1_point *points, const t1_font &font, const t1_char_header &header,
                     int32_t capacity, int32_t &count, int16_t *codes, float *x, float *y,
                     float &advance_width, int16_t &overflow);

// Sets ignore[i] = 1 for the points the comparison mode leaves out (ignore must be cleared before):
// CompareAllDigs and SummaryOnly none; IgnoreControlPoints every control point; IgnoreCurves every
// control point and every anchor that joins two curves smoothly. The contours are those a contour
// table of table_words words holds (more contours: only the control points are ignored); the table
// itself is left as it is. Returns 0.
int MarkIgnoredDigs(int mode, int32_t count, const int16_t *codes, const float *x, const float *y,
                    int16_t *ignore, int16_t *contour_table, int32_t table_words);

// Marks found1[i] = 1 for every point of the first list, not ignored, that has a partner in the
// second list (not ignored, same kind, exactly the same x and y); codes 13 and 15 are one kind.
// Returns the number of first-list points found.
int32_t MatchDigs(int32_t n1, const int16_t *codes1, const float *x1, const float *y1, const int16_t *ignore1,
                  uint8_t *found1, int32_t n2, const int16_t *codes2, const float *x2, const float *y2,
                  const int16_t *ignore2);

// Key comparisons MatchDigs and MatchHints have made in this process, a running figure the tests
// read to hold the matching's work to the length of the lists, whatever values they hold.
uint64_t t1_match_comparisons();

// Order of two hints given as {type, position, width}: -1, 0 or 1, by type, then position, then width.
int HintOrder(const int32_t *a, const int32_t *b);

// Sorts count hints (type, position, width together) by HintOrder and drops repeated ones; count
// becomes the number kept. Returns 0 (1 when no working memory could be had; arrays untouched).
int SortHints(int32_t &count, int32_t *type, int32_t *position, int32_t *width);

// Marks found1[i] = 1 for every hint of the first list with an equal hint (type, position, width)
// in the second. Returns the number of first-list hints found.
int32_t MatchHints(int32_t n1, const int32_t *type1, const int32_t *position1, const int32_t *width1,
                   uint8_t *found1, int32_t n2, const int32_t *type2, const int32_t *position2,
                   const int32_t *width2);
