// Every input of a glyph display's paint, changed on a shown display, against a fresh display set up
// the same way: the application's font and its rendering settings, the resolution texts are sized
// by, palettes, style, layout direction, the screen and its device-pixel ratio, colours, the colour
// scheme read from the settings, content, a point drag, selection, zoom, size and a scroll by one
// pixel. The shown display keeps its picture across the change; the fresh one paints afresh. Both
// are grabbed where the scroll area shows them and must agree on every device pixel. The test runs
// once on a screen of ratio 1 and once of ratio 1.25 (ZEN_DISPLAY_RATIO, read by the entry).
#include "tests/fontfile/glyph_fixture.h"
#include "tests/fontfile/scroll_strips.h"

#include "framework/qkvtffcharcolors.h"
#include "framework/settings.h"
#include "ff/qkvtoutlineselection.h"
#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtffoutline.h"
#include "fontfile/qkvtfftextscrollarea.h"
#include "fontfile/qkvtfftextwidget.h"
#include "glyphlib/buffer/char_buffer.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Image filled in place, outline, points, numbers, box, info text, every metric line, both kinds of
// bearing ticks, auxiliary points, outline kind request 4.
constexpr int every_element = 0x21FF9F;
constexpr int missing_code = 999;
const QSize area_size(320, 240);

StubFont &font()
{
    static StubFont f;
    static bool filled = false;
    if (!filled) {
        f.kinds = QKVTffFont::BezierFontKinds;
        f.addGlyph(65, "S100,0 A100,500 C180,640 C320,640 A400,500 A400,0 A100,0");
        f.addGlyph(66, "S50,-100 A250,700 A450,-100 A50,-100 S200,100 C220,300 C280,300 A300,100 A200,100");
        f.addGlyph(67, "S0,0 A0,600 C300,700 C500,400 A500,0 A0,0");
        filled = true;
    }
    return f;
}

// A display in a scroll area on screen, scrolled off its corner: glyphs with every element, numbered
// and text labels, a state text, a label and an auxiliary point.
struct GlyphDisplay {
    GlyphDisplay()
    {
        area.resize(area_size);
        QKVTffTextWidget &w = widget();
        w.setFontInfo(&font());
        w.blockLayout();
        w.appendGlyph(65, 160, 160, 20, 180, 0, 0, 0, 0, 192, every_element, 1, 2, 1, 2, true, QString(), Qt::black);
        w.appendGlyph(66, 151, 151, 200, 200, 0, 0, 0, 0, 192, every_element, 0, 0, 0, 0, true,
                      QStringLiteral("Label Ag"), QColor(200, 30, 30));
        w.appendGlyph(67, 200, 200, 60, 420, 0, 0, 0, 0, 255, every_element, 3, 0, 1, 0, false, QString(),
                      QColor(20, 90, 200));
        w.appendGlyph(missing_code, 151, 151, 380, 180, 0, 0, 0, 0, 192, every_element | 0x800000, 0, 0, 0, 0,
                      true, QString(), Qt::black);
        w.appendLabel(QStringLiteral("Strip Ag"), QRectF(300, 20, 90, 30));
        w.unblockLayout();
        w.addAuxPoint(65, 200, 300, 7, 0);
    }
    QKVTffTextWidget &widget() { return *area.textWidget; }
    void show()
    {
        area.show();
        QCoreApplication::processEvents();
        scroll();
    }
    // The scroll position of every display here, taken again after a change of the application's
    // style or layout direction, which lays the area out anew.
    void scroll()
    {
        area.horizontalScrollBar()->setValue(37);
        area.verticalScrollBar()->setValue(23);
        QCoreApplication::processEvents();
    }
    // What the scroll area shows, painted through the display's paint event.
    QImage shown()
    {
        QCoreApplication::processEvents();
        return area.viewport()->grab().toImage();
    }
    // The first point of a glyph, in widget pixels where the display shows it.
    QPointF pointOf(int element)
    {
        QKVTffTextWidget &w = widget();
        const QKVTffText::Element e = w.elements.at(element);
        QKVTffCharacter *g = w.character(static_cast<quint32>(e.code), true);
        w.QKVTffText::layout(&e);
        g->ensureOutline();
        const float *x = rwb_x(g->outline->buffer);
        const float *y = rwb_y(g->outline->buffer);
        return QPointF(g->view.sx * (x[1] + g->view.shiftX) / g->view.unitsX + g->view.ox - w.contentRect.x(),
                       g->view.sy * (y[1] + g->view.shiftY) / g->view.unitsY + g->view.oy - w.contentRect.y());
    }
    QKVTffTextScrollArea area;
};

