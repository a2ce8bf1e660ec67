// The work of point and hint matching with the costliest values a font can hold: keys that would all
// share one slot of a hashed index, keys all equal, keys in order and in reverse, beside keys spread
// at random, with the costly list first or second and at 1, 4 and 16 times the size. The work, counted
// in key comparisons, must grow with the lists, never with how their values fall.
#include "engine/digitization_match.h"
#include "engine/t1_charstring.h"
#include "glyphlib/buffer/char_buffer.h"
#include "tests/engine/colliding_match_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zen_test::key_values;
using zen_test::match_hints;
using zen_test::match_points;

struct family {
    const char *name;
    key_values how;
};
const family families[] = {{"spread at random (the control)", key_values::spread},
                           {"one slot of a hashed index", key_values::one_slot},
                           {"all equal", key_values::all_equal},
                           {"ascending", key_values::ascending},
                           {"descending", key_values::descending}};

// Sorting both lists and walking them together takes some n log2 n comparisons (2.5 times that
// measured, equal keys less); the hashed index that met keys of one slot took n squared over two, 6
// to 16 times this bound at the 1x sizes below and 70 to 200 times at 16x.
constexpr double comparisons_per_key_and_doubling = 4.0;
// From 1x to 16x the work may grow 16 times, times the log factor of these sizes (1.34) with room
// for another library's sort; a quadratic cost grows 256 times.
constexpr double growth_limit_16x = 16.0 * 1.6;

double work_bound(int64_t keys)
{
    return comparisons_per_key_and_doubling * static_cast<double>(keys) * std::log2(static_cast<double>(keys));
}

// Which points of the first list the second holds, found through an ordered set.
std::vector<uint8_t> expected_found(const match_points &first, const match_points &second)
{
    const auto kind = [](int16_t c) -> int16_t { return c == RWB_SOFT_ANCHOR ? RWB_ANCHOR : c; };
    std::set<std::tuple<int16_t, float, float>> held;
    for (int32_t j = 0; j < second.n(); ++j) held.emplace(kind(second.codes[j]), second.x[j], second.y[j]);
    std::vector<uint8_t> found;
    for (int32_t i = 0; i < first.n(); ++i)
        found.push_back(held.count(std::make_tuple(kind(first.codes[i]), first.x[i], first.y[i])) != 0 ? 1 : 0);
    return found;
}

// Matches first into second, checks every found flag and the count, and returns the work.
uint64_t match(match_points &first, const match_points &second)
{
    const uint64_t before = t1_match_comparisons();
    const int32_t count = MatchDigs(first.n(), first.codes.data(), first.x.data(), first.y.data(), first.ignore.data(),
                                    first.found.data(), second.n(), second.codes.data(), second.x.data(),
                                    second.y.data(), second.ignore.data());
    const uint64_t work = t1_match_comparisons() - before;
    const std::vector<uint8_t> expected = expected_found(first, second);
    EXPECT_EQ(first.found, expected);
    int32_t expected_count = 0;
    for (uint8_t f : expected) expected_count += f;
    EXPECT_EQ(count, expected_count);
    return work;
}

// 1x: a few thousand points, as a large glyph has; 16x nearly fills the point store.
constexpr int32_t points_at_1x = 1800;
static_assert(points_at_1x * 16 <= t1_point_store_size, "the 16x list must fit a character's point store");

TEST(colliding_match, PointMatchingWorkGrowsWithTheListsWhateverTheirValues)
{
    for (const family &f : families) {
        for (const bool costly_first : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (costly_first ? ", costly list first" : ", costly list second"));
            std::array<uint64_t, 3> work{};
            const std::array<int32_t, 3> factors{1, 4, 16};
            for (std::size_t k = 0; k < factors.size(); ++k) {
                SCOPED_TRACE("size " + std::to_string(factors[k]) + "x");
                match_points costly = zen_test::costly_points(f.how, points_at_1x * factors[k]);
                match_points ordinary = zen_test::ordinary_points(costly);
                work[k] = costly_first ? match(costly, ordinary) : match(ordinary, costly);
                EXPECT_LE(static_cast<double>(work[k]), work_bound(costly.n() + ordinary.n()));
            }
            EXPECT_LE(static_cast<double>(work[2]), growth_limit_16x * static_cast<double>(work[0]));
        }
    }
}

// Both lists costly: a hostile font compared with itself, one point more at the start of one so
// that the points no longer sit at the same index.
TEST(colliding_match, BothPointListsCostly)
{
    for (const int32_t factor : {1, 4, 16}) {
        SCOPED_TRACE("size " + std::to_string(factor) + "x");
        match_points first = zen_test::costly_points(key_values::one_slot, points_at_1x * factor);
        match_points second;
        second.add(RWB_START, 0, 0);
        for (int32_t i = 0; i < first.n(); ++i) second.add(first.codes[i], first.x[i], first.y[i]);
        EXPECT_LE(static_cast<double>(match(first, second)), work_bound(first.n() + second.n()));
        EXPECT_LE(static_cast<double>(match(second, first)), work_bound(first.n() + second.n()));
    }
}

