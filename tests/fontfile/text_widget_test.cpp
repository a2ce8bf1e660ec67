// The glyph display widget and its scroll area: meta-object order, size, palette, mouse signals in
// widget pixels, the font file's lifetime, scroll bars and the view centre, and painting.
#include "tests/fontfile/glyph_fixture.h"

#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtfftextscrollarea.h"
#include "fontfile/qkvtfftextwidget.h"

#include <QImage>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts repaint requests and opens the protected parts to the tests.
struct ProbeWidget : QKVTffTextWidget {
    // The count goes up before the base version runs, so the widget still behaves as it would
    // without the probe.
    void updateView() override
    {
        ++views;
        QKVTffTextWidget::updateView();
    }
    using QKVTffTextWidget::fallbackPaintRect;
    // Calls made while the base class is under construction are not counted, because the override
    // is not yet in force then; tests compare against an earlier reading.
    int views = 0;
};

// Starting at methodOffset() leaves out what the base classes declare, so the list holds the
// class's own methods in index order. Whatever is not a signal is labelled a slot.
std::vector<QByteArray> own_methods(const QMetaObject &meta)
{
    std::vector<QByteArray> names;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        names.push_back((m.methodType() == QMetaMethod::Signal ? "signal " : "slot ") + m.methodSignature());
    }
    return names;
}

// The spy must hold exactly one emission, so a spy serves for one check. A failed ASSERT leaves
// only this helper, which is enough to keep at(0) from reading an empty list.
void expect_point(const QSignalSpy &spy, double x, double y)
{
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), x);
    EXPECT_EQ(spy.at(0).at(1).toDouble(), y);
}

} // namespace

TEST(TextWidget, MetaObjectListsSignalsThenSlotsInTheirOrder)
{
    // Vectors compare element by element, so a method moved, added or renamed fails the test even
    // when the set of names looks right.
    const std::vector<QByteArray> widget = {
        "signal mousePressed(double,double)", "signal mouseReleased(double,double)",
        "signal mouseDoubleClicked(double,double)", "signal mouseMoved(double,double)",
        "slot setFontInfo(QKVTffFile*,uint)", "slot setFontInfo(QKVTffFile*)", "slot forgetFileNode()",
        "slot setFontIndex(uint)", "slot clearPointAndMetricsSelection()",
        "slot selectPointOrMetrics(double,double)", "slot movePointOrMetrics(double,double)",
    };
    EXPECT_EQ(own_methods(QKVTffTextWidget::staticMetaObject), widget);
    EXPECT_STREQ(QKVTffTextWidget::staticMetaObject.className(), "QKVTffTextWidget");
    EXPECT_EQ(QKVTffTextWidget::staticMetaObject.superClass(), &QWidget::staticMetaObject);

    const std::vector<QByteArray> area = {
        "signal mousePressed(double,double)", "signal mouseReleased(double,double)",
        "signal mouseDoubleClicked(double,double)", "signal mouseMoved(double,double)",
        "slot setFontInfo(QKVTffFile*,uint)", "slot setFontInfo(QKVTffFile*)", "slot setFontIndex(uint)",
        "slot setZoomFactor(int)", "slot selectPointOrMetrics(double,double)",
        "slot clearPointAndMetricsSelection()", "slot movePointOrMetrics(double,double)",
    };
    EXPECT_EQ(own_methods(QKVTffTextScrollArea::staticMetaObject), area);
    EXPECT_EQ(QKVTffTextScrollArea::staticMetaObject.superClass(), &QScrollArea::staticMetaObject);

    QKVTffTextScrollArea scroll;
    QKVTffTextWidget *w = scroll.textWidget;
    // A base subobject can lie at another address than the whole object, so the expected pointer
    // goes through static_cast to the base before it becomes void.
    EXPECT_EQ(w->qt_metacast("QKVTffText"), static_cast<void *>(static_cast<QKVTffText *>(w)));
    EXPECT_EQ(w->qt_metacast("QKVTffTextWidget"), static_cast<void *>(w));
    EXPECT_EQ(scroll.qt_metacast("QKVTff"), static_cast<void *>(static_cast<QKVTff *>(&scroll)));
    EXPECT_EQ(w->parentWidget(), scroll.viewport());
}

