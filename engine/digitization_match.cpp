// Digitization and hint matching: FontMatrix transform, copy into the comparison arrays, ignore marking
// per comparison mode, and the matching of points and hints between the two characters.
#include "engine/digitization_match.h"

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/geometry.h"
#include "glyphlib/numeric.h"
#include "engine/t1diff.h"
#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Key comparisons of the matching, read through t1_match_comparisons.
uint64_t comparisons_made = 0;

// Most glyphs are small: below this many pairs the plain scan is cheaper than sorting.
constexpr int64_t scan_pair_limit = 1024;

// Nearest integer, halves upward, kept within 32 bits.
int32_t round_half_up(double v)
{
    if (std::isnan(v)) return 0;
    const double r = std::clamp(glyphlib::round_half_up(v), static_cast<double>(std::numeric_limits<int32_t>::min()),
                                static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(r);
}

// Line-ended and curve-ended anchors are one kind for matching.
int16_t match_kind(int16_t code) { return code == RWB_SOFT_ANCHOR ? RWB_ANCHOR : code; }

// Beyond the plain scan, the keys of both lists are sorted and walked together: some n log n
// comparisons to sort and n to walk, the same for any values (equal keys, keys in order or reversed
// all sort in n log n; keys already in order, as the character comparison hands over its hints, are
// not sorted again), against the plain scan's n1 times n2. A hashed index that stood here met keys
// chosen to share one of its slots with a scan of every key before them: a 118 KB font whose Subrs
// hand 10,000 such stems to every character took a minute to compare with itself.

// The bits of a float as an unsigned number in the float's order, -0 taken as 0: for any two floats
// but NaN the numbers are equal exactly when the floats are, and in the same order.
constexpr uint32_t sign_bit = 0x80000000u;

uint32_t ordered_bits(float v)
{
    if (v == 0.0f) v = 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & sign_bit) != 0 ? ~bits : bits | sign_bit;
}

// A point's key: its coordinates as one number, then its kind. No NaN is ever keyed (it equals
// nothing), so equal keys are exactly the points the matching pairs.
struct point_key {
    uint64_t place;
    int16_t kind;
};

point_key key_of(int16_t code, float x, float y)
{
    return {uint64_t{ordered_bits(x)} << 32 | ordered_bits(y), match_kind(code)};
}

// A function object rather than a function, so that the sort and the walk inline it.
struct point_before {
    bool operator()(const point_key &a, const point_key &b) const
    {
        ++comparisons_made;
        return a.place != b.place ? a.place < b.place : a.kind < b.kind;
    }
};

// A hint's key: its type, then position and width as one number; in HintOrder's order.
struct hint_key {
    int32_t type;
    uint64_t stem;
};

hint_key key_of(int32_t type, int32_t position, int32_t width)
{
    const auto ordered = [](int32_t v) { return static_cast<uint32_t>(v) ^ sign_bit; };
    return {type, uint64_t{ordered(position)} << 32 | ordered(width)};
}

struct hint_before {  // as point_before
    bool operator()(const hint_key &a, const hint_key &b) const
    {
        ++comparisons_made;
        return a.type != b.type ? a.type < b.type : a.stem < b.stem;
    }
};

// A key of the first list with the index its found flag has.
template <typename Key>
struct indexed_key {
    Key key;
    int32_t index;
};

// The keys' working arrays, kept from call to call (the matching runs one call at a time): a
// character's keys reach several hundred kilobytes, and fresh pages for them on every call cost
// more than the matching itself (a page fault takes tens of microseconds on the virtual machines
// measured: 9,600 hints matched in 3.3 ms, of which 3.2 ms were page faults). They hold at most
// 1.6 MB, for a full point store and full hint arrays.
struct key_arrays {
    std::vector<indexed_key<point_key>> first_points;
    std::vector<point_key> second_points;
    std::vector<indexed_key<hint_key>> first_hints;
    std::vector<hint_key> second_hints;
};

key_arrays &kept_key_arrays()
{
    static key_arrays arrays;
    return arrays;
}

template <typename Key, typename Before>
void sort_keys(std::vector<Key> &keys, Before before)
{
    if (!std::is_sorted(keys.begin(), keys.end(), before)) std::sort(keys.begin(), keys.end(), before);
}

