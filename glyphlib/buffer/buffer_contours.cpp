// Contour entries, point neighbours and tangent directions of a character buffer.
#include "glyphlib/buffer/buffer_contours.h"

#include <algorithm>

#include "glyphlib/buffer/internal/buffer_internal.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/geometry.h"

using glyphlib::has_arrays;
using glyphlib::usable_points;

namespace {


int entry_points(const int16_t *entry)
{
    // Counts are stored unsigned in signed words: 40000 points sit in the entry as -25536 and
    // would come out negative without the cast.
    return static_cast<uint16_t>(entry[contour_entry_points]);
}

const int16_t *entry_at(const rwb_buffer *b, int i)
{
    // No range check here: i has to lie below rwb_num_contours.
    return b->contours.data() + contour_table_length_words + contour_entry_words * i;
}

} // namespace

// The count comes from the table's own length pair and is 0 when that length does not fit the
// words held or the points, so the functions below can index entries under it without a further
// check.
int rwb_num_contours(const rwb_buffer *buffer)
{
    if (buffer == nullptr || !has_arrays(buffer))
        return 0;
    const int words = glyphlib::usable_contour_words(buffer);
    if (words < 2)
        return 0;
    const int length = contour_read_pair(buffer->contours.data());
    if (length < 2)
        return 0;
    // A remainder shorter than an entry is dropped by the division; the check that follows keeps
    // the last entry inside the usable words.
    const int n = (length - contour_table_length_words) / contour_entry_words;
    if (contour_entry_words * n + contour_table_length_words > words)
        return 0;
    // A table that describes more points than the buffer holds (a stale or foreign one) is not used.
    const int points = usable_points(buffer);
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += entry_points(entry_at(buffer, i));
        if (sum > points)
            return 0;
    }
    return n;
}

// Returns a pointer into the buffer's table, so writing through it changes the contour. For a
// number out of range the result is null and first and n are 0.
int16_t *rwb_contour_entry(rwb_buffer *buffer, int i, int *first, int *n)
{
    if (first != nullptr)
        *first = 0;
    if (n != nullptr)
        *n = 0;
    const int count = rwb_num_contours(buffer);
    if (i < 0 || i >= count)
        return nullptr;
    // The first point is the sum of the counts before it: behind contours of 5 and 3 points,
    // contour 2 starts at 8.
    int f = 0;
    for (int k = 0; k < i; ++k)
        f += entry_points(entry_at(buffer, k));
    int16_t *entry = buffer->contours.data() + contour_table_length_words + contour_entry_words * i;
    if (first != nullptr)
        *first = f;
    if (n != nullptr)
        *n = entry_points(entry);
    return entry;
}

int16_t *rwb_contour_info(rwb_buffer *buffer, int i, int set, int16_t *direction, uint16_t *order, uint16_t *color,
                          uint16_t *number_of_points, uint16_t *first_point)
{
    int first = 0;
    int n = 0;
    int16_t *entry = rwb_contour_entry(buffer, i, &first, &n);
    // Setting writes direction, order and color alone; point count and first point are neither
    // changed nor reported in this mode. A null argument leaves its field as it was.
    if (set != 0) {
        if (entry != nullptr) {
            if (direction != nullptr)
                entry[contour_entry_direction] = *direction;
            if (order != nullptr)
                entry[contour_entry_order] = static_cast<int16_t>(*order);
            if (color != nullptr)
                entry[contour_entry_color] = static_cast<int16_t>(*color);
        }
        return entry;
    }
    // A contour that does not exist reads as zeros, so the null result is what tells it from one
    // that holds zeros.
    if (direction != nullptr)
        *direction = entry != nullptr ? entry[contour_entry_direction] : 0;
    if (order != nullptr)
        *order = entry != nullptr ? static_cast<uint16_t>(entry[contour_entry_order]) : 0;
    if (color != nullptr)
        *color = entry != nullptr ? static_cast<uint16_t>(entry[contour_entry_color]) : 0;
    if (number_of_points != nullptr)
        *number_of_points = static_cast<uint16_t>(n);
    if (first_point != nullptr)
        *first_point = static_cast<uint16_t>(first);
    return entry;
}

int rwb_contour_of_point(const rwb_buffer *buffer, int point)
{
    const int n = rwb_num_contours(buffer);
    int first = 0;
    for (int i = 0; i < n; ++i) {
        const int k = entry_points(entry_at(buffer, i));
        // The half-open range lets an empty contour match no point; a point behind the last
        // contour ends in -1.
        if (first <= point && point < first + k)
            return i;
        first += k;
    }
    return -1;
}

namespace {

// First point and point count of contour i; count 0 when it does not exist.
void contour_span(const rwb_buffer *b, int i, int &first, int &n)
{
    first = 0;
    n = 0;
    const int count = rwb_num_contours(b);
    if (i < 0 || i >= count)
        return;
    for (int k = 0; k < i; ++k)
        first += entry_points(entry_at(b, k));
    n = entry_points(entry_at(b, i));
}

} // namespace

