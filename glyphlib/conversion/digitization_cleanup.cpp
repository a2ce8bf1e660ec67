// Thinning, contour positions and start rotation of a Torvek digitization.
#include "glyphlib/conversion/digitization_cleanup.h"
#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/one_based.h"

using glyphlib::OneBased;

namespace {

// Code sums of a merged pair (see thin_points): up to 25 only a start with a start or a corner.
constexpr int no_merge_sum = 25;
// Among codes 12 to 15 these sums are unambiguous: 30 is 15 + 15, 29 is 14 with 15 in either
// order, and 24 is 12 + 12.
constexpr int two_tangents_sum = 30;
constexpr int curve_tangent_sum = 29;
constexpr int two_starts_sum = 24;

// Removes contour entry c (1-based) of the table, moving the later entries down.
void remove_contour_entry(int16_t *table, int c)
{
    const int n = contour_count(table);
    if (c < 1 || c > n)
        return;
    int16_t *entry = table + contour_table_length_words + contour_entry_words * (c - 1);
    int16_t *end = table + contour_table_length_words + contour_entry_words * n;
    // A forward copy suits this overlap, since the target starts before the source.
    std::copy(entry + contour_entry_words, end, entry);
    // n was read before the move, so the new length is that of n - 1 entries.
    contour_put_pair(table, contour_entry_words * (n - 1) + contour_table_length_words);
}

// Shared by both rotate_range overloads. k equal to first is turned away with the invalid values,
// as nothing would move.
template <typename T>
int rotate_any(const int &first, const int &last, const int &k, T *array)
{
    if (array == nullptr || first < 1 || !(first < k && k <= last))
        return 0;
    const OneBased<T> a(array, last);
    std::rotate(&a[first], &a[k], &a[last] + 1);
    return 0;
}

} // namespace

// Works in place, merging point j into its left neighbour i. After a merge i steps back by one, so
// the merged point is measured again against its new neighbour and a run of close points can
// collapse into one.
int thin_points(int &n, int16_t *codes, float *x, float *y, const float &tolerance, int16_t *table)
{
    if (codes == nullptr || x == nullptr || y == nullptr || n < 2)
        return 0;
    const OneBased<int16_t> c(codes, n);
    const OneBased<float> xs(x, n);
    const OneBased<float> ys(y, n);
    const float t = tolerance * tolerance;
    int i = 0;
    while (true) {
        ++i;
        if (i >= n)
            break;
        const int j = i + 1;
        const float dx = xs[j] - xs[i];
        const float dy = ys[j] - ys[i];
        const float d = dx * dx + dy * dy;
        if (!(d <= t))
            continue;
        const int a = c[i];
        const int b = c[j];
        const int s = a + b;
        // Equal kinds strictly inside the tolerance merge whatever they are, two starts included.
        // Every other pair must pass the sum test: 12 + 13 = 25 stays apart, while 12 + 14 = 26
        // merges into the start. A start in second place opens the next contour, so a point of
        // another kind may not absorb it.
        if (!(a == b && d < t)) {
            if (s <= no_merge_sum || b == RWB_START)
                continue;
            // A corner outranks the other kinds: 14 then 13 becomes 13, and 13 then 15 stays 13
            // because c[i] is left alone.
            if (b == RWB_ANCHOR)
                c[i] = RWB_ANCHOR;
        }
        if (s == two_tangents_sum)
            c[i] = RWB_CONTROL;
        if (s == curve_tangent_sum)
            c[i] = RWB_SOFT_ANCHOR;
        // No averaging for two starts: taking j's position unchanged keeps the surviving contour's
        // start equal to its closing point.
        if (s == two_starts_sum) {
            xs[i] = xs[j];
            ys[i] = ys[j];
            // Point i was a contour of its own; the contour of j goes on from here.
            if (table != nullptr) {
                int contour = 0;
                // j has not been shifted out yet and c[i] still reads as a start, so the starts up
                // to i give the number of the vanishing contour.
                for (int k = 1; k <= i; ++k)
                    contour += c[k] == RWB_START ? 1 : 0;
                remove_contour_entry(table, contour);
            }
        } else {
            xs[i] = (xs[i] + xs[j]) / 2;
            ys[i] = (ys[i] + ys[j]) / 2;
        }
        // The start has moved, so the closing point that repeats it must follow. With two starts
        // the scan stops at j, l falls back to i, and the copy changes nothing.
        if (a == RWB_START) {
            int l = i + 1;
            while (l <= n && c[l] != RWB_START)
                ++l;
            --l;
            xs[l] = xs[i];
            ys[l] = ys[i];
        }
        // j closed its contour, so the merged point becomes the closing point and the start takes
        // its position.
        if (j == n || c[j + 1] == RWB_START) {
            int p = i;
            while (p >= 1 && c[p] != RWB_START)
                --p;
            if (p >= 1) {
                xs[p] = xs[i];
                ys[p] = ys[i];
            }
            if (j == n) {
                --n;
                --i;
                continue;
            }
        }
        for (int k = j; k < n; ++k) {
            c[k] = c[k + 1];
            xs[k] = xs[k + 1];
            ys[k] = ys[k + 1];
        }
        --n;
        --i;
    }
    return 0;
}