TEST(TextWidget, NewScrollAreaFixesTheEmptyLineAtSevenPixels)
{
    QKVTffTextScrollArea scroll;
    QKVTffTextWidget *w = scroll.textWidget;
    EXPECT_EQ(w->size(), QSize(7, 7));
    EXPECT_EQ(w->minimumSize(), QSize(7, 7));
    EXPECT_EQ(w->maximumSize(), QSize(7, 7));
    EXPECT_GT(w->viewportWidth, 0.0);
    EXPECT_GT(w->viewportHeight, 0.0);

    scroll.resize(321, 234);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    // maximumViewportSize() is the viewport as if no scroll bars were shown, so the expected size
    // does not depend on whether bars appear.
    const QSize viewport = scroll.maximumViewportSize();
    EXPECT_EQ(w->viewportWidth, viewport.width());
    EXPECT_EQ(w->viewportHeight, viewport.height());
}

TEST(TextWidget, SizeHintRoundsTheContentRectangle)
{
    QKVTffTextWidget w;
    w.contentRect = QRectF(-3, -3, 100.5, 20.4);
    // 100.5 rounds up to 101 and 20.4 down to 20; the rectangle's position of -3 plays no part.
    EXPECT_EQ(w.sizeHint(), QSize(101, 20));
    w.contentRect = QRectF(0, 0, 0, 20);
    // A content rectangle of zero width counts as having no size, and the hint falls back to that
    // of QWidget.
    EXPECT_EQ(w.sizeHint(), w.QWidget::sizeHint());

    w.appendLabel(QStringLiteral("a"), QRectF(0, 0, 100, 40));
    // The label's 100 by 40 gains 6 pixels each way. At zoom 200 the result is 2 * 100 + 6 = 206
    // by 2 * 40 + 6 = 86, so the extra 6 pixels do not scale.
    EXPECT_EQ(w.size(), QSize(106, 46));
    w.setZoomFactor(200);
    EXPECT_EQ(w.size(), QSize(206, 86));
}

TEST(TextWidget, BackgroundColourBecomesThePalette)
{
    QKVTffTextWidget w;
    EXPECT_EQ(w.backgroundColor, QColor(Qt::white));
    EXPECT_TRUE(w.autoFillBackground());
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(w.palette().color(group, w.backgroundRole()), QColor(Qt::white));

    w.makeSampleText();
    EXPECT_EQ(w.backgroundColor, QColor(QStringLiteral("#ccaa00")));
    EXPECT_EQ(w.palette().color(QPalette::Disabled, w.backgroundRole()), QColor(QStringLiteral("#ccaa00")));
}

TEST(TextWidget, MouseSignalsCarryWidgetPixelsFromWidgetAndScrollArea)
{
    QKVTffTextScrollArea scroll;
    QKVTffTextWidget *w = scroll.textWidget;
    w->appendLabel(QStringLiteral("a"), QRectF(0, 0, 200, 100));
    // At zoom 300 content units and widget pixels differ by a factor of three, so a signal that
    // carried content units would give 10 / 3 where 10 is expected.
    scroll.setZoomFactor(300);
    scroll.resize(300, 200);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));

    QSignalSpy widgetPressed(w, &QKVTffTextWidget::mousePressed);
    QSignalSpy areaPressed(&scroll, &QKVTffTextScrollArea::mousePressed);
    QSignalSpy areaReleased(&scroll, &QKVTffTextScrollArea::mouseReleased);
    QSignalSpy areaDouble(&scroll, &QKVTffTextScrollArea::mouseDoubleClicked);
    QSignalSpy areaMoved(&scroll, &QKVTffTextScrollArea::mouseMoved);

    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    expect_point(widgetPressed, 10.0, 20.0);
    // One press on the widget must come out of the scroll area exactly once as well, with the same
    // coordinates.
    expect_point(areaPressed, 10.0, 20.0);

    // Moves arrive while the button is held.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), w->mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers before it returns, so the event can live on the stack and the spy is
    // filled by the next line.
    QCoreApplication::sendEvent(w, &move);
    expect_point(areaMoved, 30.0, 40.0);

    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(31, 41));
    expect_point(areaReleased, 31.0, 41.0);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    expect_point(areaDouble, 5.0, 6.0);
}

