// Point removal, line relabelling and anchor moves on the outlines of real glyphs: cubic outlines of
// the URW OpenType fonts and quadratic outlines of DejaVu, read with fontTools. An edit may change
// only the contours that hold a selected point, and every contour it leaves must be closed and well
// formed; a moved anchor drags no point far from the glyph, and a contour moved whole only travels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "tests/glyphlib/edits/real_glyph_fixture.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/conversion/quadratic_conversion.h"
#include "glyphlib/edits/outline_edits.h"
#include "glyphlib/edits/quadratic_edits.h"

namespace {

using Contour = std::vector<TestPoint>;

std::vector<Contour> contours_of(const std::vector<TestPoint> &points)
{
    std::vector<Contour> out;
    for (const TestPoint &p : points) {
        if (p.code == RWB_START || out.empty())
            out.emplace_back();
        out.back().push_back(p);
    }
    return out;
}

// Closed, starting with 12 and ending with an on-curve point at the start; a cubic contour has its
// controls in pairs between on-curve points.
std::string contour_fault(const Contour &c, int kind)
{
    if (c.size() < 2)
        return "fewer than two points";
    if (c.front().code != RWB_START)
        return "no start point";
    if (c.back().x != c.front().x || c.back().y != c.front().y)
        return "open";
    if (c.back().code != RWB_ANCHOR && c.back().code != RWB_SOFT_ANCHOR)
        return "closing point is no anchor";
    int run = 0;
    for (size_t i = 1; i < c.size(); ++i) {
        if (c[i].code == RWB_START)
            return "start inside";
        if (c[i].code == RWB_CONTROL) {
            ++run;
            continue;
        }
        if (kind == RWB_KIND_BE && run != 0 && run != 2)
            return std::to_string(run) + " controls in a row";
        run = 0;
    }
    return "";
}

std::string describe(const std::vector<int> &selected)
{
    std::string s;
    for (int p : selected)
        s += std::to_string(p) + " ";
    return s;
}

// Whether a quadratic contour (its points from begin on in the glyph) keeps an unselected anchor
// other than its start and its closing point: only such an anchor keeps it through a removal.
bool keeps_an_anchor(const Contour &c, size_t begin, const std::vector<int> &selected)
{
    if (c.size() <= 2)
        return false;
    for (size_t k = 1; k + 1 < c.size(); ++k) {
        bool picked = false;
        for (int p : selected)
            picked = picked || static_cast<size_t>(p) == begin + k;
        if (!picked && (c[k].code == RWB_ANCHOR || c[k].code == RWB_SOFT_ANCHOR))
            return true;
    }
    return false;
}

// Removes the selected points and checks the result contour by contour against the input: a
// contour without a selected point comes back unchanged, one with a selected point comes back
// sound or not at all; a quadratic one comes back exactly when it keeps an anchor.
void check_removal(const Glyph &g, int kind, const std::vector<int> &selected)
{
    BufferPtr b = make_buffer(g.points);
    rwb_set_outline_kind(b.get(), kind);
    std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b.get())), 0);
    for (int p : selected)
        flags[static_cast<size_t>(p)] = 1;
    ASSERT_EQ(0, rwb_set_selection(b.get(), flags.data(), RWB_SELECT_POINTS));
    ASSERT_EQ(0, rwb_remove_selected_points(b.get()));
    const std::string what = g.name + " removing " + describe(selected);

    const std::vector<Contour> in = contours_of(g.points);
    const std::vector<Contour> out = contours_of(points_of(b.get()));
    std::vector<bool> touched(in.size(), false);
    size_t index = 0;
    for (size_t c = 0; c < in.size(); ++c) {
        for (size_t k = 0; k < in[c].size(); ++k, ++index)
            for (int p : selected)
                if (static_cast<size_t>(p) == index)
                    touched[c] = true;
    }
    size_t j = 0;
    size_t pending = 0; // touched contours since the last untouched one: each may have survived
    size_t anchored = 0; // those of them that keep an anchor
    auto check_survivors = [&](size_t upto) {
        ASSERT_LE(upto - j, pending) << what << ": more contours than the input";
        if (kind == RWB_KIND_QQ) {
            EXPECT_EQ(anchored, upto - j) << what << ": contours kept before output contour " << j;
        }
        for (; j < upto; ++j)
            EXPECT_EQ("", contour_fault(out[j], kind)) << what << ": contour " << j;
        pending = 0;
        anchored = 0;
    };
    size_t begin = 0;
    for (size_t c = 0; c < in.size(); begin += in[c].size(), ++c) {
        if (touched[c]) {
            ++pending;
            anchored += keeps_an_anchor(in[c], begin, selected) ? 1 : 0;
            continue;
        }
        size_t found = j;
        while (found < out.size() && out[found] != in[c])
            ++found;
        ASSERT_LT(found, out.size()) << what << ": untouched contour " << c << " changed or lost";
        check_survivors(found);
        ++j;
    }
    check_survivors(out.size());
}

