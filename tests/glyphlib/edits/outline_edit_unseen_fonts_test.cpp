// Every outline edit at every point of glyphs of fonts no other edit test reads: the removal of the
// point alone, a label change at it, an insertion beside it, the point move and the anchor move, of
// the point alone and with its contour's start, on cubic outlines with their smooth anchors marked
// soft too (the closing point standing for the start among them), which the moves keep smooth. An edit
// changes only what it must: every point it has no reason to touch keeps its place, the contour
// table describes the points, and a refused edit leaves the buffer as it was. By default a sample of
// each font's glyphs is edited; ZEN_EDIT_SWEEP_ALL=1 in the environment edits every glyph. Each
// font's figures are printed. Label changes and insertions run on arrays cut to the glyph's points
// too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "tests/glyphlib/edits/real_glyph_fixture.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/edits/outline_edits.h"

namespace {

bool sweep_all()
{
    const char *all = std::getenv("ZEN_EDIT_SWEEP_ALL");
    return all != nullptr && std::string(all) == "1";
}

using Contour = std::vector<TestPoint>;

std::vector<Contour> contours_of(const std::vector<TestPoint> &points)
{
    std::vector<Contour> out;
    for (const Span &s : spans_of(points))
        out.emplace_back(points.begin() + static_cast<long>(s.begin),
                         points.begin() + static_cast<long>(s.begin + s.size));
    return out;
}

bool on_curve(int16_t code)
{
    return code == RWB_START || code == RWB_ANCHOR || code == RWB_SOFT_ANCHOR;
}

std::string contour_fault(const Contour &c, int kind)
{
    if (c.size() < 2)
        return "fewer than two points";
    if (c.front().code != RWB_START)
        return "no start point";
    if (c.back().x != c.front().x || c.back().y != c.front().y)
        return "open";
    if (!on_curve(c.back().code) || c.back().code == RWB_START)
        return "closing point is no anchor";
    int run = 0;
    for (size_t i = 1; i < c.size(); ++i) {
        if (c[i].code == RWB_START)
            return "start inside";
        if (c[i].code == RWB_CONTROL) {
            ++run;
            continue;
        }
        if (c[i].code != RWB_ANCHOR && c[i].code != RWB_SOFT_ANCHOR)
            return "code " + std::to_string(c[i].code);
        if (kind == RWB_KIND_BE && run != 0 && run != 2)
            return std::to_string(run) + " controls in a row";
        run = 0;
    }
    return "";
}

// A soft anchor with a control on at least one side whose two sides no longer run in one line
// through it; the closing point of a closed contour turns towards the point after the start.
std::string soft_anchor_bent(const std::vector<TestPoint> &points)
{
    for (const Span &s : spans_of(points)) {
        const size_t ring = s.size - 1;
        for (size_t k = 1; k <= ring && ring >= 2; ++k) {
            if (k == ring && !closed(points, s))
                continue;
            const auto [before, after] = ring_neighbours(s, k);
            const TestPoint &a = points[before], &p = points[s.begin + k], &c = points[after];
            if (p.code != RWB_SOFT_ANCHOR || (a.code != RWB_CONTROL && c.code != RWB_CONTROL))
                continue;
            float cross = 0, dot = 0, legs = 0;
            if (turn_at(a, p, c, cross, dot, legs) && (cross > 1e-2f * legs || dot <= 0))
                return "soft anchor " + std::to_string(s.begin + k) + " bent";
        }
    }
    return "";
}

struct Snapshot {
    std::vector<TestPoint> points;
    std::vector<int16_t> table;
};

Snapshot snapshot(rwb_buffer *b)
{
    return {points_of(b), b->contours};
}

// The table the buffer builds for its own points, to hold against the one an edit left.
std::string table_fault(rwb_buffer *b)
{
    const std::vector<TestPoint> points = points_of(b);
    BufferPtr fresh = make_buffer(points);
    const std::vector<int16_t> &got = b->contours, &want = fresh->contours;
    if (got.size() < 2 || want.size() < 2)
        return "no contour table";
    // The table ends at its length; words after it are no part of it.
    const size_t n = static_cast<size_t>(want[0] * 2048 + want[1]);
    if (got.size() < n || want.size() < n)
        return "contour table shorter than its length";
    for (size_t k = 0; k < n; ++k)
        if (got[k] != want[k])
            return "contour table word " + std::to_string(k) + " is " + std::to_string(got[k]) + ", the points give " +
                   std::to_string(want[k]);
    return "";
}

using Place = std::pair<float, float>;

std::multiset<Place> places_of(const std::vector<TestPoint> &points)
{
    std::multiset<Place> out;
    for (const TestPoint &p : points)
        out.insert({p.x, p.y});
    return out;
}

// The input points whose place the output no longer holds, each output place used once: the points
// that may go are served last, so that one of them lying on a point that must stay does not take
// that point's place.
template <typename MayGo>
std::vector<size_t> vanished(const std::vector<TestPoint> &in, const std::vector<TestPoint> &out, MayGo may_go)
{
    std::multiset<Place> left = places_of(out);
    std::vector<size_t> gone;
    for (const bool last : {false, true}) {
        for (size_t i = 0; i < in.size(); ++i) {
            if (may_go(i) != last)
                continue;
            const auto it = left.find({in[i].x, in[i].y});
            if (it == left.end())
                gone.push_back(i);
            else
                left.erase(it);
        }
    }
    return gone;
}

struct Figures {
    long glyphs = 0, points = 0;
    long removals = 0, labels = 0, insertions = 0, point_moves = 0, anchor_moves = 0;
    long refused = 0, failures = 0;
};

struct Edit {
    const Glyph &glyph;
    const std::vector<TestPoint> &points;
    int kind;
    Figures &figures;
};

// Which contour holds point i, and its place in the contour's ring (the closing point is the start).
std::pair<size_t, size_t> where(const std::vector<Span> &spans, size_t i)
{
    for (size_t c = 0; c < spans.size(); ++c)
        if (i >= spans[c].begin && i < spans[c].begin + spans[c].size) {
            const size_t k = i - spans[c].begin;
            return {c, k + 1 == spans[c].size ? 0 : k};
        }
    return {0, 0};
}

// Cyclic distance within a ring of n points.
size_t ring_distance(size_t a, size_t b, size_t n)
{
    const size_t d = a > b ? a - b : b - a;
    return std::min(d, n - d);
}

// The contours other than the one holding point i: unchanged and in order in the output.
std::string others_fault(const std::vector<TestPoint> &in, const std::vector<TestPoint> &out, size_t touched)
{
    const std::vector<Contour> a = contours_of(in), b = contours_of(out);
    size_t j = 0;
    for (size_t c = 0; c < a.size(); ++c) {
        if (c == touched)
            continue;
        while (j < b.size() && b[j] != a[c])
            ++j;
        if (j == b.size())
            return "untouched contour " + std::to_string(c) + " changed or lost";
        ++j;
    }
    return "";
}

std::string shape_fault(const std::vector<TestPoint> &out, int kind)
{
    for (const Contour &c : contours_of(out)) {
        const std::string f = contour_fault(c, kind);
        if (!f.empty())
            return f;
    }
    return "";
}

BufferPtr selected_buffer(const std::vector<TestPoint> &points, int kind, int selected)
{
    BufferPtr b = make_buffer(points);
    rwb_set_outline_kind(b.get(), kind);
    if (selected >= 0) {
        std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b.get())), 0);
        flags[static_cast<size_t>(selected)] = 1;
        EXPECT_EQ(0, rwb_set_selection(b.get(), flags.data(), RWB_SELECT_POINTS));
    }
    return b;
}

