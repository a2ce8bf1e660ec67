// Outline edits on one long contour, at a base length and at eight times it, to show how the time
// grows with the contour: a quadratic label change and a quadratic insertion (both go through the
// cubic form and rebuild the whole outline), and moving every anchor of a smooth cubic contour.
// Each iteration starts from a fresh copy of the outline; the copy is linear in the contour too.
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/edits/outline_edits.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct buffer_deleter {
    void operator()(rwb_buffer *b) const { rwb_delete(&b); }
};
using buffer_ptr = std::unique_ptr<rwb_buffer, buffer_deleter>;

constexpr double two_pi = 6.283185307179586;
constexpr double radius = 5000.0;
// Base contour lengths: eight times each still fits the buffer's 30,000 points once a quadratic
// ring's implied anchors are made explicit, and a cubic ring's three points a segment.
constexpr int base_quadratic_controls = 1500;
constexpr int base_cubic_segments = 1000;
constexpr int growth = 8;

buffer_ptr buffer_of(const std::vector<int16_t> &codes, const std::vector<float> &x, const std::vector<float> &y,
                     uint32_t kind)
{
    buffer_ptr b(rwb_new());
    rwb_set_metrics(b.get(), 65, 0, 0);
    rwb_set_points(b.get(), static_cast<int>(codes.size()), codes.data(), x.data(), y.data());
    rwb_set_outline_kind(b.get(), static_cast<int>(kind));
    return b;
}

// A ring of quadratic controls in a row (their on-curve points implied), closed through its start.
buffer_ptr quadratic_ring(int controls)
{
    std::vector<int16_t> codes{RWB_START};
    std::vector<float> x{static_cast<float>(radius)}, y{0.0f};
    for (int i = 1; i <= controls; ++i) {
        const double a = two_pi * i / (controls + 1);
        codes.push_back(RWB_CONTROL);
        x.push_back(static_cast<float>(radius * std::cos(a)));
        y.push_back(static_cast<float>(radius * std::sin(a)));
    }
    codes.push_back(RWB_ANCHOR);
    x.push_back(static_cast<float>(radius));
    y.push_back(0.0f);
    return buffer_of(codes, x, y, RWB_KIND_QQ);
}

// A circle of cubic segments with their controls on the tangents.
buffer_ptr cubic_ring(int segments)
{
    std::vector<int16_t> codes;
    std::vector<float> x, y;
    const double step = two_pi / segments;
    const double handle = radius * 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i <= segments; ++i) {
        const double a = step * (i == segments ? 0 : i);
        if (i > 0) {
            const double p = step * (i - 1);
            codes.push_back(RWB_CONTROL);
            x.push_back(static_cast<float>(radius * std::cos(p) - handle * std::sin(p)));
            y.push_back(static_cast<float>(radius * std::sin(p) + handle * std::cos(p)));
            codes.push_back(RWB_CONTROL);
            x.push_back(static_cast<float>(radius * std::cos(a) + handle * std::sin(a)));
            y.push_back(static_cast<float>(radius * std::sin(a) - handle * std::cos(a)));
        }
        codes.push_back(i == 0 ? RWB_START : RWB_ANCHOR);
        x.push_back(static_cast<float>(radius * std::cos(a)));
        y.push_back(static_cast<float>(radius * std::sin(a)));
    }
    return buffer_of(codes, x, y, RWB_KIND_BE);
}

// A point on the ring half-way round, where the edit lands.
constexpr float probe_x = static_cast<float>(-radius), probe_y = 1.0f;

void BM_QuadraticLabelChange(benchmark::State &state)
{
    const buffer_ptr base = quadratic_ring(static_cast<int>(state.range(0)));
    const buffer_ptr work(rwb_new());
    for (auto _ : state) {
        rwb_copy(work.get(), base.get());
        benchmark::DoNotOptimize(rwb_change_point_label(work.get(), probe_x, probe_y));
    }
    state.counters["points"] = rwb_num_points(base.get());
}

void BM_QuadraticInsertion(benchmark::State &state)
{
    const buffer_ptr base = quadratic_ring(static_cast<int>(state.range(0)));
    const buffer_ptr work(rwb_new());
    for (auto _ : state) {
        rwb_copy(work.get(), base.get());
        benchmark::DoNotOptimize(rwb_insert_point(work.get(), probe_x, probe_y));
    }
    state.counters["points"] = rwb_num_points(base.get());
}

void BM_CubicMoveEveryAnchor(benchmark::State &state)
{
    const buffer_ptr base = cubic_ring(static_cast<int>(state.range(0)));
    const buffer_ptr work(rwb_new());
    std::vector<int32_t> all(static_cast<size_t>(rwb_capacity(base.get())), 1);
    for (auto _ : state) {
        rwb_copy(work.get(), base.get());
        rwb_set_selection(work.get(), all.data(), RWB_SELECT_POINTS);
        benchmark::DoNotOptimize(rwb_shift_selected_anchors(work.get(), 7.25f, -4.5f));
    }
    state.counters["points"] = rwb_num_points(base.get());
}

} // namespace

BENCHMARK(BM_QuadraticLabelChange)->Arg(base_quadratic_controls)->Arg(growth * base_quadratic_controls)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadraticInsertion)->Arg(base_quadratic_controls)->Arg(growth * base_quadratic_controls)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubicMoveEveryAnchor)->Arg(base_cubic_segments)->Arg(growth * base_cubic_segments)
    ->Unit(benchmark::kMillisecond);

// Each edit takes scratch memory in proportion to the contour and frees it. With glibc's default
// thresholds the larger contour's scratch is handed back to the kernel after every edit and faulted
// in again at the next, while the smaller one's stays in the heap: the ratio would measure that step
// of the allocator, not the edit. Both sizes run with freed memory kept in the heap.
constexpr int keep_freed_memory = 1 << 30;

int main(int argc, char **argv)
{
    mallopt(M_TRIM_THRESHOLD, keep_freed_memory);
    mallopt(M_MMAP_THRESHOLD, keep_freed_memory);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
