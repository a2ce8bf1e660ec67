// Point and hint matching of one character pair whose costly list holds keys that would all share one
// slot of a hashed index, beside the control of keys spread at random, at 1, 4 and 16 times the size
// (16x nearly fills a character's point store and hint arrays), the hints sorted first as the
// character comparison sorts them. The matching runs both ways, as the character comparison does;
// the time must grow with the lists and be the same for both kinds of keys.
#include "engine/digitization_match.h"
#include "tests/engine/colliding_match_keys.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using zen_test::key_values;

// Sizes of the 1x lists: a large glyph's points, and its hints.
constexpr int32_t points_at_1x = 1800;
constexpr int32_t hints_at_1x = 600;

key_values keys_of(const benchmark::State &state)
{
    return state.range(1) == 0 ? key_values::spread : key_values::one_slot;
}

// The key comparisons of one iteration: unlike the time, they do not depend on the load of the
// machine, nor on a branch predictor that learns a small list sorted again and again.
double comparisons_per_iteration(const benchmark::State &state, uint64_t before)
{
    return static_cast<double>(t1_match_comparisons() - before) / static_cast<double>(state.iterations());
}

// Arguments: size factor, then 0 for the control or 1 for keys of one slot.
void BM_MatchDigs(benchmark::State &state)
{
    zen_test::match_points costly = zen_test::costly_points(keys_of(state), points_at_1x * state.range(0));
    zen_test::match_points ordinary = zen_test::ordinary_points(costly);
    const uint64_t before = t1_match_comparisons();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MatchDigs(ordinary.n(), ordinary.codes.data(), ordinary.x.data(), ordinary.y.data(),
                                           ordinary.ignore.data(), ordinary.found.data(), costly.n(),
                                           costly.codes.data(), costly.x.data(), costly.y.data(),
                                           costly.ignore.data()));
        benchmark::DoNotOptimize(MatchDigs(costly.n(), costly.codes.data(), costly.x.data(), costly.y.data(),
                                           costly.ignore.data(), costly.found.data(), ordinary.n(),
                                           ordinary.codes.data(), ordinary.x.data(), ordinary.y.data(),
                                           ordinary.ignore.data()));
    }
    state.counters["points"] = static_cast<double>(costly.n());
    state.counters["comparisons"] = comparisons_per_iteration(state, before);
}
BENCHMARK(BM_MatchDigs)->ArgsProduct({{1, 4, 16}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_MatchHints(benchmark::State &state)
{
    zen_test::match_hints costly = zen_test::costly_hints(keys_of(state), hints_at_1x * state.range(0));
    zen_test::match_hints ordinary = zen_test::ordinary_hints(costly);
    // The character comparison sorts each character's hints before it matches them.
    for (zen_test::match_hints *h : {&costly, &ordinary}) {
        int32_t count = h->n();
        if (SortHints(count, h->type.data(), h->position.data(), h->width.data()) != 0 || count != h->n()) {
            state.SkipWithError("the hints do not sort");
            return;
        }
    }
    const uint64_t before = t1_match_comparisons();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MatchHints(ordinary.n(), ordinary.type.data(), ordinary.position.data(),
                                            ordinary.width.data(), ordinary.found.data(), costly.n(),
                                            costly.type.data(), costly.position.data(), costly.width.data()));
        benchmark::DoNotOptimize(MatchHints(costly.n(), costly.type.data(), costly.position.data(),
                                            costly.width.data(), costly.found.data(), ordinary.n(),
                                            ordinary.type.data(), ordinary.position.data(), ordinary.width.data()));
    }
    state.counters["hints"] = static_cast<double>(costly.n());
    state.counters["comparisons"] = comparisons_per_iteration(state, before);
}
BENCHMARK(BM_MatchHints)->ArgsProduct({{1, 4, 16}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
