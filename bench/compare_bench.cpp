// Whole-font comparisons of real font pairs in each mode, with and without plot files; reports the
// time per compared character next to the time per run. TeX Gyre Pagella is compared with itself,
// and so is the font with every glyph repeated 8 times that compare_speed.sh makes and names in
// ZEN_BENCH_PAGELLA8: the two show how the time grows with the font.
#include "engine/t1_font_reader.h"
#include "engine/t1_private_parser.h"
#include "engine/t1diff.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct FontPair {
    const char *label;
    std::string first;
    std::string second;
};

std::string repeated_pagella()
{
    const char *path = std::getenv("ZEN_BENCH_PAGELLA8");
    return path != nullptr ? path : "(ZEN_BENCH_PAGELLA8 not set: run bench/compare_speed.sh)";
}

const std::vector<FontPair> &font_pairs()
{
    static const std::vector<FontPair> pairs = {
        {"NimbusSans Regular/Bold", std::string(ZEN_URW_DIR) + "/NimbusSans-Regular.pfb",
         std::string(ZEN_URW_DIR) + "/NimbusSans-Bold.pfb"},
        {"NimbusSans/TeXGyreHeros", std::string(ZEN_URW_DIR) + "/NimbusSans-Regular.pfb",
         std::string(ZEN_TEXGYRE_DIR) + "/qhvr.pfb"},
        {"lmr10/lmr10", std::string(ZEN_LMODERN_DIR) + "/lmr10.pfb", std::string(ZEN_LMODERN_DIR) + "/lmr10.pfb"},
        {"Pagella/Pagella", std::string(ZEN_TEXGYRE_DIR) + "/qplr.pfb", std::string(ZEN_TEXGYRE_DIR) + "/qplr.pfb"},
        {"Pagella x8/Pagella x8", repeated_pagella(), repeated_pagella()},
    };
    return pairs;
}

// Stored characters of a font, read the way the run reads them; 0 when it cannot be read.
int stored_characters(const std::string &path)
{
    t1_source source;
    source.path = path.c_str();
    t1_comparison_font read;
    if (t1_read_font(source, read) != t1_read_result::read)
        return 0;
    return read.font.stored_count;
}

// Arguments: pair index, mode, plot flag.
void BM_CompareFonts(benchmark::State &state)
{
    const FontPair &pair = font_pairs()[static_cast<size_t>(state.range(0))];
    int mode = static_cast<int>(state.range(1));
    bool plot = state.range(2) != 0;
    int characters = stored_characters(pair.first);
    if (characters == 0) {
        state.SkipWithError(("cannot read " + pair.first).c_str());
        return;
    }
    fs::path work = fs::temp_directory_path() / "zen_compare_bench";
    fs::create_directories(work / "plots");
    std::string report = (work / "report.txt").string();
    std::string plots = (work / "plots").string() + "/";
    for (auto _ : state) {
        int result = CompareT1Fonts(pair.first.c_str(), pair.second.c_str(), report.c_str(), mode, plot ? 1 : 0, 0,
                                    plot ? 1 : 0, 0, nullptr, 0, plots.c_str(), nullptr);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::string(pair.label) + (plot ? ", plots" : ""));
    state.counters["chars"] = characters;
    state.counters["per_char"] =
        benchmark::Counter(static_cast<double>(characters), benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
    std::error_code error;
    fs::remove_all(work, error);
}

void all_arguments(benchmark::internal::Benchmark *b)
{
    for (int64_t pair = 0; pair < static_cast<int64_t>(font_pairs().size()); ++pair) {
        for (int64_t mode = 0; mode < 4; ++mode) {
            for (int64_t plot = 0; plot < 2; ++plot)
                b->Args({pair, mode, plot});
        }
    }
    b->ArgNames({"pair", "mode", "plot"});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_CompareFonts)->Apply(all_arguments);

BENCHMARK_MAIN();
