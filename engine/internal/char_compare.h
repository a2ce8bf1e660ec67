// The character comparison's own record, the engine-private side of engine/char_compare.h: what the
// comparison of every character pair of a run works with and writes into (both fonts with their
// tables and the arrays reused per character, the report, the caller's options, the plot counts).
// The run holds one and hands it to each pair; nothing here knows the run.
#pragma once

#include "engine/plot_writer.h"
#include "engine/report_writer.h"
#include "engine/t1_charstring.h"
#include "engine/t1_font_reader.h"
#include "engine/zeroed_array.h"

#include <array>
#include <cstdint>
#include <vector>

// The arrays one character of one font fills; allocated once per run and reused.
struct t1_char_arrays {
    t1_char_header header;
    t1_hint_output hints;
    zeroed_array<int16_t> codes;
    zeroed_array<float> x;
    zeroed_array<float> y;
    zeroed_array<int16_t> ignore;
    zeroed_array<uint8_t> found;
    zeroed_array<int16_t> contour_table;
    std::vector<uint8_t> hint_found;  // hint count + 1 entries for the character being compared
    int32_t count = 0;                // points in the comparison arrays
    float advance_width = 0;
};

// One font of the run: the font as read for a comparison, with its matrix and the arrays its
// characters fill.
struct t1_font_side : t1_comparison_font {
    const char *path = "";
    t1_read_result read = t1_read_result::read;  // how reading the font ended
    std::array<double, 6> matrix{};
    t1_char_arrays arrays;
};

// The caller's choices, taken once at the entry.
struct t1_compare_options {
    // The writer of every plot of the run: a constant of the plot writer, never owned here.
    const t1_plot_format &plot_format;
    int mode = 0;  // CompareMode; any other value is taken as CompareAllDigs
    bool plot = false;
    bool marks = false;
    bool listing = false;
    const char *plot_directory = "";
};

struct t1_char_comparison {
    explicit t1_char_comparison(const t1_compare_options &run_options) : options(run_options) {}

    t1_report_writer report;
    t1_compare_options options;
    t1_font_side first;
    t1_font_side second;
    // Plot files written whole, and those that could not be opened or written.
    int32_t plots_written = 0;
    int32_t plots_not_written = 0;
};

// Allocates both fonts' comparison arrays, as many points as the decoder's point store holds; false
// when memory runs out.
[[nodiscard]] bool t1_allocate_char_arrays(t1_char_comparison &comparison);
