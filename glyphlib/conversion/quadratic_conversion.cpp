// Quadratic-to-cubic conversion, implied on-curve points, and the emitting helpers shared with the
// cubic-to-digitization conversion.
#include "glyphlib/conversion/quadratic_conversion.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "glyphlib/buffer/internal/buffer_internal.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/conversion/digitization.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/geometry.h"
#include "glyphlib/font_formats.h"
#include "glyphlib/one_based.h"

using glyphlib::OneBased;
using glyphlib::set_status;
using glyphlib::usable_points;
using glyphlib::Vec2;

namespace {

// The cubic control factor of a quadratic segment, as the float the fonts were converted with.
constexpr float two_thirds = 0.6666667f;
// Units per em assumed when the caller gives none: the target then works in the digitization frame.
constexpr float default_target_units = 15000.0f;
// With neither units value given, the factor is 15000 / 2048, about 7.32.
constexpr float default_source_units = 2048.0f;
// A 16-bit units value of 0 means the quadratic fonts' usual 2048.
constexpr int zero_units_means = 2048;
// Entries around a point that tangent_angle may read past a contour's last point.
constexpr int neighbour_margin = 2;
// The number given to the converted character's header.
constexpr int converted_number = 101;
// Distance below which an on-curve point counts as implied by its controls.
constexpr float implied_tolerance = 1.0f;

// The start code is not included: linear emits the start before its loop, and ring recognises it
// by index.
bool on_curve(int16_t code)
{
    return code == RWB_ANCHOR || code == RWB_SOFT_ANCHOR;
}

// Three parallel arrays of equal length, zeroed on allocation. After a failed allocate some of
// them may already be sized, so the object should not be used.
struct Points {
    std::vector<int16_t> codes;
    std::vector<float> x;
    std::vector<float> y;

    [[nodiscard]] bool allocate(int n)
    {
        try {
            codes.assign(static_cast<size_t>(n), 0);
            x.assign(static_cast<size_t>(n), 0.0f);
            y.assign(static_cast<size_t>(n), 0.0f);
        } catch (const std::exception &) {
            return false;
        }
        return true;
    }
};

// Emits the cubic form of one contour into the out arrays.
class QuadContour {
public:
    // count and status are held by reference, so one object can walk contour after contour while
    // the caller's output count keeps growing.
    QuadContour(const int16_t *codes, const float *x, const float *y, int16_t *out_codes, float *out_x, float *out_y,
                int capacity, int &count, int &status)
        : codes_(codes), x_(x), y_(y), out_codes_(out_codes), out_x_(out_x), out_y_(out_y), capacity_(capacity),
          count_(count), status_(status)
    {
    }

    // The contour's last point is not a control point: walked as it stands.
    bool linear(int f, int l)
    {
        if (!emit(RWB_START, x_[f], y_[f]))
            return false;
        for (int i = f + 1; i <= l; ++i) {
            if (on_curve(codes_[i])) {
                // The kind comes from the preceding point, not from the input code: an on-curve
                // point after a control ends a curve and is soft, any other is a corner.
                if (!emit(is_control(i - 1) ? RWB_SOFT_ANCHOR : RWB_ANCHOR, x_[i], y_[i]))
                    return false;
            } else if (codes_[i] == RWB_CONTROL) {
                // Codes that are neither on-curve nor control emit nothing.
                const bool next_control = i + 1 <= l && is_control(i + 1);
                if (!control_segment(point(i - 1), is_control(i - 1), point(i), i + 1 <= l ? point(i + 1) : point(i),
                                     next_control))
                    return false;
            }
        }
        return true;
    }

