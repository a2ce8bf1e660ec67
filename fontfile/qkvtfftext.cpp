// The glyph line: layout in line pixels, zoom to view pixels, and the point and metric-line hit test
// over the glyphs from the top one down. Painting is in qkvtfftextpaint.cpp.
#include "fontfile/qkvtfftext.h"

#include "fontfile/qkvtffcharacter.h"
#include "fontfile/internal/display_tiles.h"
#include "glyphlib/numeric.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Blank view pixels around the glyphs and labels.
constexpr double content_margin = 3.0;
// The zoom has no range of its own; past 64 times a pixmap of one glyph cell no longer fits memory,
// and at 0 every glyph collapses to a point.
constexpr qint32 min_zoom = 1;
constexpr qint32 max_zoom = 6400;
// The sample line: 26 codes from the first printable glyph after the quote, three glyphs each.
constexpr qint32 sample_first_code = 34;
constexpr int sample_passes = 26;
constexpr qint32 sample_alpha = 128;
// Image, outline, point symbols, advance-kind character box, outline kind request 4.
constexpr qint32 sample_show_flags = 0x200027;
// Channels wrap within 0 to 254, so red 255 steps to (255 + 75) % 255 = 75.
constexpr int sample_channel_modulus = 255;
constexpr double large_sample_factor = 4.0;
constexpr int label_padding = 4;

double rounded(double value)
{
    return glyphlib::round_half_away(value);
}

// The clamp comes before the cast because converting a double outside the int range is undefined.
int truncated(double value)
{
    return static_cast<int>(glyphlib::trunc_clamped(value, INT_MIN, INT_MAX));
}

// From (255, 0, 0) the steps give (75, 99, 53), (150, 198, 106), then (225, 42, 159), where green
// has wrapped from 297.
QColor next_sample_colour(const QColor &c)
{
    return QColor((c.red() + 75) % sample_channel_modulus, (c.green() + 99) % sample_channel_modulus,
                  (c.blue() + 53) % sample_channel_modulus, 255);
}

} // namespace

QKVTffText::QKVTffText()
{
    // Runs as this class's own: no subclass part exists yet.
    QKVTffText::setFontInfo(nullptr, 0);
}

// Defined here because the header only forward-declares the glyph object and the tile cache, and
// their unique_ptr members need the complete types to be destroyed.
QKVTffText::~QKVTffText()
{
    deleteCharacters();
}

// Keeps the elements and labels and shows them in the new font. The file is held as a bare
// pointer, so it must outlive its use here.
void QKVTffText::setFontInfo(QKVTffFile *newFile, quint32 newFontIndex)
{
    file = newFile;
    fontIndex = newFontIndex;
    (void)readFontMetrics(file, static_cast<int>(fontIndex));
    // Glyph objects receive the file and font index only when they are made, so the old ones must
    // go before the layout asks for them again.
    deleteCharacters();
    relayout();
}

// Only stores the colour and asks for no repaint; the next paint notices the change through the
// content fingerprint.
void QKVTffText::setBackgroundColor(const QColor &color)
{
    backgroundColor = color;
}

void QKVTffText::clearPointAndMetricsSelection()
{
    const bool hadSelection = selectedElement >= 0 && (selectedPoint >= 0 || selectedMetric != 0);
    selectedPoint = -1;
    selectedElement = -1;
    selectedMetric = 0;
    if (hadSelection)
        updateView();
}

