// Point moves with soft-anchor repair and anchor moves that stretch curve runs.
#include "glyphlib/edits/point_moves.h"
#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/geometry.h"
#include "glyphlib/buffer/internal/contour_walk.h"
#include "glyphlib/one_based.h"
#include "glyphlib/edits/edit_scratch.h"
#include "glyphlib/edits/point_insertion.h"

using glyphlib::OneBased;
using glyphlib::scratch_block;
using glyphlib::scratch_layout;
using glyphlib::scratch_list;

namespace {

// A run ends at an anchor sharper than ten degrees.
constexpr float run_corner = 0.1745329f;
// A stretch scales each axis by the chord's change along it only while the run's points lie within
// this many chord lengths of its fixed end on that axis: a chord nearly along one axis (off by a
// rounding error) would otherwise scale the other axis without bound. Beyond it the run turns and
// scales with the chord as a whole, while its points lie within this many chords of the end.
constexpr float run_reach = 4.0f;
// Offsets this close are one offset: a run translated point by point rounds each point on its own.
constexpr float same_offset = 1e-3f;

bool selected(const int32_t *selection, int i)
{
    return selection != nullptr && selection[i] != 0;
}

void translate_selected(int count, float *x, float *y, const int32_t *selection, float dx, float dy)
{
    for (int i = 0; i < count; ++i) {
        if (selected(selection, i)) {
            x[i] += dx;
            y[i] += dy;
        }
    }
}

// The closing point of a closed contour stands for its start: moving either moves both, so the
// contour stays closed.
void pair_start_and_closing(const float *x, const float *y, const int16_t *table, int32_t *selection, int n)
{
    if (selection == nullptr)
        return;
    glyphlib::contour_walk(table, n, [&](const glyphlib::contour_span &span) {
        const int first = span.first - 1, last = span.last - 1;
        if (last > first && x[first] == x[last] && y[first] == y[last] &&
            (selection[first] != 0 || selection[last] != 0)) {
            selection[first] = 1;
            selection[last] = 1;
        }
        return true;
    });
}

void rebuild(const int16_t *codes, const float *x, const float *y, int count, int16_t *table, int table_capacity)
{
    int status = 0;
    (void)contour_table_build(codes, x, y, count, table, table_capacity, status);
}

// Turns point far about pivot so that it lies on the line from moved through pivot, at its distance.
void turn_behind(float *x, float *y, int pivot, int moved, int far)
{
    const float lm = std::hypot(x[pivot] - x[moved], y[pivot] - y[moved]);
    // A moved point on the pivot gives no direction: the far point stays.
    if (!(lm > 0.0f))
        return;
    const float lf = std::hypot(x[far] - x[pivot], y[far] - y[pivot]);
    x[far] = x[pivot] + (x[pivot] - x[moved]) * lf / lm;
    y[far] = y[pivot] + (y[pivot] - y[moved]) * lf / lm;
}

// Puts point e onto the line through the soft anchor s and the far end of its line, at the foot of
// its perpendicular. A move longer than e's leg can take the foot past s towards the line's far end,
// a cusp at s: e goes onto the line's extension behind s at its distance from s instead.
void project_behind(float *x, float *y, int e, int s, int far)
{
    float distance = 0, ux = 0, uy = 0, fx = 0, fy = 0;
    int region = 0;
    project_on_line(x[e], y[e], x[s], y[s], x[far], y[far], distance, ux, uy, fx, fy, region);
    float line = 0, lx = 1, ly = 0;
    unit_direction(x[s], y[s], x[far], y[far], line, lx, ly);
    // A line without length gives no side to keep to.
    if (line > 0.0f && (fx - x[s]) * lx + (fy - y[s]) * ly >= 0.0f) {
        const float leg = std::hypot(x[e] - x[s], y[e] - y[s]);
        fx = x[s] - leg * lx;
        fy = y[s] - leg * ly;
    }
    x[e] = fx;
    y[e] = fy;
}

// One side of a point within its closed contour (0-based first..last): the closing point stands
// for the start, so a walk past either end goes on at the other.
struct contour_side {
    int first, last;
    bool after;
    int step(int p) const
    {
        if (after)
            return p == last ? first + 1 : p + 1;
        return p == first ? last - 1 : p - 1;
    }
};

int16_t code_at(const int16_t *codes, const contour_side &side, int p)
{
    return codes[p == side.first ? side.last : p];
}

// Keeps the point at p and its twin at the other end of the contour together.
void sync_closing(float *x, float *y, const contour_side &side, int p)
{
    if (p == side.last) {
        x[side.first] = x[p];
        y[side.first] = y[p];
    } else if (p == side.first) {
        x[side.last] = x[p];
        y[side.last] = y[p];
    }
}

// Whether the contour first..last (0-based) closes on its start: its start and closing point are
// then one point, selected and moved together.
bool closes(const float *x, const float *y, int first, int last)
{
    return last > first && x[first] == x[last] && y[first] == y[last];
}

// Selects point p, and with the start or the closing point of a closed contour the other one too.
void select_one(int32_t *sel, const contour_side &side, bool closed, int p)
{
    sel[p] = 1;
    if (closed && (p == side.first || p == side.last))
        sel[side.first + side.last - p] = 1;
}

// Whether the point move repairs the soft anchors beside point e: it does for a control and a plain
// anchor; a soft anchor keeps its own tangent instead.
bool repairs_soft_neighbours(const int16_t *codes, const contour_side &side, int e)
{
    const int16_t code = code_at(codes, side, e);
    return code == RWB_CONTROL || code == RWB_ANCHOR;
}

// A soft anchor between a moving control or plain anchor and another moving point moves with them.
// These are selected before anything moves, so that the walk in index order reaches every one of
// them: one that lies before the point that selects it, the start of a closed contour among them,
// would otherwise be passed already. Each depends on the selection the rules left, never on one
// added here, since a soft anchor added here has an unselected neighbour at that time: joined (a
// flag a point, zero) marks them until the contour's walk is done, and is left zero.
void select_soft_anchors_between_moved(const int16_t *codes, const float *x, const float *y, const int16_t *table,
                                       int32_t *sel, int n, uint8_t *joined)
{
    glyphlib::contour_walk(table, n, [&](const glyphlib::contour_span &span) {
        const int first = span.first - 1, last = span.last - 1;
        if (last - first < 2)
            return true;
        const bool closed = closes(x, y, first, last);
        for (int e = first; e <= last; ++e) {
            if (!selected(sel, e))
                continue;
            for (const bool after : {true, false}) {
                const contour_side side{first, last, after};
                const int s = side.step(e);
                if (!repairs_soft_neighbours(codes, side, e) || code_at(codes, side, s) != RWB_SOFT_ANCHOR ||
                    selected(sel, s))
                    continue;
                if (selected(sel, side.step(s)))
                    joined[s] = 1;
            }
        }
        // Either side selects the same points: the side only tells the contour's ends.
        for (int s = first; s <= last; ++s) {
            if (joined[s] == 0)
                continue;
            joined[s] = 0;
            select_one(sel, contour_side{first, last, true}, closed, s);
        }
        return true;
    });
}

// The moved point e has a soft anchor s beside it on this side, which does not move itself (nor
// does the point beyond it, or s would be selected): when a line leaves s on this side, e comes
// onto that line's extension behind s; otherwise the control beyond s turns behind s onto the line
// from e through s.
void keep_soft_neighbour(const int16_t *codes, float *x, float *y, int e, const contour_side &side,
                         const int32_t *sel)
{
    const int s = side.step(e);
    if (code_at(codes, side, s) != RWB_SOFT_ANCHOR || selected(sel, s))
        return;
    const int far = side.step(s);
    if (selected(sel, far))
        return;
    if (codes[far] != RWB_CONTROL) {
        project_behind(x, y, e, s, far);
    } else {
        turn_behind(x, y, s, e, far);
        sync_closing(x, y, side, far);
    }
}

// The moved soft anchor e joins a line, from the point on the given side, to a curve on the other:
// the curve's first control goes onto the line's new direction at its former distance from e's old
// place; when the line's far end is a soft anchor too, the control beyond it lines up behind it.
void align_curve_with_line(const int16_t *codes, float *x, float *y, int e, float old_x, float old_y,
                           const contour_side &line_side)
{
    const contour_side curve_side{line_side.first, line_side.last, !line_side.after};
    const int line = line_side.step(e), control = curve_side.step(e);
    float len = 0, ux = 1, uy = 0;
    unit_direction(x[line], y[line], x[e], y[e], len, ux, uy);
    const float d = std::hypot(x[control] - old_x, y[control] - old_y);
    x[control] = x[e] + d * ux;
    y[control] = y[e] + d * uy;
    const int beyond = line_side.step(line);
    if (code_at(codes, line_side, line) == RWB_SOFT_ANCHOR && code_at(codes, line_side, beyond) == RWB_CONTROL) {
        const float dn = std::hypot(x[line] - x[beyond], y[line] - y[beyond]);
        x[beyond] = x[line] - dn * ux;
        y[beyond] = y[line] - dn * uy;
    }
}

// Moves the selected points in index order, each with the repair of the soft anchors beside it. The
// start of a closed contour is one point with its closing point: it moves once, when the walk reaches
// the closing point, and takes its place, so that the contour stays closed.
void shift_cubic_points(int count, int16_t *codes, float *x, float *y, float dx, float dy, const int16_t *table,
                        const int32_t *sel)
{
    for (int e = 0; e < count; ++e) {
        if (!selected(sel, e))
            continue;
        int first = 0, last = 0, contour = 0;
        if (contour_of_point(e, table, first, last, contour) != 0 || last - first < 2 || last >= count) {
            x[e] += dx;
            y[e] += dy;
            continue;
        }
        // Nothing but the pair's own move changes the start or the closing point, so they still
        // share their place until the walk reaches the closing point.
        const bool closed = closes(x, y, first, last);
        if (closed && e == first)
            continue;
        const float old_x = x[e], old_y = y[e];
        x[e] += dx;
        y[e] += dy;
        // A point that keeps its place (a move by nothing) has nothing around it to repair.
        if (x[e] == old_x && y[e] == old_y)
            continue;
        const contour_side after{first, last, true}, before{first, last, false};
        const int i = after.step(e), j = before.step(e);
        const int16_t code = codes[e];
        if (repairs_soft_neighbours(codes, after, e)) {
            keep_soft_neighbour(codes, x, y, e, after, sel);
            keep_soft_neighbour(codes, x, y, e, before, sel);
        } else if (code == RWB_SOFT_ANCHOR) {
            const bool curve_out = code_at(codes, after, i) == RWB_CONTROL;
            const bool curve_in = code_at(codes, before, j) == RWB_CONTROL;
            const bool sel_i = selected(sel, i), sel_j = selected(sel, j);
            if (curve_out && !curve_in && !sel_i && !sel_j) {
                align_curve_with_line(codes, x, y, e, old_x, old_y, before);
            } else if (curve_out && !curve_in && sel_j && !sel_i) {
                x[i] += dx;
                y[i] += dy;
            } else if (curve_in && !curve_out && sel_i && !sel_j) {
                x[j] += dx;
                y[j] += dy;
            } else if (curve_in && !curve_out && !sel_i && !sel_j) {
                align_curve_with_line(codes, x, y, e, old_x, old_y, after);
            }
        }
        if (closed && e == last) {
            x[first] = x[last];
            y[first] = y[last];
        }
    }
}

// A point's new place in an anchor move (1-based point).
struct anchor_target {
    int k = 0;
    float tx = 0, ty = 0;
};

// What one contour's anchor move did: the contour's points before the move (in the move's
// scratch), so that the repair can tell a run that only travelled from one whose shape changed.
struct contour_move {
    int first = 0, last = 0;
    const float *old_x = nullptr, *old_y = nullptr;
};

// The arrays a contour's anchor move works in, room values each: at least the contour's points.
struct anchor_move_arrays {
    size_t room = 0;
    float *old_x = nullptr, *old_y = nullptr, *off_x = nullptr, *off_y = nullptr;
    int *target_of = nullptr;
    int *between = nullptr;
};

// The arrays of room values each, in the layout.
struct anchor_move_slots {
    size_t room = 0;
    glyphlib::scratch_slot<float> old_x, old_y, off_x, off_y;
    glyphlib::scratch_slot<int> target_of, between;
    anchor_move_slots(scratch_layout &layout, size_t n)
        : room(n), old_x(layout.add<float>(n)), old_y(layout.add<float>(n)), off_x(layout.add<float>(n)),
          off_y(layout.add<float>(n)), target_of(layout.add<int>(n)), between(layout.add<int>(n))
    {
    }
    anchor_move_arrays arrays(scratch_block &block) const
    {
        anchor_move_arrays a;
        a.room = room;
        a.old_x = block.array(old_x);
        a.old_y = block.array(old_y);
        a.off_x = block.array(off_x);
        a.off_y = block.array(off_y);
        a.target_of = block.array(target_of);
        a.between = block.array(between);
        return a;
    }
};

// The side's points strictly between k and end, walking from k towards side.
template <typename Step>
void points_between(int k, int end, int side, int steps, Step step, scratch_list<int> &out)
{
    out.clear();
    int m = step(k, side);
    for (int n = 0; m != end && n < steps && out.push_back(m); ++n)
        m = step(m, side);
}

// Moves the anchors of the contour first..last (1-based) to their targets and stretches the curve
// runs beside them so that the curves keep their shape. Every run is walked and stretched on the
// positions before the move: a run whose two ends both move goes along with them, one whose far
// end stays is stretched towards the new place of the moved end. Marks every point that moved.
// The arrays hold room for the contour's points.
contour_move move_anchors(int16_t *codes, float *x, float *y, int first, int last, const anchor_target *targets,
                          int target_count, int32_t *moved, const anchor_move_arrays &work)
{
    contour_move result;
    result.first = first;
    result.last = last;
    if (first < 1 || last < first)
        return result;
    // The callers size the arrays by the contour: a contour beyond them is left as it is.
    if (static_cast<size_t>(last - first + 1) > work.room)
        return result;
    const OneBased<int16_t> c(codes, last);
    const OneBased<float> xs(x, last);
    const OneBased<float> ys(y, last);
    const OneBased<int32_t> mv(moved, last);
    const int points = last - first + 1;
    const bool closed = xs[first] == xs[last] && ys[first] == ys[last];
    std::copy(x + (first - 1), x + last, work.old_x);
    std::copy(y + (first - 1), y + last, work.old_y);
    result.old_x = work.old_x;
    result.old_y = work.old_y;
    for (int i = first; i <= last; ++i)
        mv[i] = 0;
    auto at = [first](int i) { return static_cast<size_t>(i - first); };

    // The target of each moving point (an index into targets, -1 for none); the closing point of a
    // closed contour stands for its start.
    int *const target_of = work.target_of;
    std::fill_n(target_of, points, -1);
    for (int t = 0; t < target_count; ++t) {
        const int k = targets[t].k;
        if (k < first || k > last)
            continue;
        target_of[at(k)] = t;
        if (closed && (k == first || k == last))
            target_of[at(first + last - k)] = t;
    }
    auto is_target = [&](int i) { return target_of[at(i)] >= 0; };
    // Offsets of the run points, from their places before the move; two stretches that reach the
    // same point (from both sides of a short contour) add up. The moved flags say which points have one.
    float *const off_x = work.off_x;
    float *const off_y = work.off_y;
    std::fill_n(off_x, points, 0.0f);
    std::fill_n(off_y, points, 0.0f);

    const int steps = points;
    // next_index, inline: the walks take one step per point of the contour.
    auto step = [first, last](int from, int side) {
        const bool inner = first < from && from < last;
        if (side == 1)
            return inner ? from + 1 : first + 1;
        return inner ? (from == first + 1 ? last : from - 1) : last - 1;
    };
    auto next_anchor = [&](int from, int side, int &walked) {
        int p = step(from, side);
        ++walked;
        while (c[p] == RWB_CONTROL && walked <= steps) {
            p = step(p, side);
            ++walked;
        }
        return p;
    };
    // A walk takes at most one step a point of the contour.
    scratch_list<int> between(work.between, static_cast<size_t>(points));
    for (int target = 0; target < target_count; ++target) {
        const anchor_target &t = targets[target];
        const int k = t.k;
        if (k < first || k > last || last - first < 2)
            continue;
        const float kx = xs[k], ky = ys[k];
        for (int side : {-1, 1}) {
            if (c[step(k, side)] != RWB_CONTROL)
                continue;
            int walked = 0;
            const int a1 = next_anchor(k, side, walked);
            const float cx = xs[a1] - kx, cy = ys[a1] - ky;
            int end = a1;
            bool both_ends_move = is_target(a1);
            for (int a = a1; !both_ends_move && walked <= steps;) {
                const int b = next_anchor(a, side, walked);
                const int b_same = b == first ? last : b;
                if (step(a, side) == b || cx * (xs[b] - xs[a]) <= 0.0f || cy * (ys[b] - ys[a]) <= 0.0f) {
                    end = a;
                    break;
                }
                end = b;
                if (is_target(b_same)) {
                    both_ends_move = true;
                    break;
                }
                if (c[step(b_same, side)] != RWB_CONTROL)
                    break;
                float angle = 0.0f;
                if (b_same == last)
                    (void)tangent_angle(codes, x, y, last, first, angle);
                else
                    (void)tangent_angle(codes, x, y, b_same, b_same, angle);
                if (angle > run_corner)
                    break;
                a = b;
                end = a;
            }
            points_between(k, end, side, steps, step, between);
            if (both_ends_move) {
                // Both ends move by the same offset: the run travels with them.
                for (int m : between) {
                    off_x[at(m)] = t.tx - kx;
                    off_y[at(m)] = t.ty - ky;
                    mv[m] = 1;
                }
                continue;
            }
            // An anchor whose target is its own place stretches nothing.
            if (end == k || between.empty() || (t.tx == kx && t.ty == ky))
                continue;
            const float ex = xs[end], ey = ys[end];
            const float old_dx = ex - kx, old_dy = ey - ky;
            // A chord along an axis carries no scale on the other one: that side keeps its shape.
            if (old_dx == 0.0f || old_dy == 0.0f)
                continue;
            const float new_dx = ex - t.tx, new_dy = ey - t.ty;
            float extent_x = 0.0f, extent_y = 0.0f, reach = 0.0f;
            for (int m : between) {
                extent_x = std::max(extent_x, std::fabs(xs[m] - ex));
                extent_y = std::max(extent_y, std::fabs(ys[m] - ey));
                reach = std::max(reach, std::hypot(xs[m] - ex, ys[m] - ey));
            }
            const float chord = std::hypot(old_dx, old_dy);
            const bool per_axis = extent_x <= run_reach * std::fabs(old_dx) && extent_y <= run_reach * std::fabs(old_dy);
            const bool as_chord = !per_axis && reach <= run_reach * chord;
            if (!per_axis && !as_chord)
                continue;
            const float sx = new_dx / old_dx, sy = new_dy / old_dy;
            // The chord as a whole: the turn and scale that take the old chord onto the new one.
            const float chord2 = old_dx * old_dx + old_dy * old_dy;
            const float zr = (new_dx * old_dx + new_dy * old_dy) / chord2;
            const float zi = (new_dy * old_dx - new_dx * old_dy) / chord2;
            // An axis the stretch leaves as it is keeps its coordinates: ex + (x - ex) * 1 would
            // round them.
            const bool whole_same = zr == 1.0f && zi == 0.0f;
            const bool keep_x = per_axis ? sx == 1.0f : whole_same;
            const bool keep_y = per_axis ? sy == 1.0f : whole_same;
            for (int m : between) {
                const float rx = xs[m] - ex, ry = ys[m] - ey;
                const float nx = per_axis ? ex + rx * sx : ex + rx * zr - ry * zi;
                const float ny = per_axis ? ey + ry * sy : ey + rx * zi + ry * zr;
                if (!keep_x)
                    off_x[at(m)] += nx - xs[m];
                if (!keep_y)
                    off_y[at(m)] += ny - ys[m];
                mv[m] = 1;
            }
        }
    }
    for (int i = first; i <= last; ++i) {
        if (is_target(i)) {
            const anchor_target &t = targets[target_of[at(i)]];
            xs[i] = t.tx;
            ys[i] = t.ty;
            mv[i] = 1;
        } else if (mv[i] != 0) {
            xs[i] += off_x[at(i)];
            ys[i] += off_y[at(i)];
        }
    }
    // Walks reach the closing point, never the start it repeats.
    if (closed && mv[last] != 0) {
        xs[first] = xs[last];
        ys[first] = ys[last];
        mv[first] = 1;
    }
    return result;
}

// Brings the soft anchors the move touched back onto one tangent: each that moved, and each beside a
// point that moved (a control of its curve, or the far end of its line, whose direction is its
// tangent then). One whose neighbours travelled with it by the same offset kept its tangent and is
// left as it is. The closing point stands for the start: a start beside a moved point is soft when
// its closing point is.
void repair_soft_anchors(int16_t *codes, float *x, float *y, const contour_move &done, const int32_t *moved)
{
    const int first = done.first - 1, last = done.last - 1;
    // A contour the move left alone (no places before it) has nothing to repair.
    if (last - first < 2 || done.old_x == nullptr)
        return;
    auto soft = [&](int i) { return codes[i == first ? last : i] == RWB_SOFT_ANCHOR; };
    auto offset_x = [&](int i) { return x[i] - done.old_x[i - first]; };
    auto offset_y = [&](int i) { return y[i] - done.old_y[i - first]; };
    auto realign = [&](int s) {
        const int at = s == first ? last : s;
        const int prev = at - 1;
        const int next = at == last ? first + 1 : at + 1;
        const float ox = offset_x(at), oy = offset_y(at);
        if (std::fabs(offset_x(prev) - ox) <= same_offset && std::fabs(offset_y(prev) - oy) <= same_offset &&
            std::fabs(offset_x(next) - ox) <= same_offset && std::fabs(offset_y(next) - oy) <= same_offset)
            return;
        int refused = 0;
        realign_soft_anchor(codes, x, y, s + 1, first + 1, last + 1, refused);
    };
    for (int j = first; j <= last; ++j) {
        if (moved[j] == 0)
            continue;
        const int prev = j == first ? last - 1 : j - 1;
        const int next = j == last ? first + 1 : j + 1;
        if (soft(j))
            realign(j);
        if (soft(next))
            realign(next);
        if (soft(prev))
            realign(prev);
    }
}

// What an anchor move works with, in one block: one moved flag a point, zeroed, room for the
// targets of the selected anchors and the arrays of a contour's move; and a contour table that
// lists every contour.
struct anchor_move_work {
    scratch_block block;
    int32_t *moved = nullptr;
    anchor_target *targets = nullptr;
    size_t target_room = 0;
    anchor_move_arrays arrays;
    std::optional<glyphlib::edit_table> listed;
};

// Moves point (0-based) of its contour by (dx, dy) and re-aligns the soft anchors the move touched.
void shift_one_anchor(int count, int16_t *codes, float *x, float *y, float dx, float dy, const int16_t *table,
                      int point, anchor_move_work &work)
{
    int first = 0, last = 0, contour = 0;
    if (point < 0 || point >= count || contour_of_point(point, table, first, last, contour) != 0 || last >= count)
        return;
    const anchor_target target{point + 1, x[point] + dx, y[point] + dy};
    const contour_move done = move_anchors(codes, x, y, first + 1, last + 1, &target, 1, work.moved, work.arrays);
    repair_soft_anchors(codes, x, y, done, work.moved);
}

// The work of an anchor move of the count points, with room for target_room targets; contour_moves
// false leaves out the arrays of a contour's move (an outline translated point by point). false
// when the memory cannot be had or no table lists the points; nothing has changed then.
bool start_anchor_move(int count, const int16_t *codes, const float *x, const float *y, int16_t *table,
                       int table_capacity, size_t target_room, bool contour_moves, anchor_move_work &work)
{
    const size_t points = static_cast<size_t>(count > 0 ? count : 1);
    scratch_layout layout;
    const auto moved = layout.add<int32_t>(points);
    const auto targets = layout.add<anchor_target>(target_room);
    // A contour holds at most every point.
    const anchor_move_slots arrays(layout, contour_moves ? points : 0);
    if (!work.block.allocate(layout))
        return false;
    work.moved = work.block.array(moved);
    work.targets = work.block.array(targets);
    work.target_room = target_room;
    work.arrays = arrays.arrays(work.block);
    work.listed.emplace(codes, x, y, count, table, table_capacity);
    return work.listed->usable();
}

} // namespace

