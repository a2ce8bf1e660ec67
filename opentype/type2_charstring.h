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
// Only code that runs again can make a glyph's work outgrow its font: a charstring, a seac
// component and a subroutine entered for the first time run each byte at most once (nothing jumps
// back), so what they run is bounded by the font's own size and has no budget. Numbers and
// operators run in a subroutine the glyph has entered before may reach type2_repeat_budget plus
// type2_repeat_scale times what ran once: subroutines that call each other ten deep, twice each,
// end within milliseconds instead of minutes, while a glyph that calls each subroutine of its
// outline up to five times is never cut short. The largest glyph of the 35 fonts-urw-base35
// OpenType fonts executes 517 in all.
constexpr int64_t type2_repeat_budget = 1 << 16;
constexpr int64_t type2_repeat_scale = 4;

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
// charstring error, and the callback does not see it.
[[nodiscard]] int type2_run(const type2_source &source, glyph_callbacks *cb);
