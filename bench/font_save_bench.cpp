// Saving fonts as an editor does: every character of a font replaced once, then a flush, for a
// chunked font held in memory and one worked on in the file, and for a block font held whole and one
// written block by block; new characters written into a block font block by block; and the last
// character of a block font replaced over and over block by block (a glyph drawn point by point).
// 1,000 and 8,000 characters (150 and 1,200 for a block font held whole, 500 and 4,000 for the
// block-by-block writes) show how the time grows with the font: eight times the characters should
// take at most ten times the time.
#include "bench/bench_glyph.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/handles/char_transfer.h"
#include "glyphlib/chunkfile/chunk_char_access.h"
#include "glyphlib/chunkfile/chunk_font_file.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/font_units.h"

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

// Large enough to hold 8,000 characters of the data chunk in memory.
constexpr uint32_t whole_memory = 64u << 20;
enum kind : int64_t { chunk_memory, chunk_file, block_whole, block_by_block, block_last_replaced };

struct font_deleter {
    void operator()(rws_font *f) const { rws_delete(&f); }
};
using font_ptr = std::unique_ptr<rws_font, font_deleter>;

int chunk_dispatch(int mode, std::unique_ptr<chunk_font> &font, const std::string &path, uint32_t memory)
{
    int status = 0;
    rws_chunk_file(mode, font, path.c_str(), memory, status);
    return status;
}

int chunk_put(chunk_font *font, rwb_buffer *b, int number)
{
    int mode = 3;
    int status = 0;
    int contours = b->contour_capacity;
    int points = b->capacity;
    return chunk_char_access(mode, font, number, b->header.data(), b->contours.data(), contours, b->codes.data(),
                             b->x.data(), b->y.data(), points, status);
}

// A scratch directory for one benchmark, removed with its files.
class scratch {
public:
    scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "zen-save-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            dir_ = pattern;
    }
    ~scratch()
    {
        std::error_code error;
        if (!dir_.empty())
            fs::remove_all(dir_, error);
    }
    bool ok() const { return !dir_.empty(); }
    std::string file(const std::string &name) const { return (fs::path(dir_) / name).string(); }

private:
    std::string dir_;
};

// A font of count characters (variant 0) at path, saved and closed; false when it cannot be made.
bool make_font(kind k, const std::string &path, int count, rwb_buffer *b)
{
    if (k == chunk_memory || k == chunk_file) {
        std::unique_ptr<chunk_font> font;
        if (chunk_dispatch(2, font, path, whole_memory) != 0)
            return false;
        int failed = 0;
        for (int n = 1; n <= count; ++n) {
            fill_glyph(b, n, 0);
            failed += chunk_put(font.get(), b, n) != 0;
        }
        failed += chunk_dispatch(3, font, "", whole_memory) != 0;
        chunk_dispatch(6, font, "", whole_memory);
        return failed == 0;
    }
    rws_init_units();
    font_ptr font(rws_new(0));
    if (rws_open(font.get(), path.c_str(), "be", RWS_OPEN_READ_WRITE_CREATE) != 0)
        return false;
    int failed = 0;
    for (int n = 1; n <= count; ++n) {
        fill_glyph(b, n, 0);
        failed += rwbs_write(font.get(), b) != 0;
    }
    return failed == 0 && rws_flush(font.get()) == 0 && rws_close(font.get()) == 0;
}

// Opens the font for writing, writes characters 1..count (variant 1: every one replaced, or added
// to an empty font), flushes and closes; the number of failed calls.
int write_all(kind k, const std::string &path, int count, rwb_buffer *b)
{
    int failed = 0;
    if (k == chunk_memory || k == chunk_file) {
        const uint32_t memory = k == chunk_file ? 0 : whole_memory;
        std::unique_ptr<chunk_font> font;
        if (chunk_dispatch(1, font, path, memory) != 0)
            return 1;
        for (int n = 1; n <= count; ++n) {
            fill_glyph(b, n, 1);
            failed += chunk_put(font.get(), b, n) != 0;
        }
        failed += chunk_dispatch(3, font, "", memory) != 0;
        chunk_dispatch(6, font, "", memory);
        return failed;
    }
    rws_init_units();
    font_ptr font(rws_new(0));
    // "b" before the open forces block-by-block mode, as a font too large for the word array has.
    font->letter = k == block_by_block || k == block_last_replaced ? 'b' : ' ';
    if (rws_open(font.get(), path.c_str(), "be", RWS_OPEN_READ_WRITE) != 0)
        return 1;
    for (int n = 1; n <= count; ++n) {
        // The last character, a little different each time; or every character once.
        fill_glyph(b, k == block_last_replaced ? count : n, k == block_last_replaced ? n % 2 + 1 : 1);
        failed += rwbs_write(font.get(), b) != 0;
    }
    failed += rws_flush(font.get()) != 0;
    failed += rws_close(font.get()) != 0;
    return failed;
}

// Arguments: kind, characters in the font, characters written (the font's own count: every one
// replaced; with an empty font: that many added).
void BM_SaveCharacters(benchmark::State &state)
{
    const auto k = static_cast<kind>(state.range(0));
    const int in_font = static_cast<int>(state.range(1));
    const int written = static_cast<int>(state.range(2));
    const buffer_ptr b(rwb_new());
    scratch dir;
    const std::string pristine = dir.file(k == chunk_memory || k == chunk_file ? "pristine.ii" : "pristine.be");
    const std::string work = dir.file(k == chunk_memory || k == chunk_file ? "work.ii" : "work.be");
    if (!dir.ok() || !make_font(k, pristine, in_font, b.get())) {
        state.SkipWithError("cannot make the font");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(pristine, work, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        if (write_all(k, work, written, b.get()) != 0) {
            state.SkipWithError("a save failed");
            break;
        }
    }
    state.counters["written"] = written;
    state.counters["per_char"] = benchmark::Counter(
        static_cast<double>(written), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void all_arguments(benchmark::internal::Benchmark *b)
{
    for (int64_t k : {chunk_memory, chunk_file, block_by_block}) {
        for (int64_t count : {1000, 8000})
            b->Args({k, count, count});
    }
    // A block font is held whole while its image fits the handle's 300,000 words.
    for (int64_t count : {150, 1200})
        b->Args({block_whole, count, count});
    for (int64_t count : {500, 4000})
        b->Args({block_by_block, 0, count});
    for (int64_t count : {500, 4000})
        b->Args({block_last_replaced, count, count});
    b->ArgNames({"kind", "in_font", "written"});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_SaveCharacters)->Apply(all_arguments);

BENCHMARK_MAIN();
