// Builds, reads and walks contour tables; the builder never writes past the capacity it is given.
#include "glyphlib/buffer/contour_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/geometry.h"
#include "glyphlib/numeric.h"
#include "glyphlib/one_based.h"

using glyphlib::OneBased;

namespace {

// Box words of the nesting pass hold coordinates scaled into this range so that they fit 16 bits.
constexpr float box_range = 30000.0f;
// Endpoints closer than this count as the same point when the orientation is taken.
constexpr float closed_tolerance = 0.01f;
// Points sampled per contour for the nesting test.
constexpr int nesting_samples = 5;

// Word offsets inside one contour's six words in the first pass, before they take their final meanings.
constexpr int tmp_count = 0, tmp_x_min = 1, tmp_x_max = 2, tmp_state = 3, tmp_y_min = 4, tmp_y_max = 5;
// Marks for the state word: whether a contour's first and last points coincide exactly.
// contour_nesting reads them and passes over open contours.
constexpr int16_t tmp_closed = -1;
constexpr int16_t tmp_open = -2;

// c counts from 1 and is not checked here. With 2 length words and 6 words per contour, contour 3
// begins at word 2 + 6 * 2 = 14.
int16_t *contour_words(int16_t *table, int c)
{
    return table + contour_table_length_words + contour_entry_words * (c - 1);
}

const int16_t *contour_words(const int16_t *table, int c)
{
    return table + contour_table_length_words + contour_entry_words * (c - 1);
}

// Counts and pair halves may use all 16 bits. Widened as signed, a stored 40000 would come back as
// -25536.
int unsigned_word(int16_t w)
{
    return static_cast<uint16_t>(w);
}

} // namespace

// Subtracting 1 before the division keeps the low word of a positive value between 1 and the base:
// a value equal to the base is stored as (0, base), the next one as (1, 1). Zero is stored as (0,
// 0).
void contour_put_pair(int16_t *words, int value)
{
    const int hi = value > 0 ? (value - 1) / contour_pair_base : 0;
    const int lo = value - contour_pair_base * hi;
    words[0] = static_cast<int16_t>(hi);
    words[1] = static_cast<int16_t>(lo);
}

int contour_read_pair(const int16_t *words)
{
    return unsigned_word(words[0]) * contour_pair_base + unsigned_word(words[1]);
}

int contour_count(const int16_t *table)
{
    if (table == nullptr)
        return 0;
    const int length = contour_read_pair(table);
    return length < contour_table_length_words ? 0 : (length - contour_table_length_words) / contour_entry_words;
}

