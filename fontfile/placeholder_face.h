// The built-in face that a glyph object shows where no glyph can be shown: 142 points in a square of
// 0 to 9999 units, as three parallel arrays.
#pragma once

#include <cstdint>
#include <vector>

// Side of the square the face is drawn in, and the design units the glyph object scales it from.
constexpr float placeholder_face_size = 9999.0f;
constexpr float placeholder_face_units = 15000.0f;

struct placeholder_face_points {
    std::vector<float> x;
    std::vector<float> y;
    std::vector<int16_t> codes;
};

const placeholder_face_points &placeholder_face();
