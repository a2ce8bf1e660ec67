// Painting the glyph display with its tiles against the same display painting every exposed
// rectangle afresh by the same drawing code: a viewport right after each step of a point drag, a strip
// right after a change, one-pixel scroll steps (at a fractional ratio Qt repaints the whole viewport
// for each, at a whole one only the column scrolled in), the viewport and strips with nothing changed,
// at device-pixel ratios 1, 1.25 and 2; and the peak memory of scrolling through a large display at
// ratio 3. Runs on the offscreen platform unless told otherwise.
#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtffoutline.h"
#include "fontfile/qkvtfftext.h"
#include "glyphlib/buffer/char_buffer.h"
#include "tests/fontfile/type1_glyph_font.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Image (the outline filled in its place), outline, points, numbers, box, info text, all metric lines,
// both kinds of bearing ticks, auxiliary points, outline kind request 4.
constexpr int every_element = 0x21FF9F;
constexpr int first_code = 65;
// A strip as one step of a scroll wheel exposes it.
constexpr int strip_height = 16;
// The part of the display a scroll area shows, and where it starts.
const QSize viewport(640, 400);
const QPoint scrolled(100, 60);
// Scroll steps before the view goes back to its start: a step exposes display not shown before.
constexpr int scroll_steps = 200;
// The large display of the memory run: glyphs in a grid of rows and columns of cells.
constexpr int large_columns = 12;
constexpr int large_rows = 8;
constexpr int large_cell = 320;
const QSize large_viewport(1280, 800);
// The memory run scrolls through the large display in steps of this many widget pixels.
constexpr int large_step = 64;

struct Line : QKVTffText {
    using QKVTffText::setTiled;
};

struct Display {
    Display(Type1GlyphFont &font, bool tiled, int columns, int rows, int cell)
    {
        line.setTiled(tiled);
        line.setFontInfo(&font, 0);
        line.blockLayout();
        const int count = static_cast<int>(font.glyphs.size());
        for (int i = 0; i < columns * rows; ++i) {
            const int x = (i % columns) * cell;
            const int y = cell + (i / columns) * cell * 3 / 2;
            line.appendGlyph(first_code + i % count, cell, cell, x, y, 0, 0, 0, 0, 192, every_element, i, 0, 1, 0,
                             true, QString(), Qt::black);
        }
        line.appendLabel(QStringLiteral("NimbusSans"), QRectF(10, 10, 120, 24));
        line.unblockLayout();
        line.addAuxPoint(first_code, 200, 300, 7, 0);
        // A point of the first glyph, where the display shows it, selected for dragging.
        const QKVTffText::Element e = line.elements.at(0);
        line.layout(&e);
        QKVTffCharacter *g = line.character(first_code, false);
        g->ensureOutline();
        const float *x = rwb_x(g->outline->buffer);
        const float *y = rwb_y(g->outline->buffer);
        dragFrom = QPointF(g->view.sx * (x[3] + g->view.shiftX) / g->view.unitsX + g->view.ox - line.contentRect.x(),
                           g->view.sy * (y[3] + g->view.shiftY) / g->view.unitsY + g->view.oy - line.contentRect.y());
        line.selectPointOrMetrics(dragFrom.x(), dragFrom.y());
    }
    Line line;
    QPointF dragFrom;
    int dragStep = 0;
};

Type1GlyphFont &font()
{
    static Type1GlyphFont f(std::string(ZEN_URW_DIR) + "/NimbusSans-Regular.pfb",
                            {"a", "g", "B", "R", "S", "Q", "ampersand", "at", "eight", "f", "k", "w"}, first_code);
    return f;
}

// Two displays of the same glyphs, one painting through its tiles, one without.
Display &display(bool tiled)
{
    static Display withTiles(font(), true, 6, 2, 160);
    static Display without(font(), false, 6, 2, 160);
    return tiled ? withTiles : without;
}

qreal ratio_of(const benchmark::State &state)
{
    return static_cast<qreal>(state.range(0)) / 100.0;
}

bool tiled_of(const benchmark::State &state)
{
    return state.range(1) != 0;
}

// An image of the viewport whose corner is the scroll position: the display as a scroll area shows it.
struct View {
    View(Display &d, qreal ratio, QSize size = viewport)
        : display(d)
        , image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied)
        , area(scrolled, size)
    {
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::blue);
    }
    // Paints the rectangle of widget pixels, in the view's place.
    void paint(const QRect &rect)
    {
        QPainter painter(&image);
        painter.translate(-QPointF(area.topLeft()));
        display.line.paint(&painter, QPalette(), QRectF(rect));
    }
    void paintWhole() { paint(area); }
    Display &display;
    QImage image;
    QRect area;
};