void extend_selection_for_move(const int16_t *codes, const float * /*x*/, const float * /*y*/, const int16_t *table,
                               int32_t *selection, int n)
{
    if (selection == nullptr || codes == nullptr)
        return;
    glyphlib::contour_walk(table, n, [&](const glyphlib::contour_span &span) {
        const int first = span.first - 1, last = span.last - 1;
        if (last <= first)
            return true;
        if (selection[first] != 0)
            selection[last] = 1;
        else if (selection[last] != 0)
            selection[first] = 1;
        for (int i = first + 1; i <= last; ++i) {
            if (selection[i] == 0)
                continue;
            const int prev = i - 1;
            const int next = i == last ? first + 1 : i + 1;
            const bool before = codes[prev] == RWB_CONTROL, after = codes[next] == RWB_CONTROL;
            if (codes[i] == RWB_ANCHOR) {
                if (before)
                    selection[prev] = 1;
                if (after)
                    selection[next] = 1;
            } else if (codes[i] == RWB_SOFT_ANCHOR) {
                if (before && after) {
                    selection[prev] = 1;
                    selection[next] = 1;
                } else if (after && selection[next] != 0 && selection[prev] == 0) {
                    selection[next] = 0;
                } else if (before && selection[prev] != 0 && selection[next] == 0) {
                    selection[prev] = 0;
                }
            }
        }
        return true;
    });
}