// Runs one edit, checks what every edit must keep and returns the output points (empty when the
// edit was refused and left the buffer as it was).
template <typename Run>
std::vector<TestPoint> run_edit(const Edit &e, const std::string &what, rwb_buffer *b, Run run, bool &failed)
{
    const Snapshot before = snapshot(b);
    const int status = run(b);
    const Snapshot after = snapshot(b);
    if (status != 0) {
        ++e.figures.refused;
        if (status != 1 || after.points != before.points || after.table != before.table) {
            ADD_FAILURE() << what << ": refused with " << status << " and changed the buffer";
            failed = true;
        }
        return {};
    }
    std::string fault = shape_fault(after.points, e.kind);
    if (fault.empty())
        fault = table_fault(b);
    if (!fault.empty()) {
        ADD_FAILURE() << what << ": " << fault;
        failed = true;
    }
    return after.points;
}

constexpr float move_dx = 7.25f, move_dy = -4.5f;

bool travelled(const TestPoint &before, const TestPoint &after)
{
    return std::fabs(after.x - before.x - move_dx) <= 1e-3f && std::fabs(after.y - before.y - move_dy) <= 1e-3f;
}

// The same edit on arrays cut to the glyph's points: the buffer grows them first and makes the edit
// a roomy buffer makes.
template <typename Run>
void same_on_full_arrays(const Edit &e, const std::string &what, Run run, const std::vector<TestPoint> &roomy,
                         bool &failed)
{
    BufferPtr full = selected_buffer(e.points, e.kind, -1);
    ASSERT_EQ(0, rwb_resize(full.get(), 2, static_cast<int>(e.points.size()))) << what;
    const int status = run(full.get());
    const std::vector<TestPoint> got = points_of(full.get());
    if (got != (roomy.empty() ? e.points : roomy) || (status == 0) == roomy.empty()) {
        ADD_FAILURE() << what << ": arrays cut to the points give another result";
        failed = true;
    }
}

