// The be, tv, ro and sb record codecs: coordinates stored relative to a minimum plus 1, scaled by
// the unit when the glyph outgrows 16-bit words, the point code in the signs of the two words.
#include "glyphlib/blockfile/outline_record_codecs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "glyphlib/blockfile/block_font_file.h"
#include "glyphlib/blockfile/internal/block_layer_internal.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/geometry.h"
#include "glyphlib/blockfile/record_header_view.h"

using namespace glyphlib;
using namespace glyphlib::block;

namespace {

// Turns a glyph's header values, contour table and point arrays into record words and back. The
// four exported codecs differ only in the format they hand to run_codec, which wraps the caller's
// arrays and picks encode or decode by direction. encode works in a fixed order: extremes, unit,
// contour table, record length, points, since the unit follows from the extremes and the length
// from the table. decode takes the unit and bases from the header values and the point count from
// the contour table, or for sb from the header. Header values are changed in place as the work
// goes on, so a failed call can leave them partly converted.
enum class outline_format { be, tv, ro, sb };

// The largest magnitude a 16-bit record word holds; above it the unit grows.
constexpr double word_range = 32767.0;
// A unit is stored in one word too.
constexpr long long max_unit = 32767;
// Words of the table's own length pair, which come before the first contour entry.
constexpr int contour_head = 2;
// Offsets within one contour entry; the position is a two-word pair that starts at pos_hi.
constexpr int pos_hi = 0, color = 4, num_points = 5;
// Contour lengths are one word, read unsigned.
constexpr long long max_contour_points = 65535;
// ro marks points without an x by this code on reading.
constexpr int16_t ro_no_x = -1;

// Views of the caller's arrays, not copies: writes through them reach the caller. encode fills
// count from the header values; decode works with its own count.
struct points_of {
    int16_t *codes;
    float *x;
    float *y;
    long long count;
};

// The word of a magnitude with the sign the point code asks for.
int16_t signed_word(double magnitude, bool negative)
{
    // A magnitude of 0 could not carry a sign, so the lower bound is 1. The upper bound is 32767
    // for both signs, which lets decode take the absolute value without a special case for -32768.
    const long long m = round_clamped(magnitude, 1, INT16_MAX);
    return static_cast<int16_t>(negative ? -m : m);
}

// Two signs give four combinations: start is (-, +), anchor (-, -), soft anchor (+, -), and all
// other codes (+, +), which code_of reads back as a control point. The two functions must change
// together.
void code_signs(int16_t code, bool &x_negative, bool &y_negative)
{
    x_negative = code == RWB_START || code == RWB_ANCHOR;
    y_negative = code == RWB_ANCHOR || code == RWB_SOFT_ANCHOR;
}

int16_t code_of(int xw, int yw)
{
    if (xw < 0)
        return yw < 0 ? RWB_ANCHOR : RWB_START;
    return yw < 0 ? RWB_SOFT_ANCHOR : RWB_CONTROL;
}

// be delimits contours by start points; the first contour starts at the first point whatever its code.
[[nodiscard]] int be_contours(const points_of &p, int16_t *table, int capacity)
{
    int status = 0;
    // Counts the contours before writing, because be_set_contour_entry needs the total for the
    // table's length. The count begins at 1 for the first point and later start points add to it,
    // so the first point's own code is not looked at.
    long long n = p.count > 0 ? 1 : 0;
    for (long long i = 1; i < p.count; ++i)
        n += p.codes[i] == RWB_START ? 1 : 0;
    if (n == 0)
        return be_set_contour_entry(0, 0, 0, 0, table, capacity, status);
    if (n > INT_MAX)
        return RWS_BLOCK_CAPACITY;
    long long first = 0;
    int k = 0;
    // Runs one step past the last point so that the final contour is closed too. With 5 points and
    // start codes at 0 and 3, the entries are position 3 with 3 points, then position 9 with 2
    // points.
    for (long long i = 1; i <= p.count; ++i) {
        if (i < p.count && p.codes[i] != RWB_START)
            continue;
        const long long points = i - first;
        if (points > max_contour_points)
            return RWS_BLOCK_CAPACITY;
        // The position is the contour's first x word in array 2, counted from 1: two length words
        // come first and each point takes two, so point 3 lies at 2 * 3 + 3 = 9.
        be_set_contour_entry(static_cast<int>(n), ++k, static_cast<int>(2 * first + 3), static_cast<int>(points), table,
                             capacity, status);
        if (status != 0)
            return status;
        first = i;
    }
    return RWS_BLOCK_OK;
}

// Sum of NumberOfPoints over the table's contours; -1 when the table runs past its capacity.
long long contour_points(const int16_t *table, int capacity)
{
    const const_word_area t(table, capacity);
    const long long length = read_pair(t, 0);
    // A length below the head or beyond the array means the table cannot be walked; a null table
    // ends here as well, since its view reads as 0.
    if (length < contour_head || length > static_cast<long long>(t.size))
        return -1;
    const long long n = (length - contour_head) / contour_entry_words;
    long long sum = 0;
    for (long long c = 0; c < n; ++c)
        sum += t.uget(contour_head + contour_entry_words * c + num_points);
    return sum;
}

[[nodiscard]] int encode(outline_format f, word_area pw, header_view h, int16_t *table, int table_capacity,
                         points_of p, long long point_capacity)
{
    if (!h.read_sections())
        return RWS_BLOCK_CAPACITY;
    p.count = h.whole(h.at(off_num_digs));
    if (p.count < 0 || p.count > point_capacity || table == nullptr ||
        (p.count > 0 && (p.codes == nullptr || p.x == nullptr || p.y == nullptr)))
        return RWS_BLOCK_CAPACITY;
    const long long count = p.count;
    const int n = static_cast<int>(count);

    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // be measures the extremes from the points and stores x_min as 0, so decoded x values start at
    // 0 rather than at the original left edge. The point arrays stay as they are; the minimum is
    // subtracted when the words are written.
    if (f == outline_format::be) {
        coord_min_max(p.codes, p.x, n, xmin, xmax);
        coord_min_max(p.codes, p.y, n, ymin, ymax);
        h.set(h.at(off_x_min), 0.0);
        h.set(h.at(off_x_max), round_half_away(static_cast<double>(xmax) - xmin));
        h.set(h.at(off_y_min), round_half_away(ymin));
        h.set(h.at(off_y_max), round_half_away(ymax));
    } else {
        // The other formats trust the header's x_min and shift the caller's x array itself, so
        // those values stay shifted after the call, even when a later check refuses the record.
        const float shift = h.get(h.at(off_x_min));
        for (long long i = 0; i < count; ++i)
            p.x[i] -= shift;
        h.set(h.at(off_x_max), static_cast<double>(h.get(h.at(off_x_max))) - shift);
        h.set(h.at(off_x_min), 0.0);
    }

    // Starting at 32767 keeps the unit at 1 for glyphs that fit. The extents get 1 added because
    // stored coordinates begin at 1, not 0.
    double m = word_range;
    for (long long i = 0; i < metric_count; ++i)
        m = std::fmax(m, std::fabs(static_cast<double>(h.get(h.at(off_first_metric + i)))));
    m = std::fmax(m, static_cast<double>(h.get(h.at(off_x_max))) - h.get(h.at(off_x_min)) + 1);
    m = std::fmax(m, static_cast<double>(h.get(h.at(off_y_max))) - h.get(h.at(off_y_min)) + 1);
    if (!std::isfinite(m) || m / word_range >= static_cast<double>(max_unit))
        return RWS_BLOCK_CAPACITY;
    // An m of exactly 32767 needs its own case, as the division would give 1 + 1 = 2. An m of
    // 40000 gives 1.22, truncated to 1, so the unit is 2.
    const long long unit = m == word_range ? 1 : trunc_clamped(m / word_range, 0, max_unit - 1) + 1;

    if (f != outline_format::be || unit != 1) {
        for (long long i = 0; i < metric_count; ++i) {
            const long long at = h.at(off_first_metric + i);
            h.set(at, round_half_away(static_cast<double>(h.get(at)) / static_cast<double>(unit)));
        }
    }
    h.set(h.at(off_unit), static_cast<double>(unit));

    long long contours = 0;
    switch (f) {
    case outline_format::be:
        if (const int s = be_contours(p, table, table_capacity); s != 0)
            return s;
        contours = contour_count(table);
        break;
    case outline_format::tv:
    case outline_format::ro: {
        int s = 0;
        contour_table_build(p.codes, p.x, p.y, n, table, table_capacity, s);
        if (s != 0)
            return s;
        h.set(h.at(off_num_digs), static_cast<double>(count));
        // Points before the first start point belong to no contour and would be lost on reading.
        if (contour_points(table, table_capacity) != count)
            return RWS_BLOCK_CAPACITY;
        contours = contour_count(table);
        break;
    }
    case outline_format::sb:
        // sb records carry no contours, but the array still needs its length pair, so an empty
        // table of 2 words is written.
        if (table_capacity < contour_head)
            return RWS_BLOCK_CAPACITY;
        contour_put_pair(table, contour_head);
        break;
    }

    const long long lp = 2 * count + 2;
    if (!pw.holds(0, lp))
        return RWS_BLOCK_CAPACITY;
    put_pair(pw, 0, lp);
    // Lc is read back from the table just built, so this must follow the switch. The length is
    // split like put_pair does: 2048 gives (0, 2048) and 2049 gives (1, 1).
    const long long lc = read_pair(const_word_area(table, table_capacity), 0);
    const long long length = 2 + h.la + h.lb + lc + lp;
    const long long hi = (length - 1) / block_words;
    h.set(RWB_H_LENGTH_HI, static_cast<double>(hi));
    h.set(RWB_H_LENGTH_LO, static_cast<double>(length - block_words * hi));

    const double u = static_cast<double>(unit);
    const double ybase = h.get(h.at(off_y_min));
    for (long long i = 0; i < count; ++i) {
        int16_t code = p.codes[i];
        // Other points have an x magnitude of at least 1, which leaves an x word of 0 free to mark
        // these. Their y is stored rounded, without unit, offset or code sign, and decode returns
        // it the same way.
        if (f == outline_format::ro && code < 0) {
            pw.set(2 + 2 * i, 0);
            pw.set(3 + 2 * i, static_cast<int16_t>(round_clamped(p.y[i], INT16_MIN, INT16_MAX)));
            continue;
        }
        // A soft anchor not preceded by a control point is written as a plain anchor. Only the
        // local code changes, so the test for the next point still sees the caller's codes.
        if (f == outline_format::be && code == RWB_SOFT_ANCHOR && (i == 0 || p.codes[i - 1] != RWB_CONTROL))
            code = RWB_ANCHOR;
        double xm = 0, ym = 0;
        if (f == outline_format::be) {
            // With xmin 100 and unit 2, x = 500 becomes 400 / 2 + 1 = 201, stored as -201 for a
            // start point; decode returns (201 - 1) * 2 = 400.
            xm = (static_cast<double>(p.x[i]) - xmin) / u + 1;
            ym = (static_cast<double>(p.y[i]) - ymin) / u + 1;
        } else {
            xm = static_cast<double>(p.x[i]) / u + 1;
            ym = static_cast<double>(p.y[i]) / u + 1 - ybase;
        }
        bool xneg = false, yneg = false;
        code_signs(code, xneg, yneg);
        pw.set(2 + 2 * i, signed_word(xm, xneg));
        pw.set(3 + 2 * i, signed_word(ym, yneg));
    }
    // A count above 32767 does not fit a signed word, so the negated contour count is stored
    // instead: 40000 points in 12 contours give -12. decode recovers the count by summing the
    // table, which sb lacks.
    if (f != outline_format::sb && count > INT16_MAX)
        h.set(h.at(off_num_digs), -static_cast<double>(contours));
    return RWS_BLOCK_OK;
}

[[nodiscard]] int decode(outline_format f, word_area pw, header_view h, const int16_t *table, int table_capacity,
                         points_of p, long long point_capacity)
{
    if (!h.read_sections())
        return RWS_BLOCK_READ_FAILED;
    const double u = static_cast<double>(h.whole(h.at(off_unit)));
    // The bases are taken before the loop below multiplies the metrics, because the point formulas
    // apply them in stored units and scale the result once.
    const double xbase = f == outline_format::be ? h.get(h.at(off_x_min)) : 0.0;
    const double ybase = h.get(h.at(off_y_min));
    for (long long i = 0; i < metric_count; ++i) {
        const long long at = h.at(off_first_metric + i);
        h.set(at, static_cast<double>(h.get(at)) * u);
    }
    long long count = 0;
    if (f == outline_format::sb) {
        // Without contour entries the header is the only source of the count, so a negative one
        // cannot be resolved.
        count = h.whole(h.at(off_num_digs));
        if (count < 0)
            return RWS_BLOCK_READ_FAILED;
    } else {
        count = contour_points(table, table_capacity);
        if (count < 0)
            return RWS_BLOCK_READ_FAILED;
        h.set(h.at(off_num_digs), static_cast<double>(count));
    }
    if (count > point_capacity || (count > 0 && (p.codes == nullptr || p.x == nullptr || p.y == nullptr)))
        return RWS_BLOCK_CAPACITY;
    const long long lp = read_pair(pw, 0);
    // Lp may exceed what the points need, but must cover them and lie within the array; this is
    // checked before any point is written.
    if (lp < 2 + 2 * count || !pw.holds(0, lp))
        return RWS_BLOCK_READ_FAILED;
    for (long long i = 0; i < count; ++i) {
        const int xw = pw.get(2 + 2 * i);
        const int yw = pw.get(3 + 2 * i);
        if (f == outline_format::ro && xw == 0) {
            p.codes[i] = ro_no_x;
            p.x[i] = 0.0f;
            p.y[i] = static_cast<float>(yw);
            continue;
        }
        p.codes[i] = code_of(xw, yw);
        p.x[i] = to_float((std::abs(xw) - xbase - 1) * u);
        p.y[i] = to_float((std::abs(yw) + ybase - 1) * u);
    }
    // be and tv values are now full size, so their unit becomes 1; ro and sb keep the record's
    // unit in the header values.
    if (f == outline_format::be || f == outline_format::tv)
        h.set(h.at(off_unit), 1.0);
    return RWS_BLOCK_OK;
}

[[nodiscard]] int run_codec(outline_format f, int direction, int16_t *point_words, int point_word_capacity, float *header,
              int16_t *contours, int contour_capacity, int16_t *codes, float *x, float *y, int point_capacity,
              int &status)
{
    const word_area pw(point_words, point_word_capacity);
    const header_view h(header);
    const points_of p{codes, x, y, 0};
    // A negative capacity counts as 0, so just an empty glyph passes.
    const long long capacity = std::max(point_capacity, 0);
    if (direction == RWS_ENCODE)
        status = encode(f, pw, h, contours, contour_capacity, p, capacity);
    else if (direction == RWS_DECODE)
        status = decode(f, pw, h, contours, contour_capacity, p, capacity);
    else
        status = RWS_BLOCK_CAPACITY;
    return status;
}

} // namespace

