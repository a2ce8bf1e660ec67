// Point and hint lists for the matching whose values are the costliest a font can hold (keys that
// all share one slot of a hashed index, keys all equal, keys in order or reversed) beside keys
// spread at random, and an ordinary list to match them with: the matching's cost tests and its
// benchmark read them.
#pragma once

#include <cstdint>
#include <vector>

namespace zen_test {

// How the values of a costly list fall.
enum class key_values { spread, one_slot, all_equal, ascending, descending };

// The 64-bit finalizer a hashed index of the keys would use, as the matching's once did (with a
// power-of-two table and linear probing): point keys (x bits << 32 | y bits) ^ mix(kind), hint keys
// position bits | width bits << 32. The one-slot keys are built backwards through it.
uint64_t hashed_index_mix(uint64_t key);

// Low bits that the mix of every one-slot key shares: more than a table of 30000 keys at half load
// has.
constexpr int shared_slot_bits = 20;

// Comparison arrays of one character.
struct match_points {
    std::vector<int16_t> codes;
    std::vector<float> x, y;
    std::vector<int16_t> ignore;
    std::vector<uint8_t> found;
    void add(int16_t code, float px, float py);
    int32_t n() const { return static_cast<int32_t>(codes.size()); }
};

// n anchors, line- and curve-ended alternately (they match one another), whose values fall as how
// says; spread and one-slot keys are distinct.
match_points costly_points(key_values how, int32_t n);

// An ordinary list beside a costly one: every even point is a point of the costly list (at another
// index, as a character with one point more at its start has them), every odd one a control point,
// which no anchor of the costly list matches.
match_points ordinary_points(const match_points &costly);

// Hints as three parallel arrays.
struct match_hints {
    std::vector<int32_t> type, position, width;
    std::vector<uint8_t> found;
    void add(int32_t t, int32_t p, int32_t w);
    int32_t n() const { return static_cast<int32_t>(type.size()); }
};

// n horizontal stems whose values fall as how says.
match_hints costly_hints(key_values how, int32_t n);

// Every even hint one of the costly list at another index, every odd one a vertical stem it lacks.
match_hints ordinary_hints(const match_hints &costly);

}  // namespace zen_test