int rwb_contour_inside(const rwb_buffer *buffer, int a, int b)
{
    int fa = 0, na = 0, fb = 0, nb = 0;
    contour_span(buffer, a, fa, na);
    contour_span(buffer, b, fb, nb);
    if (na == 0 || nb == 0)
        return 0;
    int result = 1;
    // Contour b goes in as a 1-based inclusive range: first point 5 with 3 points becomes 6 to 8.
    // Of contour a just the first point is tested, which stands for the whole contour as long as
    // the two do not cross.
    const auto p = static_cast<size_t>(fa);
    (void)point_in_contour(buffer->x.data(), buffer->y.data(), fb + 1, fb + nb, buffer->x[p], buffer->y[p], result);
    return result;
}

void rwb_contour_bbox(const rwb_buffer *buffer, int i, float *xmin, float *xmax, float *ymin, float *ymax)
{
    int first = 0, n = 0;
    contour_span(buffer, i, first, n);
    // A missing or empty contour leaves the box at 0.
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (n > 0) {
        min_max(buffer->x.data() + first, n, x0, x1);
        min_max(buffer->y.data() + first, n, y0, y1);
    }
    if (xmin != nullptr)
        *xmin = x0;
    if (xmax != nullptr)
        *xmax = x1;
    if (ymin != nullptr)
        *ymin = y0;
    if (ymax != nullptr)
        *ymax = y1;
}

// Contours are found from the start codes, not from the table, so a stale table does no harm here.
// A point out of range gives 1 and both neighbours -1.
int rwb_point_neighbours(rwb_buffer *buffer, int p, int *prev, int *next)
{
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    const int n = usable_points(buffer);
    if (p < 0 || p >= n) {
        if (prev != nullptr)
            *prev = -1;
        if (next != nullptr)
            *next = -1;
        return 1;
    }
    const std::vector<int16_t> &c = buffer->codes;
    const std::vector<float> &x = buffer->x;
    const std::vector<float> &y = buffer->y;
    auto same_place = [&](int a, int b) {
        return x[static_cast<size_t>(a)] == x[static_cast<size_t>(b)] && y[static_cast<size_t>(a)] == y[static_cast<size_t>(b)];
    };
    auto code = [&](int i) { return c[static_cast<size_t>(i)]; };

    // A contour's first point wraps back to its last. With points 0 to 3 and point 3 repeating
    // point 0, e ends at 4 and the point before 0 is 2, not 3. A contour of one point is its own
    // neighbour.
    int before = p - 1;
    if (p == 0 || code(p) == RWB_START) {
        int e = p + 1;
        while (e < n && code(e) != RWB_START)
            ++e;
        before = e > 0 ? e - 1 : e;
        // The closing repeat of the start point is the same place: step past it.
        if (p < before && same_place(before, p))
            before = e - 2;
    }
    // The mirror case: the last point wraps to the start or, when it is the closing repeat, to the
    // point behind the start, from 3 to 1 in the same example.
    int after = p + 1;
    if (p + 1 == n || code(p + 1) == RWB_START) {
        int s = p;
        while (s > 0 && code(s) != RWB_START)
            --s;
        if (code(s) != RWB_START)
            s = 0;
        after = s;
        if (s < p && same_place(p, s))
            after = s + 1;
    }
    if (prev != nullptr)
        *prev = before;
    if (next != nullptr)
        *next = after;
    return 0;
}

int rwb_point_tangents(rwb_buffer *buffer, int p, float *in_dx, float *in_dy, float *out_dx, float *out_dy)
{
    // These defaults are what a point outside the contours gets, with result 0.
    float ix = 1.0f, iy = 0.0f, ox = 1.0f, oy = 0.0f;
    int result = 0;
    int prev = -1, next = -1;
    const int contour = rwb_contour_of_point(buffer, p);
    if (contour >= 0 && rwb_point_neighbours(buffer, p, &prev, &next) == 0) {
        const auto a = static_cast<size_t>(prev);
        const auto m = static_cast<size_t>(p);
        const auto b = static_cast<size_t>(next);
        float length = 0.0f;
        unit_direction(buffer->x[a], buffer->y[a], buffer->x[m], buffer->y[m], length, ix, iy);
        unit_direction(buffer->x[m], buffer->y[m], buffer->x[b], buffer->y[b], length, ox, oy);
        const int16_t *entry = entry_at(buffer, contour);
        const int direction = entry[contour_entry_direction];
        // An odd order reverses the sign: direction 1 gives 1 with order 2 and -1 with order 3.
        // Comparing with 0 also works for orders stored as negative words, whose remainder is -1.
        const bool odd = (entry[contour_entry_order] % 2) != 0;
        if (direction == 1)
            result = odd ? -1 : 1;
        else if (direction == -1)
            result = odd ? 1 : -1;
    }
    if (in_dx != nullptr)
        *in_dx = ix;
    if (in_dy != nullptr)
        *in_dy = iy;
    if (out_dx != nullptr)
        *out_dx = ox;
    if (out_dy != nullptr)
        *out_dy = oy;
    return result;
}