// Works in two passes over the same six words per contour. The first finds the contours and leaves
// their point count, scaled box and closed mark there; contour_nesting turns these into orders;
// the second replaces what is left with the final entry. Failure shows in status alone, since the
// return value is 0 on every path.
int contour_table_build(const int16_t *codes, const float *x, const float *y, const int &n, int16_t *table,
                        const int &capacity, int &status)
{
    status = 0;
    // Without room for the length words nothing can be written, so here the table stays untouched.
    // The later failures do leave a valid, empty table.
    if (table == nullptr || capacity < contour_table_length_words) {
        status = contour_status_storage_full;
        return 0;
    }
    const int count = (codes == nullptr || x == nullptr || y == nullptr) ? 0 : std::max(n, 0);
    if (count == 0) {
        contour_put_pair(table, contour_table_length_words);
        return 0;
    }
    if (count == 1) {
        if (capacity < contour_table_length_words + contour_entry_words) {
            status = contour_status_storage_full;
            contour_put_pair(table, contour_table_length_words);
            return 0;
        }
        // The same entry the general path would give a lone start point: length 2 + 6 = 8,
        // position 3, one point, and no direction, order or color.
        const int16_t single[] = {0, 8, 0, 3, 0, 0, 0, 1};
        std::copy(std::begin(single), std::end(single), table);
        return 0;
    }

    const OneBased<const int16_t> c(codes, count);
    const OneBased<const float> xs(x, count);
    const OneBased<const float> ys(y, count);

    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    (void)coord_min_max(codes, x, count, xmin, xmax);
    (void)coord_min_max(codes, y, count, ymin, ymax);
    // m becomes the largest absolute coordinate, and s the divisor that brings it into the box
    // range: 60000 gives s = 2 and a box word of 30000. Smaller glyphs keep s = 1. The negated
    // test also turns a NaN scale into 1.
    float m = xmax;
    if (std::fabs(xmin) > m)
        m = std::fabs(xmin);
    if (ymax > m)
        m = ymax;
    if (std::fabs(ymin) > m)
        m = std::fabs(ymin);
    float s = m / box_range;
    if (!(s > 1.0f))
        s = 1.0f;

    // Points ahead of the first start code belong to no contour. They are skipped here but still
    // count in the positions written later.
    int start = 1;
    while (start <= count && c[start] != RWB_START)
        ++start;
    if (start > count) {
        contour_put_pair(table, contour_table_length_words);
        return 0;
    }

    const int max_contours = (capacity - contour_table_length_words) / contour_entry_words;
    int contours = 0;
    for (int f = start; f <= count;) {
        int l = f + 1;
        while (l <= count && c[l] != RWB_START)
            ++l;
        --l; // last point of this contour
        const int k = l - f + 1;
        ++contours;
        if (contours > max_contours || k > contour_points_limit) {
            // Read without looking at the status, an incomplete table would describe points that
            // are not there; an empty one describes none.
            status = contour_status_storage_full;
            contour_put_pair(table, contour_table_length_words);
            return 0;
        }
        float bx0 = xs[f], bx1 = xs[f], by0 = ys[f], by1 = ys[f];
        for (int i = f + 1; i <= l; ++i) {
            bx0 = std::min(bx0, xs[i]);
            bx1 = std::max(bx1, xs[i]);
            by0 = std::min(by0, ys[i]);
            by1 = std::max(by1, ys[i]);
        }
        int16_t *w = contour_words(table, contours);
        w[tmp_count] = static_cast<int16_t>(static_cast<uint16_t>(k));
        w[tmp_x_min] = glyphlib::round_to_word(bx0 / s);
        w[tmp_x_max] = glyphlib::round_to_word(bx1 / s);
        // This comparison is exact, while contour_orientation accepts a small gap. A contour whose
        // ends differ by 0.005 therefore gets a direction, but is left out of the nesting and
        // keeps order 0.
        w[tmp_state] = (xs[f] == xs[l] && ys[f] == ys[l]) ? tmp_closed : tmp_open;
        w[tmp_y_min] = glyphlib::round_to_word(by0 / s);
        w[tmp_y_max] = glyphlib::round_to_word(by1 / s);
        f = l + 1;
    }

    contour_put_pair(table, contour_entry_words * contours + contour_table_length_words);
    // contour_nesting takes a 0-based start. It has to run before the second pass, which
    // overwrites the counts and boxes it reads.
    const int start0 = start - 1;
    (void)contour_nesting(x, y, start0, table, contours);

    int f0 = start0;
    for (int k = 1; k <= contours; ++k) {
        int16_t *w = contour_words(table, k);
        // Must be read before the next statement, because the position pair takes over the word
        // that holds the count. Positions advance by two per point from 3: with 4 points ahead, a
        // contour gets 2 * 4 + 3 = 11.
        const int points = unsigned_word(w[tmp_count]);
        contour_put_pair(w + contour_entry_position_hi, 2 * f0 + 3);
        float direction = 0.0f;
        int orientation_status = 0;
        (void)contour_orientation(codes, x, y, f0 + 1, f0 + points, direction, orientation_status);
        // A contour with a gap between its ends, or with a single point, has no orientation and is
        // stored with direction 0.
        w[contour_entry_direction] = orientation_status == 0 ? static_cast<int16_t>(direction > 0.0f ? 1 : -1) : 0;
        w[contour_entry_color] = 0;
        w[contour_entry_points] = static_cast<int16_t>(static_cast<uint16_t>(points));
        f0 += points;
    }
    return 0;
}

// Finds the range by adding up the point counts of the entries before c: with contours of 4 and 3
// points, contour 2 gives first 5 and last 7. A c outside the table sets status 1 and leaves the
// other outputs as they were.
int contour_get(const int16_t *table, const int &c, int &direction, int &order, int &first, int &last,
                int &status)
{
    const int n = contour_count(table);
    if (c < 1 || c > n) {
        status = 1;
        return 0;
    }
    status = 0;
    int f = 1;
    for (int k = 1; k < c; ++k)
        f += unsigned_word(contour_words(table, k)[contour_entry_points]);
    const int16_t *w = contour_words(table, c);
    first = f;
    last = f + unsigned_word(w[contour_entry_points]) - 1;
    direction = w[contour_entry_direction];
    order = w[contour_entry_order];
    return 0;
}

// Treats last as a repeat of first, so a walk passes that place once per round. For points 1 to 5,
// direction 1 goes 1, 2, 3, 4, 5, 2 and direction -1 goes 5, 4, 3, 2, 5. A current point out of
// range, or another direction in a longer contour, leads to last.
int contour_step(const int &first, const int &last, const int &direction, const int &current, int &next)
{
    if (current < first || current > last)
        next = last;
    else if (first == last)
        next = first;
    else if (direction == 1)
        next = (current == first || current == last) ? first + 1 : current + 1;
    else if (direction == -1) {
        if (current == first || current == last)
            next = last - 1;
        else if (current == first + 1)
            next = last;
        else
            next = current - 1;
    } else
        next = last;
    return 0;
}

