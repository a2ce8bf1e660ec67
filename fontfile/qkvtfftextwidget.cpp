// The glyph display widget: palette and background, the size fixed to the line's content, mouse
// signals, the font file's lifetime and painting of the exposed rectangle.
#include "fontfile/qkvtfftextwidget.h"

#include "fontfile/qkvtffcharacter.h"
#include "glyphlib/numeric.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace {

// Starts from a default-constructed palette, not the widget's current one, and replaces a single
// role in the active, inactive and disabled groups alike, so the colour stays the same when the
// widget loses focus or is disabled.
QPalette solid_palette(QPalette::ColorRole role, const QColor &color)
{
    QPalette palette;
    palette.setBrush(QPalette::All, role, QBrush(color, Qt::SolidPattern));
    return palette;
}

} // namespace

QKVTffTextWidget::QKVTffTextWidget()
    : QWidget(nullptr)
{
    setWhiteBackground(this);
    // Reads the colour back from the palette's current group only; the next call then spreads it
    // over all groups.
    backgroundColor = palette().brush(palette().currentColorGroup(), backgroundRole()).color();
    setPalette(solid_palette(backgroundRole(), backgroundColor));
}

QKVTffTextWidget::~QKVTffTextWidget()
{
    deleteCharacters();
}

void QKVTffTextWidget::setBackgroundColor(const QColor &color)
{
    backgroundColor = color;
    // A changed palette makes Qt send PaletteChange, which event() turns into a dropped picture
    // and a repaint.
    setPalette(solid_palette(backgroundRole(), color));
}

void QKVTffTextWidget::setFontInfo(QKVTffFile *newFile, uint index)
{
    // Must precede the base call, while file still names the old file. Setting the same file twice
    // thus leaves one connection, not two.
    if (file != nullptr)
        disconnect(file, &QObject::destroyed, this, &QKVTffTextWidget::forgetFileNode);
    QKVTffText::setFontInfo(newFile, index);
    if (file != nullptr)
        connect(file, &QObject::destroyed, this, &QKVTffTextWidget::forgetFileNode);
}

void QKVTffTextWidget::setFontInfo(QKVTffFile *newFile)
{
    setFontInfo(newFile, 0);
}

// destroyed() is emitted from QObject's destructor, when the derived part of the file is already
// gone, so the qualified call bypasses the override and its disconnect.
void QKVTffTextWidget::forgetFileNode()
{
    // The file is gone: its destroyed() connection went with it.
    QKVTffText::setFontInfo(nullptr, 0);
}

void QKVTffTextWidget::setFontIndex(uint index)
{
    // The file stays the same, so its destroyed() connection is left alone.
    QKVTffText::setFontInfo(file, index);
}

void QKVTffTextWidget::clearPointAndMetricsSelection()
{
    QKVTffText::clearPointAndMetricsSelection();
}

void QKVTffTextWidget::selectPointOrMetrics(double x, double y)
{
    QKVTffText::selectPointOrMetrics(x, y);
}

void QKVTffTextWidget::movePointOrMetrics(double x, double y)
{
    QKVTffText::movePointOrMetrics(x, y);
}

void QKVTffTextWidget::updateSize()
{
    QKVTffText::updateSize();
    // Comes after the base update because sizeHint() reads contentRect.
    setFixedSize(sizeHint());
}

void QKVTffTextWidget::updateView()
{
    // A repaint asked for: whatever changed, the picture is drawn afresh.
    forgetPicture();
    update();
}

QSize QKVTffTextWidget::sizeHint() const
{
    // Both sides must be positive: content of 640 by 0 falls back to QWidget's own hint.
    if (contentRect.width() > 0.0 && contentRect.height() > 0.0)
        return QSize(glyphlib::round_to_int(contentRect.width()), glyphlib::round_to_int(contentRect.height()));
    return QWidget::sizeHint();
}

void QKVTffTextWidget::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event->pos().x(), event->pos().y());
}

void QKVTffTextWidget::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseReleased(event->pos().x(), event->pos().y());
}

// Qt sends this instead of a second press. As QWidget's handler, which would call
// mousePressEvent(), is not invoked, a double click emits mousePressed once.
void QKVTffTextWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit mouseDoubleClicked(event->pos().x(), event->pos().y());
}

void QKVTffTextWidget::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(event->pos().x(), event->pos().y());
}

QRectF QKVTffTextWidget::fallbackPaintRect() const
{
    // The content rectangle's corner is widget pixel (0, 0); what lies outside the widget is never seen.
    return QRectF(QPointF(0.0, 0.0), contentRect.size()).intersected(QRectF(rect()));
}

bool QKVTffTextWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
    case QEvent::ThemeChange:
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ApplicationLayoutDirectionChange:
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
        forgetPicture();
        update();
        break;
    default:
        break;
    }
    // Reached for every event, since paint and mouse events get to their handlers through it.
    return QWidget::event(event);
}

void QKVTffTextWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    // The exposed rectangle bounds the whole dirty region, so two distant corners give one large
    // area.
    const QRectF area = exposed.isValid() ? QRectF(exposed) : fallbackPaintRect();
    const QPalette colours = palette();
    paint(&painter, colours, area);
}
