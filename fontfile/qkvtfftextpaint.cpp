// Painting the glyph line: the picture lies on the display's own device pixels in cells of one grid of
// pages anchored at the widget, each cell painted as part of its page, once for what the line shows
// and what the paint reads, and kept until that changes; a paint of any rectangle copies the exposed
// device pixels from them into its pixmap. A strip painted after scrolling therefore holds the very
// pixels of the whole paint, whatever the glyph layers draw.
#include "fontfile/qkvtfftext.h"

#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtffoutline.h"
#include "fontfile/internal/device_pixels.h"
#include "fontfile/internal/display_tiles.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/numeric.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

using fontfile::content_hash;
using fontfile::device_pixel_tolerance;
using fontfile::tile_cache;
using fontfile::tile_grid;

// A paint's device pixels, in each direction, stay this far inside the int range.
constexpr double max_device_coordinate = static_cast<double>(INT_MAX / 2);
// The largest exposed rectangle a paint takes on, in device pixels (1 GiB of picture): past it the
// picture could not be held, and nothing is painted.
constexpr double max_exposed_pixels = static_cast<double>(1LL << 28);
// What a glyph draws past its paint bounds: texts of at most the element fonts' largest size, wrapped
// state texts, and symbols and bearing ticks of at most 2 points, ten symbols long.
constexpr double largest_text_points = 12.0;
constexpr double symbol_reach_points = 48.0;
const QString widest_number = QStringLiteral("-2147483648");
const QColor label_fill(192, 192, 192);

int truncated(double value)
{
    return static_cast<int>(glyphlib::trunc_clamped(value, INT_MIN, INT_MAX));
}

// A label drawn into an image of its own that starts on a whole device pixel of the pixmap, then laid
// on it pixel for pixel. Text drawn straight onto the pixmap would be placed through the pixmap's
// offset in the line; the image sees only the label's place within a device pixel, kept to 256ths.
void draw_label(QPainter *painter, const QRectF &rect, const QString &text)
{
    const QTransform toDevice = painter->deviceTransform();
    const bool aligned = toDevice.type() <= QTransform::TxScale && toDevice.isInvertible() && toDevice.m11() > 0.0
                         && toDevice.m11() == toDevice.m22();
    const QRectF d = toDevice.mapRect(rect);
    const double startX = std::floor(d.left() + device_pixel_tolerance);
    const double startY = std::floor(d.top() + device_pixel_tolerance);
    if (!aligned || std::abs(startX) > INT_MAX / 2 || std::abs(startY) > INT_MAX / 2) {
        painter->fillRect(rect, QBrush(label_fill, Qt::SolidPattern));
        painter->drawText(rect, Qt::AlignCenter, text);
        return;
    }
    const double ratio = toDevice.m11();
    constexpr double steps = 256.0;
    const QPointF inside(std::round((d.left() - startX) * steps) / steps / ratio,
                         std::round((d.top() - startY) * steps) / steps / ratio);
    // The text may reach past the label.
    const QRectF label(inside, rect.size());
    const QRectF reach =
        QFontMetricsF(painter->font(), painter->device()).boundingRect(label, Qt::AlignCenter, text).united(label);
    const QPointF shift(std::min(0.0, std::floor(reach.left() * ratio)),
                        std::min(0.0, std::floor(reach.top() * ratio)));
    const QSize size(static_cast<int>(std::ceil(reach.right() * ratio - shift.x())),
                     static_cast<int>(std::ceil(reach.bottom() * ratio - shift.y())));
    const QRectF target(QPointF(startX, startY) + shift, QSizeF(size));
    const QPaintDevice *device = painter->device();
    if (size.isEmpty() || size.width() > (1 << 15) || size.height() > (1 << 15) || device == nullptr
        || !target.intersects(QRectF(0.0, 0.0, device->width(), device->height())))
        return;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    {
        QPainter labelPainter(&image);
        labelPainter.setFont(painter->font());
        const QRectF placed = label.translated(-shift / ratio);
        labelPainter.fillRect(placed, QBrush(label_fill, Qt::SolidPattern));
        labelPainter.drawText(placed, Qt::AlignCenter, text);
    }
    painter->drawImage(toDevice.inverted().mapRect(target), image, QRectF(image.rect()));
}

