// Glyphs of real fonts as test points, read with fontTools through glyph_points_dump.py: named glyphs
// of a font, or every glyph of it, and the contours of their points with the smooth anchors marked
// soft. The test target defines ZEN_PYTHON and ZEN_GLYPH_DUMP.
#pragma once

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"

struct Glyph {
    std::string name;
    std::vector<TestPoint> points;
};

// The glyphs the dump prints for its arguments after the font (glyph names, or --all); none when
// the script does not run.
inline std::vector<Glyph> dumped_glyphs(const std::string &font, const std::string &arguments)
{
    const std::string command = std::string(ZEN_PYTHON) + " " + ZEN_GLYPH_DUMP + " '" + font + "'" + arguments;
    std::vector<Glyph> glyphs;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return glyphs;
    std::string text;
    std::vector<char> chunk(65536);
    size_t n = 0;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        text.append(chunk.data(), n);
    pclose(pipe);
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "glyph") {
            glyphs.push_back({});
            in >> glyphs.back().name;
        } else if (word == "p" && !glyphs.empty()) {
            int code = 0;
            float x = 0, y = 0;
            in >> code >> x >> y;
            glyphs.back().points.push_back({static_cast<int16_t>(code), x, y});
        }
    }
    return glyphs;
}

inline std::vector<Glyph> read_glyphs(const std::string &font, const std::vector<std::string> &names)
{
    std::string arguments;
    for (const std::string &n : names)
        arguments += " " + n;
    return dumped_glyphs(font, arguments);
}

inline std::vector<Glyph> read_all_glyphs(const std::string &font)
{
    return dumped_glyphs(font, " --all");
}

// The point of each contour: where it begins and how many points it holds with the closing one.
struct Span {
    size_t begin, size;
};

inline std::vector<Span> spans_of(const std::vector<TestPoint> &points)
{
    std::vector<Span> out;
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].code == RWB_START || out.empty())
            out.push_back({i, 0});
        ++out.back().size;
    }
    return out;
}

// The neighbours of point k of a contour's ring (k = 1 .. ring, the closing point last): the point
// after the closing point is the one after the start, which the closing point stands for.
inline std::pair<size_t, size_t> ring_neighbours(const Span &s, size_t k)
{
    const size_t ring = s.size - 1;
    return {s.begin + k - 1, s.begin + (k == ring ? 1 : k + 1)};
}

inline bool closed(const std::vector<TestPoint> &points, const Span &s)
{
    const TestPoint &a = points[s.begin], &z = points[s.begin + s.size - 1];
    return s.size > 1 && a.x == z.x && a.y == z.y;
}

// The turn at p from the direction arriving from a to the one leaving for c, as the sine and
// cosine of its angle scaled by the two legs; false when a leg is too short to give a direction.
inline bool turn_at(const TestPoint &a, const TestPoint &p, const TestPoint &c, float &cross, float &dot, float &legs)
{
    const float ux = p.x - a.x, uy = p.y - a.y, vx = c.x - p.x, vy = c.y - p.y;
    const float lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu < 1 || lv < 1)
        return false;
    cross = std::fabs(ux * vy - uy * vx);
    dot = ux * vx + uy * vy;
    legs = lu * lv;
    return true;
}

// The cubic glyph with its smooth anchors marked soft: every anchor with a control on at least one
// side (a line on the other side gives its own direction) through which the outline runs on in one
// line, the closing point of a closed contour among them, standing for its start.
inline std::vector<TestPoint> with_soft_anchors(std::vector<TestPoint> points)
{
    for (const Span &s : spans_of(points)) {
        const size_t ring = s.size - 1;
        if (ring < 3)
            continue;
        for (size_t k = 1; k <= ring; ++k) {
            if (k == ring && !closed(points, s))
                continue;
            const auto [before, after] = ring_neighbours(s, k);
            const TestPoint &a = points[before], &c = points[after];
            TestPoint &p = points[s.begin + k];
            if (p.code != RWB_ANCHOR || (a.code != RWB_CONTROL && c.code != RWB_CONTROL))
                continue;
            float cross = 0, dot = 0, legs = 0;
            if (turn_at(a, p, c, cross, dot, legs) && cross <= 1e-3f * legs && dot > 0)
                p.code = RWB_SOFT_ANCHOR;
        }
    }
    return points;
}