    // The last point is a control point, so the start point is one as well: the contour is walked
    // as a ring from its first on-curve point (or the implied point after the start), once around.
    bool ring(int f, int l)
    {
        // A closing point that repeats the start is left out of the ring, otherwise the same
        // control would be walked twice.
        const bool closed = x_[f] == x_[l] && y_[f] == y_[l];
        std::vector<int> ring;
        for (int i = f; i <= (closed ? l - 1 : l); ++i)
            if (i == f || on_curve(codes_[i]) || codes_[i] == RWB_CONTROL)
                ring.push_back(i);
        const int n = static_cast<int>(ring.size());
        // The start carries the start code although it acts as a control here, so it is matched by
        // its index f.
        auto control_at = [&](int k) { return ring[static_cast<size_t>(k)] == f || codes_[ring[static_cast<size_t>(k)]] == RWB_CONTROL; };
        // Adding n before the second modulo keeps negative positions valid: with n = 4, k = -1
        // becomes 3.
        auto at = [&](int k) { return point(ring[static_cast<size_t>(((k % n) + n) % n)]); };
        if (n < 2)
            return emit(RWB_START, x_[f], y_[f]);
        int s = -1;
        for (int k = 0; k < n && s < 0; ++k)
            if (!control_at(k))
                s = k;
        auto ctrl = [&](int k) { return control_at(((k % n) + n) % n); };
        if (s >= 0) {
            if (!emit(RWB_START, at(s).x, at(s).y))
                return false;
        } else {
            // With no on-curve point at all, the walk begins midway between the first two
            // controls. Four controls (0,0), (2,0), (2,2), (0,2) start at (1,0) and give 1 + 4 * 3
            // = 13 points.
            const Vec2 m = mid(at(0), at(1));
            if (!emit(RWB_START, m.x, m.y))
                return false;
        }
        const int from = s >= 0 ? s : 0;
        // n steps from the starting position lead back to it, so the last step emits the point
        // that closes the contour.
        for (int step = 1; step <= n; ++step) {
            const int k = from + step;
            if (!ctrl(k)) {
                if (!emit(ctrl(k - 1) ? RWB_SOFT_ANCHOR : RWB_ANCHOR, at(k).x, at(k).y))
                    return false;
                continue;
            }
            // Without an on-curve start, the walk ends on the implied point it started from.
            if (s < 0 && step == n) {
                if (!control_segment(at(k - 1), true, at(k), at(k + 1), true))
                    return false;
                continue;
            }
            if (!control_segment(at(k - 1), ctrl(k - 1), at(k), at(k + 1), ctrl(k + 1)))
                return false;
        }
        return true;
    }

private:
    static Vec2 mid(Vec2 a, Vec2 b) { return (a + b) / 2.0f; }

    Vec2 point(int i) const { return {x_[i], y_[i]}; }
    bool is_control(int i) const { return codes_[i] == RWB_CONTROL; }

    bool emit(int16_t code, float px, float py)
    {
        // The factor is 1 because the cubic outline stays in source units; outline_convert applies
        // the scale later.
        emit_point(capacity_, 1.0f, code, px, py, count_, out_codes_, out_x_, out_y_, status_);
        return status_ == 0;
    }

    // Turns one control into a cubic segment. A neighbour that is itself a control is replaced by
    // the midpoint, the implied on-curve point. The segment's beginning is not emitted, since the
    // walk has already put it out.
    bool control_segment(Vec2 before, bool before_control, Vec2 c, Vec2 after, bool after_control)
    {
        const Vec2 a = before_control ? mid(before, c) : before;
        const Vec2 b = after_control ? mid(after, c) : after;
        float c1x = 0, c1y = 0, c2x = 0, c2y = 0;
        quad_segment_to_cubic(a.x, a.y, c.x, c.y, b.x, b.y, c1x, c1y, c2x, c2y);
        if (!emit(RWB_CONTROL, c1x, c1y) || !emit(RWB_CONTROL, c2x, c2y))
            return false;
        // Only an implied end point is emitted here. A real one is left to the caller's next step,
        // which would otherwise repeat it.
        return !after_control || emit(RWB_SOFT_ANCHOR, b.x, b.y);
    }