// How far past its bounds a glyph or a label may draw on a device: a piece of the picture that lies
// farther away is left out of its paint.
class text_reach {
public:
    explicit text_reach(const fontfile::paint_environment &environment)
        : device_(1, 1)
        , metrics_(largest_font(environment.font), ready(device_, environment.ratio))
        , symbols_(symbol_reach_points * (environment.logicalDpiY > 0 ? environment.logicalDpiY : 96) / 72.0)
    {
    }

    QRectF around(QKVTffCharacter &g) const
    {
        QString state;
        if (g.state >= QKVTffCharacter::NoFont && g.state <= QKVTffCharacter::GlyphFailed)
            state = g.stateTexts[static_cast<std::size_t>(g.state - 1)] + widest_number;
        // A wrapped state text takes a line a word.
        const double lines = 2.0 + static_cast<double>(state.count(QLatin1Char(' ')));
        const double wide = std::max({metrics_.horizontalAdvance(g.labelText), metrics_.horizontalAdvance(state),
                                      metrics_.horizontalAdvance(widest_number)});
        const double m = symbols_ + wide + lines * metrics_.lineSpacing();
        return g.paintBounds().adjusted(-m, -m, m, m);
    }

    QRectF around(const QRectF &label, const QString &text) const
    {
        const double m = metrics_.horizontalAdvance(text) + 2.0 * metrics_.lineSpacing();
        return label.adjusted(-m, -m, m, m);
    }

private:
    static QFont largest_font(QFont font)
    {
        font.setPointSizeF(largest_text_points);
        return font;
    }
    // The metrics are taken on the kind of device the pieces are painted on.
    static const QPaintDevice *ready(QPixmap &device, double ratio)
    {
        device.setDevicePixelRatio(ratio > 0.0 ? ratio : 1.0);
        return &device;
    }
    QPixmap device_;
    QFontMetricsF metrics_;
    double symbols_;
};

} // namespace

void QKVTffText::forgetPicture()
{
    if (tiles_ != nullptr)
        tiles_->clear();
}

