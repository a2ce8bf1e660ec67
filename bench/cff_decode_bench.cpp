// Decoding every glyph of a CFF font whose glyphs share code through subroutines: the hostile call
// trees of tests/opentype/cff_call_tree_fonts.h at 1, 4 and 16 times their size. In the fan-outs each
// glyph runs shared code as large as the font without drawing it; in the shared drawing each glyph
// draws a 30,000-line subroutine five times, beyond the most a glyph may draw (16 times is 20,000
// glyphs in about 620 KB); in the chains each glyph draws the most it may, every line through ten
// nested calls, the costliest way there is. The time must grow as the font does (16 times the bytes
// or glyphs, at most about 20 times the time), not as its square.
#include "opentype/cff_reader.h"
#include "opentype/otf_font.h"
#include "tests/opentype/cff_call_tree_fonts.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// Glyphs (and global subroutines) of the fan-out fonts at factor 1: about 120 KB.
constexpr int glyphs_at_factor_one = 300;
// Glyphs of the shared drawing font at factor 1: 16 times is the 20,000 glyphs of about 620 KB.
constexpr int drawing_glyphs_at_factor_one = 1250;
// Glyphs of the chain font at factor 1: each runs about 2 M tokens.
constexpr int chain_glyphs_at_factor_one = 4;

void decode_every_glyph(benchmark::State &state, cff_test::call_tree shape, int glyphs_at_one)
{
    const cff_test::bytes font = cff_test::call_tree_font(shape, glyphs_at_one * static_cast<int>(state.range(0)));
    std::unique_ptr<OTFHandle> handle;
    if (OTFOpen(font.data(), font.size(), &handle) != 0) {
        state.SkipWithError("the font does not open");
        return;
    }
    cffread_ctx &reader = *OTFReader(handle.get());
    glyph_callbacks none;
    int64_t refused = 0;
    int64_t too_large = 0;
    for (auto _ : state) {
        reader.work = type2_work{};
        refused = 0;
        too_large = 0;
        for (uint32_t gid = 0; gid < reader.charstrings.count; ++gid) {
            const int status = cffread_get_glyph_by_index(reader, static_cast<uint16_t>(gid), &none);
            refused += status == cff_err_budget;
            too_large += status == cff_err_outline;
        }
    }
    state.counters["KB"] = static_cast<double>(font.size()) / 1024.0;
    state.counters["glyphs"] = static_cast<double>(reader.charstrings.count);
    state.counters["refused"] = static_cast<double>(refused);
    state.counters["too_large"] = static_cast<double>(too_large);
    state.counters["tokens"] = static_cast<double>(reader.work.tokens);
    state.counters["units"] = static_cast<double>(reader.work.produced);
    OTFClose(&handle);
}

void BM_FanOutOverGlobalSubrs(benchmark::State &state)
{
    decode_every_glyph(state, cff_test::call_tree::fan_out, glyphs_at_factor_one);
}
void BM_FanOutDrawingThinLines(benchmark::State &state)
{
    decode_every_glyph(state, cff_test::call_tree::fan_out_thin_lines, glyphs_at_factor_one);
}
void BM_SharedDrawingSubr(benchmark::State &state)
{
    decode_every_glyph(state, cff_test::call_tree::shared_drawing, drawing_glyphs_at_factor_one);
}
void BM_ChainsToTheCap(benchmark::State &state)
{
    decode_every_glyph(state, cff_test::call_tree::chains_to_the_cap, chain_glyphs_at_factor_one);
}

BENCHMARK(BM_FanOutOverGlobalSubrs)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FanOutDrawingThinLines)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedDrawingSubr)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainsToTheCap)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
