// Point removal with curve merging (cubic) and control point merging (quadratic).
#include "glyphlib/point_removal.h"
#include "glyphlib/char_buffer.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "glyphlib/contour_table.h"
#include "glyphlib/cubic_fit.h"
#include "glyphlib/digitization_cleanup.h"
#include "glyphlib/edit_geometry.h"
#include "glyphlib/internal/contour_walk.h"
#include "glyphlib/one_based.h"

using glyphlib::contour_span;
using glyphlib::contour_walk;
using glyphlib::OneBased;

namespace {

constexpr int kind_cubic = 2;
constexpr int kind_quadratic = 4;

// Holds the curve that replaces two when a single anchor between them is removed. It counts only
// while on is set; entries 0 and 1 become the two controls of the merged curve.
struct Fit {
    bool on = false;
    float cx[3] = {};
    float cy[3] = {};
};

// Extends the flags so that what remains is still made of whole segments. Indices are 1-based, and
// nsel is the number of points selected before any flag was added.
void complete_selection(const int &refit, int n, const OneBased<const int16_t> &c, const float *x, const float *y,
                        const int16_t *table, const OneBased<int32_t> &sel, int nsel, Fit &fit)
{
    contour_walk(table, n, [&](const contour_span &span) {
        const int first = span.first, last = span.last;
        int i = first + 1;
        while (i <= last) {
            if (sel[i] == 0) {
                ++i;
                continue;
            }
            // The two controls of a curve go together, so selecting one of them leaves a straight
            // segment between its anchors.
            if (c[i] == RWB_CONTROL) {
                if (i + 1 <= last && c[i + 1] == RWB_CONTROL)
                    sel[i + 1] = 1;
                if (c[i - 1] == RWB_CONTROL)
                    sel[i - 1] = 1;
                ++i;
                continue;
            }
            const int next = i == last ? first + 1 : i + 1;
            const int prev = i - 1;
            // An anchor between two curves takes its adjacent controls with it. From C1 C2 A C3 C4
            // the points C2, A and C3 go, and C1 and C4 form one curve.
            if (c[next] == RWB_CONTROL && c[prev] == RWB_CONTROL) {
                sel[next] = 1;
                sel[prev] = 1;
                // A refit needs the seven points i - 3 to i + 3, two full curves around the
                // anchor, inside the contour without wrapping. It is tried only for a single
                // selected point, as there is room for one fitted curve.
                if (refit == 1 && nsel == 1 && i != first && i != last && i - 3 >= first && i + 3 <= last) {
                    int failed = 1;
                    (void)fit_point_run(x + (i - 3 - 1), y + (i - 3 - 1), fit.cx, fit.cy, failed);
                    fit.on = failed == 0;
                }
                // The next control was flagged just now and must be jumped over. Visiting it would
                // flag its partner as well, and the merged curve would lose its second control.
                if (i != last) {
                    i = next + 1;
                    continue;
                }
            }
            ++i;
        }
        return true;
    });
}

// The closing point of a closed contour stands for its start: removing it removes the start too.
void pair_closing_with_start(int n, const float *x, const float *y, const int16_t *table, const OneBased<int32_t> &sel)
{
    // Runs before complete_selection, while the flags are still those of the caller. It works one
    // way: a flag on the start alone is not copied to the closing point.
    contour_walk(table, n, [&](const contour_span &span) {
        const int first = span.first, last = span.last;
        if (last > first && sel[last] != 0 && x[first - 1] == x[last - 1] && y[first - 1] == y[last - 1])
            sel[first] = 1;
        return true;
    });
}

// contour_rotate_start looks for corners as a digitization has them; on a cubic outline it may
// land on a control point, which can start no contour: such a rotation is taken back.
void rotate_start_onto_anchor(int first, int last, int16_t *codes, float *x, float *y)
{
    // The rotation works in place, so the span is copied first to make it reversible. First and
    // last are 1-based and inclusive.
    const auto begin = static_cast<size_t>(first - 1), end = static_cast<size_t>(last);
    const std::vector<int16_t> codes_before(codes + begin, codes + end);
    const std::vector<float> x_before(x + begin, x + end), y_before(y + begin, y + end);
    (void)contour_rotate_start(first, last, codes, x, y);
    if (codes[last - 1] != RWB_CONTROL)
        return;
    std::copy(codes_before.begin(), codes_before.end(), codes + begin);
    std::copy(x_before.begin(), x_before.end(), x + begin);
    std::copy(y_before.begin(), y_before.end(), y + begin);
}

// A run of more than two controls between two on-curve points (two curves whose common anchors
// went) becomes one curve with the run's outer controls. Marks the inner ones 0; true when any.
bool keep_outer_controls(int count, const OneBased<int16_t> &oc)
{
    bool marked = false;
    int run = 0;
    // The extra turn at count + 1 closes a run that reaches the end. With controls at 2 to 5 the
    // run of 4 ends at i = 6, so 3 and 4 are zeroed while 2 and 5 stay.
    for (int i = 1; i <= count + 1; ++i) {
        if (i <= count && oc[i] == RWB_CONTROL) {
            ++run;
            continue;
        }
        if (run > 2) {
            for (int k = i - run + 1; k < i - 1; ++k)
                oc[k] = 0;
            marked = true;
        }
        run = 0;
    }
    return marked;
}

// Marks points for removal with code 0 and compacts once at the end, so the spans of the old table
// stay valid during the walk. The table is out of date afterwards and has to be rebuilt by the
// caller.
int remove_quadratic(int &count, int16_t *codes, float *x, float *y, const int16_t *table, const int32_t *selection)
{
    contour_walk(table, count, [&](const contour_span &span) {
        const int first = span.first - 1, last = span.last - 1;
        const bool closed = x[first] == x[last] && y[first] == y[last];
        // The closing point of a closed contour stands for its start.
        auto selected = [&](int i) {
            if (selection == nullptr)
                return false;
            if ((i == first || i == last) && closed)
                return selection[first] != 0 || selection[last] != 0;
            return selection[i] != 0;
        };
        bool touched = false;
        for (int i = first; i < last && !touched; ++i)
            touched = selected(i);
        // A contour without a selected point is none of this edit's business.
        if (!touched)
            return true;
        // Index of the last surviving anchor so far; it becomes the new start if the old one is
        // removed.
        int kept = -1;
        bool on_curve_left = false;
        bool restart = false;
        // The closing point is not visited by itself: it goes with the start.
        for (int i = first; i <= last - 1; ++i) {
            const int prev = nextind(first, last, -1, i);
            const int next = nextind(first, last, 1, i);
            if (!selected(i)) {
                // With both neighbours removed, this control has nothing left to bend and goes
                // too.
                if (codes[i] == RWB_CONTROL && selected(prev) && selected(next)) {
                    codes[i] = 0;
                } else if (codes[i] == RWB_ANCHOR || codes[i] == RWB_SOFT_ANCHOR) {
                    kept = i;
                    on_curve_left = true;
                } else if (codes[i] == RWB_START) {
                    on_curve_left = true;
                }
            } else if (last - first <= 1) {
                codes[first] = 0;
                codes[last] = 0;
                break;
            } else if (codes[i] == RWB_START) {
                // The closing point repeats the start, and the controls beside it shaped segments
                // that ended there, so they are dropped along with it.
                codes[i] = 0;
                codes[last] = 0;
                if (codes[prev] == RWB_CONTROL)
                    codes[prev] = 0;
                if (codes[next] == RWB_CONTROL)
                    codes[next] = 0;
                restart = true;
            } else if (codes[i] == RWB_ANCHOR || codes[i] == RWB_SOFT_ANCHOR) {
                codes[i] = 0;
                // The controls on both sides merge into one halfway between them: (0,0) and
                // (10,20) give (5,10). The result is stored in next, and prev is dropped.
                if (codes[prev] == RWB_CONTROL && !selected(prev) && codes[next] == RWB_CONTROL && !selected(next)) {
                    codes[prev] = 0;
                    x[next] = (x[prev] + x[next]) / 2;
                    y[next] = (y[prev] + y[next]) / 2;
                }
            } else if (codes[i] == RWB_CONTROL) {
                codes[i] = 0;
            }
        }
        // Without an on-curve point, or without an anchor to take over a removed start, no contour
        // can be formed and all its points go.
        if (!on_curve_left || (restart && kept < 0)) {
            for (int i = first; i <= last; ++i)
                codes[i] = 0;
        } else if (restart) {
            // The first slot is reused as a copy of the kept anchor, so the contour begins and
            // ends at the same place. With points 0 to 8 and kept at 6, slot 0 takes the position
            // of 6, and 7 and 8 disappear.
            codes[first] = RWB_START;
            x[first] = x[kept];
            y[first] = y[kept];
            // The contour now ends at the kept anchor: what followed it led to the removed start.
            for (int i = kept + 1; i < last; ++i)
                codes[i] = 0;
        }
        return true;
    });
    compact_points(count, codes, x, y);
    return 0;
}

} // namespace

