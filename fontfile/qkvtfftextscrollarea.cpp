// The scroll area of the glyph display: its widget, the forwarded mouse signals, and the view centre
// kept across scrolls and resizes through the scroll bars.
#include "fontfile/qkvtfftextscrollarea.h"

#include "fontfile/qkvtfftextwidget.h"
#include "glyphlib/numeric.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// Integer half of a viewport extent: truncated, then halved toward zero.
int half_extent(double extent)
{
    return static_cast<int>(glyphlib::trunc_clamped(extent, INT_MIN, INT_MAX)) / 2;
}

} // namespace

QKVTffTextScrollArea::QKVTffTextScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    auto widget = std::make_unique<QKVTffTextWidget>();
    textWidget = widget.get();
    takeViewportSize();
    textWidget->updateSize();
    connect(textWidget, &QKVTffTextWidget::mousePressed, this, &QKVTffTextScrollArea::mousePressed);
    connect(textWidget, &QKVTffTextWidget::mouseReleased, this, &QKVTffTextScrollArea::mouseReleased);
    connect(textWidget, &QKVTffTextWidget::mouseDoubleClicked, this, &QKVTffTextScrollArea::mouseDoubleClicked);
    connect(textWidget, &QKVTffTextWidget::mouseMoved, this, &QKVTffTextScrollArea::mouseMoved);
    setWidget(widget.release());
}

QKVTffTextScrollArea::~QKVTffTextScrollArea() = default;

void QKVTffTextScrollArea::takeViewportSize()
{
    const QSize size = maximumViewportSize();
    textWidget->viewportWidth = size.width();
    textWidget->viewportHeight = size.height();
}

void QKVTffTextScrollArea::setFontInfo(QKVTffFile *file, uint index)
{
    textWidget->setFontInfo(file, index);
}

void QKVTffTextScrollArea::setFontInfo(QKVTffFile *file)
{
    textWidget->setFontInfo(file);
}

void QKVTffTextScrollArea::setFontIndex(uint index)
{
    textWidget->QKVTffText::setFontInfo(textWidget->file, index);
}

void QKVTffTextScrollArea::setZoomFactor(int percent)
{
    textWidget->setZoomFactor(percent);
}

void QKVTffTextScrollArea::selectPointOrMetrics(double x, double y)
{
    textWidget->selectPointOrMetrics(x, y);
}

void QKVTffTextScrollArea::clearPointAndMetricsSelection()
{
    textWidget->clearPointAndMetricsSelection();
}

void QKVTffTextScrollArea::movePointOrMetrics(double x, double y)
{
    textWidget->movePointOrMetrics(x, y);
}

void QKVTffTextScrollArea::resizeEvent(QResizeEvent *)
{
    // The base class's own range update is left out: the ranges come from the widget's fixed size and
    // the position from the kept view centre.
    takeViewportSize();
    textWidget->updateSize();
    updateScrollBars();
}

void QKVTffTextScrollArea::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    updateViewCenter();
}

void QKVTffTextScrollArea::updateViewCenter()
{
    const QScrollBar *horizontal = horizontalScrollBar();
    const QScrollBar *vertical = verticalScrollBar();
    const int hx = (horizontal != nullptr ? horizontal->value() : 0) + half_extent(textWidget->viewportWidth);
    const int vy = (vertical != nullptr ? vertical->value() : 0) + half_extent(textWidget->viewportHeight);
    textWidget->viewCenterX = textWidget->unzoom(hx);
    textWidget->viewCenterY = textWidget->unzoom(vy);
}

void QKVTffTextScrollArea::updateScrollBars()
{
    const int w = textWidget->width();
    const int h = textWidget->height();
    const int e = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QScrollBar *horizontal = horizontalScrollBar();
    if (horizontal != nullptr && w > textWidget->viewportWidth)
        horizontal->setMaximum(glyphlib::round_to_int(w - textWidget->viewportWidth + e));
    QScrollBar *vertical = verticalScrollBar();
    if (vertical != nullptr && h > textWidget->viewportHeight)
        vertical->setMaximum(glyphlib::round_to_int(h - textWidget->viewportHeight + e));
    scrollToViewCenter();
}

void QKVTffTextScrollArea::scrollToViewCenter()
{
    const QPoint p = textWidget->zoomedPoint(QPointF(textWidget->viewCenterX, textWidget->viewCenterY));
    // A value past the end goes back to the start rather than to the end, as it always did.
    const auto scroll = [](QScrollBar *bar, int centre, double extent) {
        if (bar == nullptr)
            return;
        const int v = centre - half_extent(extent);
        bar->setValue(v > bar->maximum() ? 0 : std::max(v, 0));
    };
    scroll(horizontalScrollBar(), p.x(), textWidget->viewportWidth);
    scroll(verticalScrollBar(), p.y(), textWidget->viewportHeight);
}
