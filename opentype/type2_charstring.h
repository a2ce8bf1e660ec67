// Type 2 charstring interpreter: runs one glyph's charstring (with its subroutine calls and an
// accented-character endchar) into a glyph callback table.
#pragma once

#include "opentype/cff_font.h"
#include "opentype/cff_index.h"
#include "glyphlib/byte_cursor.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Limits of the format.
constexpr int type2_max_args = 48;         // argument stack depth the format allows
constexpr int type2_max_subr_depth = 10;   // nested subroutine calls the format allows
constexpr int type2_max_stems = 96;        // stem hints per glyph the format allows
constexpr int type2_transient_size = 32;   // transient array of put and get
// What one glyph may do. A glyph draws and hints in units: a move or a line 1, a curve 3, a flex 6,
// a stem 1, a hint mask 1 and 1 more for each stem it selects (a seac's parts count their hints too,
// though the callbacks do not see them). A glyph whose units pass type2_max_units ends with
// cff_err_outline, as a Type 1 character ends when its point store is full; the callbacks have not
// seen the unit beyond. The largest of the 92,029 glyphs of the 35 fonts-urw-base35, 72 lmodern and
// lm-math OpenType fonts draws 485 units (lm-math's dkshade): the cap is 135 times that, twice the
// 30,000 points a Type 1 character may hold, and room for outlines of tens of thousands of lines
// drawn from subroutines.
constexpr int64_t type2_max_units = 1 << 16;
// The code a glyph runs beside its own charstring (subroutines, seac parts) is counted in tokens (a
// number, an operator, a mask byte) and must be earned: type2_glyph_allowance tokens, and
// type2_output_credit more for every unit drawn; a run past that ends with cff_err_budget. The
// glyph's own charstring runs free: the font holds it once and nothing jumps back into it. The
// credit pays for the costliest way the format has of drawing a unit, one call from a seac part's
// own code down a chain of ten subroutines for every unit: the call 2 tokens, nine subroutines that
// only call the next 3 each, and at the end a line with its return 4 (33) or an empty hint mask of
// 12 bytes with its return 14 (43). So every glyph within type2_max_units decodes, however its
// drawing is called; real glyphs spend at most 8.2 tokens a unit. A glyph runs at most its own
// bytes, type2_glyph_allowance and type2_output_credit times type2_max_units tokens (3.15 M), and
// decoding a font at most its bytes plus that per glyph, whatever its glyphs share.
constexpr int64_t type2_glyph_allowance = 4096;
constexpr int64_t type2_output_credit = 48;

// What runs did: tokens run, those of them run outside the glyphs' own charstrings, and the units
// drawn.
struct type2_work {
    int64_t tokens = 0;
    int64_t paid = 0;
    int64_t produced = 0;
};

// Where one glyph's charstring and the tables it may call lie.
struct type2_source {
    const byte_cursor *bytes = nullptr;
    std::size_t start = 0;
    std::size_t length = 0;
    const cff_index *global_subrs = nullptr;
    const cff_index *local_subrs = nullptr;
    double default_width = 0.0;
    double nominal_width = 0.0;
    // Charstring of the glyph that a StandardEncoding code names, for an accented-character endchar;
    // false when the font has no such glyph.
    std::function<bool(int code, std::size_t &start, std::size_t &length)> standard_glyph;
};

// Runs the glyph into the callbacks: width, move, line, curve, flex, stem, genop and seac; beg and
// end are the caller's. Returns cff_ok, cff_err_charstring, cff_err_budget or cff_err_outline; on
// failure the callbacks have seen the glyph up to the fault. Every value handed to a callback is
// finite: a point, width, stem edge, flex depth or seac offset that the arithmetic made infinite or
// NaN is a charstring error, and the callback does not see it. With work, the run's counts are
// added to it.
[[nodiscard]] int type2_run(const type2_source &source, glyph_callbacks *cb, type2_work *work = nullptr);
