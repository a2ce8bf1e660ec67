// Small helpers that fill character buffers for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

#include "glyphlib/buffer/char_buffer.h"

// Converts between plain point lists and character buffers, so that tests can state a whole
// outline as a literal and compare it in one expectation. make_buffer passes a list to the library
// as separate code, x and y arrays, and points_of reads them back into the same point type. The
// equality and stream operators let gtest compare and print the result. Lists for several contours
// are joined with the plus operator.
struct TestPoint {
    int16_t code;
    float x;
    float y;
};

struct BufferDeleter {
    // rwb_delete takes the address of a pointer, so it gets that of the local parameter; the
    // unique_ptr's own pointer is not touched.
    void operator()(rwb_buffer *b) const { rwb_delete(&b); }
};
using BufferPtr = std::unique_ptr<rwb_buffer, BufferDeleter>;

inline BufferPtr make_buffer()
{
    return BufferPtr(rwb_new());
}

// A buffer holding the points (header and contour table rebuilt).
inline BufferPtr make_buffer(const std::vector<TestPoint> &points, double width = 0.0, double lsb = 0.0)
{
    BufferPtr b = make_buffer();
    std::vector<int16_t> codes;
    std::vector<float> x, y;
    for (const TestPoint &p : points) {
        codes.push_back(p.code);
        x.push_back(p.x);
        y.push_back(p.y);
    }
    rwb_set_metrics(b.get(), 65, width, lsb);
    rwb_set_points(b.get(), static_cast<int>(points.size()), codes.data(), x.data(), y.data());
    return b;
}

inline std::vector<TestPoint> points_of(rwb_buffer *b)
{
    std::vector<TestPoint> out;
    for (int i = 0; i < rwb_num_points(b); ++i)
        out.push_back({rwb_point_types(b)[i], rwb_x(b)[i], rwb_y(b)[i]});
    return out;
}

inline bool operator==(const TestPoint &a, const TestPoint &b)
{
    // The comparison is exact, so a point with a NaN coordinate is unequal even to itself.
    return a.code == b.code && a.x == b.x && a.y == b.y;
}

inline std::ostream &operator<<(std::ostream &os, const TestPoint &p)
{
    return os << p.code << "(" << p.x << "," << p.y << ")";
}

// A closed polygon: a start point, the other corners and the closing repeat.
inline std::vector<TestPoint> polygon(std::initializer_list<std::pair<float, float>> corners)
{
    std::vector<TestPoint> pts;
    for (const auto &c : corners)
        pts.push_back({static_cast<int16_t>(pts.empty() ? RWB_START : RWB_ANCHOR), c.first, c.second});
    // The closing point reads the first corner, so the list must not be empty. Three corners give
    // four points.
    pts.push_back({RWB_ANCHOR, corners.begin()->first, corners.begin()->second});
    return pts;
}

inline std::vector<TestPoint> operator+(std::vector<TestPoint> a, const std::vector<TestPoint> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