int be_set_contour_entry(int contours, int k, int position, int points, int16_t *table, int capacity, int &status)
{
    status = RWS_BLOCK_OK;
    const word_area t(table, capacity);
    if (contours <= 0) {
        if (!t.holds(0, contour_head)) {
            status = RWS_BLOCK_CAPACITY;
            return status;
        }
        put_pair(t, 0, contour_head);
        return status;
    }
    // Dividing the capacity instead of multiplying the contour count keeps the test clear of int
    // overflow for large counts.
    if ((capacity - contour_head) / contour_entry_words < contours || k < 1 || k > contours) {
        status = RWS_BLOCK_CAPACITY;
        return status;
    }
    // The length for all contours is written on every call, so entries may be set in any order,
    // but the table is complete only once each k has been set.
    put_pair(t, 0, contour_head + static_cast<long long>(contour_entry_words) * contours);
    const long long at = contour_head + static_cast<long long>(contour_entry_words) * (k - 1);
    put_pair(t, at + pos_hi, position);
    t.set(at + color, 0);
    // Counts above 32767 wrap to negative words, 40000 to -25536, and contour_points reads them
    // back unsigned.
    t.set(at + num_points, wrap_to_word(points));
    return status;
}

int be_record_codec(int direction, int16_t *point_words, int point_word_capacity, float *header, int16_t *contours,
                    int contour_capacity, int16_t *codes, float *x, float *y, int point_capacity, int &status)
{
    return run_codec(outline_format::be, direction, point_words, point_word_capacity, header, contours,
                     contour_capacity, codes, x, y, point_capacity, status);
}

int tv_record_codec(int direction, int16_t *point_words, int point_word_capacity, float *header, int16_t *contours,
                    int contour_capacity, int16_t *codes, float *x, float *y, int point_capacity, int &status)
{
    return run_codec(outline_format::tv, direction, point_words, point_word_capacity, header, contours,
                     contour_capacity, codes, x, y, point_capacity, status);
}

int ro_record_codec(int direction, int16_t *point_words, int point_word_capacity, float *header, int16_t *contours,
                    int contour_capacity, int16_t *codes, float *x, float *y, int point_capacity, int &status)
{
    return run_codec(outline_format::ro, direction, point_words, point_word_capacity, header, contours,
                     contour_capacity, codes, x, y, point_capacity, status);
}

int sb_record_codec(int direction, int16_t *point_words, int point_word_capacity, float *header, int16_t *contours,
                    int contour_capacity, int16_t *codes, float *x, float *y, int point_capacity, int &status)
{
    return run_codec(outline_format::sb, direction, point_words, point_word_capacity, header, contours,
                     contour_capacity, codes, x, y, point_capacity, status);
}
