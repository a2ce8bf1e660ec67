// Point removal with curve merging (cubic) and control point merging (quadratic).
#include "glyphlib/edits/point_removal.h"
#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/conversion/cubic_fit.h"
#include "glyphlib/conversion/digitization_cleanup.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/internal/contour_walk.h"
#include "glyphlib/one_based.h"

using glyphlib::contour_span;
using glyphlib::contour_walk;
using glyphlib::OneBased;

namespace {

struct Fit {
    bool on = false;
    float cx[3] = {};
    float cy[3] = {};
};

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
            if (c[next] == RWB_CONTROL && c[prev] == RWB_CONTROL) {
                sel[next] = 1;
                sel[prev] = 1;
                if (refit == 1 && nsel == 1 && i != first && i != last && i - 3 >= first && i + 3 <= last) {
                    int failed = 1;
                    (void)fit_point_run(x + (i - 3 - 1), y + (i - 3 - 1), fit.cx, fit.cy, failed);
                    fit.on = failed == 0;
                }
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

// The start of a closed contour and its closing point are one point: removing either removes both,
// and the curves through it merge as through any other anchor. Returns the number of such pairs
// selected, each of which counts as one selected point.
int pair_closing_with_start(int n, const float *x, const float *y, const int16_t *table, const OneBased<int32_t> &sel)
{
    int pairs = 0;
    contour_walk(table, n, [&](const contour_span &span) {
        const int first = span.first, last = span.last;
        if (last > first && (sel[first] != 0 || sel[last] != 0) && x[first - 1] == x[last - 1] &&
            y[first - 1] == y[last - 1]) {
            sel[first] = 1;
            sel[last] = 1;
            ++pairs;
        }
        return true;
    });
    return pairs;
}

// contour_rotate_start looks for corners as a digitization has them; on a cubic outline it may
// land on a control point, which can start no contour: such a rotation is taken back.
void rotate_start_onto_anchor(int first, int last, int16_t *codes, float *x, float *y)
{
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

bool on_curve(int16_t code)
{
    return code == RWB_START || code == RWB_ANCHOR || code == RWB_SOFT_ANCHOR;
}

struct point_list {
    std::vector<int16_t> codes;
    std::vector<float> x, y;
    void put(int16_t code, float px, float py)
    {
        codes.push_back(code);
        x.push_back(px);
        y.push_back(py);
    }
};

// Removes the selected points of one quadratic contour (0-based first..last) and appends what is
// left to out. A removed anchor between two controls merges them into one at their midpoint.
// A closed contour that loses its start loses its closing point and the controls right beside the
// start too, with no merge there: it then starts and ends at its last kept on-curve point Z, and
// runs from Z straight to the first anchor after the old start. An open contour that loses its
// start begins at its first kept anchor. A contour left with no anchor beside its start goes whole.
// Nothing else goes.
void remove_from_quadratic_contour(int first, int last, const int16_t *codes, const float *x, const float *y,
                                   const int32_t *selection, point_list &out)
{
    const bool closed = last > first && x[first] == x[last] && y[first] == y[last];
    auto at = [first](int i) { return static_cast<size_t>(i - first); };
    auto selected = [&](int i) {
        if (selection == nullptr)
            return false;
        // The closing point of a closed contour stands for its start.
        if ((i == first || i == last) && closed)
            return selection[first] != 0 || selection[last] != 0;
        return selection[i] != 0;
    };
    bool touched = false;
    for (int i = first; i <= last && !touched; ++i)
        touched = selected(i);
    if (!touched) {
        for (int i = first; i <= last; ++i)
            out.put(codes[i], x[i], y[i]);
        return;
    }
    // A contour of one or two points loses them all.
    if (last - first <= 1)
        return;
    // The points of the walk: a closed contour's closing point is its start, met once.
    const int end = closed ? last - 1 : last;
    auto prev_of = [&](int i) { return i > first ? i - 1 : closed ? end : -1; };
    auto next_of = [&](int i) { return i < end ? i + 1 : closed ? first : -1; };
    std::vector<int16_t> code(codes + first, codes + last + 1);
    std::vector<float> px(x + first, x + last + 1), py(y + first, y + last + 1);
    auto is_control = [&](int i) { return i >= 0 && code[at(i)] == RWB_CONTROL; };
    auto picked = [&](int i) { return i >= 0 && selected(i); };
    bool start_removed = false;
    for (int i = first; i <= end; ++i) {
        const int prev = prev_of(i), next = next_of(i);
        if (code[at(i)] == 0)
            continue;
        if (!selected(i)) {
            if (code[at(i)] == RWB_CONTROL && picked(prev) && picked(next))
                code[at(i)] = 0;
            continue;
        }
        if (i == first && closed) {
            // The curves through the start lose their controls: the contour closes with a line.
            start_removed = true;
            code[at(i)] = 0;
            if (is_control(prev))
                code[at(prev)] = 0;
            if (is_control(next))
                code[at(next)] = 0;
            continue;
        }
        if (on_curve(code[at(i)])) {
            start_removed = start_removed || i == first;
            code[at(i)] = 0;
            // Two curves through the anchor become one, with the averaged control.
            if (is_control(prev) && !selected(prev) && is_control(next) && !selected(next)) {
                code[at(prev)] = 0;
                px[at(next)] = (px[at(prev)] + px[at(next)]) / 2;
                py[at(next)] = (py[at(prev)] + py[at(next)]) / 2;
            }
        } else {
            code[at(i)] = 0;
        }
    }
    // Only a kept anchor holds the contour: a start with nothing but controls left would close on
    // itself with no area, so the contour is gone.
    int restart = -1;
    for (int i = first; i <= end && restart < 0; ++i)
        if (code[at(i)] != 0 && on_curve(code[at(i)]))
            restart = i;
    bool anchored = false;
    for (int i = first + 1; i <= end && !anchored; ++i)
        anchored = code[at(i)] == RWB_ANCHOR || code[at(i)] == RWB_SOFT_ANCHOR;
    if (restart < 0 || !anchored)
        return;
    if (!start_removed) {
        for (int i = first; i <= end; ++i)
            if (code[at(i)] != 0)
                out.put(code[at(i)], px[at(i)], py[at(i)]);
        if (closed)
            out.put(codes[last], x[last], y[last]);
        return;
    }
    if (closed) {
        // The contour now starts at its last kept on-curve point: the controls after it lead on to
        // the points that followed the old start.
        for (int i = end; i > first; --i) {
            if (code[at(i)] != 0 && on_curve(code[at(i)])) {
                restart = i;
                break;
            }
        }
    }
    out.put(RWB_START, px[at(restart)], py[at(restart)]);
    for (int i = restart + 1; i <= end; ++i)
        if (code[at(i)] != 0)
            out.put(code[at(i)], px[at(i)], py[at(i)]);
    if (!closed)
        return;
    for (int i = first + 1; i < restart; ++i)
        if (code[at(i)] != 0)
            out.put(code[at(i)], px[at(i)], py[at(i)]);
    out.put(code[at(restart)], px[at(restart)], py[at(restart)]);
}

void remove_quadratic(int &count, int16_t *codes, float *x, float *y, const int16_t *table, const int32_t *selection)
{
    point_list out;
    out.codes.reserve(static_cast<size_t>(count));
    out.x.reserve(static_cast<size_t>(count));
    out.y.reserve(static_cast<size_t>(count));
    int copied = 0;
    contour_walk(table, count, [&](const contour_span &span) {
        const int first = span.first - 1, last = span.last - 1;
        // Points that belong to no contour stay where they are.
        for (; copied < first; ++copied)
            out.put(codes[copied], x[copied], y[copied]);
        remove_from_quadratic_contour(first, last, codes, x, y, selection, out);
        copied = last + 1;
        return true;
    });
    for (; copied < count; ++copied)
        out.put(codes[copied], x[copied], y[copied]);
    // Never more points than there were: the result fits the arrays it came from.
    count = static_cast<int>(out.codes.size());
    std::copy(out.codes.begin(), out.codes.end(), codes);
    std::copy(out.x.begin(), out.x.end(), x);
    std::copy(out.y.begin(), out.y.end(), y);
}

} // namespace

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
    Fit fit;
    int nsel = -pair_closing_with_start(n, x, y, table, sel);
    for (int i = 1; i <= n; ++i)
        nsel += sel[i] != 0 ? 1 : 0;
    complete_selection(refit, n, c, x, y, table, sel, nsel, fit);

    const OneBased<int16_t> oc(out_codes, room);
    const OneBased<float> ox(out_x, room);
    const OneBased<float> oy(out_y, room);
    int m = 0;
    auto append = [&](int16_t code, float px, float py) {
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
        std::vector<int> order(kept.begin() + static_cast<std::ptrdiff_t>(lead), kept.end());
        if (closed)
            order.insert(order.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(lead));
        const int start = m + 1;
        for (int i : order)
            if (!append(c[i], x[i - 1], y[i - 1]))
                return false;
        if (closed)
            (void)append(oc[start], ox[start], oy[start]);
        oc[start] = RWB_START;
        rotate_start_onto_anchor(start, m, out_codes, out_x, out_y);
        return true;
    });
    count = m;
    int status = 0;
    (void)contour_table_build(out_codes, out_x, out_y, count, table, table_capacity, status);
    if (keep_outer_controls(count, oc)) {
        compact_points(count, out_codes, out_x, out_y);
        (void)contour_table_build(out_codes, out_x, out_y, count, table, table_capacity, status);
    }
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
    const bool handled = kind == RWB_KIND_BE || kind == RWB_KIND_QQ;
    glyphlib::edit_table listed(codes, x, y, count, table, table_capacity);
    // Points the table cannot list are left alone rather than edited through a partial table.
    if (!listed.usable())
        return 1;
    if (kind == RWB_KIND_BE) {
        const int room = 2 * count + 1;
        std::vector<int16_t> oc(static_cast<size_t>(room), 0);
        std::vector<float> ox(static_cast<size_t>(room), 0.0f), oy(static_cast<size_t>(room), 0.0f);
        int n = count;
        (void)remove_points_refit(0, n, codes, x, y, listed.words(), listed.capacity(), selection, oc.data(),
                                  ox.data(), oy.data(), room);
        if (n <= capacity)
            copy_points(n, oc.data(), ox.data(), oy.data(), count, codes, x, y);
    } else if (kind == RWB_KIND_QQ) {
        remove_quadratic(count, codes, x, y, listed.words(), selection);
    }
    (void)contour_table_build(codes, x, y, count, listed.words(), listed.capacity(), status);
    listed.finish(codes, x, y, count);
    return handled ? 0 : 1;
}