// The point at place r of a contour's ring (0 the start, which its closing point stands for).
const TestPoint &ring_point(const std::vector<TestPoint> &points, const Span &s, size_t r)
{
    const size_t ring = s.size - 1;
    r %= ring;
    return points[s.begin + (r == 0 ? ring : r)];
}

// Whether the point at place k of the ring has a soft anchor beside it with a line on its far side.
bool beside_soft_line(const std::vector<TestPoint> &points, const Span &s, size_t k)
{
    const size_t ring = s.size - 1;
    if (ring < 3)
        return false;
    for (const size_t step : {size_t{1}, ring - 1}) {
        const TestPoint &soft = ring_point(points, s, k + step), &far = ring_point(points, s, k + 2 * step);
        if (soft.code == RWB_SOFT_ANCHOR && far.code != RWB_CONTROL)
            return true;
    }
    return false;
}

void edit_point(const Edit &e, size_t i)
{
    const std::vector<TestPoint> &in = e.points;
    const std::vector<Span> spans = spans_of(in);
    const auto [contour, k] = where(spans, i);
    const Span span = spans[contour];
    const size_t ring = span.size - 1;
    const std::string at = e.glyph.name + " point " + std::to_string(i);
    Figures &f = e.figures;
    bool failed = false;
    auto fail = [&](const std::string &what, const std::string &why) {
        ADD_FAILURE() << what << ": " << why;
        failed = true;
    };

    {   // Removal of the point alone.
        ++f.removals;
        const std::string what = at + " removed";
        BufferPtr b = selected_buffer(in, e.kind, static_cast<int>(i));
        const std::vector<TestPoint> out = run_edit(e, what, b.get(), rwb_remove_selected_points, failed);
        if (!out.empty() || rwb_num_points(b.get()) == 0) {
            const std::string others = others_fault(in, out, contour);
            if (!others.empty())
                fail(what, others);
            const bool dropped = contours_of(out).size() + 1 == spans.size();
            if (e.kind == RWB_KIND_QQ) {
                // A quadratic contour goes exactly when no plain anchor but the removed point holds it.
                bool held = false;
                for (size_t m = 1; m < ring; ++m)
                    held = held || (m != k && in[span.begin + m].code == RWB_ANCHOR);
                if (held == dropped)
                    fail(what, held ? "contour dropped" : "contour without an anchor kept");
            }
            const auto may_go = [&](size_t g) {
                if (g < span.begin || g >= span.begin + span.size)
                    return false; // other contours are checked whole
                const size_t gk = g + 1 == span.begin + span.size ? 0 : g - span.begin;
                // The removed point, or its whole contour when it keeps no anchor, and the controls
                // of the segments beside the removed point.
                return dropped || gk == k || (in[g].code == RWB_CONTROL && ring_distance(gk, k, ring) <= 2);
            };
            for (const size_t g : vanished(in, out, may_go)) {
                if (may_go(g))
                    continue;
                fail(what, "point " + std::to_string(g) + " " + std::to_string(in[g].x) + "," +
                               std::to_string(in[g].y) + " vanished");
                break;
            }
        }
    }
    const TestPoint &p = in[i];
    {   // A label change at the point.
        ++f.labels;
        const std::string what = at + " relabelled";
        BufferPtr b = selected_buffer(in, e.kind, -1);
        const std::vector<TestPoint> out = run_edit(
            e, what, b.get(), [&](rwb_buffer *buf) { return rwb_change_point_label(buf, p.x, p.y); }, failed);
        same_on_full_arrays(
            e, what, [&](rwb_buffer *buf) { return rwb_change_point_label(buf, p.x, p.y); }, out, failed);
        if (!out.empty()) {
            if (contours_of(out).size() != spans.size())
                fail(what, "contour count changed");
            int controls = 0;
            const auto may_go = [&](size_t g) { return in[g].code == RWB_CONTROL; };
            for (const size_t g : vanished(in, out, may_go)) {
                if (in[g].code != RWB_CONTROL || ++controls > 2) {
                    fail(what, "point " + std::to_string(g) + " vanished");
                    break;
                }
            }
        }
    }
    {   // An insertion halfway to the next point of the contour.
        ++f.insertions;
        const TestPoint &q = in[span.begin + (k + 1) % ring];
        const float x = (p.x + q.x) / 2, y = (p.y + q.y) / 2;
        const std::string what = at + " insertion at " + std::to_string(x) + "," + std::to_string(y);
        BufferPtr b = selected_buffer(in, e.kind, -1);
        const std::vector<TestPoint> out = run_edit(
            e, what, b.get(), [&](rwb_buffer *buf) { return rwb_insert_point(buf, x, y); }, failed);
        same_on_full_arrays(
            e, what, [&](rwb_buffer *buf) { return rwb_insert_point(buf, x, y); }, out, failed);
        if (!out.empty()) {
            if (contours_of(out).size() != spans.size())
                fail(what, "contour count changed");
            if (out.size() <= in.size())
                fail(what, "no point inserted");
            int controls = 0;
            const auto may_go = [&](size_t g) { return in[g].code == RWB_CONTROL; };
            for (const size_t g : vanished(in, out, may_go)) {
                if (in[g].code != RWB_CONTROL || ++controls > 2) {
                    fail(what, "point " + std::to_string(g) + " vanished");
                    break;
                }
            }
        }
    }
    // The point move and the anchor move: the point (and its closing repeat) travels by the offset,
    // the codes stay and other contours stay put; besides it the point move may only move controls
    // near it (those it drags and the ones a soft anchor beside it turns), the anchor move the runs
    // it stretches within its contour.
    for (const bool anchors : {false, true}) {
        ++(anchors ? f.anchor_moves : f.point_moves);
        const std::string what = at + (anchors ? " anchor move" : " point move");
        BufferPtr b = selected_buffer(in, e.kind, static_cast<int>(i));
        const std::vector<TestPoint> out = run_edit(
            e, what, b.get(),
            [&](rwb_buffer *buf) {
                if (!anchors)
                    return rwb_shift_selected_points(buf, move_dx, move_dy);
                // The single-point anchor move leaves the contour table to the caller's header update.
                const int status = rwb_shift_selected_anchors(buf, move_dx, move_dy);
                if (status == 0) {
                    EXPECT_EQ(0, rwb_update_header(buf, 0, 1)) << what;
                }
                return status;
            },
            failed);
        if (out.empty())
            continue;
        if (out.size() != in.size()) {
            fail(what, "point count changed");
            continue;
        }
        const std::string bent = soft_anchor_bent(out);
        if (!bent.empty())
            fail(what, bent);
        for (size_t g = 0; g < in.size() && !failed; ++g) {
            if (out[g].code != in[g].code) {
                fail(what, "point " + std::to_string(g) + " changed its code");
                break;
            }
            const bool moved = out[g].x != in[g].x || out[g].y != in[g].y;
            const bool mine = g >= span.begin && g < span.begin + span.size;
            const size_t gk = mine ? (g + 1 == span.begin + span.size ? 0 : g - span.begin) : 0;
            if (mine && gk == k) {
                // A control moved by the anchor move may be turned onto a soft anchor's tangent, one
                // moved by the point move onto the line on a soft anchor's other side.
                const bool exact = on_curve(in[g].code) || (!anchors && !beside_soft_line(in, span, k));
                if (exact && !travelled(in[g], out[g]))
                    fail(what, "point " + std::to_string(g) + " did not travel by the offset");
                continue;
            }
            if (!moved)
                continue;
            if (mine && in[g].code == RWB_CONTROL && ring_distance(gk, k, ring) <= 3)
                continue;
            // An anchor move stretches the curve runs on both sides up to their ends.
            if (mine && anchors)
                continue;
            fail(what, "point " + std::to_string(g) + " moved from " + std::to_string(in[g].x) + "," +
                           std::to_string(in[g].y) + " to " + std::to_string(out[g].x) + "," + std::to_string(out[g].y));
        }
    }
    if (k != 0) {   // The point and its contour's start moved as anchors at once.
        ++f.anchor_moves;
        const std::string what = at + " anchor move with the start";
        BufferPtr b = selected_buffer(in, e.kind, -1);
        std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b.get())), 0);
        flags[i] = 1;
        flags[span.begin] = 1;
        EXPECT_EQ(0, rwb_set_selection(b.get(), flags.data(), RWB_SELECT_POINTS)) << what;
        const std::vector<TestPoint> out = run_edit(
            e, what, b.get(), [&](rwb_buffer *buf) { return rwb_shift_selected_anchors(buf, move_dx, move_dy); },
            failed);
        if (!out.empty() && out.size() == in.size()) {
            std::string fault = soft_anchor_bent(out);
            if (fault.empty())
                fault = others_fault(in, out, contour);
            for (size_t g = 0; g < in.size() && fault.empty(); ++g)
                if (out[g].code != in[g].code)
                    fault = "point " + std::to_string(g) + " changed its code";
            for (const size_t g : {span.begin, i}) {
                if (fault.empty() && on_curve(in[g].code) && !travelled(in[g], out[g]))
                    fault = "point " + std::to_string(g) + " did not travel by the offset";
            }
            if (!fault.empty())
                fail(what, fault);
        } else if (!out.empty()) {
            fail(what, "point count changed");
        }
    }
    if (failed)
        ++f.failures;
}

