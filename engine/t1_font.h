// Records of one parsed Type 1 font: its Subrs and CharStrings tables, indexed into the decrypted
// font buffer, and the stem lists collected from its Subrs. Shared by the parser, the decoder and the run.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// A character name field holds 79 characters and its NUL; longer names are cut.
constexpr int t1_name_size = 80;

// Plain (decrypted) charstring bytes of one Subrs slot; data points into the font buffer.
struct t1_subr {
    const uint8_t *data = nullptr;
    int32_t number = 0;   // the number that follows dup
    int32_t length = 0;   // declared length minus the lenIV skipped bytes
};

// One stored CharStrings entry; data points into the font buffer.
struct t1_charstring_entry {
    const uint8_t *data = nullptr;
    char name[t1_name_size] = {};
    int32_t length = 0;          // declared length minus the lenIV skipped bytes
    int16_t present = 0;         // 1 for every stored entry
    int16_t standard_code = -1;  // StandardEncoding code, -1 when none
};

// One outline point of the decoder's point store.
struct t1_point {
    int32_t x = 0;
    int32_t y = 0;
    int32_t code = 0;  // RWB_START, RWB_ANCHOR after a line, RWB_CONTROL, RWB_SOFT_ANCHOR after a curve
};

// A table whose declared count the parser refused (outside 1 to its limit, unreadable or missing): which
// one, and the count as declared (t1_count_missing and t1_count_beyond_range for what no number says).
enum class t1_table { none, subrs, charstrings };
struct t1_refused_table {
    t1_table table = t1_table::none;
    int64_t declared = 0;
};

struct t1_font {
    int32_t subr_count = 0;                         // Subrs slots: the declared count, at least 3
    std::vector<t1_subr> subrs;                     // one per slot, unused slots zero
    int32_t ordered_subrs = 0;                      // leading slots that hold their own numbers, so
                                                    // Subr n is found at slot n without a search
    int32_t charstring_count = 0;                   // declared count of the kept CharStrings dictionary
    std::vector<t1_charstring_entry> charstrings;   // stored entries in file order
    t1_point *points = nullptr;                     // decoder point store, owned by the run
    int16_t point_count = 0;                        // points of the last decoded character
    int16_t contour_count = 0;                      // contours of the last decoded character
    int32_t point_capacity = 0;                     // size of the point store
    int16_t named_count = 0;                        // declared count minus entries skipped for a leading '.'
    int16_t stored_count = 0;                       // entries stored
    int32_t redefined_count = 0;                    // definitions that replaced an earlier one of their name
    t1_refused_table refused_table;                 // set when parsing stopped at a table's count
    // Set up by the decoder when it first runs a character of this font: the {number, slot} pairs of
    // the filled Subrs slots in order, for lookups by number, and for seac the first stored entry of
    // each StandardEncoding code (-1 when none).
    bool lookups_ready = false;
    // Tokens run by every decoding of this font so far: the measure of its decoding work, which
    // the cost tests and benchmarks read.
    int64_t tokens_run = 0;
    std::vector<std::pair<int32_t, int32_t>> subr_index;
    std::array<int32_t, 256> entry_by_code{};
};

// Stem hints held in one Subrs slot, used by hint replacement: pairs of {position, width}.
struct t1_subr_stems {
    int32_t number = 0;
    std::vector<std::array<int32_t, 2>> hstems;
    std::vector<std::array<int32_t, 2>> vstems;
};
