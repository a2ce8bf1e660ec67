// Outline edits on one long contour, at a base length and at eight times it, to show how the time
// grows with the contour: every edit kind on a cubic circle and a quadratic one, the quadratic label
// change and insertion (both go through the cubic form and rebuild the whole outline) on a series
// of lengths from 201 to 3,201 points as well, and on a ring of controls whose anchors are implied.
// Each iteration starts from a fresh copy of the outline; the copy is linear in the contour too.
// The allocator runs with its default settings, as the program's does: a quadratic edit's scratch
// in many blocks came back from the system at every edit of a long contour.
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/edits/outline_edits.h"

#include <benchmark/benchmark.h>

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
// Curves of the quadratic circle: 200 give 401 points, eight times that 3,201.
constexpr int base_circle_curves = 200;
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

// A closed quadratic circle with explicit anchors: two points a curve and the start.
buffer_ptr quadratic_circle(int curves)
{
    std::vector<int16_t> codes{RWB_START};
    std::vector<float> x{static_cast<float>(radius)}, y{0.0f};
    const double control_radius = radius / std::cos(two_pi / curves / 2);
    for (int i = 0; i < curves; ++i) {
        const double a = two_pi * (i + 0.5) / curves, e = two_pi * (i + 1) / curves;
        codes.push_back(RWB_CONTROL);
        x.push_back(static_cast<float>(control_radius * std::cos(a)));
        y.push_back(static_cast<float>(control_radius * std::sin(a)));
        codes.push_back(RWB_ANCHOR);
        x.push_back(i + 1 == curves ? static_cast<float>(radius) : static_cast<float>(radius * std::cos(e)));
        y.push_back(i + 1 == curves ? 0.0f : static_cast<float>(radius * std::sin(e)));
    }
    return buffer_of(codes, x, y, RWB_KIND_QQ);
}

// A circle of cubic segments with their controls on the tangents, its anchors plain or soft.
buffer_ptr cubic_ring(int segments, int16_t anchor = RWB_ANCHOR)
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
        codes.push_back(i == 0 ? RWB_START : anchor);
        x.push_back(static_cast<float>(radius * std::cos(a)));
        y.push_back(static_cast<float>(radius * std::sin(a)));
    }
    return buffer_of(codes, x, y, RWB_KIND_BE);
}

// A point on the ring half-way round, where the edit lands.
constexpr float probe_x = static_cast<float>(-radius), probe_y = 1.0f;

// The middle of curve n/3 of a circle of n curves, on the circle: the segment walk passes a third
// of the contour before it.
void third_way(int curves, float &px, float &py)
{
    const double a = two_pi * (curves / 3 + 0.5) / curves;
    px = static_cast<float>(radius * std::cos(a));
    py = static_cast<float>(radius * std::sin(a));
}

// The point (0-based) that starts segment n/3 of a circle: an anchor of the cubic circle (three
// points a segment), of the quadratic one (two).
int third_anchor(int curves, int points_a_segment)
{
    return curves / 3 * points_a_segment;
}

// The outline with one point selected, or every point (point -1); the copy at every iteration takes
// the selection with it.
buffer_ptr selected(buffer_ptr b, int point)
{
    std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b.get())), point < 0 ? 1 : 0);
    if (point >= 0)
        flags[static_cast<size_t>(point)] = 1;
    rwb_set_selection(b.get(), flags.data(), RWB_SELECT_POINTS);
    return b;
}

// The outline with every control point selected: the soft anchors between them stay, and the
// point move selects them too.
buffer_ptr controls_selected(buffer_ptr b)
{
    const int n = rwb_num_points(b.get());
    const int16_t *codes = rwb_point_types(b.get());
    std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b.get())), 0);
    for (int i = 0; i < n; ++i)
        flags[static_cast<size_t>(i)] = codes[i] == RWB_CONTROL ? 1 : 0;
    rwb_set_selection(b.get(), flags.data(), RWB_SELECT_POINTS);
    return b;
}