    OneBased<const int16_t> codes_;
    OneBased<const float> x_;
    OneBased<const float> y_;
    int16_t *out_codes_;
    float *out_x_;
    float *out_y_;
    int capacity_;
    int &count_;
    int &status_;
};

// Expects x already scaled but width still in source units. It also changes x: the outline is
// moved so that its smallest x becomes 0, and the offset survives as the left bearing.
void fill_header(float *header, int number, float width, float factor, int count, float *x, const int16_t *codes,
                 const float *y)
{
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    (void)coord_min_max(codes, x, count, xmin, xmax);
    (void)coord_min_max(codes, y, count, ymin, ymax);
    header[RWB_H_SECTION1] = 3;
    header[RWB_H_KVTNUMBER] = static_cast<float>(number);
    header[RWB_H_SECTION2] = 12;
    header[RWB_H_NUMDIGS] = static_cast<float>(count);
    header[RWB_H_YMIN] = ymin;
    header[RWB_H_YMAX] = ymax;
    header[RWB_H_TWIDTH] = width * factor;
    header[RWB_H_LSB] = xmin;
    header[RWB_H_CWIDTH] = xmax - xmin;
    // The three parts add up to the total width: with width 1000 and x from 50 to 650, the
    // bearings are 50 and 350 around a character width of 600.
    header[RWB_H_RSB] = header[RWB_H_TWIDTH] - header[RWB_H_LSB] - header[RWB_H_CWIDTH];
    // Without points there is no extent to measure, so the width is split evenly between the two
    // bearings.
    if (count == 0) {
        header[RWB_H_LSB] = header[RWB_H_TWIDTH] / 2;
        header[RWB_H_RSB] = header[RWB_H_LSB];
        if (header[RWB_H_TWIDTH] > header[RWB_H_LSB] + header[RWB_H_RSB])
            header[RWB_H_RSB] += 1;
    }
    header[RWB_H_XMIN] = 0;
    header[RWB_H_XMAX] = header[RWB_H_CWIDTH];
    for (int i = 0; i < count; ++i)
        x[i] -= xmin;
}

} // namespace

void emit_point(const int &capacity, const float &factor, const int16_t &code, const float &x, const float &y,
                int &count, int16_t *codes, float *xs, float *ys, int &status)
{
    // Status is reset on each call, so a caller must test it after every point or a later call
    // could hide a failure.
    status = 0;
    // The count rises even when the point does not fit. A caller that stops at the first failure
    // is left with capacity + 1.
    ++count;
    if (count > capacity || codes == nullptr || xs == nullptr || ys == nullptr) {
        status = contour_status_storage_full;
        return;
    }
    const auto k = static_cast<size_t>(count - 1);
    codes[k] = code;
    xs[k] = x * factor;
    ys[k] = y * factor;
}

// A negative n copies -n values starting from the last one, which allows a target that overlaps
// the source at a higher address. n = -3 copies indices 2, 1, 0.
void copy_floats(const float *source, int n, float *target)
{
    if (source == nullptr || target == nullptr)
        return;
    if (n >= 0) {
        for (int i = 0; i < n; ++i)
            target[i] = source[i];
    } else {
        for (int i = -n - 1; i >= 0; --i)
            target[i] = source[i];
    }
}

// Outputs are written while inputs are still being read, so they must not refer to the same
// variables.
void quad_segment_to_cubic(const float &ax, const float &ay, const float &cx, const float &cy, const float &bx,
                           const float &by, float &c1x, float &c1y, float &c2x, float &c2y)
{
    // Zero means that the three points are collinear. Both controls then go to the middle of the
    // chord, wherever c lies on the line: a = (0,0), c = (1,0), b = (6,0) gives (3,0) twice.
    const float cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (cross == 0.0f) {
        c1x = c2x = (ax + bx) / 2;
        c1y = c2y = (ay + by) / 2;
        return;
    }
    // Each control lies two thirds of the way from its end point to c, which reproduces the
    // quadratic up to rounding: a = (0,0), c = (3,3), b = (6,0) gives (2,2) and (4,2).
    c1x = ax + two_thirds * (cx - ax);
    c1y = ay + two_thirds * (cy - ay);
    c2x = bx + two_thirds * (cx - bx);
    c2y = by + two_thirds * (cy - by);
}