TEST(TextWidget, DestroyedFileIsForgottenOnce)
{
    // Held by pointer so that the test decides when the file dies, while the widget still refers
    // to it.
    auto first = std::make_unique<StubFont>();
    first->addGlyph(65, "S100,0 A100,500 A400,500 A400,0 A100,0");
    first->em = 500.0;
    ProbeWidget w;
    w.setFontInfo(first.get());
    w.appendGlyph(65, 64, 64, 0, 0, 0, 0, 0, 0, 192, 1, 0, 0, 0, 0, true, QString(), Qt::black);
    EXPECT_EQ(w.emSize, 500.0);
    // Two index changes on the same file give the widget the chance to connect again; a second
    // connection would raise the view count by two when the file goes.
    w.setFontIndex(1);
    w.setFontIndex(0);
    EXPECT_EQ(w.file, first.get());

    // Earlier calls may already have updated the view, so only the difference from here on counts.
    const int views = w.views;
    first.reset();
    EXPECT_EQ(w.file, nullptr);
    // Without a file the em size falls back from the stub's 500 to 1000.
    EXPECT_EQ(w.emSize, 1000.0);
    EXPECT_EQ(w.views, views + 1) << "setFontIndex made no second connection";
    // The glyph stays in the display after its file is gone; only its state changes.
    ASSERT_NE(w.character(65, false), nullptr);
    EXPECT_EQ(w.character(65, false)->state, QKVTffCharacter::NoFont);

    StubFont second;
    w.setFontInfo(&second, 2);
    EXPECT_EQ(w.file, &second);
    EXPECT_EQ(w.fontIndex, 2u);

    // Moving to another file lets go of the first one's connection.
    auto third = std::make_unique<StubFont>();
    w.setFontInfo(third.get());
    w.setFontInfo(&second);
    // Were the third file still connected, its destruction would make the widget forget the second
    // one, which is in use.
    third.reset();
    EXPECT_EQ(w.file, &second);
}

TEST(TextWidget, ScrollAreaSlotsReachTheWidget)
{
    StubFont font;
    font.em = 400.0;
    QKVTffTextScrollArea scroll;
    QKVTffTextWidget *w = scroll.textWidget;
    scroll.setFontInfo(&font, 3);
    EXPECT_EQ(w->file, &font);
    EXPECT_EQ(w->fontIndex, 3u);
    EXPECT_EQ(w->emSize, 400.0);
    scroll.setFontIndex(1);
    EXPECT_EQ(w->fontIndex, 1u);
    // Leaving out the index selects font 0 and does not keep the 1 set just before.
    scroll.setFontInfo(&font);
    EXPECT_EQ(w->fontIndex, 0u);
    scroll.setZoomFactor(250);
    EXPECT_EQ(w->zoom, 250);

    // Written directly, with no glyph in the display, so the -1 below can only come from the slot.
    w->selectedElement = 0;
    w->selectedPoint = 2;
    scroll.clearPointAndMetricsSelection();
    EXPECT_EQ(w->selectedElement, -1);
}

