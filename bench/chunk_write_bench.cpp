// Writing characters one by one into a chunked font, as the font handles do, with the whole data in
// memory, with the handles' memory size (the font moves to the file on the way) and on the file
// throughout: new characters into a new font, and into a font whose every other character was just
// deleted, longer ones that fit none of the gaps left; 1,000 and 8,000 characters show how the time
// grows with the font (eight times the characters should take at most ten times the time). And
// characters moved from another font through the record model, each with typed fields naming pairs
// of its own, which the target's FORT and FOGL tables take on.
#include "bench/bench_glyph.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/chunkfile/chunk_char_access.h"
#include "glyphlib/chunkfile/chunk_font_file.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/chunkfile/chunk_record_model.h"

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

// The source font's tables: three FORT pairs and two FOGL lines for each character.
chunk_pair_tables source_pairs(int count)
{
    chunk_pair_tables t;
    uint16_t index = 0;
    for (uint16_t i = 0; i < FOGL_FIXED_LINES; ++i)
        (void)pair_table_find_or_add(t.fogl, static_cast<int16_t>(-1 - i), 0, index);
    for (int n = 0; n < count; ++n) {
        for (int16_t i = 0; i < 3; ++i)
            (void)pair_table_find_or_add(t.fort, static_cast<int16_t>(n), i, index);
        for (int16_t i = 0; i < 2; ++i)
            (void)pair_table_find_or_add(t.fogl, static_cast<int16_t>(n), static_cast<int16_t>(i + 1), index);
    }
    return t;
}

// Character n of the source: a triangle whose typed fields name its pairs (types 4, 3 and 15).
void fill_model(char_record_model &m, int n)
{
    m.number = n + 1;
    m.twidth = 600;
    m.xmax = 400;
    m.ymax = 600;
    m.codes = {RWB_START, RWB_ANCHOR, RWB_ANCHOR};
    m.x = {0, 400, 0};
    m.y = {0, 0, 600};
    m.contour_last = {2};
    m.direction = {1};
    m.order = {0};
    m.color = {0};
    const auto fort = static_cast<uint16_t>(3 * n);
    const auto fogl = static_cast<uint16_t>(FOGL_FIXED_LINES + 2 * n);
    const auto set = [&m](int type, std::vector<uint16_t> words) {
        typed_field &f = (*m.fields)[static_cast<size_t>(type - 1)];
        f.type = static_cast<uint16_t>(type);
        f.width = typed_field_width(type);
        f.count = static_cast<uint16_t>(words.size() * 2 / f.width);
        f.words = std::move(words);
    };
    set(4, {1, 2, fort, 3, 4, static_cast<uint16_t>(fort + 1)});
    set(3, {5, fogl, 6, static_cast<uint16_t>(fogl + 1)});
    set(15, {1, 2, static_cast<uint16_t>(fort + 2), fogl});
}

// Arguments: characters. Into a new font held in memory, then flushed.
void BM_TransferTypedFields(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const chunk_pair_tables source = source_pairs(count);
    std::string dir_pattern = (fs::temp_directory_path() / "zen-chunk-bench-XXXXXX").string();
    if (mkdtemp(dir_pattern.data()) == nullptr) {
        state.SkipWithError("cannot make a scratch directory");
        return;
    }
    const fs::path work = dir_pattern;
    const std::string path = (work / "bench.ii").string();
    std::unique_ptr<char_record_model> model = char_record_model_new(1, 3);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(path);
        state.ResumeTiming();
        std::unique_ptr<chunk_font> font;
        if (model == nullptr || dispatch(2, font, path, whole_memory) != 0) {
            state.SkipWithError("cannot open the font");
            break;
        }
        int failed = 0;
        for (int n = 0; n < count; ++n) {
            fill_model(*model, n);
            model->pairs = &source;
            uint32_t number = static_cast<uint32_t>(n) + 1;
            failed += chunk_char_transfer(3, *font, *model, number) != 0;
        }
        failed += dispatch(3, font, "", whole_memory) != 0;
        dispatch(6, font, "", whole_memory);
        if (failed != 0) {
            state.SkipWithError("a transfer failed");
            break;
        }
    }
    state.counters["chars"] = count;
    state.counters["per_char"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::error_code error;
    fs::remove_all(work, error);
}

}  // namespace

BENCHMARK(BM_WriteCharacters)->Apply(all_arguments);
// 8,000 characters add 24,000 FORT pairs and 16,000 FOGL lines, within the 65,535 a table holds.
BENCHMARK(BM_TransferTypedFields)->Arg(1000)->Arg(8000)->ArgName("chars")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