// One step of a point drag: the selected point moves back and forth.
void drag_step(Display &d)
{
    d.dragStep = (d.dragStep + 1) % 8;
    d.line.movePointOrMetrics(d.dragFrom.x() + 2 * d.dragStep, d.dragFrom.y() - d.dragStep);
}

// The viewport right after each step of a point drag.
void BM_DragStep(benchmark::State &state)
{
    View view(display(tiled_of(state)), ratio_of(state));
    view.paintWhole();
    for (auto _ : state) {
        drag_step(view.display);
        view.paintWhole();
    }
}

// A strip right after each change, down the viewport.
void BM_StripAfterChange(benchmark::State &state)
{
    View view(display(tiled_of(state)), ratio_of(state));
    view.paintWhole();
    int offset = 0;
    for (auto _ : state) {
        drag_step(view.display);
        view.paint(QRect(view.area.left(), view.area.top() + offset, view.area.width(), strip_height));
        offset = (offset + strip_height) % (view.area.height() - strip_height);
    }
}

// Scrolling to the right by one pixel a step: at a whole ratio Qt moves the shown pixels and paints
// the column scrolled in; at a fractional one they would land off the device pixels, and Qt paints
// the whole viewport.
void BM_ScrollStep(benchmark::State &state)
{
    const qreal ratio = ratio_of(state);
    View view(display(tiled_of(state)), ratio);
    view.paintWhole();
    const bool whole = ratio != std::floor(ratio);
    int step = 0;
    for (auto _ : state) {
        step = step % scroll_steps + 1;
        view.area.moveLeft(scrolled.x() + step);
        if (whole)
            view.paintWhole();
        else
            view.paint(QRect(view.area.right(), view.area.top(), 1, view.area.height()));
    }
}

// The viewport painted again with nothing changed.
void BM_ViewportUnchanged(benchmark::State &state)
{
    View view(display(tiled_of(state)), ratio_of(state));
    view.paintWhole();
    for (auto _ : state)
        view.paintWhole();
}

// Strips one after another down the viewport with nothing changed.
void BM_StripUnchanged(benchmark::State &state)
{
    View view(display(tiled_of(state)), ratio_of(state));
    view.paintWhole();
    int offset = 0;
    for (auto _ : state) {
        view.paint(QRect(view.area.left(), view.area.top() + offset, view.area.width(), strip_height));
        offset = (offset + strip_height) % (view.area.height() - strip_height);
    }
}

long peak_rss_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The large display scrolled through from its top left to its bottom right, as strips; the peak of
// the process's resident memory, to be compared between a run with tiles and one without, each in a
// process of its own (--benchmark_filter=PeakMemory/300/1, then /300/0).
void BM_PeakMemory(benchmark::State &state)
{
    const qreal ratio = ratio_of(state);
    const long before = peak_rss_kib();
    Display large(font(), tiled_of(state), large_columns, large_rows, large_cell);
    View view(large, ratio, large_viewport);
    const QSize size = large.line.contentRect.size().toSize();
    for (auto _ : state) {
        for (int y = 0; y + large_viewport.height() <= size.height(); y += large_step * 4) {
            view.area.moveTo(0, y);
            view.paintWhole();
            for (int x = large_step; x + large_viewport.width() <= size.width(); x += large_step) {
                view.area.moveLeft(x);
                view.paint(QRect(view.area.right() + 1 - large_step, y, large_step, large_viewport.height()));
            }
        }
    }
    state.counters["peak_MiB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
    state.counters["growth_MiB"] = static_cast<double>(peak_rss_kib() - before) / 1024.0;
}

void ratios_and_modes(benchmark::internal::Benchmark *b)
{
    for (const int ratio : {100, 125, 200})
        for (const int tiled : {1, 0})
            b->Args({ratio, tiled});
}

BENCHMARK(BM_DragStep)->Apply(ratios_and_modes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripAfterChange)->Apply(ratios_and_modes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Apply(ratios_and_modes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewportUnchanged)->Apply(ratios_and_modes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripUnchanged)->Apply(ratios_and_modes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Args({300, 1})->Args({300, 0})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (font().glyphs.empty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