void realign_soft_anchor(int16_t *codes, float *x, float *y, const int &k, const int &first, const int &last,
                         int &refused)
{
    refused = 0;
    soft_anchor_frame f;
    if (!find_soft_anchor_frame(codes, x, y, k, first, last, f)) {
        refused = 1;
        return;
    }
    if (!f.usable)
        return;
    const float angle = std::atan2(f.uy, f.ux);
    // A control comes closer by the cosine of its turn onto the tangent. One turned by more than a
    // right angle (the line on the anchor's other side swung round, a move longer than the line)
    // would land behind the anchor in a cusp: it goes onto the tangent at its distance instead.
    auto closer = [](float turn) {
        const float k = std::cos(turn);
        return k > 0.0f ? k : 1.0f;
    };
    const float k1 = closer(angle_difference(f.a1, angle));
    const float k2 = closer(angle_difference(f.a2, angle));
    place_soft_anchor_controls(codes, x, y, last, f, k1 * f.b, k2 * f.e);
}

void move_anchor_with_runs(int16_t *codes, float *x, float *y, const int &first, const int &last, const float &tx,
                           const float &ty, const int &k, int32_t *moved)
{
    if (first < 1 || last < first)
        return;
    scratch_layout layout;
    const anchor_move_slots slots(layout, static_cast<size_t>(last - first + 1));
    scratch_block block;
    if (!block.allocate(layout))
        return;
    const anchor_target target{k, tx, ty};
    (void)move_anchors(codes, x, y, first, last, &target, 1, moved, slots.arrays(block));
}