// Null input yields no points and status 0. On overflow the walk stops inside the contour, so the
// output may end with an incomplete one.
void quad_contours_to_cubic(const int16_t *table, const int16_t *codes, const float *x, const float *y,
                            int16_t *out_codes, float *out_x, float *out_y, const int &out_capacity, int &out_count,
                            int &status)
{
    out_count = 0;
    status = 0;
    if (table == nullptr || codes == nullptr || x == nullptr || y == nullptr)
        return;
    QuadContour contour(codes, x, y, out_codes, out_x, out_y, out_capacity, out_count, status);
    const OneBased<const int16_t> c(codes);
    // No contour count is read; the walk ends when contour_get first reports a nonzero status.
    for (int k = 1;; ++k) {
        int direction = 0, order = 0, f = 0, l = 0, get_status = 0;
        (void)contour_get(table, k, direction, order, f, l, get_status);
        if (get_status != 0)
            break;
        if (l < f)
            continue;
        // A control as last point means that the start is a control too, which needs the ring
        // walk. A contour of one point goes to linear, which emits just its start.
        const bool ok = c[l] == RWB_CONTROL && l > f ? contour.ring(f, l) : contour.linear(f, l);
        if (!ok)
            break;
    }
}

// Converts in place through scratch arrays, so the caller's points are replaced only after the
// conversion has succeeded and fits. The table has no such protection: it is rebuilt along the
// way, even if a later step fails.
int outline_convert(int16_t *codes, float *x, float *y, int &count, const int &capacity, int number, float width,
                    float *header, int16_t *table, int table_capacity, const char *target_code, int target_units,
                    int source_units, int &table_status)
{
    table_status = 0;
    if (codes == nullptr || x == nullptr || y == nullptr || header == nullptr || table == nullptr || count < 0 ||
        count > capacity)
        return contour_status_storage_full;
    Points scratch;
    // The conversion is told a capacity without the margin, so at least that many zeroed entries
    // remain behind the last point.
    if (!scratch.allocate(convert_scratch_points + neighbour_margin))
        return contour_status_storage_full;
    const float factor = (target_units > 0 ? static_cast<float>(target_units) : default_target_units) /
                         (source_units > 0 ? static_cast<float>(source_units) : default_source_units);

    (void)contour_table_build(codes, x, y, count, table, table_capacity, table_status);
    int result = table_status == 0 ? 0 : contour_status_storage_full;
    int n = count;
    // Fewer than two points form no segment: a lone point is scaled and keeps its code.
    if (result == 0 && count < 2) {
        if (count == 1) {
            x[0] *= factor;
            y[0] *= factor;
        }
    } else if (result == 0) {
        int status = 0;
        // From here n is the number of cubic points, no longer the caller's count.
        quad_contours_to_cubic(table, codes, x, y, scratch.codes.data(), scratch.x.data(), scratch.y.data(),
                               convert_scratch_points, n, status);
        if (status != 0) {
            result = status;
        } else {
            (void)contour_table_build(scratch.codes.data(), scratch.x.data(), scratch.y.data(), n, table,
                                      table_capacity, table_status);
            if (table_status != 0)
                result = contour_status_storage_full;
            // A null target code selects the plain cubic output.
            const bool to_digitization = target_code != nullptr && glyphlib::format::is_digitization(target_code);
            if (result != 0) {
                // the converted outline has more contours than the table holds
            } else if (to_digitization) {
                // Into a second area first: the caller's points stay as they were if it fails.
                Points digits;
                // Limiting the area to the caller's capacity means that a successful result fits
                // the caller's arrays without another check.
                if (!digits.allocate(std::min(capacity, convert_scratch_points))) {
                    result = contour_status_storage_full;
                } else {
                    int made = 0;
                    // The scratch points are still unscaled, so the factor is handed over here.
                    cubic_to_digitization(table, factor, scratch.codes.data(), scratch.x.data(), scratch.y.data(),
                                          digits.codes.data(), digits.x.data(), digits.y.data(),
                                          static_cast<int>(digits.codes.size()), made, status);
                    if (status != 0) {
                        result = status;
                        n = made;
                    } else {
                        n = made;
                        std::copy_n(digits.codes.begin(), n, codes);
                        copy_floats(digits.x.data(), n, x);
                        copy_floats(digits.y.data(), n, y);
                    }
                }
            } else if (n > capacity) {
                result = contour_status_storage_full;
            } else {
                std::copy_n(scratch.codes.begin(), n, codes);
                // On the cubic path this is the one place where the points are scaled.
                for (int i = 0; i < n; ++i) {
                    x[i] = scratch.x[static_cast<size_t>(i)] * factor;
                    y[i] = scratch.y[static_cast<size_t>(i)] * factor;
                }
            }
        }
    }
    // Written on failure as well, when it can differ from what the arrays hold or even exceed
    // capacity. Callers must check the result before using it.
    count = n;
    if (result == 0)
        fill_header(header, number, width, factor, count, x, codes, y);
    return result;
}

