// Painting the glyph display: a whole paint of two rows of real Type 1 glyphs with every element
// shown, again and right after a change of the display, the paint of one strip as scrolling exposes
// it, and a strip's paint right after a change, at device-pixel ratios 1, 1.5 and 2. Runs on the
// offscreen platform unless told otherwise.
#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtfftext.h"
#include "tests/fontfile/type1_glyph_font.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Image (the outline filled in its place), outline, points, numbers, box, info text, all metric lines,
// both kinds of bearing ticks, auxiliary points, outline kind request 4.
constexpr int every_element = 0x21FF9F;
constexpr int cell = 160;
constexpr int first_code = 65;
// A strip as one step of a scroll wheel exposes it.
constexpr int strip_height = 16;

struct Display {
    Display()
        : font(std::string(ZEN_URW_DIR) + "/NimbusSans-Regular.pfb",
               {"a", "g", "B", "R", "S", "Q", "ampersand", "at", "eight", "f", "k", "w"}, first_code)
    {
        line.setFontInfo(&font, 0);
        line.blockLayout();
        const int count = static_cast<int>(font.glyphs.size());
        for (int i = 0; i < count; ++i) {
            const int x = (i % 6) * cell;
            const int y = cell + (i / 6) * cell * 3 / 2;
            line.appendGlyph(first_code + i, cell, cell, x, y, 0, 0, 0, 0, 192, every_element, i, 0, 1, 0, true,
                             QString(), Qt::black);
        }
        line.appendLabel(QStringLiteral("NimbusSans"), QRectF(10, 10, 120, 24));
        line.unblockLayout();
        line.addAuxPoint(first_code, 200, 300, 7, 0);
    }
    Type1GlyphFont font;
    QKVTffText line;
};

Display &display()
{
    static Display d;
    return d;
}

QRectF whole_rect()
{
    return QRectF(QPointF(0, 0), display().line.contentRect.size());
}

QImage target_image(qreal ratio)
{
    QImage image((whole_rect().size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::blue);
    return image;
}

void paint_into(QImage &image, const QRectF &rect)
{
    QPainter painter(&image);
    display().line.paint(&painter, QPalette(), rect);
}

qreal ratio_of(const benchmark::State &state)
{
    return static_cast<qreal>(state.range(0)) / 100.0;
}

// A change of the display: the background colour goes back and forth.
void change_display()
{
    static bool grey = false;
    grey = !grey;
    display().line.setBackgroundColor(grey ? QColor(240, 240, 240) : QColor(Qt::white));
}

// The same display painted whole again and again.
void BM_WholePaint(benchmark::State &state)
{
    QImage image = target_image(ratio_of(state));
    for (auto _ : state)
        paint_into(image, whole_rect());
    state.counters["device_pixels"] = image.width() * image.height();
}

// A whole paint right after each change.
void BM_WholePaintAfterChange(benchmark::State &state)
{
    QImage image = target_image(ratio_of(state));
    for (auto _ : state) {
        change_display();
        paint_into(image, whole_rect());
    }
}

// Strips one after another down the display, after one whole paint.
void BM_StripPaint(benchmark::State &state)
{
    QImage image = target_image(ratio_of(state));
    paint_into(image, whole_rect());
    const int height = static_cast<int>(whole_rect().height());
    int offset = 0;
    for (auto _ : state) {
        paint_into(image, QRectF(0, offset, whole_rect().width(), strip_height));
        offset = (offset + strip_height) % (height - strip_height);
    }
}

// A strip right after each change.
void BM_StripAfterChange(benchmark::State &state)
{
    QImage image = target_image(ratio_of(state));
    paint_into(image, whole_rect());
    const int height = static_cast<int>(whole_rect().height());
    int offset = 0;
    for (auto _ : state) {
        change_display();
        paint_into(image, QRectF(0, offset, whole_rect().width(), strip_height));
        offset = (offset + strip_height) % (height - strip_height);
    }
}

BENCHMARK(BM_WholePaint)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePaintAfterChange)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripPaint)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripAfterChange)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (display().font.glyphs.empty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