uint64_t match(match_hints &first, const match_hints &second)
{
    std::set<std::array<int32_t, 3>> held;
    for (int32_t j = 0; j < second.n(); ++j) held.insert({second.type[j], second.position[j], second.width[j]});
    std::vector<uint8_t> expected;
    int32_t expected_count = 0;
    for (int32_t i = 0; i < first.n(); ++i) {
        expected.push_back(held.count({first.type[i], first.position[i], first.width[i]}) != 0 ? 1 : 0);
        expected_count += expected.back();
    }
    const uint64_t before = t1_match_comparisons();
    const int32_t count = MatchHints(first.n(), first.type.data(), first.position.data(), first.width.data(),
                                     first.found.data(), second.n(), second.type.data(), second.position.data(),
                                     second.width.data());
    const uint64_t work = t1_match_comparisons() - before;
    EXPECT_EQ(first.found, expected);
    EXPECT_EQ(count, expected_count);
    return work;
}

// Lists in order are checked and walked: a comparison or two per key each time.
constexpr double comparisons_per_sorted_key = 4.0;

void sort_hints(match_hints &h)
{
    int32_t count = h.n();
    ASSERT_EQ(SortHints(count, h.type.data(), h.position.data(), h.width.data()), 0);
    for (auto *v : {&h.type, &h.position, &h.width}) v->resize(static_cast<std::size_t>(count));
    h.found.resize(static_cast<std::size_t>(count));
}

// 16x nearly fills the hint arrays a character has.
constexpr int32_t hints_at_1x = 600;
static_assert(hints_at_1x * 16 <= t1_hint_capacity, "the 16x list must fit a character's hint arrays");

// The hints as any caller may hand them over, and sorted as the character comparison hands them
// over (then no sort is needed, and the work is linear).
TEST(colliding_match, HintMatchingWorkGrowsWithTheListsWhateverTheirValues)
{
    for (const family &f : families) {
        for (const bool costly_first : {false, true}) {
            for (const bool sorted : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + (costly_first ? ", costly list first" : ", costly list second") +
                             (sorted ? ", sorted" : ""));
                std::array<uint64_t, 3> work{};
                const std::array<int32_t, 3> factors{1, 4, 16};
                for (std::size_t k = 0; k < factors.size(); ++k) {
                    SCOPED_TRACE("size " + std::to_string(factors[k]) + "x");
                    match_hints costly = zen_test::costly_hints(f.how, hints_at_1x * factors[k]);
                    match_hints ordinary = zen_test::ordinary_hints(costly);
                    if (sorted) {
                        sort_hints(costly);
                        sort_hints(ordinary);
                    }
                    work[k] = costly_first ? match(costly, ordinary) : match(ordinary, costly);
                    const int64_t keys = costly.n() + ordinary.n();
                    EXPECT_LE(static_cast<double>(work[k]),
                              sorted ? comparisons_per_sorted_key * static_cast<double>(keys) : work_bound(keys));
                }
                // Sorted lists are held to the linear bound above; repeated stems may leave one at 1x.
                if (!sorted) {
                    EXPECT_LE(static_cast<double>(work[2]), growth_limit_16x * static_cast<double>(work[0]));
                }
            }
        }
    }
}

uint32_t bits_of(float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The keys built above do fall into one slot: without that the tests would prove nothing.
TEST(colliding_match, OneSlotKeysShareTheirLowHashBits)
{
    const uint64_t slot_mask = (uint64_t{1} << zen_test::shared_slot_bits) - 1;
    const match_points p = zen_test::costly_points(key_values::one_slot, 2000);
    const uint64_t kind = zen_test::hashed_index_mix(static_cast<uint64_t>(RWB_ANCHOR));
    std::set<uint64_t> keys;
    for (int32_t i = 0; i < p.n(); ++i) {
        const uint64_t key = uint64_t{bits_of(p.x[i])} << 32 | bits_of(p.y[i]);
        keys.insert(key);
        ASSERT_EQ(zen_test::hashed_index_mix(key ^ kind) & slot_mask, 0u) << i;
    }
    EXPECT_EQ(keys.size(), 2000u);
    const match_hints h = zen_test::costly_hints(key_values::one_slot, 2000);
    std::set<uint64_t> stems;
    for (int32_t i = 0; i < h.n(); ++i) {
        const uint64_t key = static_cast<uint32_t>(h.position[i]) | uint64_t{static_cast<uint32_t>(h.width[i])} << 32;
        stems.insert(key);
        ASSERT_EQ(zen_test::hashed_index_mix(key) & slot_mask, 0u) << i;
    }
    EXPECT_EQ(stems.size(), 2000u);
}

}  // namespace
