// Moves that should leave points where they are: a move by nothing, of every point of real glyphs
// (cubic URW outlines with their smooth anchors soft, quadratic DejaVu ones), alone, with its whole
// contour and with the whole glyph, through the anchor move and the point move; and a move along
// one axis, which keeps every coordinate of the other axis that the stretch scales by one. The
// glyphs are scaled to coordinates off the integer grid, where rounding shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "tests/glyphlib/edits/real_glyph_fixture.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/edits/outline_edits.h"

namespace {

struct NullMoveFont {
    std::string font;
    int kind;
    bool soft;
    std::vector<std::string> names;
};

const std::vector<NullMoveFont> &null_move_fonts()
{
    static const std::vector<NullMoveFont> fonts = {
        {ZEN_URW_OTF_DIR "/NimbusSans-Regular.otf", RWB_KIND_BE, true, {"a", "g", "S", "ampersand", "at"}},
        {ZEN_URW_OTF_DIR "/NimbusRoman-Italic.otf", RWB_KIND_BE, false, {"a", "g", "Q"}},
        {ZEN_DEJAVU_DIR "/DejaVuSans.ttf", RWB_KIND_QQ, false, {"a", "g", "S", "at"}},
    };
    return fonts;
}

// Off the integer grid: (x - e) * 1 + e rounds for most of these coordinates.
std::vector<TestPoint> off_grid(std::vector<TestPoint> points)
{
    for (TestPoint &p : points) {
        p.x = p.x * 0.731f + 0.37f;
        p.y = p.y * 0.619f - 0.213f;
    }
    return points;
}

BufferPtr selected_buffer(const std::vector<TestPoint> &points, int kind, const std::vector<int> &selected)
{
    BufferPtr b = make_buffer(points);
    rwb_set_outline_kind(b.get(), kind);
    std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b.get())), 0);
    for (int p : selected)
        flags[static_cast<size_t>(p)] = 1;
    EXPECT_EQ(0, rwb_set_selection(b.get(), flags.data(), RWB_SELECT_POINTS));
    return b;
}

struct MoveKind {
    const char *name;
    int (*move)(rwb_buffer *, float, float);
};

const MoveKind move_kinds[] = {
    {"anchor move", rwb_shift_selected_anchors},
    {"point move", rwb_shift_selected_points},
};

// The selections of one glyph: each point alone, each contour whole, the whole glyph.
std::vector<std::vector<int>> selections_of(const std::vector<TestPoint> &points)
{
    std::vector<std::vector<int>> out;
    for (int p = 0; p < static_cast<int>(points.size()); ++p)
        out.push_back({p});
    std::vector<int> all;
    for (const Span &s : spans_of(points)) {
        std::vector<int> contour;
        for (size_t k = s.begin; k < s.begin + s.size; ++k)
            contour.push_back(static_cast<int>(k));
        out.push_back(contour);
        all.insert(all.end(), contour.begin(), contour.end());
    }
    out.push_back(all);
    return out;
}

TEST(NullMoves, AMoveByNothingChangesNothing)
{
    for (const NullMoveFont &f : null_move_fonts()) {
        const std::vector<Glyph> glyphs = read_glyphs(f.font, f.names);
        ASSERT_EQ(f.names.size(), glyphs.size()) << f.font << ": fontTools read fewer glyphs";
        int moves = 0;
        for (const Glyph &g : glyphs) {
            const std::vector<TestPoint> points = off_grid(f.soft ? with_soft_anchors(g.points) : g.points);
            for (const std::vector<int> &selected : selections_of(points)) {
                for (const MoveKind &m : move_kinds) {
                    BufferPtr b = selected_buffer(points, f.kind, selected);
                    ASSERT_EQ(0, m.move(b.get(), 0.0f, 0.0f));
                    ++moves;
                    const std::vector<TestPoint> got = points_of(b.get());
                    ASSERT_EQ(points.size(), got.size());
                    for (size_t i = 0; i < got.size(); ++i)
                        ASSERT_EQ(points[i], got[i]) << f.font << " " << g.name << ": " << m.name << " of "
                                                     << selected.size() << " points from " << selected.front()
                                                     << " changes point " << i;
                }
            }
        }
        EXPECT_GT(moves, 0) << f.font;
    }
}

// One cubic contour, corner anchors only, whose runs the anchor move stretches axis by axis. The
// controls lie near their anchors in one axis and far from the run's other end, so that the
// distance to that end rounds.
const std::vector<TestPoint> stretched_contour = {
    {RWB_START, 0.37f, 0.213f},      {RWB_CONTROL, 40.11f, 0.731f},   {RWB_CONTROL, 80.93f, 1.37f},
    {RWB_ANCHOR, 120.29f, 0.517f},   {RWB_CONTROL, 150.73f, 0.41f},   {RWB_CONTROL, 170.19f, 1.87f},
    {RWB_ANCHOR, 180.53f, 170.09f},  {RWB_CONTROL, 179.31f, 200.7f},  {RWB_CONTROL, 178.17f, 190.33f},
    {RWB_ANCHOR, 0.71f, 150.59f},    {RWB_CONTROL, 0.23f, 100.7f},    {RWB_CONTROL, 0.61f, 40.3f},
    {RWB_ANCHOR, 0.37f, 0.213f},
};

TEST(NullMoves, AnAxisMoveKeepsTheOtherAxis)
{
    struct Case {
        const char *name;
        float dx, dy;
        bool keeps_y; // otherwise x
    };
    const Case cases[] = {
        {"along x", 3.25f, 0.0f, true},
        {"along -x", -11.5f, 0.0f, true},
        {"along y", 0.0f, 5.75f, false},
        {"along -y", 0.0f, -2.5f, false},
    };
    for (const Case &c : cases) {
        for (const int anchor : {3, 6, 9, 12}) {
            for (const MoveKind &m : move_kinds) {
                BufferPtr b = selected_buffer(stretched_contour, RWB_KIND_BE, {anchor});
                ASSERT_EQ(0, m.move(b.get(), c.dx, c.dy));
                const std::vector<TestPoint> got = points_of(b.get());
                ASSERT_EQ(stretched_contour.size(), got.size());
                int moved = 0;
                for (size_t i = 0; i < got.size(); ++i) {
                    const TestPoint &was = stretched_contour[i];
                    if (c.keeps_y)
                        EXPECT_EQ(was.y, got[i].y) << c.name << ", " << m.name << " of anchor " << anchor
                                                   << ": point " << i;
                    else
                        EXPECT_EQ(was.x, got[i].x) << c.name << ", " << m.name << " of anchor " << anchor
                                                   << ": point " << i;
                    moved += was == got[i] ? 0 : 1;
                }
                // The anchor moves, and with the anchor move the runs beside it stretch.
                EXPECT_GE(moved, std::string(m.name) == "anchor move" ? 3 : 1) << c.name << " " << anchor;
            }
        }
    }
}

} // namespace