// Null codes or a negative n count as no points: the table then gets a length without entries.
int contour_table_from_types(const int16_t *codes, const int &n, int16_t *table, const int &capacity)
{
    if (table == nullptr || capacity < contour_table_length_words)
        return contour_status_storage_full;
    const int count = codes == nullptr ? 0 : std::max(n, 0);
    const OneBased<const int16_t> c(codes, count);
    // Points ahead of the first start belong to no contour and are passed over.
    int f = 1;
    while (f <= count && c[f] != RWB_START)
        ++f;
    const int room = (capacity - contour_table_length_words) / contour_entry_words;
    int contours = 0;
    int status = 0;
    while (f <= count) {
        int l = f + 1;
        while (l <= count && c[l] != RWB_START)
            ++l;
        --l;
        if (contours == room) {
            status = contour_status_storage_full;
            break;
        }
        ++contours;
        int16_t *entry = table + contour_table_length_words + contour_entry_words * (contours - 1);
        // The position starts at 3 and grows by 2 per point: f = 1 gives 3, f = 5 gives 11.
        contour_put_pair(entry, 2 * (f - 1) + 3);
        // The count is capped at 65535 and kept as a 16-bit pattern, so 40000 is stored as -25536
        // and must be read back unsigned.
        entry[5] = static_cast<int16_t>(static_cast<uint16_t>(std::min(l - f + 1, 65535)));
        f = l + 1;
    }
    // Also written after an overflow, so the length covers exactly the entries that fitted.
    contour_put_pair(table, contour_entry_words * contours + contour_table_length_words);
    return status;
}

int contour_rotate_start(const int &first, const int &last, int16_t *codes, float *x, float *y)
{
    if (codes == nullptr || x == nullptr || y == nullptr || first < 1 || last <= first)
        return 0;
    const OneBased<int16_t> c(codes, last);
    const OneBased<float> xs(x, last);
    const OneBased<float> ys(y, last);
    if (xs[first] != xs[last] || ys[first] != ys[last])
        return 0;
    // c[first] holds the start code, so the start point's real kind is read from its closing
    // repeat.
    const int16_t kind = c[last];
    if (kind == RWB_ANCHOR)
        return 0;

    int k = 0;
    for (int i = first + 1; i <= last - 1 && k == 0; ++i)
        if (c[i] == RWB_ANCHOR)
            k = i;
    if (k == 0) {
        if (kind == RWB_SOFT_ANCHOR && c[first + 1] == RWB_SOFT_ANCHOR)
            return 0;
        // i + 1 may reach last, which lets the old start serve as the second tangent point of the
        // pair.
        for (int i = first + 1; i <= last - 1 && k == 0; ++i)
            if (c[i] == RWB_SOFT_ANCHOR && c[i + 1] == RWB_SOFT_ANCHOR)
                k = i;
    }
    if (k == 0) {
        for (int i = first; i <= last; ++i)
            if (c[i] < 0)
                return 0;
        // Compares the step arriving at the start with the step leaving it. Opposite signs in x or
        // y mean the start already sits on a reversal.
        const float ax = xs[last] - xs[last - 1];
        const float ay = ys[last] - ys[last - 1];
        float px = xs[first + 1] - xs[first];
        float py = ys[first + 1] - ys[first];
        if (ax * px < 0 || ay * py < 0)
            return 0;
        // Steps (5, 1) and then (-2, 3) give 5 * -2 = -10, so the point between them is chosen. A
        // zero product does not count as a reversal.
        for (int i = first + 1; i < last && k == 0; ++i) {
            const float dx = xs[i + 1] - xs[i];
            const float dy = ys[i + 1] - ys[i];
            if (px * dx < 0 || py * dy < 0)
                k = i;
            px = dx;
            py = dy;
        }
        if (k == 0)
            return 0;
    }
    // The start gets its real kind back before it moves inside the contour. The closing repeat
    // stays out of the rotation and is rebuilt afterwards: with k = 3, points 1 2 3 4 1 become 3 4
    // 1 2 3.
    c[first] = kind;
    (void)rotate_range(first, last - 1, k, codes);
    (void)rotate_range(first, last - 1, k, x);
    (void)rotate_range(first, last - 1, k, y);
    xs[last] = xs[first];
    ys[last] = ys[first];
    c[last] = c[first];
    c[first] = RWB_START;
    return 0;
}

int rotate_range(const int &first, const int &last, const int &k, int16_t *array)
{
    return rotate_any(first, last, k, array);
}

int rotate_range(const int &first, const int &last, const int &k, float *array)
{
    return rotate_any(first, last, k, array);
}