void QKVTffText::paint(QPainter *target, const QPalette &palette, const QRectF &rect)
{
    if (target == nullptr)
        return;
    // An empty exposed rectangle would open a painter on a null pixmap.
    if (truncated(rect.width()) < 1 || truncated(rect.height()) < 1)
        return;
    // The pixmap has the target's resolution: on a screen scaled by 2 a line is then one device
    // pixel thin and text is rendered at the screen's own size. The resolution is the painter's own
    // scale where it has one: a widget rendered into an image paints through the widget's painter,
    // whose device is still the widget on its screen while the pixels are the image's.
    const QTransform toDevice = target->deviceTransform();
    const bool onGrid = toDevice.type() <= QTransform::TxScale && toDevice.isInvertible() && toDevice.m11() > 0.0
                        && toDevice.m11() == toDevice.m22() && std::isfinite(toDevice.m11())
                        && std::abs(toDevice.dx()) < max_device_coordinate
                        && std::abs(toDevice.dy()) < max_device_coordinate;
    if (!onGrid) {
        paintOffGrid(target, palette, rect);
        return;
    }
    const double ratio = toDevice.m11();
    // The device pixels the rectangle touches: at a fractional ratio those along its edges are shared
    // with the neighbouring rectangles; they get the same pixels from every paint.
    const QRectF deviceRect = toDevice.mapRect(rect);
    const double left = std::floor(deviceRect.left() + device_pixel_tolerance);
    const double top = std::floor(deviceRect.top() + device_pixel_tolerance);
    const double right = std::ceil(deviceRect.right() - device_pixel_tolerance);
    const double bottom = std::ceil(deviceRect.bottom() - device_pixel_tolerance);
    if (!(right - left >= 1.0 && bottom - top >= 1.0) || (right - left) * (bottom - top) > max_exposed_pixels
        || !(std::abs(left) < max_device_coordinate)
        || !(std::abs(top) < max_device_coordinate) || !(std::abs(right) < max_device_coordinate)
        || !(std::abs(bottom) < max_device_coordinate))
        return;

    // The grid's device pixel (0, 0) is the one that holds the widget's corner, and the picture is
    // painted as if the corner lay on its edge: it moves with the widget by whole device pixels, so
    // the cells stay when scrolling moves the widget by part of a device pixel.
    const QPointF corner = toDevice.map(QPointF(0.0, 0.0));
    const double baseX = std::floor(corner.x() + device_pixel_tolerance);
    const double baseY = std::floor(corner.y() + device_pixel_tolerance);
    const QRect exposed(static_cast<int>(left - baseX), static_cast<int>(top - baseY), static_cast<int>(right - left),
                        static_cast<int>(bottom - top));
    const fontfile::paint_environment environment = fontfile::paint_environment::now(ratio, palette);
    const QPointF at = toDevice.inverted().map(QPointF(left, top));
    if (!tiled_) {
        // The exposed rectangle alone, by the same drawing code.
        QPixmap alone(exposed.size());
        alone.setDevicePixelRatio(ratio);
        // Filled for the format the colour needs.
        alone.fill(backgroundColor);
        const QRectF area(QPointF(exposed.topLeft()) / ratio, QSizeF(exposed.size()) / ratio);
        if (paintPart(alone, area, area, environment))
            target->drawPixmap(at, alone);
        return;
    }
    const tile_grid grid = fontfile::make_tile_grid(ratio);
    if (tiles_ == nullptr)
        tiles_ = std::make_unique<tile_cache>();
    tiles_->prepare(grid, pictureFingerprint(environment));

    QImage picture;
    const auto copy = [&picture, &exposed](const QImage &tile, const QPoint &corner) {
        if (picture.isNull()) {
            picture = QImage(exposed.size(), tile.format());
            if (picture.isNull())
                return;
        }
        const QImage same = tile.format() == picture.format() ? tile : tile.convertToFormat(picture.format());
        fontfile::copy_tile_part(same, corner.x(), corner.y(), picture, exposed.left(), exposed.top());
    };
    // The cells missing, by the page that holds them.
    std::map<std::pair<int, int>, std::vector<QPoint>> missing;
    const QRect cells = grid.cellsOf(exposed);
    for (int row = cells.top(); row <= cells.bottom(); ++row) {
        for (int column = cells.left(); column <= cells.right(); ++column) {
            const QPoint cell(column, row);
            if (const QImage *held = tiles_->find(cell)) {
                copy(*held, cell * fontfile::cell_span);
            } else {
                const QPoint page = grid.pageOf(cell);
                missing[{page.x(), page.y()}].push_back(cell);
            }
        }
    }
    for (const auto &pageCells : missing) {
        const QPoint page(pageCells.first.first, pageCells.first.second);
        const std::vector<QPoint> &wanted = pageCells.second;
        // Room first: the cells held and those being painted stay within the budget.
        tiles_->reserve(static_cast<long long>(wanted.size()));
        // The page is painted only where its missing cells lie: outside, the clip keeps every pixel as
        // it was, and inside it lets through what a paint of the whole page lights.
        QRect wantedCells;
        for (const QPoint &cell : wanted)
            wantedCells |= QRect(cell, QSize(1, 1));
        const QPoint pageCorner = page * grid.pageSpan;
        const QRect painted(wantedCells.topLeft() * fontfile::cell_span - pageCorner,
                            wantedCells.size() * fontfile::cell_span);
        QPixmap &pixmap = tiles_->page(backgroundColor);
        const QRectF area = grid.pageArea(page);
        if (!paintPart(pixmap, area, QRectF(area.topLeft() + QPointF(painted.topLeft()) / ratio,
                                            QSizeF(painted.size()) / ratio),
                       environment))
            return;
        const QImage pageImage = pixmap.toImage();
        for (const QPoint &cell : wanted) {
            const QPoint corner = cell * fontfile::cell_span;
            const QImage image =
                pageImage.copy(QRect(corner - pageCorner, QSize(fontfile::cell_span, fontfile::cell_span)));
            copy(image, corner);
            tiles_->store(cell, image);
        }
        // A rectangle of more cells than the budget holds keeps what fits, the cells painted last.
        tiles_->reserve(0);
    }
    // Painting places the glyph objects and may rebuild what they hold; the cells show what they hold now.
    if (!missing.empty())
        tiles_->setContent(pictureFingerprint(environment));
    if (picture.isNull())
        return;
    QPixmap pixmap = QPixmap::fromImage(std::move(picture));
    pixmap.setDevicePixelRatio(ratio);
    target->drawPixmap(at, pixmap);
}