struct FontCase {
    std::string font;
    int kind;
    std::vector<std::string> names;
};

const std::vector<FontCase> &font_cases()
{
    static const std::vector<FontCase> cases = {
        {ZEN_URW_OTF_DIR "/NimbusSans-Regular.otf", RWB_KIND_BE, {"a", "e", "g", "B", "O", "S", "ampersand", "at"}},
        {ZEN_URW_OTF_DIR "/NimbusRoman-Italic.otf", RWB_KIND_BE, {"a", "g", "Q", "percent"}},
        {ZEN_DEJAVU_DIR "/DejaVuSans.ttf", RWB_KIND_QQ, {"a", "e", "g", "B", "O", "S", "ampersand", "at", "R"}},
        {ZEN_DEJAVU_DIR "/DejaVuSerif.ttf", RWB_KIND_QQ, {"a", "g", "Q", "percent"}},
    };
    return cases;
}

std::vector<Glyph> glyphs_of(const FontCase &fc)
{
    std::vector<Glyph> glyphs = read_glyphs(fc.font, fc.names);
    EXPECT_EQ(fc.names.size(), glyphs.size()) << fc.font << ": fontTools read fewer glyphs";
    return glyphs;
}

TEST(RealGlyphRemoval, EverySinglePoint)
{
    for (const FontCase &fc : font_cases()) {
        for (const Glyph &g : glyphs_of(fc)) {
            ASSERT_FALSE(g.points.empty()) << g.name;
            for (int p = 0; p < static_cast<int>(g.points.size()); ++p)
                check_removal(g, fc.kind, {p});
        }
    }
}

TEST(RealGlyphRemoval, RandomSelections)
{
    std::mt19937 random(20240611);
    for (const FontCase &fc : font_cases()) {
        for (const Glyph &g : glyphs_of(fc)) {
            const int n = static_cast<int>(g.points.size());
            for (int round = 0; round < 40; ++round) {
                std::uniform_int_distribution<int> how_many(2, 6), which(0, n - 1);
                std::vector<int> selected;
                for (int k = how_many(random); k > 0; --k)
                    selected.push_back(which(random));
                check_removal(g, fc.kind, selected);
            }
        }
    }
}

// Every contour losing all its anchors but the start, and all of them but one, for every anchor:
// the first leaves the contour without an anchor to hold it, the second keeps it through that one.
TEST(RealGlyphRemoval, AllAnchorsOfAContourButOne)
{
    for (const FontCase &fc : font_cases()) {
        for (const Glyph &g : glyphs_of(fc)) {
            const std::vector<Contour> in = contours_of(g.points);
            size_t begin = 0;
            for (size_t c = 0; c < in.size(); begin += in[c].size(), ++c) {
                std::vector<int> anchors;
                for (size_t k = 1; k + 1 < in[c].size(); ++k)
                    if (in[c][k].code != RWB_CONTROL)
                        anchors.push_back(static_cast<int>(begin + k));
                if (anchors.empty())
                    continue;
                check_removal(g, fc.kind, anchors);
                for (size_t spared = 0; spared < anchors.size(); ++spared) {
                    std::vector<int> selected = anchors;
                    selected.erase(selected.begin() + static_cast<long>(spared));
                    if (!selected.empty())
                        check_removal(g, fc.kind, selected);
                }
            }
        }
    }
}

