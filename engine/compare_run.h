// State of one comparison run, shared by the run's frame and the comparison of one character pair:
// both fonts with their tables, the report, the caller's options and the arrays reused per character.
#pragma once

#include "t1_font.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// Room of the decoder's point store and of the comparison arrays, per font.
constexpr int32_t t1_point_capacity = 30000;

// One font of the run.
struct t1_font_side {
    const char *path = "";
    std::unique_ptr<uint8_t[]> data;
    size_t length = 0;
    t1_font font;
    std::vector<t1_subr_stems> stems;  // one per Subrs slot
    std::array<double, 6> matrix{};
    std::vector<t1_point> points;      // the decoder's point store
};

struct t1_run_options {
    int mode = 0;
    bool plot = false;
    bool svg = false;
    bool marks = false;
    bool listing = false;
    const char *plot_directory = "";
};

struct t1_run {
    std::FILE *report = nullptr;
    t1_run_options options;
    t1_font_side first;
    t1_font_side second;
    std::vector<uint8_t> seen;  // per stored second-font entry: a first-font character found it
};