void QKVTffText::setTiled(bool tiled)
{
    tiled_ = tiled;
    forgetPicture();
}

void QKVTffText::paintOffGrid(QPainter *target, const QPalette &palette, const QRectF &rect)
{
    // A painter that turns or shears has no grid of device pixels along the widget's: the picture is
    // painted for the rectangle alone, at the device's resolution.
    const QPaintDevice *device = target->device();
    const qreal ratio = device != nullptr && device->devicePixelRatioF() > 0.0 ? device->devicePixelRatioF() : 1.0;
    const QRectF deviceRect(rect.topLeft() * ratio, rect.size() * ratio);
    const double left = std::floor(deviceRect.left() + device_pixel_tolerance);
    const double top = std::floor(deviceRect.top() + device_pixel_tolerance);
    const double width = std::ceil(deviceRect.right() - device_pixel_tolerance) - left;
    const double height = std::ceil(deviceRect.bottom() - device_pixel_tolerance) - top;
    if (!(width >= 1.0 && height >= 1.0) || width > INT_MAX || height > INT_MAX)
        return;
    QPixmap pixmap(static_cast<int>(width), static_cast<int>(height));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(backgroundColor);
    const QRectF area(QPointF(left, top) / ratio, QSizeF(width, height) / ratio);
    if (paintPart(pixmap, area, area, fontfile::paint_environment::now(ratio, palette)))
        target->drawPixmap(area.topLeft(), pixmap);
}

bool QKVTffText::paintPart(QPixmap &pixmap, const QRectF &area, const QRectF &painted,
                           const fontfile::paint_environment &environment)
{
    if (pixmap.isNull())
        return false;
    QPainter painter(&pixmap);
    environment.prepare(painter);
    // The painter draws in widget pixels: every part places the glyphs by the same numbers, and only
    // the painter's move by whole device pixels tells the parts apart.
    painter.setWorldTransform(QTransform::fromTranslate(-area.x(), -area.y()));
    // Outside painted the clip keeps every pixel as it was; inside, it lets through what a paint of the
    // whole pixmap lights there.
    painter.setClipRect(painted);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(painted, backgroundColor);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const text_reach reach(environment);
    for (const Element &e : elements) {
        QKVTffCharacter *g = prepareCharacter(e, Placement::Paint);
        if (g == nullptr)
            continue;
        if (e.numberSize1 > 0)
            g->setNumberLabel(e.number1, e.number2, e.numberSize1, e.numberSize2, e.hexNumbers);
        else if (!e.text.isEmpty())
            // Labels are 8-bit texts.
            g->setLabel(QString::fromLatin1(e.text.toLatin1()));
        else
            g->setLabel(QString());
        if (!painted.intersects(reach.around(*g)))
            continue;
        g->setImageColor(e.color);
        g->setImageAlpha(e.imageAlpha);
        g->paint(&painter, environment.palette, &pixmap);
    }
    for (const Label &label : labels) {
        const QRectF r = zoomedLabel(label).rect.translated(-contentRect.x(), -contentRect.y());
        if (painted.intersects(reach.around(r, label.text)))
            draw_label(&painter, r, label.text);
    }
    return true;
}

std::uint64_t QKVTffText::pictureFingerprint(const fontfile::paint_environment &environment) const
{
    content_hash h;
    environment.addTo(h);
    h.add(contentFingerprint());
    return h.value();
}