// What the application holds besides any one display, put back after each case.
struct ApplicationState {
    ApplicationState()
        : font(QApplication::font())
        , palette(QApplication::palette())
        , style(QApplication::style()->name())
    {
    }
    ~ApplicationState()
    {
        QApplication::setFont(font);
        QApplication::setPalette(palette);
        QApplication::setStyle(style);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, false);
    }
    QFont font;
    QPalette palette;
    QString style;
};

struct Input {
    const char *name;
    // Made once for both displays when the input belongs to the application, else to each display.
    bool application;
    // Whether the picture shows the change; some inputs are read and kept for, yet draw nothing.
    bool shows;
    std::function<void(GlyphDisplay &)> change;
};

QScreen *other_screen(const GlyphDisplay &d)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != d.area.screen())
            return screen;
    return nullptr;
}

const Input inputs[] = {
    {"application font", true, true,
     [](GlyphDisplay &) { QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 13)); }},
    {"application font's rendering settings", true, true,
     [](GlyphDisplay &) {
         QFont f = QApplication::font();
         f.setStyleStrategy(QFont::NoAntialias);
         f.setHintingPreference(QFont::PreferFullHinting);
         QApplication::setFont(f);
     }},
    {"resolution of texts", true, true, [](GlyphDisplay &) { QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true); }},
    {"application palette", true, false, [](GlyphDisplay &) { QApplication::setPalette(QPalette(QColor(0, 120, 120))); }},
    {"style", true, false,
     [](GlyphDisplay &) {
         const QString current = QApplication::style()->name();
         for (const QString &key : QStyleFactory::keys())
             if (key.compare(current, Qt::CaseInsensitive) != 0) {
                 QApplication::setStyle(key);
                 return;
             }
     }},
    {"layout direction", true, true, [](GlyphDisplay &) { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }},
    {"screen and device-pixel ratio", false, true,
     [](GlyphDisplay &d) {
         QScreen *screen = other_screen(d);
         ASSERT_NE(screen, nullptr);
         d.area.move(screen->geometry().topLeft() + QPoint(40, 40));
         d.area.windowHandle()->setScreen(screen);
         QCoreApplication::processEvents();
         ASSERT_EQ(d.area.screen(), screen);
     }},
    {"display's font", false, false,
     [](GlyphDisplay &d) { d.widget().setFont(QFont(QStringLiteral("DejaVu Serif"), 15)); }},
    {"display's palette", false, false, [](GlyphDisplay &d) { d.widget().setPalette(QPalette(QColor(250, 250, 0))); }},
    {"background colour", false, true, [](GlyphDisplay &d) { d.widget().setBackgroundColor(QColor(230, 240, 250)); }},
    {"element colour", false, true,
     [](GlyphDisplay &d) {
         QKVTffText::Element e = d.widget().elements.at(0);
         e.color = QColor(250, 0, 250);
         d.widget().replaceElement(0, e);
     }},
    {"glyph colour scheme written in place", false, true,
     [](GlyphDisplay &d) { d.widget().character(66, false)->setColors(QKVTffCharColors(2)); }},
    {"colour scheme read from the settings", false, true,
     [](GlyphDisplay &d) {
         QKVTffCharColors stored(2);
         settingsColorScheme(&settingsStore, QStringLiteral("/inputs"), stored, true);
         d.widget().character(65, false)->settingsColors(QStringLiteral("/inputs"), false, nullptr);
         d.widget().updateView();
     }},
    {"content", false, true,
     [](GlyphDisplay &d) {
         d.widget().appendGlyph(66, 120, 120, 150, 320, 0, 0, 0, 0, 192, every_element, 5, 0, 1, 0, true, QString(),
                                QColor(40, 160, 40));
         d.widget().addAuxPoint(67, 100, 100, 12, 0);
     }},
    {"point drag", false, true,
     [](GlyphDisplay &d) {
         const QPointF p = d.pointOf(0);
         d.widget().selectPointOrMetrics(p.x(), p.y());
         ASSERT_EQ(d.widget().selectedElement, 0);
         d.widget().movePointOrMetrics(p.x() + 23, p.y() - 17);
     }},
    {"selection", false, true,
     [](GlyphDisplay &d) {
         const QPointF p = d.pointOf(0);
         d.widget().selectPointOrMetrics(p.x(), p.y());
         ASSERT_EQ(d.widget().selectedElement, 0);
         // The outline's own selection, written in place: the selection layer draws it.
         QKVTOutlineSelection selection;
         selection.scope = 2;
         selection.addRange(0, 4);
         d.widget().character(65, false)->outline->setSelection(selection);
     }},
    {"zoom", false, true, [](GlyphDisplay &d) { d.area.setZoomFactor(150); }},
    {"size", false, true, [](GlyphDisplay &d) { d.area.resize(area_size + QSize(57, 31)); }},
    {"scroll by one pixel", false, true,
     [](GlyphDisplay &d) {
         d.area.horizontalScrollBar()->setValue(d.area.horizontalScrollBar()->value() + 1);
         d.area.verticalScrollBar()->setValue(d.area.verticalScrollBar()->value() + 1);
     }},
};

} // namespace

