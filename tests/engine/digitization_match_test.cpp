// Transform, copy, ignore marking and matching of decoded points and hints.
#include "engine/digitization_match.h"
#include "engine/t1diff.h"
#include "tests/support/point_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>
#include <vector>

namespace {

struct transform_case {
    const char *name;
    // Order a, b, c, d, e, f: x becomes a*x + c*y + e and y becomes b*x + d*y + f, so the slanted
    // row gives 1*100 + 0.2*1000 = 300 for x.
    std::array<double, 6> matrix;  // FontMatrix times 1000
    t1_point in;
    t1_point out;
};

// Halves go up rather than away from zero, so 2.5 becomes 3 but -2.5 becomes -2. The -2.6 row
// rules out adding a half and truncating, which would give -2 instead of -3.
TEST(transform_points, FontMatrixTimesThousandRoundsHalvesUpward)
{
    // The rotated row catches an in-place update: y must come from the old x, 100. If the new x,
    // 0, were already stored, y would come out as 0.
    const std::vector<transform_case> cases = {
        {"usual matrix keeps points", {1, 0, 0, 1, 0, 0}, {-7, 12, 13}, {-7, 12, 13}},
        {"slanted", {0.001 * 1000, 0, 0.0002 * 1000, 0.001 * 1000, 0, 0}, {100, 1000, 14}, {300, 1000, 14}},
        {"rotated by 90 degrees, from the untransformed x", {0, 1, -1, 0, 0, 0}, {100, 0, 12}, {0, 100, 12}},
        {"translated", {1, 0, 0, 1, 10, -20}, {1, 2, 15}, {11, -18, 15}},
        {"2.5 gives 3, -2.5 gives -2", {0.5, 0, 0, 0.5, 0, 0}, {5, -5, 13}, {3, -2, 13}},
        {"-2.6 gives -3", {0.2, 0, 0, 0.2, 0, 0}, {-13, 13, 13}, {-3, 3, 13}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        t1_point p = c.in;
        const auto &m = c.matrix;
        EXPECT_EQ(t1_transform_points(&p, m[0], m[1], m[2], m[3], m[4], m[5], 1), 0);
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
        EXPECT_EQ(p.code, c.out.code);
    }
}

TEST(glyph_points, CopiesPointsAndWidthOrReportsOverflow)
{
    // One point more than the output arrays hold, so that the overflow call further down still
    // describes points that exist in the store.
    std::vector<t1_point> store(t1_point_store_size + 1, t1_point{3, 4, 14});
    store[0] = {1, 2, 12};
    t1_font font;
    font.points = store.data();
    font.point_count = 2;
    t1_char_header header;
    t1_init_char_header(header);
    header.values[t1_header_width] = 612;

    // The -1 fill shows which entries were written: with two points, codes[2] must still be -1
    // afterwards.
    std::vector<int16_t> codes(t1_point_store_size, -1);
    std::vector<float> x(t1_point_store_size, -1), y(t1_point_store_size, -1);
    int32_t count = -1;
    float width = 0;
    // Starts at neither 0 nor 1, so the checks prove that the call sets the flag itself, also when
    // everything fits.
    int16_t overflow = -1;
    t1_glyph_points(store.data(), font, header, t1_point_store_size, count, codes.data(), x.data(), y.data(), width,
                    overflow);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(overflow, 0);
    EXPECT_EQ(width, 612.0f);
    EXPECT_EQ((std::vector<int16_t>{codes[0], codes[1], codes[2]}), (std::vector<int16_t>{12, 14, -1}));
    EXPECT_EQ((std::vector<float>{x[0], y[0], x[1], y[1]}), (std::vector<float>{1, 2, 3, 4}));

    // One point more than the arrays hold: nothing copied.
    std::fill(codes.begin(), codes.end(), -1);
    font.point_count = static_cast<int16_t>(t1_point_store_size + 1);
    t1_glyph_points(store.data(), font, header, t1_point_store_size, count, codes.data(), x.data(), y.data(), width,
                    overflow);
    EXPECT_EQ(overflow, 1);
    EXPECT_EQ(codes[0], -1);
}

// Parallel comparison arrays of one character: its points with their ignore and found marks.
struct digs : PointList {
    std::vector<int16_t> ignore;
    std::vector<uint8_t> found;
    void add(int16_t code, float px, float py)
    {
        PointList::add(code, px, py);
        ignore.push_back(0);
        // 7 is neither of the results 0 and 1, so comparing the whole array later shows that
        // matching writes an entry for every point, ignored ones included.
        found.push_back(7);
    }
    int32_t n() const { return static_cast<int32_t>(codes.size()); }
    int mark(int mode)
    {
        // Marks from an earlier mode or set by hand are dropped first, so one list can be marked
        // repeatedly and each result depends only on the mode given.
        std::fill(ignore.begin(), ignore.end(), 0);
        // The contour table is scratch space handed in by the caller; it is sized and zeroed anew
        // so that nothing carries over from the previous marking.
        table.assign(t1_contour_table_words, 0);
        return MarkIgnoredDigs(mode, n(), codes.data(), x.data(), y.data(), ignore.data(), table.data(),
                               t1_contour_table_words);
    }
    std::vector<int16_t> table;
};

// A contour of curves: an anchor on a straight tangent, a right-angle corner, a vertical extreme and
// an anchor ending in a line.
void add_shapes(digs &d)
{
    // Code 12 starts a contour, 13 ends a line, 14 is a control point and 15 ends a curve. The
    // order of the calls matters, since the expected marks below go by index.
    d.add(12, 0, 0);
    d.add(14, 10, 10), d.add(14, 90, 90), d.add(15, 100, 100);
    d.add(14, 110, 110), d.add(14, 200, 150), d.add(15, 210, 150);
    d.add(14, 210, 140), d.add(14, 300, 100), d.add(15, 300, 50);
    d.add(14, 300, 0), d.add(14, 200, -50), d.add(15, 100, -50);
    d.add(13, 0, 0);
}
// Index 3 is dropped because the steps (10,10) before and after it are parallel. Index 6 turns
// from (10,0) to (0,-10) and stays. Index 9 runs straight on, (0,-50) on both sides, yet stays
// because its tangent is vertical. Index 12 stays because a line follows it.
const std::vector<int16_t> shapes_ignored = {0, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0};

// A contour whose closing anchor joins its last curve smoothly to its first.
void add_smooth_close(digs &d, float dx)
{
    // dx shifts the whole contour sideways. Neighbours taken by mistake from another contour then
    // give a different direction and change the mark of the closing anchor.
    d.add(12, dx, 0);
    d.add(14, dx + 10, 10), d.add(14, dx + 20, 30), d.add(15, dx + 40, 30);
    d.add(14, dx + 60, 30), d.add(14, dx - 10, -10), d.add(15, dx, 0);
}
// The last anchor arrives with step (10,10) and the first curve leaves with (10,10), so it is
// dropped. Index 3 is just as smooth but its tangent is horizontal, so it stays, like the extreme
// in the other contour.
const std::vector<int16_t> smooth_close_ignored = {0, 1, 1, 0, 1, 1, 1};

// Returns how many points of first have a counterpart in second and overwrites first.found. The
// relation is one-sided: points that only second has show up only when the arguments are swapped.
int32_t match(digs &first, const digs &second)
{
    return MatchDigs(first.n(), first.codes.data(), first.x.data(), first.y.data(), first.ignore.data(),
                     first.found.data(), second.n(), second.codes.data(), second.x.data(), second.y.data(),
                     second.ignore.data());
}

TEST(mark_ignored, ModesWithoutGeometry)
{
    digs d;
    d.add(12, 0, 0);
    d.add(14, 1, 1);
    d.add(14, 2, 1);
    d.add(15, 3, 0);
    d.add(13, 0, 0);
    // 7 stands for a mode the marking does not know; like the two named modes it must leave every
    // point in the comparison.
    for (int mode : {int{CompareAllDigs}, int{SummaryOnly}, 7}) {
        d.mark(mode);
        EXPECT_EQ(d.ignore, (std::vector<int16_t>{0, 0, 0, 0, 0})) << "mode " << mode;
    }
    d.mark(IgnoreControlPoints);
    EXPECT_EQ(d.ignore, (std::vector<int16_t>{0, 1, 1, 0, 0}));
}

TEST(mark_ignored, IgnoreCurvesLeavesOutSmoothJoins)
{
    digs d;
    add_shapes(d);
    d.mark(IgnoreCurves);
    EXPECT_EQ(d.ignore, shapes_ignored);
}

// The anchor that closes a contour has its next control point at the contour's start, not at the
// next index. Here the closing anchor at (1000,0) must be paired with (1010,10); the entry behind
// it is either absent or the moveto of another contour at (0,0).
TEST(mark_ignored, ClosingAnchorIsJudgedWithItsOwnContoursNeighbours)
{
    // As the last contour (nothing behind it), then followed by another contour.
    for (bool followed : {false, true}) {
        SCOPED_TRACE(followed ? "followed by a contour" : "last contour");
        digs d;
        add_shapes(d);
        add_smooth_close(d, 1000);
        if (followed) add_shapes(d);
        d.mark(IgnoreCurves);
        // The expectation is the plain concatenation of the marks of each contour, which holds
        // only if no contour influences another.
        std::vector<int16_t> expected = shapes_ignored;
        expected.insert(expected.end(), smooth_close_ignored.begin(), smooth_close_ignored.end());
        if (followed) expected.insert(expected.end(), shapes_ignored.begin(), shapes_ignored.end());
        EXPECT_EQ(d.ignore, expected);
    }
}

TEST(mark_ignored, PointsBeforeTheFirstMovetoShiftNoContour)
{
    digs d;
    // This point belongs to no contour. If it were counted as one, or shifted the recorded starts,
    // the closing anchor at index 7 would no longer find its first control point at index 2.
    d.add(13, 5, 5);
    add_smooth_close(d, 0);
    d.mark(IgnoreCurves);
    std::vector<int16_t> expected = {0};
    expected.insert(expected.end(), smooth_close_ignored.begin(), smooth_close_ignored.end());
    EXPECT_EQ(d.ignore, expected);
}

TEST(mark_ignored, MoreContoursThanTheTableHoldsKeepEveryAnchor)
{
    // The largest number of contours for which closing anchors are still judged. With one more,
    // the closing anchors of all contours are kept, not just that of the contour in excess.
    const int fits = (t1_contour_table_words - 2) / 6;
    for (int contours : {fits, fits + 1}) {
        SCOPED_TRACE(contours);
        digs d;
        for (int k = 0; k < contours; ++k) add_smooth_close(d, 100.0f * static_cast<float>(k));
        d.mark(IgnoreCurves);
        const bool judged = contours == fits;
        for (int k = 0; k < contours; ++k) {
            // Each contour takes 7 points, so 7k + 6 is its closing anchor, 7k + 3 the anchor with
            // the horizontal tangent and 7k + 1 a control point. Only the first of these depends
            // on the table; the other two marks must be the same in both runs.
            ASSERT_EQ(d.ignore[7 * k + 6], judged ? 1 : 0) << "contour " << k;
            ASSERT_EQ(d.ignore[7 * k + 3], 0);
            ASSERT_EQ(d.ignore[7 * k + 1], 1);
        }
    }
}

TEST(match_digs, AnchorsOfEitherKindMatchAtExactlyTheSamePlace)
{
    digs first, second;
    first.add(12, 0, 0);
    first.add(13, 100, 0);     // a curve-ended anchor in the second font
    first.add(14, 50, 50);     // only an anchor there
    first.add(15, 10, 10);     // the same second point serves both
    first.add(13, 10, 10);
    first.add(13, 10, 10.5f);  // coordinates compare exactly
    second.add(12, 0, 0);
    second.add(15, 100, 0);
    second.add(13, 50, 50);
    second.add(13, 10, 10);
    // Matches do not use up points of the second list: its single point at (10,10) serves indexes
    // 3 and 4, which gives 4 together with the moveto and the point at (100,0).
    EXPECT_EQ(match(first, second), 4);
    EXPECT_EQ(first.found, (std::vector<uint8_t>{1, 1, 0, 1, 1, 0}));
}

TEST(match_digs, IgnoredPointsNeitherCountNorServe)
{
    digs first, second;
    first.add(12, 0, 0);
    first.add(14, 5, 5);
    first.add(13, 9, 9);
    second.add(12, 0, 0);
    second.add(14, 6, 6);
    second.add(13, 9, 9);
    // The marks are set by hand to test both sides: the control point drops out of the first list,
    // and the point at (9,9) has an equal counterpart that may not serve because it is ignored
    // there.
    first.ignore = {0, 1, 0};
    second.ignore = {0, 0, 1};
    EXPECT_EQ(match(first, second), 1);
    EXPECT_EQ(first.found, (std::vector<uint8_t>{1, 0, 0}));
    // Characters that differ only in control points are identical once those are ignored.
    first.mark(IgnoreControlPoints);
    second.mark(IgnoreControlPoints);
    second.y[2] = 9;
    // Marking again has cleared the ignore on (9,9), so the moveto and this point both match. The
    // count is checked in both directions because one direction alone would miss extra points in
    // the other list.
    EXPECT_EQ(match(first, second), 2);
    EXPECT_EQ(match(second, first), 2);
}

// What a scan of the second list per first point finds: the matching must give exactly this.
std::vector<uint8_t> found_by_scan(const digs &first, const digs &second, int32_t &count)
{
    std::vector<uint8_t> found(first.n(), 0);
    count = 0;
    // Curve-ended and line-ended anchors count as one kind; codes 12 and 14 match only themselves.
    const auto kind = [](int16_t c) { return c == 15 ? 13 : c; };
    for (int i = 0; i < first.n(); ++i) {
        if (first.ignore[i]) continue;
        for (int j = 0; j < second.n(); ++j) {
            if (!second.ignore[j] && kind(second.codes[j]) == kind(first.codes[i]) && second.x[j] == first.x[i] &&
                second.y[j] == first.y[i]) {
                found[i] = 1;
                ++count;
                // Stops at the first counterpart, so a point of the first list counts once even if
                // the second list repeats it.
                break;
            }
        }
    }
    return found;
}

// Independent lists, and copies with a few points moved, dropped or inserted (most points then
// match the point of the same index, the rest somewhere else or nowhere); small enough for the
// plain scan and large enough for the index.
TEST(match_digs, AgreesWithAPlainScanOnRandomLists)
{
    struct shape {
        const char *name;
        int first_points;
        int second_points;
        bool copy;
    };
    const shape shapes[] = {{"independent", 40, 30, false}, {"small copy", 20, 20, true},
                            {"large copy", 200, 200, true}, {"copy of another length", 150, 170, true}};
    // The fixed seed repeats the same lists on each run of a build, so a reported round can be
    // reproduced. The distributions may yield other values with another standard library.
    std::mt19937 random(12345);
    // The coordinate range is narrow on purpose: 7 by 7 places for 200 points force repeats and
    // accidental matches at other indexes.
    std::uniform_int_distribution<int> coordinate(-3, 3), code(12, 15), coin(0, 3), edit(0, 9);
    for (const shape &s : shapes) {
        for (int round = 0; round < 200; ++round) {
            digs first, second;
            for (int i = 0; i < s.first_points; ++i)
                first.add(static_cast<int16_t>(code(random)), coordinate(random), coordinate(random));
            for (int j = 0; j < s.second_points; ++j) {
                // In the copying shapes 0 puts in a fresh point, 1 takes the following point of
                // the first list and 2 to 9 copy the point at the same index, so about four in
                // five stay in place.
                const int e = edit(random);
                if (s.copy && j < first.n() && e > 1) {
                    second.add(first.codes[j], first.x[j], first.y[j]);
                } else if (s.copy && j + 1 < first.n() && e == 1) {
                    second.add(first.codes[j + 1], first.x[j + 1], first.y[j + 1]);  // one place early
                } else {
                    // Also used once the first list has run out, as for the last 20 points of the
                    // 170. With x times 10, only x = 0 falls within the first list's range of -3
                    // to 3, so most of these points match nothing.
                    second.add(static_cast<int16_t>(code(random)), coordinate(random) * 10, coordinate(random));
                }
            }
            for (auto &f : first.ignore) f = coin(random) == 0;
            for (auto &f : second.ignore) f = coin(random) == 0;
            int32_t expected_count = 0;
            const std::vector<uint8_t> expected = found_by_scan(first, second, expected_count);
            ASSERT_EQ(match(first, second), expected_count) << s.name << ", round " << round;
            ASSERT_EQ(first.found, expected) << s.name << ", round " << round;
        }
    }
}

// Coordinates no font of integers gives but a transform or a caller can: -0 equals 0, NaN equals
// nothing, infinity itself; in lists small enough for the plain scan and large enough for the sort.
TEST(match_digs, SpecialCoordinatesMatchAsFloatEqualityDoes)
{
    // The point (NaN, 5) sits at index 1 in both lists, so a shortcut that compares equal indexes
    // by their bits would wrongly report it as found.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const int filler : {0, 60}) {
        SCOPED_TRACE(filler == 0 ? "plain scan" : "sorted lists");
        digs first, second;
        first.add(13, -0.0f, 5);
        first.add(13, nan, 5);
        first.add(15, inf, -inf);
        first.add(13, 7, nan);
        first.add(14, 1, 0.0f);
        second.add(14, 1, -0.0f);
        second.add(13, nan, 5);
        second.add(13, 7, nan);
        second.add(13, inf, -inf);
        second.add(15, 0.0f, 5);
        // With 60 rounds each list grows to 125 points, and the 60 anchors added here match while
        // the 60 control points do not, as their y is 2 against 3.
        for (int k = 0; k < filler; ++k) {
            first.add(13, static_cast<float>(1000 + k), 1);  // found at the same index
            second.add(13, static_cast<float>(1000 + k), 1);
            first.add(14, static_cast<float>(k), 2);  // found nowhere
            second.add(14, static_cast<float>(k), 3);
        }
        int32_t expected_count = 0;
        const std::vector<uint8_t> expected = found_by_scan(first, second, expected_count);
        // Checks the reference scan itself on the five special points before its result is used to
        // judge the matching.
        EXPECT_EQ(std::vector<uint8_t>(expected.begin(), expected.begin() + 5), (std::vector<uint8_t>{1, 0, 1, 0, 1}));
        EXPECT_EQ(match(first, second), expected_count);
        EXPECT_EQ(first.found, expected);
    }
}

TEST(match_digs, FullPointStoresMatchQuickly)
{
    digs first, second;
    for (int i = 0; i < t1_point_store_size; ++i) {
        first.add(i % 50 == 0 ? 12 : 13, static_cast<float>(i % 1000), static_cast<float>(i / 1000));
        // The second list lies one row higher, so point i of the first equals point i - 1000 of
        // the second. The first 1000 points find nothing, and no match sits at its own index,
        // which would make the search too easy. A scan per point would need about i steps for
        // point i.
        second.add(i % 50 == 0 ? 12 : 15, static_cast<float>(i % 1000), static_cast<float>(i / 1000 + 1));
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(match(first, second), t1_point_store_size - 1000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

// Hints as three parallel arrays.
struct hint_list {
    std::vector<int32_t> type, position, width;
    std::vector<uint8_t> found;
    int32_t count = 0;
    hint_list(std::initializer_list<std::array<int32_t, 3>> hints)
    {
        for (const auto &h : hints) {
            type.push_back(h[0]);
            position.push_back(h[1]);
            width.push_back(h[2]);
        }
        count = static_cast<int32_t>(type.size());
        // One entry more than there are hints, so found is not empty even for an empty list; the
        // tests cut it off before comparing. 9 is neither result value, which exposes entries that
        // were not written.
        found.assign(type.size() + 1, 9);
    }
    std::vector<std::array<int32_t, 3>> triples() const
    {
        std::vector<std::array<int32_t, 3>> out;
        for (int32_t k = 0; k < count; ++k) out.push_back({type[k], position[k], width[k]});
        return out;
    }
};

int32_t match(hint_list &first, const hint_list &second)
{
    return MatchHints(first.count, first.type.data(), first.position.data(), first.width.data(), first.found.data(),
                      second.count, second.type.data(), second.position.data(), second.width.data());
}

// The sign tells how base stands to the other hint: -1 when base comes first. {0, 999, 99} gives 1
// because the smaller type decides before its large position is looked at, and width -5 shows that
// the comparison is signed.
TEST(hints, HintOrderComparesTypeThenPositionThenWidth)
{
    const std::array<int32_t, 3> base{1, 100, 20};
    const std::vector<std::pair<std::array<int32_t, 3>, int>> cases = {
        {{1, 100, 20}, 0}, {{2, 0, 0}, -1}, {{0, 999, 99}, 1}, {{1, 101, 0}, -1}, {{1, 99, 99}, 1},
        {{1, 100, 21}, -1}, {{1, 100, -5}, 1},
    };
    for (const auto &[other, order] : cases) EXPECT_EQ(HintOrder(base.data(), other.data()), order);
}

TEST(hints, SortHintsOrdersAndDropsRepeatedStems)
{
    hint_list h{{2, 50, 10}, {1, 300, 20}, {1, 20, 30}, {2, 50, 10}, {1, 20, 30}, {1, 20, 25}};
    EXPECT_EQ(SortHints(h.count, h.type.data(), h.position.data(), h.width.data()), 0);
    // Two stems appear twice, so six hints become four. {1, 20, 25} and {1, 20, 30} both stay, as
    // sharing type and position does not make them repeats.
    EXPECT_EQ(h.count, 4);
    EXPECT_EQ(h.triples(), (std::vector<std::array<int32_t, 3>>{{1, 20, 25}, {1, 20, 30}, {1, 300, 20}, {2, 50, 10}}));
}

TEST(hints, MatchHintsNeedsAllThreeEqual)
{
    hint_list first{{1, 20, 30}, {1, 20, 31}, {2, 20, 30}, {2, 70, 5}};
    hint_list second{{2, 70, 5}, {1, 20, 30}};
    EXPECT_EQ(match(first, second), 2);
    EXPECT_EQ(std::vector<uint8_t>(first.found.begin(), first.found.end() - 1), (std::vector<uint8_t>{1, 0, 0, 1}));
    hint_list none{};
    EXPECT_EQ(match(none, none), 0);
    EXPECT_EQ(match(first, none), 0);
    // The second call must overwrite the ones left by the first match, even though there is
    // nothing to compare with.
    EXPECT_EQ(std::vector<uint8_t>(first.found.begin(), first.found.end() - 1), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// Random stems, many repeated, as MatchHints meets them sorted or not: whatever path it takes,
// each hint of the first list is found exactly when the second holds an equal one.
TEST(hints, MatchHintsAgreesWithAPlainScanOnRandomLists)
{
    std::mt19937 random(2718);
    // Two types, nine positions and nine widths allow only 162 different stems, so longer lists
    // hold repeats and share hints. Length 0 brings in empty lists too.
    std::uniform_int_distribution<int32_t> type(1, 2), value(-4, 4), length(0, 120);
    for (int round = 0; round < 300; ++round) {
        hint_list first{}, second{};
        for (hint_list *h : {&first, &second}) {
            const int32_t n = length(random);
            for (int32_t k = 0; k < n; ++k) {
                h->type.push_back(type(random));
                h->position.push_back(value(random) * 10);
                h->width.push_back(value(random));
            }
            h->count = n;
            h->found.assign(static_cast<std::size_t>(n) + 1, 9);
        }
        // Together with the test on 3 below, any six rounds in a row cover both lists sorted, only
        // one of them sorted, and neither.
        if (round % 2 == 0) {
            ASSERT_EQ(SortHints(second.count, second.type.data(), second.position.data(), second.width.data()), 0);
        }
        if (round % 3 == 0) {
            ASSERT_EQ(SortHints(first.count, first.type.data(), first.position.data(), first.width.data()), 0);
            // Sorting may have dropped repeats, so found is cut to the new count; otherwise it
            // would be longer than expected and the comparison would fail.
            first.found.assign(static_cast<std::size_t>(first.count) + 1, 9);
        }
        std::vector<uint8_t> expected;
        int32_t expected_count = 0;
        for (const auto &h : first.triples()) {
            const auto held = second.triples();
            expected.push_back(std::find(held.begin(), held.end(), h) != held.end() ? 1 : 0);
            expected_count += expected.back();
        }
        ASSERT_EQ(match(first, second), expected_count) << "round " << round;
        ASSERT_EQ(std::vector<uint8_t>(first.found.begin(), first.found.end() - 1), expected) << "round " << round;
    }
}

}  // namespace