// Marks found1 for every first key with an equal key in the second; each list is sorted first.
// Returns the number marked.
template <typename Key, typename Before>
int32_t mark_common_keys(std::vector<indexed_key<Key>> &first, std::vector<Key> &second, Before before,
                         uint8_t *found1)
{
    const auto key_before = [&](const indexed_key<Key> &a, const indexed_key<Key> &b) {
        return before(a.key, b.key);
    };
    sort_keys(first, key_before);
    sort_keys(second, before);
    int32_t found = 0;
    std::size_t j = 0;
    for (const indexed_key<Key> &k : first) {
        while (j < second.size() && before(second[j], k.key)) ++j;
        if (j < second.size() && !before(k.key, second[j])) {
            found1[k.index] = 1;
            ++found;
        }
    }
    return found;
}

// Turning angle below which an anchor between two control points is a smooth join of two curves.
constexpr double smooth_join_degrees = 10.0;

void mark_control_points(int32_t count, const int16_t *codes, int16_t *ignore)
{
    for (int32_t i = 0; i < count; ++i)
        if (codes[i] == RWB_CONTROL) ignore[i] = 1;
}

// Turning angle at point p (1-based) of the contour first..last, with its neighbours taken around the
// contour: at the closing anchor the next point is the one after the start, never the next contour's.
float contour_turning_angle(const int16_t *codes, const float *x, const float *y, int first, int last, int p,
                            int prev, int next)
{
    int before_prev = 0;
    int after_next = 0;
    contour_step(first, last, -1, prev, before_prev);
    contour_step(first, last, 1, next, after_next);
    const std::array<int, 5> around = {before_prev, prev, p, next, after_next};
    std::array<int16_t, 5> c{};
    std::array<float, 5> px{};
    std::array<float, 5> py{};
    for (std::size_t k = 0; k < around.size(); ++k) {
        c[k] = codes[around[k] - 1];
        px[k] = x[around[k] - 1];
        py[k] = y[around[k] - 1];
    }
    float angle = 0.0f;
    const int centre = 3;
    tangent_angle(c.data(), px.data(), py.data(), centre, centre, angle);
    return angle;
}

// The contours of a point list (first and last point, 1-based) as the contour table divides them:
// each runs from a start point up to the point before the next start, points before the first
// start belong to none, a lone point is one contour. Found here rather than with
// contour_table_build, whose nesting pass weighs every contour against every other: a glyph of a
// few thousand small contours kept a comparison busy for minutes, and the marking needs no more
// than where each contour begins and ends. False when the table would not hold them all.
bool contour_spans(int32_t count, const int16_t *codes, int max_contours, std::vector<std::pair<int, int>> &spans)
{
    spans.clear();
    if (count == 1) {
        spans.emplace_back(1, 1);
        return max_contours >= 1;
    }
    int start = 1;
    while (start <= count && codes[start - 1] != RWB_START) ++start;
    for (int first = start; first <= count;) {
        int last = first + 1;
        while (last <= count && codes[last - 1] != RWB_START) ++last;
        --last;
        if (static_cast<int>(spans.size()) >= max_contours || last - first + 1 > contour_points_limit) return false;
        spans.emplace_back(first, last);
        first = last + 1;
    }
    return true;
}

void mark_curves(int32_t count, const int16_t *codes, const float *x, const float *y, int16_t *ignore,
                 const int16_t *table, int32_t table_words)
{
    std::vector<std::pair<int, int>> spans;
    bool complete = table != nullptr && table_words >= contour_table_length_words;
    try {
        complete = complete &&
                   contour_spans(count, codes, (table_words - contour_table_length_words) / contour_entry_words, spans);
    } catch (const std::exception &) {
        complete = false;
    }
    if (!complete) {
        // More contours than the table holds: no anchor is judged.
        mark_control_points(count, codes, ignore);
        return;
    }
    for (const auto &[first, last] : spans) {
        for (int p = first; p <= last; ++p) {
            const int16_t code = codes[p - 1];
            if (code == RWB_CONTROL) {
                ignore[p - 1] = 1;
                continue;
            }
            if (code != RWB_ANCHOR && code != RWB_SOFT_ANCHOR) continue;
            int next = 0;
            int prev = 0;
            contour_step(first, last, 1, p, next);
            contour_step(first, last, -1, p, prev);
            if (codes[next - 1] != RWB_CONTROL || codes[prev - 1] != RWB_CONTROL) continue;
            const float px = x[p - 1];
            const float py = y[p - 1];
            if ((px == x[prev - 1] && px == x[next - 1]) || (py == y[prev - 1] && py == y[next - 1]))
                continue;  // a vertical or horizontal extreme
            const float angle = contour_turning_angle(codes, x, y, first, last, p, prev, next);
            if (std::fabs(angle) * 180.0 / 3.1415 < smooth_join_degrees) ignore[p - 1] = 1;
        }
    }
}