// Takes the sign of the summed cross products, which is twice the enclosed area and positive for
// counterclockwise travel with y upward. The square (0,0), (10,0), (10,10), (0,10), (0,0) sums to
// 200 and gives 1; reversed it gives -1. Zero area counts as 1. With a nonzero status, direction
// is not set.
int contour_orientation(const int16_t *codes, const float *x, const float *y, const int &first, const int &last,
                        float &direction, int &status)
{
    if (last <= first || first < 1 || codes == nullptr || x == nullptr || y == nullptr) {
        status = 2;
        return 0;
    }
    const OneBased<const int16_t> c(codes);
    const OneBased<const float> xs(x);
    const OneBased<const float> ys(y);
    if (std::fabs(xs[first] - xs[last]) > closed_tolerance || std::fabs(ys[first] - ys[last]) > closed_tolerance) {
        status = 1;
        return 0;
    }
    status = 0;
    float area = 0.0f;
    for (int i = first; i <= last - 1; ++i) {
        if (c[i] < 0)
            continue;
        // A removed point is stepped over; a removed closing point would lead out of the
        // contour, and the start point it repeats ends the edge instead.
        int j = i + 1;
        if (c[j] < 0 && i + 2 <= last)
            j = i + 2;
        area += xs[i] * ys[j] - xs[j] * ys[i];
    }
    direction = area >= 0.0f ? 1.0f : -1.0f;
    return 0;
}

// An order is the number of closed contours that hold more than half of a contour's sample points,
// so an outermost one gets 0 and a hole directly inside it 1. The entries must still hold their
// first-pass words.
int contour_nesting(const float *x, const float *y, const int &start, int16_t *table, const int &count)
{
    if (table == nullptr || count <= 0 || x == nullptr || y == nullptr)
        return 0;
    struct Span {
        int first = 0; // 0-based
        int last = 0;
        bool closed = false;
    };
    std::vector<Span> spans(static_cast<size_t>(count));
    int f = start;
    for (int k = 1; k <= count; ++k) {
        const int16_t *w = contour_words(table, k);
        const int points = unsigned_word(w[tmp_count]);
        Span &s = spans[static_cast<size_t>(k - 1)];
        s.first = f;
        s.last = f + points - 1;
        s.closed = w[tmp_state] == tmp_closed;
        f += points;
    }
    // A cheap test that spares the point tests for contours lying apart. Touching boxes count as
    // overlapping.
    auto overlaps = [&](int a, int b) {
        const int16_t *wa = contour_words(table, a);
        const int16_t *wb = contour_words(table, b);
        return wa[tmp_x_min] <= wb[tmp_x_max] && wb[tmp_x_min] <= wa[tmp_x_max] && wa[tmp_y_min] <= wb[tmp_y_max] &&
               wb[tmp_y_min] <= wa[tmp_y_max];
    };

    // Orders go to the side first: the tests read the box words, which the Order word does not touch,
    // but every contour must be judged against the others' closed state, not their results.
    std::vector<int16_t> orders(static_cast<size_t>(count), 0);
    for (int a = 1; a <= count; ++a) {
        const Span &sa = spans[static_cast<size_t>(a - 1)];
        if (!sa.closed)
            continue;
        // The span leaves out the closing point, which would sample the start twice. With 11
        // points it is 10, and the 5 samples fall at offsets 0, 2, 4, 6 and 8; at least 3 must be
        // inside.
        const int span = sa.last - sa.first;
        const int samples = std::min(span, nesting_samples);
        const int half = samples / 2;
        int nesting = 0;
        for (int b = 1; b <= count; ++b) {
            const Span &sb = spans[static_cast<size_t>(b - 1)];
            if (b == a || !sb.closed || !overlaps(a, b))
                continue;
            int inside = 0;
            for (int j = 1; j <= samples; ++j) {
                const float offset = static_cast<float>(span) * static_cast<float>(j - 1) / static_cast<float>(samples);
                const int p = sa.first + glyphlib::round_to_int(offset);
                // Starts as outside, so a call that leaves the result unset adds nothing to the
                // count.
                int result = 1;
                (void)point_in_contour(x, y, sb.first + 1, sb.last + 1, x[p], y[p], result);
                if (result != 1)
                    ++inside;
            }
            if (inside > half)
                ++nesting;
        }
        orders[static_cast<size_t>(a - 1)] = static_cast<int16_t>(std::min(nesting, static_cast<int>(INT16_MAX)));
    }
    // Open contours are written too; their order is the initial 0.
    for (int a = 1; a <= count; ++a)
        contour_words(table, a)[contour_entry_order] = orders[static_cast<size_t>(a - 1)];
    return 0;
}
