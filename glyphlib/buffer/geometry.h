// Small geometry helpers shared by the comparison engine and the outline algorithms (the 2-D vector
// type, turning angle, coordinate range, point-in-contour test) and the zeroing allocator.
//
// Point arrays are parallel: 16-bit codes, float x and y. Point indices are counted from 1 and
// passed by reference; a point whose code is negative is a removed point.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace glyphlib {

// A direction or a point in float, the precision of the point arrays. Each operation is the one
// expression the outline routines wrote by hand, term for term, so that moving a routine onto this
// type leaves its results the same to the bit.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    bool zero() const { return x == 0.0f && y == 0.0f; }
    float length() const { return std::sqrt(x * x + y * y); }
};

inline Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}

inline Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}

inline Vec2 operator/(Vec2 v, float d)
{
    return {v.x / d, v.y / d};
}

inline float dot(Vec2 a, Vec2 b)
{
    return a.x * b.x + a.y * b.y;
}

// Positive when b turns counter-clockwise from a.
inline float cross(Vec2 a, Vec2 b)
{
    return a.x * b.y - a.y * b.x;
}

} // namespace glyphlib

// Turning angle (0 to pi radians) between the direction arriving at point p and the direction
// leaving point q; neighbours are taken as they stand in the arrays, not wrapped. A neighbour
// before the first array entry counts as missing (zero direction). Returns 0.
int tangent_angle(const int16_t *codes, const float *x, const float *y, const int &p, const int &q,
                  float &angle);

// Range of one coordinate over the points 1..n whose code is not negative. Returns 0.
int coord_min_max(const int16_t *codes, const float *coords, const int &n, float &min, float &max);

// Crossing test of (px, py) against the contour first..last (its last point repeats its first):
// result -1 inside, 1 outside; an open or empty contour contains nothing. Returns 0.
int point_in_contour(const float *x, const float *y, const int &first, const int &last, const float &px,
                     const float &py, int &result);

// Zero-filled block of size bytes (0 taken as 1); on failure reports
// "<kvtmalloc> malloc failed for %d bytes" on the standard error stream and returns null.
// Release with free_and_null (or std::free).
void *kvtmalloc(std::size_t size);

// Releases the block *pointer holds (when any) and sets it to null.
template <typename T>
void free_and_null(T **pointer)
{
    if (pointer != nullptr && *pointer != nullptr) {
        std::free(const_cast<void *>(static_cast<const void *>(*pointer)));
        *pointer = nullptr;
    }
}