// Dense samples of a quadratic outline, implied on-curve points included.
std::vector<Contour> expand_implied(const std::vector<TestPoint> &points)
{
    std::vector<Contour> out;
    for (const Contour &c : contours_of(points)) {
        Contour e;
        for (size_t i = 0; i < c.size(); ++i) {
            if (i > 0 && c[i].code == RWB_CONTROL && c[i - 1].code == RWB_CONTROL)
                e.push_back({RWB_ANCHOR, (c[i].x + c[i - 1].x) / 2, (c[i].y + c[i - 1].y) / 2});
            e.push_back(c[i]);
        }
        out.push_back(e);
    }
    return out;
}

struct Segment {
    float ax, ay, bx, by;
};

std::vector<Segment> polyline_of(const std::vector<TestPoint> &points)
{
    constexpr int steps = 64;
    std::vector<Segment> out;
    for (const Contour &c : expand_implied(points)) {
        for (size_t i = 0; i + 1 < c.size();) {
            if (c[i + 1].code != RWB_CONTROL) {
                out.push_back({c[i].x, c[i].y, c[i + 1].x, c[i + 1].y});
                ++i;
                continue;
            }
            if (i + 2 >= c.size())
                break;
            float px = c[i].x, py = c[i].y;
            for (int k = 1; k <= steps; ++k) {
                const float t = static_cast<float>(k) / steps, s = 1 - t;
                const float qx = s * s * c[i].x + 2 * s * t * c[i + 1].x + t * t * c[i + 2].x;
                const float qy = s * s * c[i].y + 2 * s * t * c[i + 1].y + t * t * c[i + 2].y;
                out.push_back({px, py, qx, qy});
                px = qx;
                py = qy;
            }
            i += 2;
        }
    }
    return out;
}

// Distance from points to a polyline, looked up in a grid of cells: farther than one cell counts
// as far (the test only asks whether it is within half a unit).
class Polyline {
public:
    explicit Polyline(std::vector<Segment> segments) : segments_(std::move(segments))
    {
        for (size_t k = 0; k < segments_.size(); ++k) {
            const Segment &s = segments_[k];
            for (int gx = cell(std::fmin(s.ax, s.bx)); gx <= cell(std::fmax(s.ax, s.bx)); ++gx)
                for (int gy = cell(std::fmin(s.ay, s.by)); gy <= cell(std::fmax(s.ay, s.by)); ++gy)
                    grid_[{gx, gy}].push_back(k);
        }
    }
    float distance(float px, float py) const
    {
        float best = cell_size;
        for (int gx = cell(px) - 1; gx <= cell(px) + 1; ++gx) {
            for (int gy = cell(py) - 1; gy <= cell(py) + 1; ++gy) {
                const auto it = grid_.find({gx, gy});
                if (it == grid_.end())
                    continue;
                for (size_t k : it->second)
                    best = std::fmin(best, to_segment(segments_[k], px, py));
            }
        }
        return best;
    }
    const std::vector<Segment> &segments() const { return segments_; }

private:
    static constexpr float cell_size = 8.0f;
    static int cell(float v) { return static_cast<int>(std::floor(v / cell_size)); }
    static float to_segment(const Segment &s, float px, float py)
    {
        const float dx = s.bx - s.ax, dy = s.by - s.ay;
        const float len2 = dx * dx + dy * dy;
        float t = len2 > 0 ? ((px - s.ax) * dx + (py - s.ay) * dy) / len2 : 0;
        t = std::fmax(0.0f, std::fmin(1.0f, t));
        return std::hypot(s.ax + t * dx - px, s.ay + t * dy - py);
    }
    std::vector<Segment> segments_;
    std::map<std::pair<int, int>, std::vector<size_t>> grid_;
};

float outline_gap(const Polyline &a, const Polyline &b)
{
    float worst = 0;
    for (const Segment &s : a.segments())
        worst = std::fmax(worst, b.distance(s.ax, s.ay));
    for (const Segment &s : b.segments())
        worst = std::fmax(worst, a.distance(s.ax, s.ay));
    return worst;
}