// The outline with every contour selected.
buffer_ptr contours_selected(buffer_ptr b)
{
    std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b.get())), 1);
    rwb_set_selection(b.get(), flags.data(), RWB_SELECT_CONTOURS);
    return b;
}

// Runs edit on a fresh copy of base at every iteration.
template <typename Edit>
void run_edits(benchmark::State &state, const buffer_ptr &base, Edit edit)
{
    const buffer_ptr work(rwb_new());
    for (auto _ : state) {
        rwb_copy(work.get(), base.get());
        benchmark::DoNotOptimize(edit(work.get()));
    }
    state.counters["points"] = rwb_num_points(base.get());
}

void BM_QuadraticLabelChange(benchmark::State &state)
{
    run_edits(state, quadratic_ring(static_cast<int>(state.range(0))),
              [](rwb_buffer *b) { return rwb_change_point_label(b, probe_x, probe_y); });
}

void BM_QuadraticInsertion(benchmark::State &state)
{
    run_edits(state, quadratic_ring(static_cast<int>(state.range(0))),
              [](rwb_buffer *b) { return rwb_insert_point(b, probe_x, probe_y); });
}

void BM_QuadraticCircleInsertion(benchmark::State &state)
{
    const int curves = static_cast<int>(state.range(0));
    float px = 0, py = 0;
    third_way(curves, px, py);
    run_edits(state, quadratic_circle(curves), [px, py](rwb_buffer *b) { return rwb_insert_point(b, px, py); });
}

void BM_QuadraticCircleLabelChange(benchmark::State &state)
{
    const int curves = static_cast<int>(state.range(0));
    float px = 0, py = 0;
    third_way(curves, px, py);
    run_edits(state, quadratic_circle(curves), [px, py](rwb_buffer *b) { return rwb_change_point_label(b, px, py); });
}

void BM_QuadraticRemovePoint(benchmark::State &state)
{
    const int curves = static_cast<int>(state.range(0));
    const int point = third_anchor(curves, 2);
    run_edits(state, selected(quadratic_circle(curves), point),
              [](rwb_buffer *b) { return rwb_remove_selected_points(b); });
}

void BM_QuadraticMoveEveryAnchor(benchmark::State &state)
{
    run_edits(state, selected(quadratic_circle(static_cast<int>(state.range(0))), -1),
              [](rwb_buffer *b) { return rwb_shift_selected_anchors(b, 7.25f, -4.5f); });
}

void BM_QuadraticMoveEveryPoint(benchmark::State &state)
{
    run_edits(state, selected(quadratic_circle(static_cast<int>(state.range(0))), -1),
              [](rwb_buffer *b) { return rwb_shift_selected_points(b, 7.25f, -4.5f); });
}

void BM_QuadraticMoveOneAnchor(benchmark::State &state)
{
    const int curves = static_cast<int>(state.range(0));
    run_edits(state, selected(quadratic_circle(curves), third_anchor(curves, 2)),
              [](rwb_buffer *b) { return rwb_shift_selected_anchors(b, 7.25f, -4.5f); });
}

void BM_QuadraticReverse(benchmark::State &state)
{
    run_edits(state, contours_selected(quadratic_circle(static_cast<int>(state.range(0)))),
              [](rwb_buffer *b) { return rwb_set_contour_directions(b, 0); });
}

void BM_CubicInsertion(benchmark::State &state)
{
    const int segments = static_cast<int>(state.range(0));
    float px = 0, py = 0;
    third_way(segments, px, py);
    run_edits(state, cubic_ring(segments), [px, py](rwb_buffer *b) { return rwb_insert_point(b, px, py); });
}

void BM_CubicLabelChange(benchmark::State &state)
{
    const int segments = static_cast<int>(state.range(0));
    float px = 0, py = 0;
    third_way(segments, px, py);
    run_edits(state, cubic_ring(segments), [px, py](rwb_buffer *b) { return rwb_change_point_label(b, px, py); });
}

