// Decoding fonts whose characters run every Subr of the font (in their own charstrings or in the
// base and accent of a seac) to draw a small square, at 1, 4 and 16 times the size (about 120 KB,
// 477 KB and 1.9 MB), fonts of composites and of characters at the most work they may run, and
// comparing the 477 KB font with itself: the time must grow with the font, not with its square.
#include "engine/t1_charstring.h"
#include "engine/t1_font_reader.h"
#include "engine/t1diff.h"
#include "tests/engine/hostile_type1_fonts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using zen_test::hostile_calls;

// Units of the 1x font (about 120 KB).
constexpr int units_at_1x = 250;

// Decodes every character of a generated font once per iteration of state, with the hint arrays
// of a run. Returns false (and has said why) when the font does not read, memory for the hints is
// missing, or, with every_one_draws, a character is refused. tokens and characters are the last
// iteration's.
bool decode_every_character(benchmark::State &state, const std::string &bytes, int flex, bool every_one_draws,
                            int64_t &tokens, int32_t &characters)
{
    t1_hint_output hints;
    if (t1_allocate_hints(hints, t1_hint_capacity) != 0) {
        state.SkipWithError("no memory for the hints");
        return false;
    }
    for (auto _ : state) {
        t1_source source;
        source.path = "";
        source.length = static_cast<uint32_t>(bytes.size());
        source.data = reinterpret_cast<const uint8_t *>(bytes.data());
        t1_comparison_font read;
        if (t1_read_font(source, read) != t1_read_result::read) {
            state.SkipWithError("the generated font does not read");
            return false;
        }
        t1_char_header header;
        for (int32_t i = 0; i < read.font.stored_count; ++i) {
            t1_init_char_header(header);
            const int16_t status =
                t1_run_charstring(i, header, read.font, flex, t1_hint_replacement, read.stems, hints, t1_hint_capacity);
            benchmark::DoNotOptimize(status);
            if (every_one_draws && status != 0) {
                state.SkipWithError("a drawing character was refused");
                return false;
            }
        }
        tokens = read.font.tokens_run;
        characters = read.font.stored_count;
    }
    state.counters["font_kb"] = static_cast<double>(bytes.size()) / 1024.0;
    state.counters["tokens"] = static_cast<double>(tokens);
    return true;
}

// Arguments: size factor, then 5 or 1 calls of the Subr that calls every other, or 0 for
// characters that are seacs of a base calling it five times and an accent calling it once.
void BM_DecodeHostileFont(benchmark::State &state)
{
    const int factor = static_cast<int>(state.range(0));
    const hostile_calls calls = state.range(1) == 5   ? hostile_calls::five_times
                                : state.range(1) == 1 ? hostile_calls::once
                                                      : hostile_calls::through_seac;
    const std::string bytes = zen_test::hostile_call_tree_font(units_at_1x * factor, calls);
    int64_t tokens = 0;
    int32_t characters = 0;
    if (!decode_every_character(state, bytes, t1_flex_off, false, tokens, characters))
        return;
}
BENCHMARK(BM_DecodeHostileFont)
    ->ArgsProduct({{1, 4, 16}, {5, 1, 0}})
    ->Unit(benchmark::kMillisecond);

// The costliest characters a font can hold for their bytes: composites of a dozen bytes over one
// base that runs without drawing, each running up to the cap on what its base's bytes earn (the
// base's bytes earn the cap); 64, 256 and 1,024 composites. The work grows with the characters,
// each costing the same.
void BM_DecodeCompositesAtTheirCap(benchmark::State &state)
{
    constexpr int composites_at_1x = 64;
    constexpr int base_bytes = static_cast<int>(t1_work_outline_cap / t1_work_per_byte);
    const std::string bytes =
        zen_test::hostile_composite_font(composites_at_1x * static_cast<int>(state.range(0)), base_bytes);
    int64_t tokens = 0;
    int32_t characters = 0;
    if (!decode_every_character(state, bytes, t1_flex_off, false, tokens, characters))
        return;
    state.counters["tokens_per_char"] = static_cast<double>(tokens) / std::max(characters, 1);
}
BENCHMARK(BM_DecodeCompositesAtTheirCap)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The costliest characters that draw what they run: each fills the point store through hint
// replacement before every line from a Subr that holds its contour, running the most work a
// drawing glyph may; 16, 64 and 256 characters. The work grows with the characters, each costing
// the same, and clearing their 60,000 hint groups and hints costs what they wrote.
void BM_DecodeCostliestDrawing(benchmark::State &state)
{
    constexpr int characters_at_1x = 16;
    const std::string bytes =
        zen_test::hostile_costly_drawing_font(characters_at_1x * static_cast<int>(state.range(0)));
    int64_t tokens = 0;
    int32_t characters = 0;
    if (!decode_every_character(state, bytes, t1_flex_on, true, tokens, characters))
        return;
    state.counters["tokens_per_char"] = static_cast<double>(tokens) / std::max(characters, 1);
}
BENCHMARK(BM_DecodeCostliestDrawing)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The 4x font (five calls) compared with itself, report and all.
void BM_CompareHostileFontWithItself(benchmark::State &state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string font = (dir / "zen_hostile_call_tree.pfa").string();
    const std::string report = (dir / "zen_hostile_call_tree.log").string();
    {
        std::ofstream out(font, std::ios::binary);
        out << zen_test::hostile_call_tree_font(units_at_1x * static_cast<int>(state.range(0)),
                                                hostile_calls::five_times);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CompareT1Fonts(font.c_str(), font.c_str(), report.c_str(), CompareAllDigs, 0, 0, 0,
                                                0, nullptr, 0, "", nullptr));
    std::remove(font.c_str());
    std::remove(report.c_str());
}
BENCHMARK(BM_CompareHostileFontWithItself)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