TEST(RealGlyphRelabel, StraightLinesKeepTheOutline)
{
    for (const FontCase &fc : font_cases()) {
        if (fc.kind != RWB_KIND_QQ)
            continue;
        int lines = 0;
        for (const Glyph &g : glyphs_of(fc)) {
            const Polyline before(polyline_of(g.points));
            for (size_t i = 0; i + 1 < g.points.size(); ++i) {
                const TestPoint &a = g.points[i], &e = g.points[i + 1];
                if (a.code == RWB_CONTROL || e.code != RWB_ANCHOR || std::hypot(e.x - a.x, e.y - a.y) < 4)
                    continue;
                ++lines;
                BufferPtr b = make_buffer(g.points);
                rwb_set_outline_kind(b.get(), RWB_KIND_QQ);
                ASSERT_EQ(0, rwb_change_point_label(b.get(), (a.x + e.x) / 2, (a.y + e.y) / 2));
                const std::vector<TestPoint> got = points_of(b.get());
                const std::string what = g.name + " line from point " + std::to_string(i);
                EXPECT_EQ(contours_of(g.points).size(), contours_of(got).size()) << what;
                for (const Contour &c : contours_of(got))
                    EXPECT_EQ("", contour_fault(c, RWB_KIND_QQ)) << what;
                EXPECT_LE(outline_gap(before, Polyline(polyline_of(got))), 0.5f) << what;
            }
        }
        EXPECT_GT(lines, 0) << fc.font;
    }
}

// A label change and an insertion at every point of every glyph and halfway to the next point, on
// arrays cut to the glyph's points: the buffer grows them first and makes the edit a roomy buffer
// makes.
TEST(RealGlyphEdits, FullArraysEditAsRoomyOnes)
{
    for (const FontCase &fc : font_cases()) {
        int edits = 0;
        for (const Glyph &g : glyphs_of(fc)) {
            const int n = static_cast<int>(g.points.size());
            for (int i = 0; i < n; ++i) {
                const TestPoint &p = g.points[static_cast<size_t>(i)];
                const TestPoint &q = g.points[static_cast<size_t>(i + 1 < n ? i + 1 : i)];
                for (const auto &at : {std::make_pair(p.x, p.y), std::make_pair((p.x + q.x) / 2, (p.y + q.y) / 2)}) {
                    for (const bool insert : {false, true}) {
                        ++edits;
                        const std::string what = g.name + (insert ? " insert at " : " label at ") +
                                                 std::to_string(at.first) + "," + std::to_string(at.second);
                        BufferPtr roomy = make_buffer(g.points);
                        BufferPtr full = make_buffer(g.points);
                        ASSERT_EQ(0, rwb_resize(full.get(), 2, n)) << what;
                        for (rwb_buffer *b : {roomy.get(), full.get()}) {
                            rwb_set_outline_kind(b, fc.kind);
                            EXPECT_EQ(0, insert ? rwb_insert_point(b, at.first, at.second)
                                                : rwb_change_point_label(b, at.first, at.second))
                                << what;
                            EXPECT_GE(rwb_capacity(b), rwb_num_points(b)) << what;
                        }
                        ASSERT_EQ(points_of(roomy.get()), points_of(full.get())) << what;
                    }
                }
            }
        }
        EXPECT_GT(edits, 0) << fc.font;
    }
}

struct Box {
    float x0, x1, y0, y1;
};

Box box_of(const std::vector<TestPoint> &points)
{
    Box b{points.front().x, points.front().x, points.front().y, points.front().y};
    for (const TestPoint &p : points) {
        b.x0 = std::fmin(b.x0, p.x);
        b.x1 = std::fmax(b.x1, p.x);
        b.y0 = std::fmin(b.y0, p.y);
        b.y1 = std::fmax(b.y1, p.y);
    }
    return b;
}

constexpr float move_dx = 7.25f, move_dy = -4.5f;