void BM_CubicRemovePoint(benchmark::State &state)
{
    const int segments = static_cast<int>(state.range(0));
    const int point = third_anchor(segments, 3);
    run_edits(state, selected(cubic_ring(segments), point),
              [](rwb_buffer *b) { return rwb_remove_selected_points(b); });
}

void BM_CubicMoveOneAnchor(benchmark::State &state)
{
    const int segments = static_cast<int>(state.range(0));
    const int point = third_anchor(segments, 3);
    run_edits(state, selected(cubic_ring(segments), point),
              [](rwb_buffer *b) { return rwb_shift_selected_anchors(b, 7.25f, -4.5f); });
}

void BM_CubicMoveEveryPoint(benchmark::State &state)
{
    run_edits(state, selected(cubic_ring(static_cast<int>(state.range(0))), -1),
              [](rwb_buffer *b) { return rwb_shift_selected_points(b, 7.25f, -4.5f); });
}

void BM_CubicMoveEveryControl(benchmark::State &state)
{
    run_edits(state, controls_selected(cubic_ring(static_cast<int>(state.range(0)), RWB_SOFT_ANCHOR)),
              [](rwb_buffer *b) { return rwb_shift_selected_points(b, 7.25f, -4.5f); });
}

void BM_CubicReverse(benchmark::State &state)
{
    run_edits(state, contours_selected(cubic_ring(static_cast<int>(state.range(0)))),
              [](rwb_buffer *b) { return rwb_set_contour_directions(b, 0); });
}

void BM_CubicMoveEveryAnchor(benchmark::State &state)
{
    run_edits(state, selected(cubic_ring(static_cast<int>(state.range(0))), -1),
              [](rwb_buffer *b) { return rwb_shift_selected_anchors(b, 7.25f, -4.5f); });
}

// 201 to 3,201 points, doubling.
void circle_series(benchmark::internal::Benchmark *b)
{
    for (int curves = base_circle_curves / 2; curves <= growth * base_circle_curves; curves *= 2)
        b->Arg(curves);
}

} // namespace

BENCHMARK(BM_QuadraticCircleInsertion)->Apply(circle_series)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadraticCircleLabelChange)->Apply(circle_series)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadraticRemovePoint)->Arg(base_circle_curves)->Arg(growth * base_circle_curves)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadraticMoveEveryAnchor)->Arg(base_circle_curves)->Arg(growth * base_circle_curves)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadraticMoveEveryPoint)->Arg(base_circle_curves)->Arg(growth * base_circle_curves)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadraticMoveOneAnchor)->Arg(base_circle_curves)->Arg(growth * base_circle_curves)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadraticReverse)->Arg(base_circle_curves)->Arg(growth * base_circle_curves)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadraticLabelChange)->Arg(base_quadratic_controls)->Arg(growth * base_quadratic_controls)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadraticInsertion)->Arg(base_quadratic_controls)->Arg(growth * base_quadratic_controls)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubicInsertion)->Arg(base_cubic_segments)->Arg(growth * base_cubic_segments)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CubicLabelChange)->Arg(base_cubic_segments)->Arg(growth * base_cubic_segments)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CubicRemovePoint)->Arg(base_cubic_segments)->Arg(growth * base_cubic_segments)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CubicMoveOneAnchor)->Arg(base_cubic_segments)->Arg(growth * base_cubic_segments)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CubicMoveEveryPoint)->Arg(base_cubic_segments)->Arg(growth * base_cubic_segments)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CubicMoveEveryControl)->Arg(base_cubic_segments)->Arg(growth * base_cubic_segments)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CubicReverse)->Arg(base_cubic_segments)->Arg(growth * base_cubic_segments)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CubicMoveEveryAnchor)->Arg(base_cubic_segments)->Arg(growth * base_cubic_segments)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
