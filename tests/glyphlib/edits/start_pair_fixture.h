// One edit of a point selection checked in each of the ways a contour's start can be selected: as
// the start, as its closing point, or as both. They are one point of the outline, so the point move,
// the anchor move and the removal give one outcome for all three, every contour stays closed, a
// move leaves the start and its closing point one selection flag, and contours without a selected
// point stay as they were.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/edits/outline_edits.h"

namespace start_pair {

constexpr size_t none = static_cast<size_t>(-1);

// An outline under test: its points, its kind, the contour of every point and the closing point of
// every start of a closed contour (none for other points).
struct Outline {
    std::string name;
    std::vector<TestPoint> points;
    int kind = RWB_KIND_BE;
    std::vector<size_t> contour, closing;
    std::vector<std::pair<size_t, size_t>> spans;
};

// The 0-based first and last point of each contour.
inline std::vector<std::pair<size_t, size_t>> contour_spans(const std::vector<TestPoint> &pts)
{
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (pts[i].code == RWB_START)
            out.push_back({i, i});
        else if (!out.empty())
            out.back().second = i;
    }
    return out;
}

inline Outline outline(const std::string &name, const std::vector<TestPoint> &points, int kind)
{
    Outline o{name, points, kind, std::vector<size_t>(points.size(), none), std::vector<size_t>(points.size(), none),
              contour_spans(points)};
    for (size_t c = 0; c < o.spans.size(); ++c) {
        const auto [first, last] = o.spans[c];
        for (size_t i = first; i <= last; ++i)
            o.contour[i] = c;
        if (last > first && points[first].x == points[last].x && points[first].y == points[last].y)
            o.closing[first] = last;
    }
    return o;
}

// The points an edit may select as places of the outline: every point but the closing point of a
// closed contour, which its start stands for.
inline std::vector<size_t> places_of(const Outline &o)
{
    std::set<size_t> closings;
    for (size_t c : o.closing)
        if (c != none)
            closings.insert(c);
    std::vector<size_t> out;
    for (size_t i = 0; i < o.points.size(); ++i)
        if (closings.count(i) == 0)
            out.push_back(i);
    return out;
}

// Why the points are not a set of closed contours, each starting with a start point and closed by
// an anchor at the start's place; empty when they are.
inline std::string closure_fault(const std::vector<TestPoint> &pts)
{
    if (!pts.empty() && pts.front().code != RWB_START)
        return "points before the first start";
    for (const auto &[first, last] : contour_spans(pts)) {
        const TestPoint &a = pts[first], &z = pts[last];
        const std::string at = "contour at " + std::to_string(first);
        if (last <= first)
            return at + " has one point";
        if (a.x != z.x || a.y != z.y)
            return at + " open: start " + std::to_string(a.x) + "," + std::to_string(a.y) + ", closing point " +
                   std::to_string(z.x) + "," + std::to_string(z.y);
        if (z.code != RWB_ANCHOR && z.code != RWB_SOFT_ANCHOR)
            return at + " closed by code " + std::to_string(z.code);
    }
    return "";
}

inline std::vector<int32_t> flags_of(rwb_buffer *b)
{
    const int32_t *sel = rwb_selection(b, RWB_SEL_GET);
    std::vector<int32_t> out(static_cast<size_t>(rwb_num_points(b)), 0);
    for (size_t i = 0; sel != nullptr && i < out.size(); ++i)
        out[i] = sel[i] != 0 ? 1 : 0;
    return out;
}

// Puts the points back into a buffer that an earlier edit changed, with the selection: a sweep of
// thousands of edits reuses one buffer, its arrays cut to the points, rather than allocate and
// clear a whole one each time.
inline void reload(rwb_buffer *b, const Outline &o, const std::set<size_t> &selection)
{
    std::vector<int16_t> codes;
    std::vector<float> x, y;
    for (const TestPoint &p : o.points) {
        codes.push_back(p.code);
        x.push_back(p.x);
        y.push_back(p.y);
    }
    const int n = static_cast<int>(o.points.size());
    if (rwb_capacity(b) != n + 4) {
        ASSERT_EQ(0, rwb_resize(b, 3, n + 4));
    }
    ASSERT_EQ(0, rwb_set_points(b, n, codes.data(), x.data(), y.data()));
    rwb_set_outline_kind(b, o.kind);
    std::vector<int32_t> flags(o.points.size(), 0);
    for (size_t p : selection)
        flags[p] = 1;
    ASSERT_EQ(0, rwb_set_selection(b, flags.data(), RWB_SELECT_POINTS));
}

enum class Edit { points, anchors, removal };

inline const char *edit_name(Edit e)
{
    return e == Edit::points ? "point move" : e == Edit::anchors ? "anchor move" : "removal";
}

