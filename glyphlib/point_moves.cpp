// Point moves with soft-anchor repair and anchor moves that stretch curve runs.
#include "glyphlib/point_moves.h"
#include "glyphlib/char_buffer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "glyphlib/contour_table.h"
#include "glyphlib/edit_geometry.h"
#include "glyphlib/geometry.h"
#include "glyphlib/internal/contour_walk.h"
#include "glyphlib/one_based.h"
#include "glyphlib/point_insertion.h"

using glyphlib::OneBased;

namespace {

// outline_shift_points and outline_shift_anchors branch on these two kinds: 2 gets handle and
// soft-anchor repair, 4 a plain translation, and another value makes them return 1.
constexpr int kind_cubic = 2;
constexpr int kind_quadratic = 4;
// A run ends at an anchor sharper than ten degrees.
constexpr float run_corner = 0.1745329f;
// The repair visits the moved points alone while they are fewer than one in this many of the contour.
constexpr size_t sparse_repair = 8;

// Takes a 0-based index; a null selection counts as nothing selected, so callers need no test of
// their own.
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
        // Closedness is exact equality of the two end positions, so this has to run before any
        // point moves. A contour of one point is skipped because it has no separate closing point.
        if (last > first && x[first] == x[last] && y[first] == y[last] &&
            (selection[first] != 0 || selection[last] != 0)) {
            selection[first] = 1;
            selection[last] = 1;
        }
        return true;
    });
}

// Must follow the last coordinate change of an edit, since the table is derived from codes and
// points. The build status is dropped, so callers do not learn of a failed build.
void rebuild(const int16_t *codes, const float *x, const float *y, int count, int16_t *table, int table_capacity)
{
    int status = 0;
    (void)contour_table_build(codes, x, y, count, table, table_capacity, status);
}

// Turns point far about pivot so that it lies on the line from moved through pivot, at its distance.
void turn_behind(float *x, float *y, int pivot, int moved, int far)
{
    // With pivot (0,0), moved (-2,0) and far (0,5), lm is 2 and lf is 5, so far lands on (5,0):
    // opposite the moved point and still 5 away.
    const float lm = std::hypot(x[pivot] - x[moved], y[pivot] - y[moved]);
    // A moved point on the pivot gives no direction: the far point stays.
    if (!(lm > 0.0f))
        return;
    // The distance has to be taken before far is overwritten, otherwise the handle length would be
    // lost.
    const float lf = std::hypot(x[far] - x[pivot], y[far] - y[pivot]);
    x[far] = x[pivot] + (x[pivot] - x[moved]) * lf / lm;
    y[far] = y[pivot] + (y[pivot] - y[moved]) * lf / lm;
}

// Used where a soft anchor joins a curve to a straight segment: the handle e gives way and is put
// back on the line through a and b, so the segment keeps its direction.
void project_onto(float *x, float *y, int e, int a, int b)
{
    float distance = 0, ux = 0, uy = 0, fx = 0, fy = 0;
    int region = 0;
    project_on_line(x[e], y[e], x[a], y[a], x[b], y[b], distance, ux, uy, fx, fy, region);
    x[e] = fx;
    y[e] = fy;
}

