// Rounding and range conversions shared by the library: halves away from zero, and no NaN or
// out-of-range float ever reaches an integer conversion.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace glyphlib {

// The library's two rounding rules, side by side because the file formats and the Type 1 decoder
// differ: halves away from zero (2.5 gives 3, -2.5 gives -3) for everything the library stores,
// halves upward (2.5 gives 3, -2.5 gives -2) where a Type 1 coordinate or width becomes an integer.
inline double round_half_away(double v)
{
    return std::round(v);
}

inline double round_half_up(double v)
{
    double r = std::floor(v);
    if (v - r >= 0.5)
        r += 1.0;
    return r;
}

// Rounds halves away from zero and clamps to [lo, hi]; NaN becomes 0.
inline long long round_clamped(double v, long long lo, long long hi)
{
    if (std::isnan(v))
        return 0;
    const double r = std::round(v); // std::round rounds halves away from zero
    if (r <= static_cast<double>(lo))
        return lo;
    if (r >= static_cast<double>(hi))
        return hi;
    return static_cast<long long>(r);
}

inline int round_to_int(double v)
{
    return static_cast<int>(round_clamped(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

inline int16_t round_to_word(double v)
{
    return static_cast<int16_t>(round_clamped(v, INT16_MIN, INT16_MAX));
}

} // namespace glyphlib

namespace glyphlib {

// Doubles from callers become float header values; a finite double beyond float range would be
// undefined to convert, so it saturates. NaN and infinities pass through as themselves.
inline float to_float(double v)
{
    constexpr double float_max = static_cast<double>(std::numeric_limits<float>::max());
    if (v > float_max && v != std::numeric_limits<double>::infinity())
        return std::numeric_limits<float>::max();
    if (v < -float_max && v != -std::numeric_limits<double>::infinity())
        return -std::numeric_limits<float>::max();
    return static_cast<float>(v);
}

} // namespace glyphlib

namespace glyphlib {

// Truncates toward zero and clamps to [lo, hi]; NaN becomes 0. Converting a float outside the
// target's range straight to an integer is undefined, so every file-bound conversion goes here.
inline long long trunc_clamped(double v, long long lo, long long hi)
{
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    if (t <= static_cast<double>(lo))
        return lo;
    if (t >= static_cast<double>(hi))
        return hi;
    return static_cast<long long>(t);
}

// The low 16 bits of v as a signed word (v modulo 65536), as a 16-bit file word keeps it.
inline int16_t wrap_to_word(long long v)
{
    const auto low = static_cast<uint16_t>(static_cast<unsigned long long>(v) & 0xFFFFu);
    return low > INT16_MAX ? static_cast<int16_t>(static_cast<int>(low) - 65536) : static_cast<int16_t>(low);
}

} // namespace glyphlib
