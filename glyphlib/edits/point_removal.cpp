// Point removal with curve merging (cubic) and control point merging (quadratic).
#include "glyphlib/edits/point_removal.h"
#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/conversion/cubic_fit.h"
#include "glyphlib/conversion/digitization_cleanup.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/internal/contour_walk.h"
#include "glyphlib/edits/edit_scratch.h"
#include "glyphlib/one_based.h"

using glyphlib::contour_span;
using glyphlib::contour_walk;
using glyphlib::OneBased;
using glyphlib::scratch_block;
using glyphlib::scratch_layout;
using glyphlib::scratch_list;
using glyphlib::scratch_slot;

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

// What a cubic removal works in besides its output, in its edit's block: flags of an empty
// selection (when the caller has none), a contour's kept points and their new order, and a copy
// of one output contour.
struct removal_arrays {
    int32_t *none = nullptr;
    int *kept = nullptr, *order = nullptr;
    size_t list_room = 0;
    int16_t *before_codes = nullptr;
    float *before_x = nullptr, *before_y = nullptr;
    size_t before_room = 0;
};

struct removal_slots {
    scratch_slot<int32_t> none;
    scratch_slot<int> kept, order;
    scratch_slot<int16_t> before_codes;
    scratch_slot<float> before_x, before_y;
    // A contour holds at most the n points, and its output one more: the closing point.
    removal_slots(scratch_layout &layout, int n, bool selects_nothing)
        : none(layout.add<int32_t>(selects_nothing ? static_cast<size_t>(n > 0 ? n : 1) : 0)),
          kept(layout.add<int>(static_cast<size_t>(std::max(n, 0)))),
          order(layout.add<int>(static_cast<size_t>(std::max(n, 0)))),
          before_codes(layout.add<int16_t>(static_cast<size_t>(std::max(n, 0)) + 1)),
          before_x(layout.add<float>(static_cast<size_t>(std::max(n, 0)) + 1)),
          before_y(layout.add<float>(static_cast<size_t>(std::max(n, 0)) + 1))
    {
    }
    removal_arrays arrays(scratch_block &block) const
    {
        removal_arrays a;
        a.none = block.array(none);
        a.kept = block.array(kept);
        a.order = block.array(order);
        a.list_room = kept.size;
        a.before_codes = block.array(before_codes);
        a.before_x = block.array(before_x);
        a.before_y = block.array(before_y);
        a.before_room = before_codes.size;
        return a;
    }
};