// Shifts the flagged points in index order and repairs the neighbours of each one right after its
// own shift. It relies on extend_selection_for_move having settled which handles travel with their
// anchors, and it sets further flags in sel while it runs.
void shift_cubic_points(int count, int16_t *codes, float *x, float *y, float dx, float dy, const int16_t *table,
                        int32_t *sel)
{
    for (int e = 0; e < count; ++e) {
        if (!selected(sel, e))
            continue;
        x[e] += dx;
        y[e] += dy;
        int first = 0, last = 0, contour = 0;
        // The point itself is already shifted here; only the repair is skipped. Below three points
        // there are no two distinct neighbours, and a span reaching past count must not be
        // indexed.
        if (contour_of_point(e, table, first, last, contour) != 0 || last - first < 2 || last >= count)
            continue;
        // First and last are the same place on a closed contour, so wrapping steps over the
        // duplicate. In a contour 0 to 6, point 6 is followed by 1 and point 0 is preceded by 5.
        const int i = e == last ? first + 1 : e + 1;
        const int j = e == first ? last - 1 : e - 1;
        const int16_t k_code = codes[i];
        // The start carries RWB_START, which does not tell whether the joint is soft; the closing
        // point's code does, so it is read instead.
        const int16_t l_code = codes[j == first ? last : j];
        // Handle lengths below are measured from where the anchor stood before its shift, because
        // an unselected handle has not moved yet.
        const float old_x = x[e] - dx, old_y = y[e] - dy;
        const int16_t code = codes[e];
        // A start is treated as a corner only when its closing point is one. If the closing point
        // is soft, nothing is done at first; the repair happens at last, which the extended
        // selection flags together with it.
        if (code == RWB_CONTROL || code == RWB_ANCHOR || (e == first && codes[last] == RWB_ANCHOR)) {
            // The next point is a soft anchor that stays put, so its two sides must be brought
            // back into line. Which side yields depends on the point beyond it: a selected one
            // takes the anchor along, a straight segment makes e yield, and a free handle is
            // turned to face e.
            if (k_code == RWB_SOFT_ANCHOR && !selected(sel, i)) {
                const int far = i == last ? first + 1 : i + 1;
                if (selected(sel, far)) {
                    sel[i] = 1;
                } else if (codes[far] != RWB_CONTROL) {
                    project_onto(x, y, e, i, far);
                } else {
                    turn_behind(x, y, i, e, far);
                    // When the turned point is the closing point, its twin at the start has to
                    // follow or the contour would come open.
                    if (far == last) {
                        x[first] = x[far];
                        y[first] = y[far];
                    }
                }
            }
            // The same three cases on the preceding side, with the wrap going from first to last -
            // 1.
            if (l_code == RWB_SOFT_ANCHOR && !selected(sel, j)) {
                const int far = j == first ? last - 1 : j - 1;
                if (selected(sel, far)) {
                    sel[j] = 1;
                } else if (codes[far] != RWB_CONTROL) {
                    project_onto(x, y, e, j, far);
                } else {
                    turn_behind(x, y, j, e, far);
                    if (far == first) {
                        x[last] = x[far];
                        y[last] = y[far];
                    }
                }
            }
        } else if (code == RWB_SOFT_ANCHOR) {
            const bool curve_out = k_code == RWB_CONTROL, curve_in = l_code == RWB_CONTROL;
            const bool sel_i = selected(sel, i), sel_j = selected(sel, j);
            // A line enters and a curve leaves, and the anchor moves alone, so the line turns and
            // the handle must follow its new direction. With j at (0,0), e moved from (10,0) to
            // (10,10) and the handle at (14,0), the length 4 is kept and the handle goes to about
            // (12.83,12.83).
            if (curve_out && !curve_in && !sel_i && !sel_j) {
                float len = 0, ux = 1, uy = 0;
                unit_direction(x[j], y[j], x[e], y[e], len, ux, uy);
                const float d = std::hypot(x[i] - old_x, y[i] - old_y);
                x[i] = x[e] + d * ux;
                y[i] = y[e] + d * uy;
                const int n = j == first ? last - 1 : j - 1;
                const int16_t n_code = codes[n == first ? last : n];
                // The far end of the turned line may be soft too. Its handle on the other side is
                // laid out along the same direction, pointing away from the line, at its old
                // length.
                if (l_code == RWB_SOFT_ANCHOR && n_code == RWB_CONTROL) {
                    const float dn = std::hypot(x[j] - x[n], y[j] - y[n]);
                    x[n] = x[j] - dn * ux;
                    y[n] = y[j] - dn * uy;
                }
            } else if (curve_out && !curve_in && sel_j && !sel_i) {
                x[i] += dx;
                y[i] += dy;
            } else if (curve_in && !curve_out && sel_i && !sel_j) {
                x[j] += dx;
                y[j] += dy;
            } else if (curve_in && !curve_out && !sel_i && !sel_j) {
                // Mirror of the first case: the line leaves and the curve enters, so the direction
                // is taken from i to e and the incoming handle is placed beyond e.
                float len = 0, ux = 1, uy = 0;
                unit_direction(x[i], y[i], x[e], y[e], len, ux, uy);
                const float d = std::hypot(x[j] - old_x, y[j] - old_y);
                x[j] = x[e] + d * ux;
                y[j] = y[e] + d * uy;
                const int n = i == last ? first + 1 : i + 1;
                if (k_code == RWB_SOFT_ANCHOR && codes[n] == RWB_CONTROL) {
                    const float dn = std::hypot(x[i] - x[n], y[i] - y[n]);
                    x[n] = x[i] - dn * ux;
                    y[n] = y[i] - dn * uy;
                }
            }
        }
    }
}