// Every plain anchor of a quadratic contour but its start removed at once: nothing holds the contour
// then, so it goes whole, and the other contours stay as they were.
void remove_every_anchor(const Edit &e, size_t contour)
{
    const Span span = spans_of(e.points)[contour];
    BufferPtr b = selected_buffer(e.points, e.kind, -1);
    std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b.get())), 0);
    bool any = false;
    for (size_t k = 1; k + 1 < span.size; ++k) {
        if (e.points[span.begin + k].code == RWB_ANCHOR) {
            flags[span.begin + k] = 1;
            any = true;
        }
    }
    if (!any)
        return;
    ASSERT_EQ(0, rwb_set_selection(b.get(), flags.data(), RWB_SELECT_POINTS));
    ++e.figures.removals;
    const std::string what = e.glyph.name + " contour " + std::to_string(contour) + " without its anchors";
    bool failed = false;
    const std::vector<TestPoint> out = run_edit(e, what, b.get(), rwb_remove_selected_points, failed);
    if (rwb_num_points(b.get()) > 0 && out.empty())
        return; // refused, and checked unchanged
    EXPECT_EQ(spans_of(e.points).size() - 1, contours_of(out).size()) << what << ": contour kept";
    EXPECT_EQ("", others_fault(e.points, out, contour)) << what;
    if (failed)
        ++e.figures.failures;
}

