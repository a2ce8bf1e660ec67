// Outline points as the glyph library and the engine's matching take them: parallel code and
// coordinate arrays.
#pragma once

#include "glyphlib/buffer/char_buffer.h"

#include <cstdint>
#include <utility>
#include <vector>

struct PointList {
    std::vector<int16_t> codes;
    std::vector<float> x;
    std::vector<float> y;

    void add(int16_t code, float px, float py)
    {
        codes.push_back(code);
        x.push_back(px);
        y.push_back(py);
    }
    // A closed polygon: start point, the other corners, and the closing repeat of the start point.
    void polygon(const std::vector<std::pair<float, float>> &corners)
    {
        for (size_t i = 0; i < corners.size(); ++i)
            add(i == 0 ? RWB_START : RWB_ANCHOR, corners[i].first, corners[i].second);
        add(RWB_ANCHOR, corners[0].first, corners[0].second);
    }
    int count() const { return static_cast<int>(codes.size()); }
};
