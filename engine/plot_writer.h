// Plot files of one compared character: the outlines of both fonts (second in red, first in black
// over it) and optional marks at the compared points, as PostScript or SVG.
#pragma once

#include <cstdint>
#include <cstdio>

// Half size of the square drawn at a compared point; start points get a second one of
// t1_plot_inner_mark in PostScript.
constexpr int t1_plot_mark = 3;
constexpr int t1_plot_inner_mark = 2;

// PostScript: prolog, one outline, the marks at points whose ignore flag is 0, and the trailer.
// ps_close closes the file and sets *file to null. All return 0.
int ps_open(FILE *file);
int ps_path(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count);
int ps_marks(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count,
             const int16_t *ignore);
int ps_close(FILE **file, int32_t pages);

// SVG: header, one path element per outline, one per mark, and the end tag; y is mirrored as
// 1000 - y. svg_close closes the file and sets *file to null. All return 0.
int svg_open(FILE *file);
int svg_path(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count, const char *colour);
int svg_marks(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count,
              const int16_t *ignore, const char *colour);
int svg_close(FILE **file);