inline int run(Edit e, rwb_buffer *b)
{
    switch (e) {
    case Edit::points:
        return rwb_shift_selected_points(b, 10, 20);
    case Edit::anchors: {
        // The single-point anchor move leaves the contour table to the caller's header update.
        const int status = rwb_shift_selected_anchors(b, 10, 20);
        return status == 0 ? rwb_update_header(b, 0, 1) : status;
    }
    case Edit::removal:
        return rwb_remove_selected_points(b);
    }
    return -1;
}

enum class Twin { start, closing, both };

inline const char *twin_name(Twin t)
{
    return t == Twin::start ? "the start" : t == Twin::closing ? "its closing point" : "both";
}

inline std::set<size_t> indices(const Outline &o, const std::vector<size_t> &places, Twin twin)
{
    std::set<size_t> out;
    for (size_t p : places) {
        const size_t closing = o.closing[p];
        if (closing == none || twin != Twin::closing)
            out.insert(p);
        if (closing != none && twin != Twin::start)
            out.insert(closing);
    }
    return out;
}

struct Sweep {
    long edits = 0;
    long twinned = 0; // edits of selections that hold a start
    long failures = 0;
};

inline std::vector<std::vector<TestPoint>> contours_of(const std::vector<TestPoint> &pts)
{
    std::vector<std::vector<TestPoint>> out;
    for (const auto &[first, last] : contour_spans(pts))
        out.emplace_back(pts.begin() + static_cast<long>(first), pts.begin() + static_cast<long>(last) + 1);
    return out;
}

// The contours without a selected point, in order among the output's contours.
inline std::string untouched_fault(const Outline &o, const std::vector<size_t> &places,
                                   const std::vector<TestPoint> &got, Edit e)
{
    std::set<size_t> touched;
    for (size_t p : places)
        touched.insert(o.contour[p]);
    if (e != Edit::removal) {
        if (got.size() != o.points.size())
            return "point count changed";
        for (size_t i = 0; i < got.size(); ++i) {
            if (got[i].code != o.points[i].code)
                return "point " + std::to_string(i) + " changed its code";
            if (o.contour[i] != none && touched.count(o.contour[i]) == 0 && !(got[i] == o.points[i]))
                return "point " + std::to_string(i) + " of a contour without a selected point moved";
        }
        return "";
    }
    const std::vector<std::vector<TestPoint>> before = contours_of(o.points), after = contours_of(got);
    size_t j = 0;
    for (size_t c = 0; c < before.size(); ++c) {
        if (touched.count(c) != 0)
            continue;
        while (j < after.size() && after[j] != before[c])
            ++j;
        if (j == after.size())
            return "contour " + std::to_string(c) + " without a selected point changed";
        ++j;
    }
    return "";
}

// One edit of the places in each way their starts can be selected; false after a failure.
inline bool check(rwb_buffer *b, const Outline &o, const std::vector<size_t> &places, Edit e, Sweep &sweep)
{
    bool has_start = false;
    for (size_t p : places)
        has_start = has_start || o.closing[p] != none;
    std::string what = o.name + ", " + edit_name(e) + " of";
    for (size_t p : places)
        what += " " + std::to_string(p);
    std::vector<std::vector<TestPoint>> points;
    std::vector<std::vector<int32_t>> flags;
    for (const Twin twin : {Twin::start, Twin::closing, Twin::both}) {
        if (!has_start && twin != Twin::start)
            break;
        reload(b, o, indices(o, places, twin));
        ++sweep.edits;
        sweep.twinned += has_start ? 1 : 0;
        const int status = run(e, b);
        points.push_back(points_of(b));
        flags.push_back(flags_of(b));
        const std::vector<TestPoint> &got = points.back();
        std::string fault = status == 0 ? closure_fault(got) : "status " + std::to_string(status);
        if (fault.empty())
            fault = untouched_fault(o, places, got, e);
        for (const auto &[first, last] : contour_spans(got)) {
            if (fault.empty() && e != Edit::removal && flags.back()[first] != flags.back()[last])
                fault = "start " + std::to_string(first) + " and its closing point selected apart";
        }
        if (!fault.empty()) {
            ADD_FAILURE() << what << (has_start ? std::string(", the start selected as ") + twin_name(twin) : "")
                          << ": " << fault;
            ++sweep.failures;
            return false;
        }
    }
    for (size_t k = 1; k < points.size(); ++k) {
        if (points[k] != points[0] || (e != Edit::removal && flags[k] != flags[0])) {
            ADD_FAILURE() << what << ": the start selected as " << twin_name(k == 1 ? Twin::closing : Twin::both)
                          << " gives another " << (points[k] != points[0] ? "outline" : "selection")
                          << " than the start alone";
            ++sweep.failures;
            return false;
        }
    }
    return true;
}

} // namespace start_pair
