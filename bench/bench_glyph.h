// The character the font-file benchmarks write: records of about 300 bytes, as in a text font.
#pragma once

#include "glyphlib/buffer/char_buffer.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace zen_bench {

// Points of a character (1,300 such characters held 381 KB in the font that showed the growth of
// chunked fonts).
constexpr int outline_points = 60;

struct buffer_deleter {
    void operator()(rwb_buffer *b) const { rwb_delete(&b); }
};
using buffer_ptr = std::unique_ptr<rwb_buffer, buffer_deleter>;

// Fills the buffer with a two-contour character that differs with its number and the variant: an
// outer polygon around the box and an inner one with curves.
inline void fill_glyph(rwb_buffer *b, int number, int variant = 0)
{
    const float s = static_cast<float>((number + 7 * variant) % 50);
    std::vector<int16_t> codes;
    std::vector<float> x, y;
    constexpr int half = outline_points / 2;
    for (int contour = 0; contour < 2; ++contour) {
        const float radius = contour == 0 ? 300 + s : 150;
        for (int i = 0; i < half; ++i) {
            const double angle = 6.283185307179586 * (i == half - 1 ? 0 : i) / (half - 1);
            codes.push_back(i == 0 ? RWB_START : contour == 1 && i % 3 != 0 ? RWB_CONTROL : RWB_ANCHOR);
            x.push_back(static_cast<float>(std::lround(320 + radius * std::cos(angle))));
            y.push_back(static_cast<float>(std::lround(350 + radius * std::sin(angle))));
        }
    }
    rwb_set_metrics(b, number, 600 + s, 20);
    rwb_set_points(b, static_cast<int>(codes.size()), codes.data(), x.data(), y.data());
}

} // namespace zen_bench
