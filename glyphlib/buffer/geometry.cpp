// Turning angle, coordinate range, point-in-contour test and the zeroing allocator.
#include "glyphlib/buffer/geometry.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/one_based.h"

using glyphlib::OneBased;
using glyphlib::Vec2;

namespace {

// pi as the float the engine compares against when a direction is missing.
constexpr float straight_back = 3.1415925f;

// Direction from point a to point b; a missing point (index below 1) gives the zero vector.
Vec2 direction(const OneBased<const float> &x, const OneBased<const float> &y, int a, int b)
{
    if (!x.contains(a) || !x.contains(b))
        return {};
    return {x[b] - x[a], y[b] - y[a]};
}

bool is_control(const OneBased<const int16_t> &codes, int i)
{
    return codes.contains(i) && codes[i] == RWB_CONTROL;
}

} // namespace

int tangent_angle(const int16_t *codes, const float *x, const float *y, const int &p, const int &q,
                  float &angle)
{
    const OneBased<const int16_t> c(codes);
    const OneBased<const float> xs(x);
    const OneBased<const float> ys(y);

    Vec2 d1 = direction(xs, ys, p - 1, p);
    Vec2 d2 = direction(xs, ys, q, q + 1);
    // A control point lying on its anchor gives no direction; the one before it does.
    if (d1.zero() && is_control(c, p - 1) && is_control(c, p - 2))
        d1 = direction(xs, ys, p - 2, p);
    if (d2.zero() && is_control(c, q + 1) && is_control(c, q + 2))
        d2 = direction(xs, ys, q, q + 2);

    if (d1.zero() || d2.zero()) {
        angle = straight_back;
        return 0;
    }
    const float cosine = dot(d1, d2);
    const float sine = cross(d1, d2);
    angle = static_cast<float>(std::fabs(std::atan2(static_cast<double>(sine), static_cast<double>(cosine))));
    return 0;
}

int coord_min_max(const int16_t *codes, const float *coords, const int &n, float &min, float &max)
{
    min = 0.0f;
    max = 0.0f;
    if (n <= 0 || codes == nullptr || coords == nullptr)
        return 0;
    const OneBased<const int16_t> c(codes, n);
    const OneBased<const float> v(coords, n);
    if (c[1] >= 0) {
        min = v[1];
        max = v[1];
    }
    for (int i = 2; i <= n; ++i) {
        if (c[i] < 0)
            continue;
        if (v[i] < min)
            min = v[i];
        if (v[i] > max)
            max = v[i];
    }
    return 0;
}

int point_in_contour(const float *x, const float *y, const int &first, const int &last, const float &px,
                     const float &py, int &result)
{
    result = 1;
    // A contour needs at least one edge; anything else (or an index before the arrays) contains nothing.
    if (x == nullptr || y == nullptr || first < 1 || last <= first)
        return 0;
    const OneBased<const float> xs(x);
    const OneBased<const float> ys(y);
    if (xs[first] != xs[last] || ys[first] != ys[last])
        return 0;

    // A vertex on the ray counts once when the contour crosses the ray there, not when it touches.
    auto crosses_at_vertex = [&](int before, int after) {
        return (ys[after] < py && py <= ys[before]) || (ys[after] >= py && py > ys[before]);
    };

    int count = 0;
    int from = first;
    if (ys[first] == py && xs[first] < px) {
        if (crosses_at_vertex(last - 1, first + 1))
            count = 1;
        from = first + 1;
    }
    for (int i = from; i <= last - 1; ++i) {
        const float y0 = ys[i];
        const float y1 = ys[i + 1];
        const float x0 = xs[i];
        const float x1 = xs[i + 1];
        if ((y0 < py && py < y1) || (y1 < py && py < y0)) {
            if (px > x0 && px > x1) {
                ++count;
            } else {
                const float t = (y1 - y0) * (px - x0) - (py - y0) * (x1 - x0);
                if ((py > y0 && t > 0.0f) || (py < y0 && t < 0.0f))
                    ++count;
            }
        } else if (y0 == py && x0 < px && i > first) {
            if (crosses_at_vertex(i - 1, i + 1))
                ++count;
        }
    }
    if (count % 2 == 1)
        result = -1;
    return 0;
}

void *kvtmalloc(std::size_t size)
{
    if (size == 0)
        size = 1;
    void *block = std::malloc(size);
    if (block == nullptr) {
        std::fprintf(stderr, "<kvtmalloc> malloc failed for %zu bytes\n", size);
        return nullptr;
    }
    std::memset(block, 0, size);
    return block;
}