// move_anchor_with_runs, optionally keeping a list of the moved flags it sets (1-based).
void move_anchor_marking(int16_t *codes, float *x, float *y, int first, int last, float tx, float ty, int k,
                         int32_t *moved, std::vector<int> *marked)
{
    // Indices here are 1-based and inclusive. An invalid range returns before any flag is cleared,
    // so moved and marked then still describe the previous call.
    if (first < 1 || last < first || k < first || k > last)
        return;
    const OneBased<int16_t> c(codes, last);
    const OneBased<float> xs(x, last);
    const OneBased<float> ys(y, last);
    const OneBased<int32_t> mv(moved, last);
    // With a list of the flags set so far, only those are cleared: the flags of the contour are then
    // all clear just as after clearing first..last, without a pass over the whole contour per anchor.
    if (marked == nullptr) {
        for (int i = first; i <= last; ++i)
            mv[i] = 0;
    } else {
        // This works only if the list holds every flag still set, so moved and marked must be
        // handed on together from one call to the next.
        for (int i : *marked)
            moved[i - 1] = 0;
        marked->clear();
    }
    // An index enters the list just when its flag goes from 0 to 1. Without that test the start
    // could be listed twice and later be repaired twice.
    auto mark = [&](int i) {
        if (marked != nullptr && mv[i] == 0)
            marked->push_back(i);
        mv[i] = 1;
    };
    mark(k);
    // Every walk below stays within one turn of the contour, whatever its codes.
    const int steps = last - first + 1;
    auto step = [&](int from, int side) {
        int next = from;
        next_index(first, last, side, from, next);
        return next;
    };
    // Steps to the next point that is not a control. The count in walked runs on across the calls
    // for one side, which is what ends the search on a contour made of controls alone.
    auto next_anchor = [&](int from, int side, int &walked) {
        int p = step(from, side);
        ++walked;
        while (c[p] == RWB_CONTROL && walked <= steps) {
            p = step(p, side);
            ++walked;
        }
        return p;
    };
    for (int side : {-1, 1}) {
        if (last - first < 2)
            break;
        // A straight segment on this side has no handles to stretch; it simply follows the anchor.
        const int neighbour = step(k, side);
        if (c[neighbour] != RWB_CONTROL)
            continue;
        int walked = 0;
        const int a1 = next_anchor(k, side, walked);
        // The chord of the first curve fixes the direction of the run: later curves join while
        // they keep going the same way in both x and y.
        const float cx = xs[a1] - xs[k], cy = ys[a1] - ys[k];
        int a = a1;
        int end = a1;
        while (walked <= steps) {
            const int b = next_anchor(a, side, walked);
            const int b_same = b == first ? last : b;
            // No control lies between a and b, so the next segment is straight and the run stops
            // at a.
            if (step(a, side) == b) {
                end = a;
                break;
            }
            // With a first chord of (10,5), a next chord of (8,-2) gives 5 * -2 = -10 and ends the
            // run at a. A zero product ends it as well, so a purely horizontal or vertical curve
            // is not joined to another.
            if (cx * (xs[b] - xs[a]) <= 0.0f || cy * (ys[b] - ys[a]) <= 0.0f) {
                end = a;
                break;
            }
            end = b;
            // A straight segment follows b, so b is still the end of the run but nothing past it
            // can join.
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
        // The scales divide by these spans. A run without width or height is left unstretched, as
        // is one that came round to k itself.
        const float old_dx = xs[end] - xs[k], old_dy = ys[end] - ys[k];
        if (old_dx == 0.0f || old_dy == 0.0f || end == k)
            continue;
        // The scaling holds the end of the run fixed and carries k to the target. With k at 0, the
        // end at 100 and tx 20, sx is 0.8: a handle at 30 goes to 100 - 70 * 0.8 = 44.
        const float sx = (xs[end] - tx) / old_dx;
        const float sy = (ys[end] - ty) / old_dy;
        int m = step(k, side);
        for (int n = 0; m != end && n < steps; ++n) {
            xs[m] = xs[end] + (xs[m] - xs[end]) * sx;
            ys[m] = ys[end] + (ys[m] - ys[end]) * sy;
            mark(m);
            // The start duplicates the closing point, so it takes the same position and is flagged
            // too.
            if (m == last) {
                xs[first] = xs[m];
                ys[first] = ys[m];
                mark(first);
            }
            m = step(m, side);
        }
    }
    // The anchor is set last because both sides measure their spans from its old position. If k is
    // either end of the contour, both ends get the target.
    xs[k] = tx;
    ys[k] = ty;
    if (k == first || k == last) {
        xs[first] = tx;
        ys[first] = ty;
        xs[last] = tx;
        ys[last] = ty;
    }
}

// Moves anchor point (0-based) of its contour and re-aligns the soft anchors the move touched.
void shift_one_anchor(int count, int16_t *codes, float *x, float *y, float dx, float dy, const int16_t *table,
                      int point, std::vector<int32_t> &moved, std::vector<int> &marked)
{
    int first = 0, last = 0, contour = 0;
    if (point < 0 || point >= count || contour_of_point(point, table, first, last, contour) != 0 || last >= count)
        return;
    move_anchor_marking(codes, x, y, first + 1, last + 1, x[point] + dx, y[point] + dy, point + 1, moved.data(),
                        &marked);
    // The anchor has moved; there are just no two separate neighbours to align it with.
    if (last - first < 2)
        return;
    // A moved handle can disturb a soft anchor that did not move itself, such as the fixed end of
    // a run, so the neighbours of moved controls are checked too. A refusal is ignored and leaves
    // that anchor as it is.
    auto repair = [&](int j) {
        const int prev = j == first ? last - 1 : j - 1;
        const int next = j == last ? first + 1 : j + 1;
        int refused = 0;
        if (codes[j] == RWB_SOFT_ANCHOR && moved[static_cast<size_t>(j)] != 0)
            realign_soft_anchor(codes, x, y, j + 1, first + 1, last + 1, refused);
        if (codes[j] == RWB_CONTROL && moved[static_cast<size_t>(j)] != 0) {
            if (codes[next] == RWB_SOFT_ANCHOR)
                realign_soft_anchor(codes, x, y, next + 1, first + 1, last + 1, refused);
            if (codes[prev] == RWB_SOFT_ANCHOR)
                realign_soft_anchor(codes, x, y, prev + 1, first + 1, last + 1, refused);
        }
    };
    // Only points whose moved flag is set take part in the repair: visiting just those, in index
    // order, repairs exactly as a pass over the whole contour does. When the move reached a good
    // part of the contour (a long smooth run), the pass is cheaper than sorting the list.
    if (marked.size() * sparse_repair > static_cast<size_t>(last - first + 1)) {
        // In a contour of 80 points, 11 marked points give 88 > 80 and take this full pass, while
        // 10 give 80 and take the sorted list.
        for (int j = first; j <= last; ++j)
            repair(j);
        return;
    }
    std::sort(marked.begin(), marked.end());
    for (int one_based : marked)
        repair(one_based - 1);
}

} // namespace