// The scan and the sorted walk below look only for the points not yet found.
int32_t match_digs_by_scan(int32_t n1, const int16_t *codes1, const float *x1, const float *y1,
                           const int16_t *ignore1, uint8_t *found1, int32_t n2, const int16_t *codes2,
                           const float *x2, const float *y2, const int16_t *ignore2)
{
    int32_t found = 0;
    for (int32_t i = 0; i < n1; ++i) {
        if (ignore1[i] != 0 || found1[i] != 0) continue;
        for (int32_t j = 0; j < n2; ++j) {
            ++comparisons_made;
            if (ignore2[j] == 0 && match_kind(codes2[j]) == match_kind(codes1[i]) && x2[j] == x1[i] &&
                y2[j] == y1[i]) {
                found1[i] = 1;
                ++found;
                break;
            }
        }
    }
    return found;
}

int32_t match_hints_by_scan(int32_t n1, const int32_t *type1, const int32_t *position1, const int32_t *width1,
                            uint8_t *found1, int32_t n2, const int32_t *type2, const int32_t *position2,
                            const int32_t *width2)
{
    int32_t found = 0;
    for (int32_t i = 0; i < n1; ++i) {
        for (int32_t j = 0; j < n2; ++j) {
            ++comparisons_made;
            if (type2[j] == type1[i] && position2[j] == position1[i] && width2[j] == width1[i]) {
                found1[i] = 1;
                ++found;
                break;
            }
        }
    }
    return found;
}

// Finds the points of the first list that are neither ignored nor found yet (rest of them).
int32_t match_rest(int32_t n1, const int16_t *codes1, const float *x1, const float *y1, const int16_t *ignore1,
                   uint8_t *found1, int32_t rest, int32_t n2, const int16_t *codes2, const float *x2,
                   const float *y2, const int16_t *ignore2)
{
    if (int64_t{rest} * n2 <= scan_pair_limit)
        return match_digs_by_scan(n1, codes1, x1, y1, ignore1, found1, n2, codes2, x2, y2, ignore2);
    try {
        std::vector<indexed_key<point_key>> &first = kept_key_arrays().first_points;
        first.clear();
        first.reserve(static_cast<std::size_t>(rest));
        for (int32_t i = 0; i < n1; ++i)
            if (ignore1[i] == 0 && found1[i] == 0 && !std::isnan(x1[i]) && !std::isnan(y1[i]))
                first.push_back({key_of(codes1[i], x1[i], y1[i]), i});
        std::vector<point_key> &second = kept_key_arrays().second_points;
        second.clear();
        second.reserve(static_cast<std::size_t>(n2));
        for (int32_t j = 0; j < n2; ++j)
            if (ignore2[j] == 0 && !std::isnan(x2[j]) && !std::isnan(y2[j]))
                second.push_back(key_of(codes2[j], x2[j], y2[j]));
        return mark_common_keys(first, second, point_before{}, found1);
    } catch (const std::exception &) {
        // Without memory for the sorted keys the plain scan gives the same result, only slower.
        return match_digs_by_scan(n1, codes1, x1, y1, ignore1, found1, n2, codes2, x2, y2, ignore2);
    }
}

}  // namespace

int t1_transform_points(t1_point *points, double a, double b, double c, double d, double e, double f,
                        int16_t count)
{
    if (points == nullptr) return 0;
    // The usual FontMatrix, [0.001 0 0 0.001 0 0] in font units, maps every point to itself: each
    // coordinate is a whole number, the zero terms add nothing and the rounding keeps it.
    if (a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && e == 0.0 && f == 0.0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        const double x = points[i].x;
        const double y = points[i].y;
        points[i].x = round_half_up(x * a + y * c + e);
        points[i].y = round_half_up(x * b + y * d + f);
    }
    return 0;
}

void t1_glyph_points(const t1_point *points, const t1_font &font, const t1_char_header &header, int32_t capacity,
                     int32_t &count, int16_t *codes, float *x, float *y, float &advance_width, int16_t &overflow)
{
    advance_width = static_cast<float>(header.values[t1_header_width]);
    count = std::max<int32_t>(font.point_count, 0);
    overflow = 0;
    if (count > capacity) {
        overflow = 1;
        return;
    }
    if (points == nullptr || codes == nullptr || x == nullptr || y == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        codes[i] = static_cast<int16_t>(points[i].code);
        x[i] = static_cast<float>(points[i].x);
        y[i] = static_cast<float>(points[i].y);
    }
}