// Elements with the same code share one glyph object, so the placement written here holds only
// until the next call for that code. Finish with the returned object before preparing another
// element.
QKVTffCharacter *QKVTffText::prepareCharacter(const Element &element, Placement placement)
{
    const Element z = zoomedElement(element);
    QKVTffCharacter *g = character(static_cast<quint32>(z.code), true);
    if (g == nullptr)
        return nullptr;
    g->lineShiftX = z.shiftX;
    g->lineShiftY = z.shiftY;
    g->lineExtraRight = z.extraRight;
    g->lineExtraBottom = z.extraBottom;
    g->setShowFlags(z.showFlags);
    double x = z.x;
    double y = z.y;
    // Widget pixels start at the corner of contentRect: with its x at -3, a glyph at line x 0
    // lands at 3. Line placement must skip this step, since contentRect is itself derived from the
    // bounds measured that way.
    if (placement != Placement::Line) {
        x -= contentRect.x();
        y -= contentRect.y();
    }
    g->setPlacement(x, y, z.scaleX, z.scaleY);
    // Taken from the unzoomed element, so the pixel size stays the same at every zoom. The hit
    // test and the move leave the size last set.
    if (placement != Placement::Widget)
        g->setPixelSize(truncated(element.scaleX), truncated(element.scaleY));
    return g;
}

// Takes widget pixels. A miss on every glyph leaves the selection cleared.
void QKVTffText::selectPointOrMetrics(double x, double y)
{
    const qint32 oldElement = selectedElement;
    const qint32 oldPoint = selectedPoint;
    const qint32 oldMetric = selectedMetric;
    clearPointAndMetricsSelection();
    // The element drawn last lies on top and wins.
    for (qint32 i = static_cast<qint32>(elements.size()) - 1; i >= 0; --i) {
        QKVTffCharacter *g = prepareCharacter(elements.at(i), Placement::Widget);
        if (g == nullptr)
            continue;
        g->selectPointOrMetrics(x, y);
        if (g->selectedPoint >= 0 || g->selectedMetric != 0) {
            selectedElement = i;
            selectedPoint = g->selectedPoint;
            selectedMetric = g->selectedMetric;
            break;
        }
    }
    if (selectedElement != oldElement || selectedPoint != oldPoint || selectedMetric != oldMetric)
        updateView();
}

// Only the view is refreshed afterwards; bounds and contentRect keep their values until the next
// layout.
void QKVTffText::movePointOrMetrics(double x, double y)
{
    // The selection can outlive its element, since clear() empties the list but leaves the index,
    // hence the check against the current size.
    if (selectedElement < 0 || (selectedPoint < 0 && selectedMetric == 0)
        || selectedElement >= static_cast<qint32>(elements.size()))
        return;
    QKVTffCharacter *g = prepareCharacter(elements.at(selectedElement), Placement::Widget);
    if (g == nullptr)
        return;
    // The line's own record of the selection is written back first, because the shared glyph
    // object may have been used for another element or made anew since the hit test. A point takes
    // precedence over a metric line.
    if (selectedPoint >= 0)
        g->selectPoint(selectedPoint);
    else
        g->selectMetrics(selectedMetric);
    g->movePointOrMetrics(x, y);
    updateView();
}

// The index counts elements, but the outline belongs to the glyph code, so other elements with
// that code are affected too.
void QKVTffText::storeOutline(qint32 index)
{
    if (index < 0 || index >= static_cast<qint32>(elements.size()))
        return;
    QKVTffCharacter *g = character(static_cast<quint32>(elements.at(index).code), true);
    if (g != nullptr)
        g->storeOutline();
}

// Turns bounds into the widget's area. Bounds (0, 0, 100, 50) become (-3, -3, 106, 56); centred
// horizontally in a viewport 200 wide, d is 47 and the area runs from x = -50 with width 200, so
// line x 0 appears at widget x 50. Content larger than the viewport is never cut down.
void QKVTffText::updateSize()
{
    if (bounds.width() > 0.0 && bounds.height() > 0.0)
        contentRect = bounds.adjusted(-content_margin, -content_margin, content_margin, content_margin);
    else
        contentRect = QRectF(0.0, 0.0, 2 * content_margin, 2 * content_margin);
    if (viewportWidth < 0.0 || viewportHeight < 0.0)
        return;
    if ((centering & 1) != 0) {
        const double d = (viewportWidth - contentRect.width()) / 2;
        if (d > 0.0)
            contentRect = QRectF(contentRect.x() - d, contentRect.y(), contentRect.width() + 2 * d,
                                 contentRect.height());
    }
    if ((centering & 2) != 0) {
        const double d = (viewportHeight - contentRect.height()) / 2;
        if (d > 0.0)
            contentRect = QRectF(contentRect.x(), contentRect.y() - d, contentRect.width(),
                                 contentRect.height() + 2 * d);
    }
}

