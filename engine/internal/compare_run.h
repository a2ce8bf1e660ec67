// State of one comparison run, shared by the run's frame and the comparison of one character pair:
// both fonts with their tables, the report, the caller's options and the arrays reused per character.
#pragma once

#include "engine/report_writer.h"
#include "engine/t1diff.h"
#include "engine/t1_charstring.h"
#include "engine/t1_font.h"
#include "engine/t1_font_reader.h"
#include "engine/zeroed_array.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Room of the comparison arrays per font: as many points as the decoder's point store holds.
constexpr int32_t t1_comparison_capacity = t1_point_store_size;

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

struct t1_run_options {
    int mode = 0;  // CompareMode; any other value is taken as CompareAllDigs
    bool plot = false;
    bool svg = false;
    bool marks = false;
    bool listing = false;
    const char *plot_directory = "";
};

struct t1_run {
    t1_report_writer report;
    t1_run_options options;
    t1_font_side first;
    t1_font_side second;
    std::vector<uint8_t> seen;  // per stored second-font entry: a first-font character found it
    // The second font's stored entries by name, built once per run: for each name the first
    // entry, the one a search in file order finds. Open addressing in one block of entry indices
    // (-1 for an empty slot; a power of two of them), where a node-based map took an allocation
    // per name.
    std::vector<int32_t> second_by_name;
    // Plot files written whole, and those that could not be opened or written.
    int32_t plots_written = 0;
    int32_t plots_not_written = 0;
    // Where the run stopped, and the selected characters it took of those selected.
    CompareRunEnd end = CompareRunComplete;
    int32_t characters_taken = 0;
    int32_t characters_selected = 0;
};
