// Writing characters one by one into a chunked font, as the font handles do, with the whole data in
// memory, with the handles' memory size (the font moves to the file on the way) and on the file
// throughout: new characters into a new font, and into a font whose every other character was just
// deleted, longer ones that fit none of the gaps left; 1,000 and 8,000 characters show how the time
// grows with the font (eight times the characters should take at most ten times the time).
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

enum pattern : int64_t { new_font, after_deletes };

int dispatch(int mode, std::unique_ptr<chunk_font> &font, const std::string &path, uint32_t memory)
{
    int status = 0;
    rws_chunk_file(mode, font, path.c_str(), memory, status);
    return status;
}

// chunk_char_access on the buffer's arrays: 3 writes the buffer as its number, 6 deletes it.
int access(int mode, chunk_font *font, rwb_buffer *b, int number)
{
    int status = 0;
    int contours = b->contour_capacity;
    int points = b->capacity;
    return chunk_char_access(mode, font, number, b->header.data(), b->contours.data(), contours, b->codes.data(),
                             b->x.data(), b->y.data(), points, status);
}

// A longer character than fill_glyph's: a third contour, so that it fits no gap a deleted one left.
void fill_longer_glyph(rwb_buffer *b, int number)
{
    fill_glyph(b, number);
    std::vector<int16_t> codes(b->codes.data(), b->codes.data() + b->count);
    std::vector<float> x(b->x.data(), b->x.data() + b->count), y(b->y.data(), b->y.data() + b->count);
    for (int i = 0; i < 12; ++i) {
        codes.push_back(i == 0 ? RWB_START : RWB_ANCHOR);
        x.push_back(static_cast<float>(300 + (i == 11 ? 0 : i) * 3));
        y.push_back(static_cast<float>(340 + (i * 7) % 20));
    }
    rwb_set_points(b, static_cast<int>(codes.size()), codes.data(), x.data(), y.data());
}

// The font the after_deletes pattern starts from: characters 1..count, held in memory while made.
bool make_font(const std::string &path, int count, rwb_buffer *b)
{
    std::unique_ptr<chunk_font> font;
    if (dispatch(2, font, path, whole_memory) != 0)
        return false;
    int failed = 0;
    for (int n = 1; n <= count; ++n) {
        fill_glyph(b, n);
        failed += access(3, font.get(), b, n) != 0;
    }
    failed += dispatch(3, font, "", whole_memory) != 0;
    dispatch(6, font, "", whole_memory);
    return failed == 0;
}

// Arguments: characters, memory size, pattern.
void BM_WriteCharacters(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const auto memory = static_cast<uint32_t>(state.range(1));
    const auto kind = static_cast<pattern>(state.range(2));
    const buffer_ptr b(rwb_new());
    std::string dir_pattern = (fs::temp_directory_path() / "zen-chunk-bench-XXXXXX").string();
    if (mkdtemp(dir_pattern.data()) == nullptr) {
        state.SkipWithError("cannot make a scratch directory");
        return;
    }
    const fs::path work = dir_pattern;
    const std::string path = (work / "bench.ii").string();
    const std::string pristine = (work / "pristine.ii").string();
    if (kind == after_deletes && !make_font(pristine, count, b.get())) {
        state.SkipWithError("cannot make the font");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(path);
        if (kind == after_deletes)
            fs::copy_file(pristine, path);
        state.ResumeTiming();
        std::unique_ptr<chunk_font> font;
        if (dispatch(kind == new_font ? 2 : 1, font, path, memory) != 0) {
            state.SkipWithError("cannot open the font");
            break;
        }
        int failed = 0;
        if (kind == new_font) {
            for (int n = 1; n <= count; ++n) {
                fill_glyph(b.get(), n);
                failed += access(3, font.get(), b.get(), n) != 0;
            }
        } else {
            for (int n = 1; n <= count; n += 2)
                failed += access(6, font.get(), b.get(), n) != 0;
            for (int n = count + 1; n <= count + count / 2; ++n) {
                fill_longer_glyph(b.get(), n);
                failed += access(3, font.get(), b.get(), n) != 0;
            }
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
    for (int64_t kind : {new_font, after_deletes}) {
        for (int64_t memory : {int64_t{whole_memory}, int64_t{handle_memory}, int64_t{0}}) {
            for (int64_t count : {1000, 8000})
                b->Args({count, memory, kind});
        }
    }
    b->ArgNames({"chars", "memory", "pattern"});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_WriteCharacters)->Apply(all_arguments);

BENCHMARK_MAIN();
