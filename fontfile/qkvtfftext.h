// The glyph line: a free arrangement of glyphs of one font and plain text labels, laid out, zoomed,
// painted on the display's own device pixels and hit-tested, with one shared glyph object per glyph code.
#pragma once

#include "ff/qkvtff.h"
#include "fontfile/qkvtfffont.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;
class QPalette;
class QPixmap;
class QKVTffCharacter;
class QKVTffFile;

namespace fontfile {
class content_hash;
class tile_cache;
struct paint_environment;
} // namespace fontfile

class QKVTffText : public QKVTff, public QKVTffFontMetrics
{
public:
    // One glyph element; all eight doubles are line pixels and are zoomed together.
    struct Element {
        qint32 code = 0;
        double scaleX = 0.0;
        double scaleY = 0.0;
        double x = 0.0;
        double y = 0.0;
        double shiftX = 0.0;
        double shiftY = 0.0;
        double extraRight = 0.0;
        double extraBottom = 0.0;
        qint32 imageAlpha = 0;
        qint32 showFlags = 0;
        qint32 number1 = 0;
        qint32 number2 = 0;
        // 0 or less: no numbered label, text is the label.
        qint32 numberSize1 = 0;
        // 0 or less: number2 is not shown.
        qint32 numberSize2 = 0;
        bool hexNumbers = false;
        QString text;
        QColor color;
    };

    struct Label {
        QString text;
        QRectF rect;
    };

    QKVTffText();
    QKVTffText(const QKVTffText &) = delete;
    QKVTffText &operator=(const QKVTffText &) = delete;
    virtual ~QKVTffText();

    virtual void setFontInfo(QKVTffFile *file, quint32 fontIndex);
    virtual void setBackgroundColor(const QColor &color);
    virtual void clearPointAndMetricsSelection();
    virtual void selectPointOrMetrics(double x, double y);
    virtual void movePointOrMetrics(double x, double y);
    virtual void storeOutline(qint32 index);
    virtual void updateSize();
    virtual void updateView();

    // Building the line.
    void appendGlyph(qint32 code, qint32 scaleX, qint32 scaleY, qint32 x, qint32 y, qint32 shiftX, qint32 shiftY,
                     qint32 extraRight, qint32 extraBottom, qint32 imageAlpha, qint32 showFlags, qint32 number1,
                     qint32 number2, qint32 numberSize1, qint32 numberSize2, bool hexNumbers, const QString &text,
                     const QColor &color);
    void appendElement(const Element &element);
    void appendGlyphAt(qint32 code, double x, double y, qint32 shiftX, qint32 shiftY, qint32 extraRight,
                       qint32 extraBottom);
    void appendGlyphAtPen(qint32 code, qint32 shiftX, qint32 shiftY, qint32 extraRight, qint32 extraBottom);
    void advancePen();
    void replaceElement(qint32 index, const Element &element);
    void addLabel(const QString &text, double x, double y, double width, double height);
    void appendLabel(const QString &text, const QRectF &rect);
    void appendLabel(const Label &label);
    void makeSampleText();
    void makeLargeSampleText();
    void clear();

    // View and layout.
    void setZoomFactor(qint32 percent);
    void blockLayout();
    void unblockLayout();
    void relayout();
    void layout(const Element *element);
    void paint(QPainter *target, const QPalette &palette, const QRectF &rect);
    double unzoom(qint32 viewPixels) const;
    QPoint zoomedPoint(const QPointF &p) const;
    Element zoomedElement(const Element &element) const;
    Label zoomedLabel(const Label &label) const;

    // Glyph objects.
    QKVTffCharacter *character(quint32 code, bool create);
    void addAuxPoint(qint32 code, qint32 x, qint32 y, qint32 a, qint32 b);
    void clearAuxPoints(qint32 code);
    void deleteCharacters();

    QKVTffFile *file = nullptr;
    quint32 fontIndex = 0;
    qint32 pixelsPerEm = 64;
    qint32 defaultImageAlpha = 192;
    // Image layer and outline kind request 4.
    qint32 defaultShowFlags = 0x200001;
    qint32 defaultNumber1 = 0;
    qint32 defaultNumber2 = 0;
    qint32 defaultNumberSize1 = 0;
    qint32 defaultNumberSize2 = 0;
    bool defaultHexNumbers = true;
    QString defaultText;
    QColor defaultColor = QColor(Qt::black);
    qint32 selectedElement = -1;
    qint32 selectedPoint = -1;
    qint32 selectedMetric = 0;
    // Pen units.
    double penX = 0.0;
    double penY = 0.0;
    qint32 zoom = 100;
    QColor backgroundColor = QColor(Qt::white);
    // Bit 0: centre the content horizontally in the viewport; bit 1: vertically.
    qint32 centering = 0;
    bool layoutBlocked = false;
    // View pixels.
    QRectF bounds;
    QRectF contentRect;
    // Negative while unknown.
    double viewportWidth = -1.0;
    double viewportHeight = -1.0;
    // Widget pixels at zoom 100.
    double viewCenterX = 0.0;
    double viewCenterY = 0.0;
    Element lastElement;
    std::unordered_map<quint32, std::unique_ptr<QKVTffCharacter>> characters;
    QList<Element> elements;
    QList<Label> labels;

protected:
    // Drops the picture kept for painting; the next paint draws it afresh. Painting finds out by
    // itself when what the line shows has changed; this is for changes it cannot see, such as a font
    // whose glyphs changed under the line.
    void forgetPicture();
    // Off: every paint draws its exposed rectangle afresh by the same drawing code, and no cells are
    // kept; for measuring what the kept cells cost and save against painting without them.
    void setTiled(bool tiled);

private:
    // Where an element's glyph object is placed: in the line; in the widget, for the hit test and the
    // move; in the widget with its pixel size, for painting.
    enum class Placement { Line, Widget, Paint };
    // Writes the zoomed element's placement and style into its shared glyph object; null when none.
    QKVTffCharacter *prepareCharacter(const Element &element, Placement placement);
    // A paint through a painter that turns or shears: the rectangle alone, without the cells.
    void paintOffGrid(QPainter *target, const QPalette &palette, const QRectF &rect);
    // Paints the line onto a pixmap whose corner lies at area's in widget pixels, with its painter in
    // widget pixels, where it lies in painted (widget pixels): the background, then every glyph and
    // label that may draw there. False when the pixmap has no pixels. Whatever the paint reads besides
    // the line and its glyph objects comes from the environment.
    bool paintPart(QPixmap &pixmap, const QRectF &area, const QRectF &painted,
                   const fontfile::paint_environment &environment);
    // A fingerprint of everything a paint reads: the environment and the content.
    std::uint64_t pictureFingerprint(const fontfile::paint_environment &environment) const;
    // A fingerprint of everything the line shows: its elements, labels, zoom, colours and what its glyph
    // objects hold.
    std::uint64_t contentFingerprint() const;
    static void addGlyphFingerprint(fontfile::content_hash &h, const QKVTffCharacter &g);

    // The picture on the display's device pixels, in cells; made by the first paint.
    std::unique_ptr<fontfile::tile_cache> tiles_;
    bool tiled_ = true;
};
