// Decoding every glyph of a CFF font whose glyphs share code through subroutines: the hostile call
// trees of tests/opentype/cff_call_tree_fonts.h at 1, 4 and 16 times about 120 KB. Each glyph
// runs shared code as large as the font without drawing it; the time must grow as the font does
// (16 times the bytes, at most about 20 times the time), not as its square.
#include "opentype/cff_reader.h"
#include "opentype/otf_font.h"
#include "tests/opentype/cff_call_tree_fonts.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// Glyphs (and global subroutines) of the font at factor 1: about 120 KB.
constexpr int glyphs_at_factor_one = 300;

void decode_every_glyph(benchmark::State &state, cff_test::call_tree shape)
{
    const cff_test::bytes font = cff_test::call_tree_font(shape, glyphs_at_factor_one * static_cast<int>(state.range(0)));
    std::unique_ptr<OTFHandle> handle;
    if (OTFOpen(font.data(), font.size(), &handle) != 0) {
        state.SkipWithError("the font does not open");
        return;
    }
    cffread_ctx &reader = *OTFReader(handle.get());
    glyph_callbacks none;
    int64_t refused = 0;
    for (auto _ : state) {
        reader.work = type2_work{};
        refused = 0;
        for (uint32_t gid = 0; gid < reader.charstrings.count; ++gid)
            refused += cffread_get_glyph_by_index(reader, static_cast<uint16_t>(gid), &none) == cff_err_budget;
    }
    state.counters["KB"] = static_cast<double>(font.size()) / 1024.0;
    state.counters["glyphs"] = static_cast<double>(reader.charstrings.count);
    state.counters["refused"] = static_cast<double>(refused);
    state.counters["tokens"] = static_cast<double>(reader.work.tokens);
    OTFClose(&handle);
}

void BM_FanOutOverGlobalSubrs(benchmark::State &state) { decode_every_glyph(state, cff_test::call_tree::fan_out); }
void BM_FanOutDrawingThinLines(benchmark::State &state)
{
    decode_every_glyph(state, cff_test::call_tree::fan_out_thin_lines);
}

BENCHMARK(BM_FanOutOverGlobalSubrs)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FanOutDrawingThinLines)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