struct FontCase {
    const char *font;
    int kind;
    int sample; // every sample-th glyph when not sweeping all
};

void sweep(const FontCase &fc)
{
    const std::vector<Glyph> glyphs = read_all_glyphs(fc.font);
    ASSERT_GT(glyphs.size(), 100u) << fc.font << ": fontTools read too few glyphs";
    Figures f;
    const size_t step = sweep_all() ? 1 : static_cast<size_t>(fc.sample);
    for (size_t n = 0; n < glyphs.size(); n += step) {
        const Glyph &g = glyphs[n];
        if (g.points.empty())
            continue;
        std::vector<std::vector<TestPoint>> variants{g.points};
        if (fc.kind == RWB_KIND_BE) {
            std::vector<TestPoint> soft = with_soft_anchors(g.points);
            if (soft != g.points)
                variants.push_back(std::move(soft));
        }
        ++f.glyphs;
        for (const std::vector<TestPoint> &points : variants) {
            const Edit e{g, points, fc.kind, f};
            for (size_t i = 0; i < points.size(); ++i) {
                ++f.points;
                edit_point(e, i);
                if (f.failures > 20)
                    FAIL() << fc.font << ": too many failures";
            }
            if (fc.kind == RWB_KIND_QQ) {
                for (size_t c = 0; c < spans_of(points).size(); ++c)
                    remove_every_anchor(e, c);
            }
        }
    }
    std::printf("%s: %ld glyphs, %ld points, %ld removals, %ld label changes, %ld insertions, %ld point moves, "
                "%ld anchor moves, %ld refused, %ld points with failures\n",
                fc.font, f.glyphs, f.points, f.removals, f.labels, f.insertions, f.point_moves, f.anchor_moves,
                f.refused, f.failures);
    EXPECT_GT(f.removals, 0) << fc.font;
}

class UnseenFontEdits : public ::testing::TestWithParam<FontCase> {};

TEST_P(UnseenFontEdits, EveryEditAtEveryPoint)
{
    sweep(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, UnseenFontEdits,
    ::testing::Values(FontCase{ZEN_DEJAVU_DIR "/DejaVuSerif-Italic.ttf", RWB_KIND_QQ, 90},
                      FontCase{ZEN_DEJAVU_DIR "/DejaVuSansMono-Bold.ttf", RWB_KIND_QQ, 90},
                      FontCase{ZEN_URW_OTF_DIR "/C059-Roman.otf", RWB_KIND_BE, 40},
                      FontCase{ZEN_URW_OTF_DIR "/P052-Bold.otf", RWB_KIND_BE, 40}));

} // namespace