// contour_rotate_start looks for corners as a digitization has them; on a cubic outline it may
// land on a control point, which can start no contour: such a rotation is taken back.
void rotate_start_onto_anchor(int first, int last, int16_t *codes, float *x, float *y, const removal_arrays &work)
{
    const auto begin = static_cast<size_t>(first - 1), end = static_cast<size_t>(last);
    const size_t n = end - begin;
    // The copy holds any contour of the outline; one beyond it keeps its start.
    if (n > work.before_room)
        return;
    std::copy(codes + begin, codes + end, work.before_codes);
    std::copy(x + begin, x + end, work.before_x);
    std::copy(y + begin, y + end, work.before_y);
    (void)contour_rotate_start(first, last, codes, x, y);
    if (codes[last - 1] != RWB_CONTROL)
        return;
    std::copy_n(work.before_codes, n, codes + begin);
    std::copy_n(work.before_x, n, x + begin);
    std::copy_n(work.before_y, n, y + begin);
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

// The points a quadratic removal keeps, in room for the outline's: no contour gains any.
struct point_list {
    scratch_list<int16_t> codes;
    scratch_list<float> x, y;
    void put(int16_t code, float px, float py)
    {
        if (codes.push_back(code)) {
            (void)x.push_back(px);
            (void)y.push_back(py);
        }
    }
};

// A contour's own copy of its points, which the quadratic removal marks and merges.
struct contour_copy {
    int16_t *codes = nullptr;
    float *x = nullptr, *y = nullptr;
    size_t room = 0;
};

// Removes the selected points of one quadratic contour (0-based first..last) and appends what is
// left to out. A removed anchor between two controls merges them into one at their midpoint.
// A closed contour that loses its start loses its closing point and the controls right beside the
// start too, with no merge there: it then starts and ends at its last kept on-curve point Z, and
// runs from Z straight to the first anchor after the old start. An open contour that loses its
// start begins at its first kept anchor. A contour left with no anchor beside its start goes whole.
// Nothing else goes.
void remove_from_quadratic_contour(int first, int last, const int16_t *codes, const float *x, const float *y,
                                   const int32_t *selection, point_list &out, const contour_copy &copy)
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
    // The copy holds any contour of the outline; one beyond it is kept whole.
    if (static_cast<size_t>(last - first + 1) > copy.room) {
        for (int i = first; i <= last; ++i)
            out.put(codes[i], x[i], y[i]);
        return;
    }
    int16_t *const code = copy.codes;
    float *const px = copy.x;
    float *const py = copy.y;
    std::copy(codes + first, codes + last + 1, code);
    std::copy(x + first, x + last + 1, px);
    std::copy(y + first, y + last + 1, py);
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

// false when the memory cannot be had; nothing has changed then.
bool remove_quadratic(int &count, int16_t *codes, float *x, float *y, const int16_t *table, const int32_t *selection)
{
    // The kept points and one contour's copy, count points each, in one block.
    const auto n = static_cast<size_t>(std::max(count, 0));
    scratch_layout layout;
    const auto out_x = layout.add<float>(n), out_y = layout.add<float>(n), copy_x = layout.add<float>(n),
               copy_y = layout.add<float>(n);
    const auto out_codes = layout.add<int16_t>(n), copy_codes = layout.add<int16_t>(n);
    scratch_block block;
    if (!block.allocate(layout))
        return false;
    point_list out{{block.array(out_codes), n}, {block.array(out_x), n}, {block.array(out_y), n}};
    const contour_copy copy{block.array(copy_codes), block.array(copy_x), block.array(copy_y), n};
    int copied = 0;
    contour_walk(table, count, [&](const contour_span &span) {
        const int first = span.first - 1, last = span.last - 1;
        // Points that belong to no contour stay where they are.
        for (; copied < first; ++copied)
            out.put(codes[copied], x[copied], y[copied]);
        remove_from_quadratic_contour(first, last, codes, x, y, selection, out, copy);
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
    return true;
}

// remove_points_refit in the arrays of work.
void remove_cubic(const int &refit, int &count, const int16_t *codes, const float *x, const float *y, int16_t *table,
                  int table_capacity, int32_t *selection, int16_t *out_codes, float *out_x, float *out_y, int room,
                  const removal_arrays &work)
{
    const int n = count;
    // The callers' scratch has the flags of an empty selection when there is none.
    if (selection == nullptr)
        selection = work.none;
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
        scratch_list<int> kept(work.kept, work.list_room);
        for (int i = first; i <= last; ++i)
            if (sel[i] == 0 && !kept.push_back(i))
                break;
        if (kept.empty())
            return true;
        if (c[kept[0]] == RWB_START) {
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
        scratch_list<int> order(work.order, work.list_room);
        // The kept points once each: the order has room for them.
        for (size_t k = lead; k < kept.size(); ++k)
            (void)order.push_back(kept[k]);
        if (closed)
            for (size_t k = 0; k < lead; ++k)
                (void)order.push_back(kept[k]);
        const int start = m + 1;
        for (int i : order)
            if (!append(c[i], x[i - 1], y[i - 1]))
                return false;
        if (closed)
            (void)append(oc[start], ox[start], oy[start]);
        oc[start] = RWB_START;
        rotate_start_onto_anchor(start, m, out_codes, out_x, out_y, work);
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
}

} // namespace

int remove_points_refit(const int &refit, int &count, const int16_t *codes, const float *x, const float *y,
                        int16_t *table, int table_capacity, int32_t *selection, int16_t *out_codes, float *out_x,
                        float *out_y, int room)
{
    scratch_layout layout;
    const removal_slots slots(layout, count, selection == nullptr);
    scratch_block block;
    // Without memory to work in nothing is removed: the output is the outline as it is.
    if (!block.allocate(layout)) {
        const int n = std::max(std::min(count, room), 0);
        std::copy_n(codes, n, out_codes);
        std::copy_n(x, n, out_x);
        std::copy_n(y, n, out_y);
        count = n;
        return 0;
    }
    remove_cubic(refit, count, codes, x, y, table, table_capacity, selection, out_codes, out_x, out_y, room,
                 slots.arrays(block));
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
        // The output and the removal's own arrays in one block.
        const int room = 2 * count + 1;
        scratch_layout layout;
        const auto ox_slot = layout.add<float>(static_cast<size_t>(room)),
                   oy_slot = layout.add<float>(static_cast<size_t>(room));
        const auto oc_slot = layout.add<int16_t>(static_cast<size_t>(room));
        const removal_slots slots(layout, count, selection == nullptr);
        scratch_block block;
        if (!block.allocate(layout))
            return 1;
        int16_t *oc = block.array(oc_slot);
        float *ox = block.array(ox_slot), *oy = block.array(oy_slot);
        int n = count;
        remove_cubic(0, n, codes, x, y, listed.words(), listed.capacity(), selection, oc, ox, oy, room,
                     slots.arrays(block));
        if (n <= capacity)
            copy_points(n, oc, ox, oy, count, codes, x, y);
    } else if (kind == RWB_KIND_QQ) {
        if (!remove_quadratic(count, codes, x, y, listed.words(), selection))
            return 1;
    }
    (void)contour_table_build(codes, x, y, count, listed.words(), listed.capacity(), status);
    listed.finish(codes, x, y, count);
    return handled ? 0 : 1;
}
