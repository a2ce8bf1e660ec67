// The header values of a character record as the codecs and the record access read them: bounded
// float access, and the section lengths checked before any value behind them is used. Not part of
// the library's interface.
#pragma once

#include <cmath>
#include <cstddef>

#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/numeric.h"

namespace glyphlib::block {

// Section a counts its length word and the number; section b must reach the unit (its 12th word).
constexpr long long min_section_a = 2;
constexpr long long min_section_b = 12;
// Offsets from La of the values behind section a.
constexpr long long off_num_digs = 4;
constexpr long long off_first_metric = 5;
constexpr long long metric_count = 8;
constexpr long long off_x_min = 9;
constexpr long long off_x_max = 10;
constexpr long long off_y_min = 11;
constexpr long long off_y_max = 12;
constexpr long long off_unit = 13;

struct header_view {
    float *values = nullptr;
    long long la = 0;
    long long lb = 0;

    explicit header_view(float *v) : values(v) {}

    float get(long long i) const { return values != nullptr && i >= 0 && i < RWB_HEADER_VALUES ? values[i] : 0.0f; }
    void set(long long i, double v) const
    {
        if (values != nullptr && i >= 0 && i < RWB_HEADER_VALUES)
            values[i] = to_float(v);
    }
    long long whole(long long i) const { return trunc_clamped(get(i), INT32_MIN, INT32_MAX); }
    // Reads La and Lb and checks that both sections, up to the unit, lie in the header values.
    [[nodiscard]] bool read_sections()
    {
        la = whole(RWB_H_SECTION1);
        if (la < min_section_a || la + 2 >= RWB_HEADER_VALUES)
            return false;
        lb = whole(la + 2);
        return lb >= min_section_b && 2 + la + lb <= RWB_HEADER_VALUES;
    }
    long long at(long long offset) const { return la + offset; }
};

} // namespace glyphlib::block