TEST(TextWidget, ScrollBarsFollowTheViewCentre)
{
    QKVTffTextScrollArea scroll;
    QKVTffTextWidget *w = scroll.textWidget;
    w->appendLabel(QStringLiteral("a"), QRectF(0, 0, 1000, 800));
    scroll.resize(300, 200);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    QScrollBar *h = scroll.horizontalScrollBar();
    QScrollBar *v = scroll.verticalScrollBar();
    const int e = scroll.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const double vw = w->viewportWidth;
    const double vh = w->viewportHeight;

    scroll.updateScrollBars();
    // viewportWidth is measured without bars, so the range grows by the extent that a bar covers.
    // A widget 1006 wide in a viewport of 300 with bars of 16 gives 1006 - 300 + 16 = 722.
    EXPECT_EQ(h->maximum(), qRound(w->width() - vw + e));
    EXPECT_EQ(v->maximum(), qRound(w->height() - vh + e));

    // Scrolling keeps the centre in widget pixels at zoom 100.
    scroll.setZoomFactor(200);
    h->setValue(100);
    // Half the viewport is taken in whole pixels, then the sum is divided by the zoom of 2: with a
    // viewport 300 wide, (100 + 150) / 2 = 125.
    EXPECT_DOUBLE_EQ(w->viewCenterX, (100 + static_cast<int>(vw) / 2) / 2.0);

    struct Case {
        const char *name;
        double centreX;
        int value;
    };
    // At zoom 200 the target is twice the centre less half the viewport. With a viewport 300 wide,
    // 300 gives 450 and 10 gives -130, which becomes 0. 5000 gives 9850, beyond the maximum, and
    // lands on 0 and not on the maximum.
    const Case cases[] = {
        {"inside", 300, 600 - static_cast<int>(vw) / 2},
        {"before the start", 10, 0},
        {"past the end goes back to 0", 5000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both centres are set afresh for each case, since moving a bar recomputes the centre.
        w->viewCenterX = c.centreX;
        w->viewCenterY = 0;
        scroll.scrollToViewCenter();
        EXPECT_EQ(h->value(), c.value);
        EXPECT_EQ(v->value(), 0);
    }

    // A widget narrower than the viewport leaves the bar's range alone.
    w->clear();
    ASSERT_LT(w->width(), vw);
    // An arbitrary maximum, set by hand, shows whether the update writes to the bar at all.
    h->setMaximum(77);
    scroll.updateScrollBars();
    EXPECT_EQ(h->maximum(), 77);
}

TEST(TextWidget, ResizeKeepsTheViewCentre)
{
    QKVTffTextScrollArea scroll;
    QKVTffTextWidget *w = scroll.textWidget;
    w->appendLabel(QStringLiteral("a"), QRectF(0, 0, 2000, 2000));
    scroll.resize(300, 300);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    scroll.horizontalScrollBar()->setValue(500);
    const double centre = w->viewCenterX;
    // Widening the viewport by 100 must move the bar back by 50 to hold the centre: with viewports
    // of 300 and 400, 500 + 150 = 650 before and 650 - 200 = 450 after.
    scroll.resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->viewportWidth, scroll.maximumViewportSize().width());
    EXPECT_DOUBLE_EQ(w->viewCenterX, centre);
    EXPECT_EQ(scroll.horizontalScrollBar()->value(), static_cast<int>(centre) - static_cast<int>(w->viewportWidth) / 2);
}

TEST(TextWidget, GrabShowsBackgroundAndLabels)
{
    ProbeWidget w;
    w.addLabel(QString(), 1, 1, 1, 1);
    w.setBackgroundColor(QColor(10, 200, 30));
    const QImage image = w.grab().toImage();
    // The grabbed image is measured in device pixels, so this size holds at a device pixel ratio
    // of 1.
    ASSERT_EQ(image.size(), QSize(134, 134));
    // (20, 20) lies outside the label and shows the background; (100, 100) lies inside it and
    // shows the label's grey.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(10, 200, 30));
    EXPECT_EQ(image.pixelColor(100, 100), QColor(192, 192, 192));

    // Without an exposed rectangle the whole content is painted, never past the widget.
    EXPECT_EQ(w.fallbackPaintRect(), QRectF(0, 0, 134, 134));
    // Now smaller than its content, the widget limits the rectangle to its own 50 by 60.
    w.setFixedSize(50, 60);
    EXPECT_EQ(w.fallbackPaintRect(), QRectF(0, 0, 50, 60));
}
