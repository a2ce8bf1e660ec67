// Writing characters one by one into a new chunked font, as the font handles do, with the whole
// data in memory, with the handles' memory size (the font moves to the file on the way) and on the
// file throughout; 1,000 and 8,000 characters show how the time grows with the font.
#include "bench/bench_glyph.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/chunkfile/chunk_char_access.h"
#include "glyphlib/chunkfile/chunk_font_file.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using zen_bench::buffer_ptr;
using zen_bench::fill_glyph;

// The memory size the font handles pass; a larger one keeps 8,000 characters in memory.
constexpr uint32_t handle_memory = 300000;
constexpr uint32_t whole_memory = 64u << 20;

int dispatch(int mode, std::unique_ptr<chunk_font> &font, const std::string &path, uint32_t memory)
{
    int status = 0;
    rws_chunk_file(mode, font, path.c_str(), memory, status);
    return status;
}

// Arguments: characters, memory size.
void BM_WriteCharacters(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const auto memory = static_cast<uint32_t>(state.range(1));
    const buffer_ptr b(rwb_new());
    std::string dir_pattern = (fs::temp_directory_path() / "zen-chunk-bench-XXXXXX").string();
    if (mkdtemp(dir_pattern.data()) == nullptr) {
        state.SkipWithError("cannot make a scratch directory");
        return;
    }
    const fs::path work = dir_pattern;
    const std::string path = (work / "bench.ii").string();
    for (auto _ : state) {
        fs::remove(path);
        std::unique_ptr<chunk_font> font;
        if (dispatch(2, font, path, memory) != 0) {
            state.SkipWithError("cannot create the font");
            break;
        }
        int failed = 0;
        for (int n = 1; n <= count; ++n) {
            fill_glyph(b.get(), n);
            int mode = 3;
            int number = n;
            int status = 0;
            int contours = b->contour_capacity;
            int points = b->capacity;
            failed += chunk_char_access(mode, font.get(), number, b->header.data(), b->contours.data(), contours,
                                        b->codes.data(), b->x.data(), b->y.data(), points, status) != 0;
        }
        failed += dispatch(3, font, "", memory) != 0;
        dispatch(6, font, "", memory);
        if (failed != 0) {
            state.SkipWithError("a write failed");
            break;
        }
    }
    state.counters["chars"] = count;
    state.counters["per_char"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::error_code error;
    fs::remove_all(work, error);
}

void all_arguments(benchmark::internal::Benchmark *b)
{
    for (int64_t memory : {int64_t{whole_memory}, int64_t{handle_memory}, int64_t{0}}) {
        for (int64_t count : {1000, 8000})
            b->Args({count, memory});
    }
    b->ArgNames({"chars", "memory"});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_WriteCharacters)->Apply(all_arguments);

BENCHMARK_MAIN();
