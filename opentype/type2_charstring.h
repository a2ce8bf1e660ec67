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
// Two budgets bound what one run may do, both counted in tokens (a number, an operator, a mask
// byte); a run that exceeds either ends with cff_err_budget.
//
// Repeats within the glyph keep one glyph from outgrowing its font: a charstring, a seac component
// and a subroutine entered for the first time run each byte at most once (nothing jumps back), but
// numbers and operators run in a subroutine the glyph has entered before may reach
// type2_repeat_budget plus type2_repeat_scale times what ran once: subroutines that call each other
// ten deep, twice each, end within milliseconds instead of minutes, while a glyph that calls each
// subroutine of its outline up to five times is never cut short.
//
// Output keeps a font's glyphs together from costing the square of the font: "once" starts afresh in
// every glyph, so every glyph could run every subroutine of the font once (a subroutine fanning out
// over all global ones, called by every glyph). Only the glyph's own charstring is free, since the
// font holds it once; whatever else the glyph runs (subroutines, seac components) must be paid for
// by what it hands out: each outline point (a move or line 1, a curve 3, a flex 6; a component's
// too), each stem and each hint mask (a component keeps its own) credits type2_output_credit tokens,
// on top of type2_glyph_allowance. Decoding every glyph of a font so runs at most its bytes,
// type2_glyph_allowance per glyph (each glyph takes a byte at least) and type2_output_credit per
// unit of outline and hints produced: linear in both. Real glyphs spend far less: the 92,029 glyphs
// of the 35 fonts-urw-base35, 72 lmodern and lm-math OpenType fonts run at most 8.2 tokens per unit
// outside their own charstrings, never more than 13 beyond 6 per unit, and 495 at most; a glyph
// that draws what it runs is never refused.
constexpr int64_t type2_repeat_budget = 1 << 16;
constexpr int64_t type2_repeat_scale = 4;
constexpr int64_t type2_glyph_allowance = 4096;
constexpr int64_t type2_output_credit = 32;

// What runs did: tokens run, those of them run outside the glyphs' own charstrings, and the units
// of outline and hints handed out, as the output budget counts them.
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
// end are the caller's. Returns cff_ok, cff_err_charstring or cff_err_budget; on failure the
// callbacks have seen the glyph up to the fault. Every value handed to a callback is finite: a
// point, width, stem edge, flex depth or seac offset that the arithmetic made infinite or NaN is a
// charstring error, and the callback does not see it. With work, the run's counts are added to it.
[[nodiscard]] int type2_run(const type2_source &source, glyph_callbacks *cb, type2_work *work = nullptr);