// Replaces the buffer's outline with its cubic form at the same scale. A failed conversion returns
// before the buffer's count and outline kind are updated.
int rwb_qq_to_be(rwb_buffer *buffer, int units)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    const int n = usable_points(buffer);
    // The contour walk treats both on-curve kinds alike and assigns new ones, so this does not
    // influence the kinds of the converted points.
    for (int i = 0; i < n; ++i)
        if (buffer->codes[static_cast<size_t>(i)] == RWB_ANCHOR)
            buffer->codes[static_cast<size_t>(i)] = RWB_SOFT_ANCHOR;
    // Only the low 16 bits of units count: 65536 becomes 0 and is then taken as 2048.
    int u = static_cast<int16_t>(units);
    if (u == 0)
        u = zero_units_means;
    int count = n;
    int table_status = 0;
    // Passing u as both target and source units makes the factor 1 for a positive u. The same u
    // also serves as the character's width.
    const int result = outline_convert(buffer->codes.data(), buffer->x.data(), buffer->y.data(), count,
                                       buffer->capacity, converted_number, static_cast<float>(u),
                                       buffer->header.data(), buffer->contours.data(),
                                       glyphlib::usable_contour_words(buffer), glyphlib::format::block_bezier, u, u,
                                       table_status);
    set_status(buffer, result);
    if (result != 0)
        return result;
    // The count comes back through the float header field written by fill_header, hence the
    // conversion and the clamp.
    buffer->count = std::clamp(static_cast<int>(buffer->header[RWB_H_NUMDIGS]), 0, buffer->capacity);
    (void)rwb_set_outline_kind(buffer, RWB_KIND_BE);
    // fill_header moved the outline to x = 0 and kept the offset as left bearing; adding it
    // returns the points to their original position. In an empty outline the bearing is half the
    // width, but there is no point to move.
    const float lsb = buffer->header[RWB_H_LSB];
    for (int i = 0; i < buffer->count; ++i)
        buffer->x[static_cast<size_t>(i)] += lsb;
    return RWB_OK;
}

