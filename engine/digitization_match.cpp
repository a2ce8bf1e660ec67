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

// Most glyphs are small: below this many pairs the plain scan is cheaper than building an index.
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

uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb93fe53a87ceULL;
    h ^= h >> 33;
    return h;
}

uint32_t float_bits(float v)
{
    if (v == 0.0f) v = 0.0f;  // -0 equals 0
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Open-addressing set of indices into a list, keyed by what the caller hashes and compares. Built once
// per matching call so that each lookup is constant work instead of a scan of the other list.
class index_set {
public:
    explicit index_set(int32_t n)
    {
        std::size_t size = 16;
        while (size < static_cast<std::size_t>(n) * 2) size *= 2;
        slots_.assign(size, -1);
    }
    template <typename Equal>
    void insert(uint64_t hash, int32_t index, Equal equal)
    {
        for (std::size_t s = hash & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
            if (slots_[s] < 0) {
                slots_[s] = index;
                return;
            }
            if (equal(slots_[s])) return;
        }
    }
    template <typename Equal>
    bool contains(uint64_t hash, Equal equal) const
    {
        for (std::size_t s = hash & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
            if (slots_[s] < 0) return false;
            if (equal(slots_[s])) return true;
        }
    }

private:
    std::vector<int32_t> slots_;
};

uint64_t point_hash(int16_t code, float x, float y)
{
    return mix((uint64_t{float_bits(x)} << 32 | float_bits(y)) ^ mix(static_cast<uint16_t>(match_kind(code))));
}

uint64_t hint_hash(int32_t type, int32_t position, int32_t width)
{
    return mix(static_cast<uint32_t>(position) | uint64_t{static_cast<uint32_t>(width)} << 32) ^
           mix(static_cast<uint32_t>(type));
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

// The scans and the index below look only for the points not yet found.
int32_t match_digs_by_scan(int32_t n1, const int16_t *codes1, const float *x1, const float *y1,
                           const int16_t *ignore1, uint8_t *found1, int32_t n2, const int16_t *codes2,
                           const float *x2, const float *y2, const int16_t *ignore2)
{
    int32_t found = 0;
    for (int32_t i = 0; i < n1; ++i) {
        if (ignore1[i] != 0 || found1[i] != 0) continue;
        for (int32_t j = 0; j < n2; ++j) {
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
        index_set second(n2);
        for (int32_t j = 0; j < n2; ++j) {
            if (ignore2[j] != 0 || std::isnan(x2[j]) || std::isnan(y2[j])) continue;
            second.insert(point_hash(codes2[j], x2[j], y2[j]), j, [&](int32_t k) {
                return match_kind(codes2[k]) == match_kind(codes2[j]) && x2[k] == x2[j] && y2[k] == y2[j];
            });
        }
        int32_t found = 0;
        for (int32_t i = 0; i < n1; ++i) {
            if (ignore1[i] != 0 || found1[i] != 0) continue;
            if (second.contains(point_hash(codes1[i], x1[i], y1[i]), [&](int32_t k) {
                    return match_kind(codes2[k]) == match_kind(codes1[i]) && x2[k] == x1[i] && y2[k] == y1[i];
                })) {
                found1[i] = 1;
                ++found;
            }
        }
        return found;
    } catch (const std::exception &) {
        // Without memory for the index the plain scan gives the same result, only slower.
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
        index_set second(n2);
        for (int32_t j = 0; j < n2; ++j)
            second.insert(hint_hash(type2[j], position2[j], width2[j]), j, [&](int32_t k) {
                return type2[k] == type2[j] && position2[k] == position2[j] && width2[k] == width2[j];
            });
        int32_t found = 0;
        for (int32_t i = 0; i < n1; ++i) {
            if (second.contains(hint_hash(type1[i], position1[i], width1[i]), [&](int32_t k) {
                    return type2[k] == type1[i] && position2[k] == position1[i] && width2[k] == width1[i];
                })) {
                found1[i] = 1;
                ++found;
            }
        }
        return found;
    } catch (const std::exception &) {
        return match_hints_by_scan(n1, type1, position1, width1, found1, n2, type2, position2, width2);
    }
}