// Empty hook for subclasses that display the line.
void QKVTffText::updateView() {}

void QKVTffText::appendGlyph(qint32 code, qint32 scaleX, qint32 scaleY, qint32 x, qint32 y, qint32 shiftX,
                             qint32 shiftY, qint32 extraRight, qint32 extraBottom, qint32 imageAlpha,
                             qint32 showFlags, qint32 number1, qint32 number2, qint32 numberSize1,
                             qint32 numberSize2, bool hexNumbers, const QString &text, const QColor &color)
{
    Element e;
    e.code = code;
    e.scaleX = scaleX;
    e.scaleY = scaleY;
    e.x = x;
    e.y = y;
    e.shiftX = shiftX;
    e.shiftY = shiftY;
    e.extraRight = extraRight;
    e.extraBottom = extraBottom;
    e.imageAlpha = imageAlpha;
    e.showFlags = showFlags;
    e.number1 = number1;
    e.number2 = number2;
    e.numberSize1 = numberSize1;
    e.numberSize2 = numberSize2;
    e.hexNumbers = hexNumbers;
    e.text = text;
    e.color = color;
    appendElement(e);
}

// Each append lays out the whole line again, so put a long series between blockLayout() and
// unblockLayout(). The copy in lastElement is what advancePen() measures.
void QKVTffText::appendElement(const Element &element)
{
    elements.append(element);
    lastElement = element;
    relayout();
}

// x and y are pen units, multiples of pixelsPerEm: 1.5 at 64 becomes 96 line pixels. The shifts
// and extras are line pixels already.
void QKVTffText::appendGlyphAt(qint32 code, double x, double y, qint32 shiftX, qint32 shiftY, qint32 extraRight,
                               qint32 extraBottom)
{
    appendGlyph(code, pixelsPerEm, pixelsPerEm, glyphlib::round_to_int(pixelsPerEm * x),
                glyphlib::round_to_int(pixelsPerEm * y), shiftX, shiftY, extraRight, extraBottom, defaultImageAlpha,
                defaultShowFlags, defaultNumber1, defaultNumber2, defaultNumberSize1, defaultNumberSize2,
                defaultHexNumbers, defaultText, defaultColor);
}

void QKVTffText::appendGlyphAtPen(qint32 code, qint32 shiftX, qint32 shiftY, qint32 extraRight,
                                  qint32 extraBottom)
{
    appendGlyphAt(code, penX, penY, shiftX, shiftY, extraRight, extraBottom);
    advancePen();
}

// Measures the unzoomed element, so the pen does not depend on the zoom: a box 32 wide at scale 64
// moves penX by 0.5. Both scales must be nonzero, as they divide the box. The placement left in
// the shared glyph object is overwritten by the next prepareCharacter().
void QKVTffText::advancePen()
{
    QKVTffCharacter *g = character(static_cast<quint32>(lastElement.code), true);
    if (g == nullptr)
        return;
    g->lineShiftX = lastElement.shiftX;
    g->lineShiftY = lastElement.shiftY;
    g->lineExtraRight = lastElement.extraRight;
    g->lineExtraBottom = lastElement.extraBottom;
    // The pen advances by the character box measured by the glyph's bounds.
    g->setShowFlags(lastElement.showFlags | QKVTffCharColors::ShowGlyphBoundsBox);
    g->setPlacement(lastElement.x, lastElement.y, lastElement.scaleX, lastElement.scaleY);
    const QRectF box = g->charBoxRect();
    penX += box.width() / lastElement.scaleX;
    penY += box.height() / lastElement.scaleY;
}