// Settles which handles go with the selected anchors and writes the result into the caller's
// selection. Unlike pair_start_and_closing it ties first and last together without comparing their
// coordinates.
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
        // The start is left out because the closing point stands in for it, carrying its anchor
        // type and, after the lines above, its flag.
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
                // Between two curves both handles travel with the anchor, which keeps them in
                // line. Where a straight segment meets a curve, a handle selected without the
                // segment's other end is dropped again, because shift_cubic_points places it along
                // the turned line itself.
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

// Puts the controls beside a soft anchor back on one line through it. Indices are 1-based. Finding
// no frame sets refused to 1; a frame that is not usable changes nothing and leaves refused at 0.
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
    const OneBased<int16_t> c(codes, last);
    const OneBased<float> xs(x, last);
    const OneBased<float> ys(y, last);
    const float angle = std::atan2(f.uy, f.ux);
    // The cosine of each difference shortens that side to its part along the common direction: a
    // length of 10 at 60 degrees becomes 5. The sign of the difference does not matter, as cosine
    // is even.
    const float d1 = angle_difference(f.a1, angle);
    const float d2 = angle_difference(f.a2, angle);
    c[f.s] = RWB_SOFT_ANCHOR;
    // One side goes against the direction and the other along it, which is what makes the joint
    // smooth. A side without a control is not touched.
    if (f.control_before) {
        xs[f.prev] = xs[f.s] - std::cos(d1) * f.b * f.ux;
        ys[f.prev] = ys[f.s] - std::cos(d1) * f.b * f.uy;
    }
    if (f.control_after) {
        xs[f.next] = xs[f.s] + std::cos(d2) * f.e * f.ux;
        ys[f.next] = ys[f.s] + std::cos(d2) * f.e * f.uy;
    }
}