// Builds the result in a separate area and copies it back at the end, so codes, points and count
// stay as they were on failure: 1 when memory runs out, 2 when the result exceeds capacity.
int qq_insert_implied_anchors(int &count, int16_t *codes, float *x, float *y, const int &capacity)
{
    if (count <= 0 || codes == nullptr || x == nullptr || y == nullptr)
        return 0;
    Points out;
    // Each point is followed by at most one inserted anchor, so twice the count is enough.
    if (!out.allocate(2 * count))
        return 1;
    const OneBased<const int16_t> c(codes, count);
    const OneBased<const float> xs(x, count);
    const OneBased<const float> ys(y, count);
    int m = 0;
    int contour_last = 0;
    for (int i = 1; i <= count; ++i) {
        if (c[i] == RWB_START) {
            // Finds the contour's last point as soon as its start is met, because the start's role
            // depends on that point's code.
            contour_last = i + 1;
            while (contour_last <= count && c[contour_last] != RWB_START)
                ++contour_last;
            --contour_last;
        }
        out.codes[static_cast<size_t>(m)] = c[i];
        out.x[static_cast<size_t>(m)] = xs[i];
        out.y[static_cast<size_t>(m)] = ys[i];
        ++m;
        // The last point has no successor to form a pair with.
        if (i == count)
            break;
        // Two neighbouring controls imply an on-curve point halfway: (0,0) and (4,2) give an
        // anchor at (2,1). A pair cannot span two contours, since the next one opens with a start
        // code.
        const bool both_controls = c[i] == RWB_CONTROL && c[i + 1] == RWB_CONTROL;
        // If the contour ends on a control, its start is a control as well despite the start code,
        // so the pair of start and first control also needs its midpoint.
        const bool control_start =
            c[i] == RWB_START && c[i + 1] == RWB_CONTROL && contour_last >= i && c[contour_last] == RWB_CONTROL;
        if (both_controls || control_start) {
            out.codes[static_cast<size_t>(m)] = RWB_ANCHOR;
            out.x[static_cast<size_t>(m)] = (xs[i] + xs[i + 1]) / 2;
            out.y[static_cast<size_t>(m)] = (ys[i] + ys[i + 1]) / 2;
            ++m;
        }
    }
    if (m > capacity)
        return 2;
    std::copy_n(out.codes.begin(), m, codes);
    copy_floats(out.x.data(), m, x);
    copy_floats(out.y.data(), m, y);
    count = m;
    return 0;
}

// Needs a control on both sides of an anchor, so one that directly follows a start point stays.
int qq_drop_implied_anchors(int &count, int16_t *codes, float *x, float *y)
{
    if (codes == nullptr || x == nullptr || y == nullptr)
        return 0;
    bool dropped = false;
    for (int i = 1; i <= count - 3; ++i) {
        const auto k = static_cast<size_t>(i);
        if (codes[k] != RWB_ANCHOR || codes[k - 1] != RWB_CONTROL || codes[k + 1] != RWB_CONTROL)
            continue;
        // The deviation must be below 1 in x and in y. This absorbs rounding: between controls at
        // 0 and 5 the middle is 2.5, and an anchor at 3 is off by 0.5 and goes.
        const float mx = (x[k - 1] + x[k + 1]) / 2;
        const float my = (y[k - 1] + y[k + 1]) / 2;
        if (std::fabs(x[k] - mx) < implied_tolerance && std::fabs(y[k] - my) < implied_tolerance) {
            // Code 0 marks the point for removal by compact_points. The neighbouring controls keep
            // their codes, so the test of the next anchor is not disturbed.
            codes[k] = 0;
            dropped = true;
        }
    }
    if (dropped)
        compact_points(count, codes, x, y);
    return 0;
}

namespace {

// Common frame of both public calls. An empty buffer or an outline of another kind is left alone
// and reported as success.
int run_on_quadratic(rwb_buffer *buffer, bool insert)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    // A local count is passed on, and the buffer's own count changes only after success. The
    // header is refreshed last because it depends on the new points.
    int n = usable_points(buffer);
    if (n == 0 || rwb_outline_kind(buffer) != static_cast<int>(RWB_KIND_QQ))
        return set_status(buffer, RWB_OK);
    const int result = insert ? qq_insert_implied_anchors(n, buffer->codes.data(), buffer->x.data(),
                                                          buffer->y.data(), buffer->capacity)
                              : qq_drop_implied_anchors(n, buffer->codes.data(), buffer->x.data(), buffer->y.data());
    set_status(buffer, result);
    if (result != 0)
        return result;
    buffer->count = n;
    return rwb_update_header(buffer, 0, 1);
}

} // namespace

int rwb_qq_insert_implied(rwb_buffer *buffer)
{
    return run_on_quadratic(buffer, true);
}

int rwb_qq_drop_implied(rwb_buffer *buffer)
{
    return run_on_quadratic(buffer, false);
}