int MarkIgnoredDigs(int mode, int32_t count, const int16_t *codes, const float *x, const float *y,
                    int16_t *ignore, int16_t *contour_table, int32_t table_words)
{
    if (codes == nullptr || ignore == nullptr || count <= 0) return 0;
    if (mode == IgnoreControlPoints) {
        mark_control_points(count, codes, ignore);
    } else if (mode == IgnoreCurves) {
        if (x == nullptr || y == nullptr)
            mark_control_points(count, codes, ignore);
        else
            mark_curves(count, codes, x, y, ignore, contour_table, table_words);
    }
    return 0;
}

int32_t MatchDigs(int32_t n1, const int16_t *codes1, const float *x1, const float *y1, const int16_t *ignore1,
                  uint8_t *found1, int32_t n2, const int16_t *codes2, const float *x2, const float *y2,
                  const int16_t *ignore2)
{
    if (n1 <= 0 || found1 == nullptr) return 0;
    std::fill(found1, found1 + n1, uint8_t{0});
    if (n2 <= 0) return 0;
    // Characters that agree keep their points in the same order: the point at the same index
    // settles most of them, and only the rest is looked for in the whole list.
    int32_t found = 0;
    int32_t rest = 0;
    for (int32_t i = 0; i < n1; ++i) {
        if (ignore1[i] != 0) continue;
        ++comparisons_made;
        if (i < n2 && ignore2[i] == 0 && match_kind(codes2[i]) == match_kind(codes1[i]) && x2[i] == x1[i] &&
            y2[i] == y1[i]) {
            found1[i] = 1;
            ++found;
        } else {
            ++rest;
        }
    }
    if (rest == 0) return found;
    return found + match_rest(n1, codes1, x1, y1, ignore1, found1, rest, n2, codes2, x2, y2, ignore2);
}

uint64_t t1_match_comparisons() { return comparisons_made; }

int HintOrder(const int32_t *a, const int32_t *b)
{
    for (int k = 0; k < 3; ++k) {
        if (a[k] < b[k]) return -1;
        if (a[k] > b[k]) return 1;
    }
    return 0;
}

int SortHints(int32_t &count, int32_t *type, int32_t *position, int32_t *width)
{
    if (count <= 0) return 0;
    std::vector<std::array<int32_t, 3>> hints;
    try {
        hints.resize(static_cast<std::size_t>(count));
    } catch (const std::exception &) {
        return 1;
    }
    for (int32_t k = 0; k < count; ++k) hints[static_cast<std::size_t>(k)] = {type[k], position[k], width[k]};
    std::sort(hints.begin(), hints.end(),
              [](const auto &a, const auto &b) { return HintOrder(a.data(), b.data()) < 0; });
    int32_t kept = 0;
    for (std::size_t k = 0; k < hints.size(); ++k) {
        if (k > 0 && HintOrder(hints[k].data(), hints[k - 1].data()) == 0) continue;
        type[kept] = hints[k][0];
        position[kept] = hints[k][1];
        width[kept] = hints[k][2];
        ++kept;
    }
    count = kept;
    return 0;
}

int32_t MatchHints(int32_t n1, const int32_t *type1, const int32_t *position1, const int32_t *width1,
                   uint8_t *found1, int32_t n2, const int32_t *type2, const int32_t *position2,
                   const int32_t *width2)
{
    if (n1 <= 0 || found1 == nullptr) return 0;
    std::fill(found1, found1 + n1, uint8_t{0});
    if (n2 <= 0) return 0;
    if (int64_t{n1} * n2 <= scan_pair_limit)
        return match_hints_by_scan(n1, type1, position1, width1, found1, n2, type2, position2, width2);
    try {
        std::vector<indexed_key<hint_key>> &first = kept_key_arrays().first_hints;
        first.resize(static_cast<std::size_t>(n1));
        for (int32_t i = 0; i < n1; ++i)
            first[static_cast<std::size_t>(i)] = {key_of(type1[i], position1[i], width1[i]), i};
        std::vector<hint_key> &second = kept_key_arrays().second_hints;
        second.resize(static_cast<std::size_t>(n2));
        for (int32_t j = 0; j < n2; ++j)
            second[static_cast<std::size_t>(j)] = key_of(type2[j], position2[j], width2[j]);
        return mark_common_keys(first, second, hint_before{}, found1);
    } catch (const std::exception &) {
        return match_hints_by_scan(n1, type1, position1, width1, found1, n2, type2, position2, width2);
    }
}
