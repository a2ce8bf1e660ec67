// Runs the stages of the Torvek-to-Bezier conversion on one character buffer.
#include "glyphlib/conversion/torvek_to_bezier.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "glyphlib/buffer/internal/buffer_internal.h"
#include "glyphlib/conversion/conic_fit.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/conversion/curve_run_geometry.h"
#include "glyphlib/conversion/curve_smoothing.h"
#include "glyphlib/conversion/digitization_cleanup.h"
#include "glyphlib/numeric.h"
#include "glyphlib/buffer/outline_transform.h"

using glyphlib::OneBased;
using glyphlib::set_status;

namespace {

// Every stage works in a frame of this many units per body size; their tolerances are given in it.
constexpr float working_units = 15000.0f;
// In working units: for a body size of 1000 this is 1/15 of a font unit.
constexpr float thin_tolerance = 1.0f;
constexpr float end_zone_percent = 30.0f;
// Also in working units, a thousandth of the body size: one font unit when the body size is 1000.
constexpr float conic_tolerance = 15.0f;
constexpr int smooth_insert_and_move = 2;
constexpr int orient_contours = 0;
// Values beyond this in the working frame are no glyph's: the integer metrics would overflow.
constexpr float max_working_value = 1.0e7f;
constexpr int refused = RWB_NOT_AVAILABLE;
constexpr int min_working_points = 2;

// Tests the value as it will be after scaling. With 1000 units the factor is 15, so magnitudes up
// to about 666,666 pass; NaN and infinities fail.
bool workable(float v, float factor)
{
    return std::isfinite(v) && std::fabs(v * factor) <= max_working_value;
}

// Checks the header values from RWB_H_TWIDTH through RWB_H_YMAX and all points before anything is
// scaled, so a refusal leaves the outline as it came. The loop depends on the order of those
// header indices.
bool input_workable(const rwb_buffer *b, int n, float factor)
{
    for (int i = RWB_H_TWIDTH; i <= RWB_H_YMAX; ++i)
        if (!workable(b->header[static_cast<size_t>(i)], factor))
            return false;
    for (int i = 0; i < n; ++i)
        if (!workable(b->x[static_cast<size_t>(i)], factor) || !workable(b->y[static_cast<size_t>(i)], factor))
            return false;
    return true;
}

// LSB, CWidth and RSB rounded so that they add up to the rounded advance width; the ones with the
// largest residue take the difference (ties: LSB, then RSB, then CWidth).
void whole_metrics(std::vector<float> &h)
{
    const long long tw = glyphlib::round_clamped(h[RWB_H_TWIDTH], -(1LL << 40), 1LL << 40);
    h[RWB_H_TWIDTH] = static_cast<float>(tw);
    const float lsb = h[RWB_H_LSB], cwidth = h[RWB_H_CWIDTH], rsb = h[RWB_H_RSB];
    long long l = glyphlib::round_clamped(lsb, -(1LL << 40), 1LL << 40);
    long long c = glyphlib::round_clamped(cwidth, -(1LL << 40), 1LL << 40);
    long long r = glyphlib::round_clamped(rsb, -(1LL << 40), 1LL << 40);
    // Each pass moves one value by 1 towards tw, so the loop ends after as many passes as the sums
    // differ. Widths 3.4, 3.3 and 3.3 with tw = 10 round to 9; LSB has the largest residue and
    // becomes 4. Residues are computed anew each pass, which spreads a larger difference over the
    // three.
    while (l + c + r != tw) {
        const float dl = lsb - static_cast<float>(l);
        const float dc = cwidth - static_cast<float>(c);
        const float dr = rsb - static_cast<float>(r);
        if (l + c + r < tw) {
            if (dl >= dc && dl >= dr)
                ++l;
            else if (dr >= dc)
                ++r;
            else
                ++c;
        } else {
            // Too large a sum is taken from the value rounded up furthest: 3.6, 3.7 and 2.7 round
            // to 11, and LSB, with residue -0.4, drops to 3.
            if (dl <= dc && dl <= dr)
                --l;
            else if (dr <= dc)
                --r;
            else
                --c;
        }
    }
    h[RWB_H_LSB] = static_cast<float>(l);
    h[RWB_H_CWIDTH] = static_cast<float>(c);
    h[RWB_H_RSB] = static_cast<float>(r);
}

// The first six arrays are working storage for the stages. The out arrays take the conic result
// apart from the points it is computed from, and are then moved into the buffer.
struct Scratch {
    std::vector<float> tx, ty, v, cx, cy, cl;
    std::vector<int16_t> out_codes;
    std::vector<float> out_x, out_y;
};

// Checks and allocations come first; rwb_scale then takes the buffer into the working frame, and
// only the last rwb_scale takes it back. An error returned in between leaves the coordinates in
// the working frame.
int convert(rwb_buffer *buffer, int units)
{
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    if (units <= 0)
        return set_status(buffer, refused);
    const float factor = working_units / static_cast<float>(units);
    int n = glyphlib::usable_points(buffer);
    if (!input_workable(buffer, n, factor))
        return set_status(buffer, refused);

    // Gives the stages room for at least twice the points: capacity 1000 stays 1000 for 400 points
    // and becomes 1200 for 600.
    int c = buffer->capacity;
    if (n >= buffer->capacity / 2)
        c = 2 * n;
    // The stages address their arrays from point 1: a shrunk-away buffer still gets that much.
    c = std::max(c, min_working_points);
    // Smoothing inserts points into the buffer's own arrays up to c: they must hold that many.
    if (c > buffer->capacity) {
        // Growing can move the point arrays, so the pointers into them are taken further down.
        const int grown = rwb_resize(buffer, 1, c);
        if (grown != RWB_OK)
            return grown;
    }
    Scratch s;
    try {
        // Sized by c and not by n, because smoothing can raise n up to c.
        const auto size = static_cast<size_t>(c);
        for (std::vector<float> *array : {&s.tx, &s.ty, &s.v, &s.cx, &s.cy, &s.cl, &s.out_x, &s.out_y})
            array->assign(size, 0.0f);
        s.out_codes.assign(size, 0);
    } catch (const std::exception &) {
        return set_status(buffer, RWB_NO_MEMORY);
    }

    rwb_scale(buffer, 1, factor, factor);
    // The left edge is taken in the working frame before thinning and smoothing touch the points,
    // and is added back to the finished outline. It stays 0 without points.
    float xmin0 = 0.0f;
    for (int i = 0; i < n; ++i)
        xmin0 = i == 0 ? buffer->x[0] : std::min(xmin0, buffer->x[static_cast<size_t>(i)]);

    std::vector<float> &h = buffer->header;
    int16_t *table = buffer->contours.data();
    const int table_words = glyphlib::usable_contour_words(buffer);
    (void)thin_points(n, buffer->codes.data(), buffer->x.data(), buffer->y.data(), thin_tolerance, table);
    // The count is kept in the buffer and in the header, and both are updated after every stage
    // that can change it: tv_to_conics receives the header and the table, but not n.
    buffer->count = n;
    h[RWB_H_NUMDIGS] = static_cast<float>(n);
    // A contour the table cannot list would be left out of every later stage.
    const int listed = contour_table_from_types(buffer->codes.data(), n, table, table_words);
    if (listed != 0)
        return set_status(buffer, listed);

    const CurveArrays a{OneBased<int16_t>(buffer->codes.data(), c), OneBased<float>(buffer->x.data(), c),
                        OneBased<float>(buffer->y.data(), c),    OneBased<float>(s.tx.data(), c),
                        OneBased<float>(s.ty.data(), c),         OneBased<float>(s.v.data(), c),
                        OneBased<float>(s.cx.data(), c),         OneBased<float>(s.cy.data(), c),
                        OneBased<float>(s.cl.data(), c)};
    // c is the limit for inserted points, and n comes back as the new count.
    const int smoothed = tv_smooth_curve_runs(a, h.data(), table, table_words, c, smooth_insert_and_move, n,
                                              end_zone_percent);
    buffer->count = n;
    h[RWB_H_NUMDIGS] = static_cast<float>(n);
    // Inserted points shift the contours behind them, so the table is built again before the conic
    // fitting reads it.
    const int relisted = contour_table_from_types(buffer->codes.data(), n, table, table_words);
    if (smoothed != 0 || relisted != 0)
        return set_status(buffer, contour_status_storage_full);

    // Rounding happens in the working frame, so the metrics need not be whole in font units: 7501
    // at a body size of 1000 goes back to about 500.07.
    whole_metrics(h);

    int m = 0;
    int status = 0;
    (void)tv_to_conics(h.data(), table, table_words, 1.0f, a, s.out_codes.data(), s.out_x.data(), s.out_y.data(), c,
                       m, conic_tolerance, orient_contours, status);
    if (status != 0)
        return set_status(buffer, status);

    // Done only once the fitting has succeeded. The buffer now has other arrays, so a must not be
    // used after this.
    if (!glyphlib::install_point_arrays(buffer, std::move(s.out_codes), std::move(s.out_x), std::move(s.out_y)))
        return set_status(buffer, RWB_NO_MEMORY);
    buffer->count = m;
    h[RWB_H_NUMDIGS] = static_cast<float>(m);
    rwb_cntobe(buffer);
    // Runs over m, the count from the fitting, and so relies on rwb_cntobe keeping the number of
    // points. xmin0 is in working units and must be added before scaling back.
    for (int i = 0; i < m; ++i)
        buffer->x[static_cast<size_t>(i)] += xmin0;
    const float back = static_cast<float>(units) / working_units;
    rwb_scale(buffer, 1, back, back);
    return set_status(buffer, RWB_OK);
}

} // namespace

int rwb_tv_to_be(rwb_buffer *buffer, int units)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    buffer->status = RWB_OK;
    try {
        return convert(buffer, units);
    } catch (const std::exception &) {
        // Any standard exception from a stage ends here and is reported as missing storage, so
        // none of them reaches the caller.
        return set_status(buffer, RWB_NO_MEMORY);
    }
}