std::uint64_t QKVTffText::contentFingerprint() const
{
    content_hash h;
    h.add(zoom);
    h.add(contentRect);
    h.add(backgroundColor);
    h.add(selectedElement);
    h.add(selectedPoint);
    h.add(selectedMetric);
    h.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(file)));
    h.add(static_cast<std::uint64_t>(fontIndex));
    for (const double v : {emSize, ascender, descender, typoAscender, typoDescender, winAscent, winDescent, emBoxXMin,
                           emBoxYMin, emBoxXMax, emBoxYMax})
        h.add(v);
    h.add(outlineKinds);
    h.add(static_cast<std::uint64_t>(elements.size()));
    for (const Element &e : elements) {
        h.add(e.code);
        for (const double v : {e.scaleX, e.scaleY, e.x, e.y, e.shiftX, e.shiftY, e.extraRight, e.extraBottom})
            h.add(v);
        for (const qint32 v : {e.imageAlpha, e.showFlags, e.number1, e.number2, e.numberSize1, e.numberSize2})
            h.add(v);
        h.add(e.hexNumbers);
        h.add(e.text);
        h.add(e.color);
    }
    h.add(static_cast<std::uint64_t>(labels.size()));
    for (const Label &label : labels) {
        h.add(label.text);
        h.add(label.rect);
    }
    // The glyph objects in any order: their fingerprints are summed. Their placement, show flags,
    // label and image colour are written from the elements before each paint, and are left out.
    std::uint64_t glyphs = 0;
    for (const auto &entry : characters) {
        content_hash g;
        g.add(static_cast<std::uint64_t>(entry.first));
        const QKVTffCharacter *c = entry.second.get();
        if (c != nullptr)
            addGlyphFingerprint(g, *c);
        glyphs += g.value();
    }
    h.add(glyphs);
    return h.value();
}

void QKVTffText::addGlyphFingerprint(content_hash &h, const QKVTffCharacter &g)
{
    h.add(g.state);
    h.add(g.code);
    h.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(g.file)));
    h.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(g.font)));
    h.add(g.fontIndex);
    h.add(g.outlineInvalid);
    h.add(g.pixelWidth);
    h.add(g.pixelHeight);
    for (const double v : {g.lsb, g.rsb, g.tsb, g.bsb, g.xMin, g.yMin, g.xMax, g.yMax, g.emSize, g.ascender,
                           g.descender, g.typoAscender, g.typoDescender, g.winAscent, g.winDescent, g.emBoxXMin,
                           g.emBoxYMin, g.emBoxXMax, g.emBoxYMax})
        h.add(v);
    h.add(g.outlineKinds);
    for (std::size_t i = 0; i < QKVTffCharColors::colorCount; ++i) {
        if (i != QKVTffCharColors::ImageColor)
            h.add(g.colors.color[i]);
    }
    for (const QKVTffCharacter::AuxPoint &p : g.auxPoints) {
        for (const int v : {p.x, p.y, p.a, p.b})
            h.add(v);
    }
    h.add(static_cast<std::uint64_t>(g.auxPoints.size()));
    for (const QString &text : g.stateTexts)
        h.add(text);
    const QKVTffOutline *outline = g.outline.get();
    h.add(outline != nullptr);
    if (outline == nullptr)
        return;
    h.add(outline->outlineKind());
    for (rwb_buffer *b : {outline->buffer, outline->drawingBuffer}) {
        const int count = b != nullptr ? rwb_num_points(b) : -1;
        h.add(count);
        if (count <= 0)
            continue;
        const auto n = static_cast<std::size_t>(count);
        if (const float *x = rwb_x(b))
            h.addBytes(x, n * sizeof(float));
        if (const float *y = rwb_y(b))
            h.addBytes(y, n * sizeof(float));
        if (const int16_t *codes = rwb_point_types(b))
            h.addBytes(codes, n * sizeof(int16_t));
        h.add(rwb_width(b));
        h.add(rwb_lsb(b));
    }
    h.add(outline->selection.scope);
    for (const auto &range : outline->selection.ranges) {
        h.add(static_cast<std::uint64_t>(range.first));
        h.add(static_cast<std::uint64_t>(range.second));
    }
}