TEST(DisplayInputs, ScreenHasTheRatioAsked)
{
    GlyphDisplay d;
    d.show();
    const double asked = qEnvironmentVariableIsEmpty("ZEN_DISPLAY_RATIO") ? 1.0 : qgetenv("ZEN_DISPLAY_RATIO").toDouble();
    EXPECT_EQ(d.area.devicePixelRatioF(), asked);
    EXPECT_EQ(d.shown().devicePixelRatio(), asked);
    EXPECT_EQ(QGuiApplication::screens().size(), 2);
}

TEST(DisplayInputs, EveryInputChangedOnAShownDisplayPaintsAsAFreshDisplay)
{
    for (const Input &input : inputs) {
        SCOPED_TRACE(input.name);
        const ApplicationState saved;
        GlyphDisplay shown;
        shown.show();
        const QImage before = shown.shown();
        input.change(shown);
        if (input.application)
            shown.scroll();
        shown.widget().repaint();
        const QImage after = shown.shown();

        GlyphDisplay fresh;
        fresh.show();
        if (!input.application)
            input.change(fresh);
        // Whatever a paint kept before is dropped: the fresh display paints from nothing.
        fresh.widget().updateView();
        const QImage expected = fresh.shown();

        // The scroll bars of the shown area keep their size until a layout tells them of a new
        // resolution; the display shows the same part in both, from the same corner.
        const QRect common = after.rect() & expected.rect();
        EXPECT_GE(common.width() * 10, expected.width() * 9);
        EXPECT_GE(common.height() * 10, expected.height() * 9);
        EXPECT_EQ(after.devicePixelRatio(), expected.devicePixelRatio());
        EXPECT_EQ(differing_pixels(after, expected, common), 0);
        if (input.shows) {
            EXPECT_GT(differing_pixels(before, expected, before.rect() & common), 0) << "the change shows";
        }
    }
}