BufferPtr buffer_of(const Glyph &g, int kind, const std::vector<int> &selected)
{
    BufferPtr b = make_buffer(g.points);
    rwb_set_outline_kind(b.get(), kind);
    std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b.get())), 0);
    for (int p : selected)
        flags[static_cast<size_t>(p)] = 1;
    EXPECT_EQ(0, rwb_set_selection(b.get(), flags.data(), RWB_SELECT_POINTS));
    return b;
}

bool on_curve(int16_t code)
{
    return code == RWB_START || code == RWB_ANCHOR || code == RWB_SOFT_ANCHOR;
}

// Every on-curve point moved alone with the anchor move: it lands on its new place, and no point
// of the glyph leaves the glyph's box grown by the box's own width and height.
TEST(RealGlyphMoves, SingleAnchorsKeepEveryPointNearTheGlyph)
{
    for (const FontCase &fc : font_cases()) {
        int moves = 0;
        float worst = 0;
        for (const Glyph &g : glyphs_of(fc)) {
            const Box box = box_of(g.points);
            const float w = box.x1 - box.x0, h = box.y1 - box.y0;
            for (int p = 0; p < static_cast<int>(g.points.size()); ++p) {
                if (!on_curve(g.points[static_cast<size_t>(p)].code))
                    continue;
                ++moves;
                BufferPtr b = buffer_of(g, fc.kind, {p});
                ASSERT_EQ(0, rwb_shift_selected_anchors(b.get(), move_dx, move_dy));
                const std::vector<TestPoint> got = points_of(b.get());
                const std::string what = g.name + " point " + std::to_string(p);
                ASSERT_EQ(g.points.size(), got.size()) << what;
                EXPECT_NEAR(g.points[static_cast<size_t>(p)].x + move_dx, got[static_cast<size_t>(p)].x, 1e-3f) << what;
                EXPECT_NEAR(g.points[static_cast<size_t>(p)].y + move_dy, got[static_cast<size_t>(p)].y, 1e-3f) << what;
                for (size_t i = 0; i < got.size(); ++i) {
                    worst = std::fmax(worst, std::hypot(got[i].x - g.points[i].x, got[i].y - g.points[i].y));
                    EXPECT_TRUE(got[i].x >= box.x0 - w && got[i].x <= box.x1 + w && got[i].y >= box.y0 - h &&
                                got[i].y <= box.y1 + h)
                        << what << " throws point " << i << " to " << got[i];
                }
            }
        }
        EXPECT_GT(moves, 0) << fc.font;
        std::printf("%s: %d single-anchor moves, worst point displacement %.3f\n", fc.font.c_str(), moves, worst);
    }
}

// Every contour with all its points selected, moved with the anchor move: it travels by the offset
// and the other contours stay as they were.
TEST(RealGlyphMoves, AWholeContourTravelsByTheOffset)
{
    for (const FontCase &fc : font_cases()) {
        for (const Glyph &g : glyphs_of(fc)) {
            const std::vector<Contour> in = contours_of(g.points);
            size_t begin = 0;
            for (size_t c = 0; c < in.size(); begin += in[c].size(), ++c) {
                std::vector<int> selected;
                for (size_t k = 0; k < in[c].size(); ++k)
                    selected.push_back(static_cast<int>(begin + k));
                BufferPtr b = buffer_of(g, fc.kind, selected);
                ASSERT_EQ(0, rwb_shift_selected_anchors(b.get(), move_dx, move_dy));
                const std::vector<TestPoint> got = points_of(b.get());
                const std::string what = g.name + " contour " + std::to_string(c);
                ASSERT_EQ(g.points.size(), got.size()) << what;
                for (size_t i = 0; i < got.size(); ++i) {
                    const bool inside = i >= begin && i < begin + in[c].size();
                    EXPECT_EQ(g.points[i].code, got[i].code) << what << " point " << i;
                    EXPECT_NEAR(g.points[i].x + (inside ? move_dx : 0), got[i].x, 0.01f) << what << " point " << i;
                    EXPECT_NEAR(g.points[i].y + (inside ? move_dy : 0), got[i].y, 0.01f) << what << " point " << i;
                }
            }
        }
    }
}