// Writes the remaining outline to the out arrays and leaves the input points alone. Count becomes
// the number of points written, the table is rebuilt for them, and a selection that was passed in
// keeps the added flags.
int remove_points_refit(const int &refit, int &count, const int16_t *codes, const float *x, const float *y,
                        int16_t *table, int table_capacity, int32_t *selection, int16_t *out_codes, float *out_x,
                        float *out_y, int room)
{
    const int n = count;
    std::vector<int32_t> none;
    if (selection == nullptr) {
        none.assign(static_cast<size_t>(n > 0 ? n : 1), 0);
        selection = none.data();
    }
    const OneBased<const int16_t> c(codes, n);
    const OneBased<int32_t> sel(selection, n);
    int nsel = 0;
    // Counted before the pairing below, so a selected closing point still counts as one point and
    // not two.
    for (int i = 1; i <= n; ++i)
        nsel += sel[i] != 0 ? 1 : 0;
    Fit fit;
    pair_closing_with_start(n, x, y, table, sel);
    complete_selection(refit, n, c, x, y, table, sel, nsel, fit);

    const OneBased<int16_t> oc(out_codes, room);
    const OneBased<float> ox(out_x, room);
    const OneBased<float> oy(out_y, room);
    int m = 0;
    auto append = [&](int16_t code, float px, float py) {
        // A full output refuses further points, which keeps m within room.
        if (m >= room)
            return false;
        ++m;
        oc[m] = code;
        ox[m] = px;
        oy[m] = py;
        return true;
    };
    contour_walk(table, n, [&](const contour_span &span) {
        const int first = span.first, last = span.last;
        const bool closed = x[first - 1] == x[last - 1] && y[first - 1] == y[last - 1];
        std::vector<int> kept;
        for (int i = first; i <= last; ++i)
            if (sel[i] == 0)
                kept.push_back(i);
        if (kept.empty())
            return true;
        if (c[kept.front()] == RWB_START) {
            for (int i : kept) {
                if (!append(c[i], x[i - 1], y[i - 1]))
                    break;
                // A kept point right after a removed one is the second control of the merged
                // curve, and the first was written just before it. If 3, 4 and 5 went, this
                // happens at i = 6, with m at 3 for a first contour.
                if (fit.on && i > first && sel[i - 1] != 0 && m >= 2) {
                    ox[m - 1] = fit.cx[0];
                    oy[m - 1] = fit.cy[0];
                    ox[m] = fit.cx[1];
                    oy[m] = fit.cy[1];
                }
            }
            return true;
        }
        // The start went: the first kept anchor starts the contour. On a closed contour the controls
        // before it belong to the segment that now closes the contour; on an open one they lost their
        // start anchor.
        size_t lead = 0;
        while (lead < kept.size() && c[kept[lead]] == RWB_CONTROL)
            ++lead;
        if (lead == kept.size())
            return true;
        // From S C C A C C A with the start removed, points 3, 4 and 5 remain. Point 3 is a
        // leading control, so the order is 4, 5, 3, and the repeated anchor below closes the
        // curve.
        std::vector<int> order(kept.begin() + static_cast<std::ptrdiff_t>(lead), kept.end());
        if (closed)
            order.insert(order.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(lead));
        const int start = m + 1;
        for (int i : order)
            if (!append(c[i], x[i - 1], y[i - 1]))
                return false;
        // The copy is made before the code turns into RWB_START, so the closing point keeps the
        // anchor's own type, soft or not.
        if (closed)
            (void)append(oc[start], ox[start], oy[start]);
        oc[start] = RWB_START;
        rotate_start_onto_anchor(start, m, out_codes, out_x, out_y);
        return true;
    });
    count = m;
    int status = 0;
    (void)contour_table_build(out_codes, out_x, out_y, count, table, table_capacity, status);
    // Compacting shifts the points, so the table just built no longer fits and is built again.
    if (keep_outer_controls(count, oc)) {
        compact_points(count, out_codes, out_x, out_y);
        (void)contour_table_build(out_codes, out_x, out_y, count, table, table_capacity, status);
    }
    // A cubic segment has two controls, so one standing alone is dropped and the segment becomes a
    // line. The loop leaves out both ends so that each neighbour it reads exists.
    bool lone = false;
    for (int i = 2; i <= count - 1; ++i) {
        if (oc[i] == RWB_CONTROL && oc[i - 1] != RWB_CONTROL && oc[i + 1] != RWB_CONTROL) {
            oc[i] = 0;
            lone = true;
        }
    }
    if (lone) {
        compact_points(count, out_codes, out_x, out_y);
        (void)contour_table_build(out_codes, out_x, out_y, count, table, table_capacity, status);
    }
    return 0;
}

int outline_remove_points(int kind, int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                          int table_capacity, int32_t *selection)
{
    int status = 0;
    if (kind == kind_cubic) {
        // A contour can gain at most one point, the repeated anchor that closes it, so twice the
        // count is enough. The extra one keeps the buffers non-empty for an empty outline.
        const int room = 2 * count + 1;
        std::vector<int16_t> oc(static_cast<size_t>(room), 0);
        std::vector<float> ox(static_cast<size_t>(room), 0.0f), oy(static_cast<size_t>(room), 0.0f);
        int n = count;
        (void)remove_points_refit(0, n, codes, x, y, table, table_capacity, selection, oc.data(), ox.data(),
                                  oy.data(), room);
        // The result replaces the caller's points only if it fits; otherwise they stay, and the
        // table is built from them again below.
        if (n <= capacity)
            copy_points(n, oc.data(), ox.data(), oy.data(), count, codes, x, y);
    } else if (kind == kind_quadratic) {
        (void)remove_quadratic(count, codes, x, y, table, selection);
    }
    (void)contour_table_build(codes, x, y, count, table, table_capacity, status);
    return kind == kind_cubic || kind == kind_quadratic ? 0 : 1;
}