int outline_shift_points(int kind, int &count, int16_t *codes, float *x, float *y, int /*capacity*/, float dx,
                         float dy, int16_t *table, int table_capacity, int32_t *selection)
{
    if (kind != RWB_KIND_QQ && kind != RWB_KIND_BE)
        return 1;
    // The cubic move's flags of the soft anchors it selects, one a point.
    scratch_layout layout;
    const auto joined_slot = layout.add<uint8_t>(kind == RWB_KIND_BE && count > 0 ? static_cast<size_t>(count) : 0);
    scratch_block block;
    if (!block.allocate(layout))
        return 1;
    uint8_t *joined = block.array(joined_slot);
    glyphlib::edit_table listed(codes, x, y, count, table, table_capacity);
    if (!listed.usable())
        return 1;
    if (kind == RWB_KIND_QQ) {
        pair_start_and_closing(x, y, listed.words(), selection, count);
        translate_selected(count, x, y, selection, dx, dy);
    } else {
        extend_selection_for_move(codes, x, y, listed.words(), selection, count);
        select_soft_anchors_between_moved(codes, x, y, listed.words(), selection, count, joined);
        shift_cubic_points(count, codes, x, y, dx, dy, listed.words(), selection);
    }
    rebuild(codes, x, y, count, listed.words(), listed.capacity());
    listed.finish(codes, x, y, count);
    return 0;
}