// What removing the start of a closed quadratic contour leaves: every point but the start, its
// closing repeat and the controls right beside the start, the contour starting and ending at its
// last on-curve point before the old closing point. Empty when no on-curve point is left.
Contour without_start(const Contour &c)
{
    Contour ring(c.begin(), c.end() - 1);
    const size_t n = ring.size();
    if (n < 2)
        return {};
    std::vector<bool> keep(n, true);
    keep[0] = false;
    if (ring[1].code == RWB_CONTROL)
        keep[1] = false;
    if (ring[n - 1].code == RWB_CONTROL)
        keep[n - 1] = false;
    size_t restart = n - 1;
    while (restart > 0 && (!keep[restart] || ring[restart].code == RWB_CONTROL))
        --restart;
    if (restart == 0)
        return {};
    Contour out;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (restart + k) % n;
        if (keep[i])
            out.push_back(ring[i]);
    }
    out.front().code = RWB_START;
    out.push_back({ring[restart].code, ring[restart].x, ring[restart].y});
    return out;
}

TEST(RealGlyphRemoval, QuadraticStartRestartsAtTheLastAnchor)
{
    for (const FontCase &fc : font_cases()) {
        if (fc.kind != RWB_KIND_QQ)
            continue;
        int removals = 0;
        for (const Glyph &g : glyphs_of(fc)) {
            const std::vector<Contour> in = contours_of(g.points);
            size_t begin = 0;
            for (size_t c = 0; c < in.size(); begin += in[c].size(), ++c) {
                std::vector<Contour> want = in;
                want[c] = without_start(in[c]);
                if (want[c].empty())
                    want.erase(want.begin() + static_cast<long>(c));
                // The closing point stands for the start.
                for (const size_t point : {begin, begin + in[c].size() - 1}) {
                    ++removals;
                    BufferPtr b = buffer_of(g, fc.kind, {static_cast<int>(point)});
                    ASSERT_EQ(0, rwb_remove_selected_points(b.get()));
                    EXPECT_EQ(want, contours_of(points_of(b.get())))
                        << g.name << " contour " << c << " point " << point;
                }
            }
        }
        EXPECT_GT(removals, 0) << fc.font;
    }
}

// A quadratic edit makes the outline's implied anchors explicit as the conversion does: an
// insertion far from every segment changes nothing else, so the outline comes back as
// qq_insert_implied_anchors makes it, point for point, and the edit's room counts those points.
TEST(RealGlyphEdits, QuadraticEditsMakeImpliedAnchorsAsTheConversion)
{
    constexpr float far_away = 1e11f;
    int implied = 0;
    for (const FontCase &fc : font_cases()) {
        if (fc.kind != RWB_KIND_QQ)
            continue;
        for (const Glyph &g : glyphs_of(fc)) {
            std::vector<int16_t> codes;
            std::vector<float> x, y;
            for (const TestPoint &p : g.points) {
                codes.push_back(p.code);
                x.push_back(p.x);
                y.push_back(p.y);
            }
            int count = static_cast<int>(codes.size());
            const int room = 2 * count;
            codes.resize(static_cast<size_t>(room));
            x.resize(static_cast<size_t>(room));
            y.resize(static_cast<size_t>(room));
            ASSERT_EQ(0, qq_insert_implied_anchors(count, codes.data(), x.data(), y.data(), room)) << g.name;
            std::vector<TestPoint> want;
            for (int i = 0; i < count; ++i)
                want.push_back({codes[static_cast<size_t>(i)], x[static_cast<size_t>(i)], y[static_cast<size_t>(i)]});
            implied += count - static_cast<int>(g.points.size());

            BufferPtr b = buffer_of(g, fc.kind, {});
            EXPECT_EQ(count + 3, quadratic_edit_room(rwb_num_points(b.get()), rwb_point_types(b.get()),
                                                     rwb_x(b.get()), rwb_y(b.get()), 3))
                << g.name;
            ASSERT_EQ(0, rwb_insert_point(b.get(), far_away, far_away)) << g.name;
            EXPECT_EQ(want, points_of(b.get())) << g.name;
        }
    }
    EXPECT_GT(implied, 0);
}

} // namespace