// Without a list, each call clears the flags of the whole span first, so moved afterwards
// describes this one move.
void move_anchor_with_runs(int16_t *codes, float *x, float *y, const int &first, const int &last, const float &tx,
                           const float &ty, const int &k, int32_t *moved)
{
    move_anchor_marking(codes, x, y, first, last, tx, ty, k, moved, nullptr);
}


int outline_shift_points(int kind, int &count, int16_t *codes, float *x, float *y, int /*capacity*/, float dx,
                         float dy, int16_t *table, int table_capacity, int32_t *selection)
{
    if (kind == kind_quadratic) {
        pair_start_and_closing(x, y, table, selection, count);
        translate_selected(count, x, y, selection, dx, dy);
        rebuild(codes, x, y, count, table, table_capacity);
        return 0;
    }
    // Other kinds are turned away before selection, points or table are touched.
    if (kind != kind_cubic)
        return 1;
    // The selection must be settled first, since the shift reads it to choose its repairs, and the
    // table comes last because it describes the final positions. The caller's selection keeps the
    // added and dropped flags.
    extend_selection_for_move(codes, x, y, table, selection, count);
    shift_cubic_points(count, codes, x, y, dx, dy, table, selection);
    rebuild(codes, x, y, count, table, table_capacity);
    return 0;
}

int outline_shift_anchors(int kind, int &count, int16_t *codes, float *x, float *y, int /*capacity*/, float dx,
                          float dy, int16_t *table, int table_capacity, int32_t *selection)
{
    std::vector<int32_t> moved;
    try {
        // One entry is allocated even for an empty outline. If the memory is not available, 1 is
        // returned with the outline unchanged.
        moved.assign(static_cast<size_t>(count > 0 ? count : 1), 0);
    } catch (const std::exception &) {
        return 1;
    }
    extend_selection_for_move(codes, x, y, table, selection, count);
    int result = 0;
    if (kind == kind_cubic) {
        std::vector<int> marked;
        // Start and closing point are flagged together and one call moves both, so the start is
        // passed over; otherwise a dx of 10 would shift that place by 20. Selected controls do not
        // move on their own account here, only through their anchors.
        for (int i = 0; i < count; ++i)
            if (selected(selection, i) && codes[i] != RWB_CONTROL && codes[i] != RWB_START)
                shift_one_anchor(count, codes, x, y, dx, dy, table, i, moved, marked);
    } else if (kind == kind_quadratic) {
        translate_selected(count, x, y, selection, dx, dy);
    } else {
        result = 1;
    }
    rebuild(codes, x, y, count, table, table_capacity);
    return result;
}

// Moves one anchor given by its 0-based index. The kind is not consulted, the contour table is not
// rebuilt, and an index outside the outline leaves everything unchanged and still gives 0.
int outline_shift_anchor(int /*kind*/, int &count, int16_t *codes, float *x, float *y, int /*capacity*/, float dx,
                         float dy, int16_t *table, int /*table_capacity*/, int point)
{
    std::vector<int32_t> moved;
    try {
        moved.assign(static_cast<size_t>(count > 0 ? count : 1), 0);
    } catch (const std::exception &) {
        return 1;
    }
    std::vector<int> marked;
    shift_one_anchor(count, codes, x, y, dx, dy, table, point, moved, marked);
    return 0;
}
