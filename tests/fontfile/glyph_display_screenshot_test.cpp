// Screenshots of the glyph display on a real X server (Xvfb through the xcb platform): what the scroll
// area shows on screen, read back from the server, not from the widget's own rendering.
#include "tests/fontfile/glyph_fixture.h"

#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtfftextscrollarea.h"
#include "fontfile/qkvtfftextwidget.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A sample line over a font in which every sample code is a square, with a label below the glyphs.
struct SampleOnScreen : ::testing::Test {
    SampleOnScreen()
    {
        for (int code = 34; code < 60; ++code)
            font.addGlyph(code, "S100,0 A100,500 A400,500 A400,0 A100,0");
        scroll.setFontInfo(&font);
        scroll.textWidget->makeSampleText();
        scroll.textWidget->appendLabel(QStringLiteral("sample"), QRectF(20, 40, 120, 60));
        scroll.resize(640, 480);
        scroll.show();
    }

    // The scroll area's window as the X server holds it.
    QImage screenshot()
    {
        if (!QTest::qWaitForWindowExposed(&scroll))
            return QImage();
        QTest::qWait(100);
        QScreen *screen = scroll.screen();
        return screen != nullptr ? screen->grabWindow(scroll.winId()).toImage() : QImage();
    }

    // A rectangle in line view pixels as window pixels of the screenshot.
    QRect onWindow(const QRectF &view) const
    {
        const QKVTffTextWidget *w = scroll.textWidget;
        const QPointF widgetPixel = view.topLeft() - w->contentRect.topLeft();
        return QRect(w->mapTo(&scroll, widgetPixel.toPoint()), view.size().toSize());
    }

    StubFont font;
    QKVTffTextScrollArea scroll;
};

} // namespace

TEST(Screenshot, RunsOnAnXServer)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

TEST_F(SampleOnScreen, ShowsTheBackgroundAndTheLabel)
{
    const QImage shot = screenshot();
    ASSERT_FALSE(shot.isNull());
    const QRect label = onWindow(QRectF(20, 40, 120, 60));
    ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(label));
    EXPECT_EQ(shot.pixelColor(label.left() + 2, label.top() + 2), QColor(192, 192, 192));
    EXPECT_EQ(shot.pixelColor(label.left() - 3, label.top() - 3), QColor(QStringLiteral("#ccaa00")));
}

TEST_F(SampleOnScreen, ShowsTheGlyphsInTheirCells)
{
    const QImage shot = screenshot();
    ASSERT_FALSE(shot.isNull());
    QKVTffTextWidget *w = scroll.textWidget;
    const QRect visible = QRect(scroll.viewport()->mapTo(&scroll, QPoint(0, 0)), scroll.viewport()->size());
    const QColor background(QStringLiteral("#ccaa00"));
    int checked = 0;
    for (const QKVTffText::Element &e : w->elements) {
        // The glyph object is shared by its code: place it for this element in view pixels.
        w->QKVTffText::layout(&e);
        const QKVTffCharacter *g = w->character(static_cast<quint32>(e.code), false);
        ASSERT_NE(g, nullptr);
        const QRect cell = onWindow(g->glyphBoundsRect());
        if (!visible.contains(cell))
            continue;
        ++checked;
        int drawn = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                drawn += shot.pixelColor(x, y) != background ? 1 : 0;
        EXPECT_GT(drawn, cell.width() * cell.height() / 2) << "element at " << e.x << ", " << e.y;
    }
    EXPECT_GE(checked, 5) << "glyph cells inside the visible area";
}