// Leaves lastElement alone, so advancePen() still measures the element appended last.
void QKVTffText::replaceElement(qint32 index, const Element &element)
{
    if (index < 0 || index >= static_cast<qint32>(elements.size()))
        return;
    elements[index] = element;
    relayout();
}

// Position and size are in pen units. A zero width or height is measured from the text in the
// default font: 60 pixels of text plus 4 of padding at 64 per em gives a width of 1. A measured
// height also lifts the label so that its bottom edge lies at y.
void QKVTffText::addLabel(const QString &text, double x, double y, double width, double height)
{
    double dy = 0.0;
    if (width == 0.0 || height == 0.0) {
        const QFontMetrics metrics{QFont()};
        if (width == 0.0)
            width = static_cast<double>(metrics.horizontalAdvance(text) + label_padding) / pixelsPerEm;
        if (height == 0.0) {
            height = static_cast<double>(metrics.height() + label_padding) / pixelsPerEm;
            dy = -height;
        }
    }
    const QRectF rect(rounded(pixelsPerEm * x), rounded(pixelsPerEm * (y + dy)), rounded(pixelsPerEm * width),
                      rounded(pixelsPerEm * height));
    appendLabel(text, rect);
    penX = x + width;
    penY = y + height;
}

void QKVTffText::appendLabel(const QString &text, const QRectF &rect)
{
    appendLabel(Label{text, rect});
}

void QKVTffText::appendLabel(const Label &label)
{
    labels.append(label);
    relayout();
}

// Adds to whatever the line already holds. Pass k = 1 places code 35 at scale 65 by 110 at (80,
// 280), (160, 200) and (0, 360).
void QKVTffText::makeSampleText()
{
    setBackgroundColor(QColor(QStringLiteral("#ccaa00")));
    QColor c(255, 0, 0);
    const QString text;
    for (int k = 0; k < sample_passes; ++k) {
        const qint32 code = sample_first_code + k;
        const qint32 scaleX = 50 + 15 * k;
        const qint32 scaleY = 100 + 10 * k;
        // A diagonal, a row and a column.
        const QPoint positions[] = {{80 * k, 80 * k + 200}, {80 * k + 80, 200}, {0, 80 * k + 280}};
        for (const QPoint &p : positions) {
            appendGlyph(code, scaleX, scaleY, p.x(), p.y(), 0, 0, 0, 0, sample_alpha, sample_show_flags, 0, 0, 0, 0,
                        true, text, c);
            c = next_sample_colour(c);
        }
    }
}

void QKVTffText::makeLargeSampleText()
{
    makeSampleText();
    setBackgroundColor(QColor(Qt::white));
    // Scales elements that were there before the sample as well, but no labels. Editing the list
    // directly bypasses the layout, hence the relayout() afterwards.
    for (Element &e : elements) {
        for (double *v : {&e.scaleX, &e.scaleY, &e.x, &e.y, &e.shiftX, &e.shiftY, &e.extraRight, &e.extraBottom})
            *v *= large_sample_factor;
    }
    relayout();
}

// The pen, zoom, selection and lastElement keep their values.
void QKVTffText::clear()
{
    elements.clear();
    labels.clear();
    deleteCharacters();
    relayout();
}

void QKVTffText::setZoomFactor(qint32 percent)
{
    percent = std::clamp(percent, min_zoom, max_zoom);
    if (percent == zoom)
        return;
    zoom = percent;
    // Called directly rather than through relayout(), so a zoom change takes effect even while
    // layout is blocked.
    layout(nullptr);
    updateSize();
    updateView();
}

// A flag, not a count: one unblockLayout() ends any number of blocks.
void QKVTffText::blockLayout()
{
    layoutBlocked = true;
}

void QKVTffText::unblockLayout()
{
    layoutBlocked = false;
    relayout();
}