int outline_shift_anchors(int kind, int &count, int16_t *codes, float *x, float *y, int /*capacity*/, float dx,
                          float dy, int16_t *table, int table_capacity, int32_t *selection)
{
    const bool cubic = kind == RWB_KIND_BE;
    // A contour's targets are some of its points.
    anchor_move_work work;
    if (!start_anchor_move(count, codes, x, y, table, table_capacity, cubic ? static_cast<size_t>(std::max(count, 0)) : 0,
                           cubic, work))
        return 1;
    glyphlib::edit_table &listed = *work.listed;
    extend_selection_for_move(codes, x, y, listed.words(), selection, count);
    int result = 0;
    if (cubic) {
        // Contour by contour, every selected anchor goes to its new place at once, so that each run
        // is stretched from the outline as it was (a start point moves through its closing point).
        scratch_list<anchor_target> targets(work.targets, work.target_room);
        glyphlib::contour_walk(listed.words(), count, [&](const glyphlib::contour_span &span) {
            targets.clear();
            for (int i = span.first - 1; i <= span.last - 1; ++i)
                if (selected(selection, i) && codes[i] != RWB_CONTROL && codes[i] != RWB_START &&
                    !targets.push_back({i + 1, x[i] + dx, y[i] + dy}))
                    break;
            if (!targets.empty()) {
                const contour_move done = move_anchors(codes, x, y, span.first, span.last, targets.begin(),
                                                       static_cast<int>(targets.size()), work.moved, work.arrays);
                repair_soft_anchors(codes, x, y, done, work.moved);
            }
            return true;
        });
    } else if (kind == RWB_KIND_QQ) {
        translate_selected(count, x, y, selection, dx, dy);
    } else {
        result = 1;
    }
    rebuild(codes, x, y, count, listed.words(), listed.capacity());
    listed.finish(codes, x, y, count);
    return result;
}

int outline_shift_anchor(int /*kind*/, int &count, int16_t *codes, float *x, float *y, int /*capacity*/, float dx,
                         float dy, int16_t *table, int table_capacity, int point)
{
    anchor_move_work work;
    if (!start_anchor_move(count, codes, x, y, table, table_capacity, 0, true, work))
        return 1;
    shift_one_anchor(count, codes, x, y, dx, dy, work.listed->words(), point, work);
    // The caller's header update rebuilds the table; one made for this move alone is brought back.
    work.listed->finish(codes, x, y, count);
    return 0;
}