// The order matters: layout() sets the bounds, updateSize() derives contentRect from them, and
// only then is the view told.
void QKVTffText::relayout()
{
    if (layoutBlocked)
        return;
    layout(nullptr);
    updateSize();
    updateView();
}

// With an element, only widens the current bounds by it; with null, measures the whole line from
// scratch.
void QKVTffText::layout(const Element *element)
{
    if (element != nullptr) {
        QKVTffCharacter *g = prepareCharacter(*element, Placement::Line);
        if (g != nullptr)
            bounds = bounds | g->paintBounds();
        return;
    }
    // Starting from a unit square keeps the origin inside the bounds and gives an empty line a
    // non-empty area.
    bounds = QRectF(0.0, 0.0, 1.0, 1.0);
    for (const Element &e : elements)
        layout(&e);
    for (const Label &label : labels)
        bounds = bounds | zoomedLabel(label).rect;
}

double QKVTffText::unzoom(qint32 viewPixels) const
{
    // zoom is a public field, so a value of 0 can arrive without passing the clamp in
    // setZoomFactor().
    if (zoom == 0)
        return 0.0;
    return static_cast<double>(viewPixels) * 100.0 / zoom;
}

QPoint QKVTffText::zoomedPoint(const QPointF &p) const
{
    return QPoint(glyphlib::round_to_int(zoom * p.x() / 100.0), glyphlib::round_to_int(zoom * p.y() / 100.0));
}

// Each value is rounded to whole view pixels on its own: 7 at zoom 130 becomes 9.1, then 9.
// Working from the unzoomed element each time keeps rounding errors from adding up over zoom
// changes.
QKVTffText::Element QKVTffText::zoomedElement(const Element &element) const
{
    Element z = element;
    for (double *v : {&z.scaleX, &z.scaleY, &z.x, &z.y, &z.shiftX, &z.shiftY, &z.extraRight, &z.extraBottom})
        *v = rounded(zoom * *v / 100.0);
    return z;
}

// Position and size round separately, so a far edge may differ by a pixel from its own rounding: x
// 3 and width 3 at zoom 110 end at 6, though 6.6 would round to 7.
QKVTffText::Label QKVTffText::zoomedLabel(const Label &label) const
{
    Label z = label;
    z.rect = QRectF(rounded(zoom * label.rect.x() / 100.0), rounded(zoom * label.rect.y() / 100.0),
                    rounded(zoom * label.rect.width() / 100.0), rounded(zoom * label.rect.height() / 100.0));
    return z;
}

// Returns null only when create is false and the code has no object yet. The map owns the object;
// the pointer stays valid until deleteCharacters(), even as other codes are added.
QKVTffCharacter *QKVTffText::character(quint32 code, bool create)
{
    const auto found = characters.find(code);
    if (found != characters.end() && found->second != nullptr)
        return found->second.get();
    if (!create)
        return nullptr;
    auto made = std::make_unique<QKVTffCharacter>();
    QKVTffCharacter *g = made.get();
    characters[code] = std::move(made);
    g->setFontInfo(file, static_cast<int>(fontIndex));
    g->setGlyph(static_cast<int>(code));
    return g;
}

// The point is kept in the glyph object, so it shows on every element with this code and is lost
// when setFontInfo() or clear() drops the objects.
void QKVTffText::addAuxPoint(qint32 code, qint32 x, qint32 y, qint32 a, qint32 b)
{
    QKVTffCharacter *g = character(static_cast<quint32>(code), true);
    if (g != nullptr)
        g->addAuxPoint(x, y, a, b);
}

void QKVTffText::clearAuxPoints(qint32 code)
{
    // Nothing is created here: a code without an object has no points to clear.
    QKVTffCharacter *g = character(static_cast<quint32>(code), false);
    if (g != nullptr)
        g->clearAuxPoints();
}

// Invalidates every pointer character() has handed out. Objects are made again on demand from the
// font and code alone.
void QKVTffText::deleteCharacters()
{
    characters.clear();
}
