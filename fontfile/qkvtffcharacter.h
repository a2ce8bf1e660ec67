// One drawable and editable glyph: bound to a font through the glyph-access interface, with its
// metrics, outline, image and painter path caches, placement in a display cell, hit tests and undo.
//
// The class is defined over six files; each calls only the files listed below it:
//   qkvtffcharacterpaintorder.cpp paint: the frame of one paint and the order of the layers
//   qkvtffcharacterlayers.cpp     glyph layers: outline, points, point numbers, auxiliary points, state
//                                 and info texts, image
//   qkvtffcharacterelements.cpp   drawing elements: pens, brushes and text fonts, the filled glyph, the
//                                 selection, the character box with its metric lines, the paint bounds
//   qkvtffcharacterundo.cpp       undo records: outline and glyph version pushed to a store, popped back
//   qkvtffcharacterplacement.cpp  placement in a cell or rectangle, hit tests, point moves, rectangles
//   qkvtffcharacter.cpp           font binding, state and metrics, outline, image and path caches, the
//                                 outline stored to or reverted in the font, labels, show flags and
//                                 colours, auxiliary points
#pragma once

#include "framework/qkvtffcharcolors.h"
#include "ff/qkvtff.h"
#include "fontfile/qkvtfffont.h"
#include "fontfile/qkvtffviewtransform.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFont>
#include <QPainterPath>
#include <QPalette>
#include <QPen>
#include <QRectF>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QImage;
class QPainter;
class QPixmap;
class QWidget;
class QKVTffFile;
class QKVTffOutline;
struct QKVTffUndoStore;

class QKVTffCharacter : public QKVTff, public QKVTffFontMetrics
{
    Q_DECLARE_TR_FUNCTIONS(QKVTffCharacter)

public:
    // What the glyph object can show.
    enum State { GlyphShown = 0, NoFont = 1, NoGlyph = 2, GlyphNotInFont = 3, GlyphFailed = 4 };

    // Metric line codes of selectedMetric and the hit test; 1 is never produced.
    enum Metric { NoMetric = 0, AscenderLine = 2, Baseline = 3, LeftBearingLine = 4, RightBearingLine = 5 };

    // Drawing elements of a paint, as elementPen, elementBrush and elementFont take them; each has
    // its colour in the colour scheme.
    enum Element {
        InfoTextElement = 1,
        CharBoxElement = 2,
        BaselineElement = 3,
        OriginLineElement = 4,
        AscenderElement = 5,
        TypoAscenderElement = 6,
        WinAscentElement = 7,
        SideBearingElement = 8,
        TopBottomBearingElement = 9,
        // The filled glyph, the image layer's fill and the placeholder's.
        FillElement = 10,
        OutlineElement = 11,
        SelectionElement = 12,
        StartPointElement = 13,
        AnchorPointElement = 14,
        SoftAnchorPointElement = 15,
        ControlPointElement = 16,
        // No layer draws it.
        HintingElement = 17,
        PointNumberElement = 18,
        AuxPointElement = 19,
        AuxNumberElement = 20,
        StateTextElement = 21,
    };

    // A point drawn on top of the glyph; painting writes a beside the point.
    struct AuxPoint {
        int x = 0;
        int y = 0;
        int a = 0;
        int b = 0;
    };

    QKVTffCharacter();
    QKVTffCharacter(const QKVTffCharacter &) = delete;
    QKVTffCharacter &operator=(const QKVTffCharacter &) = delete;
    virtual ~QKVTffCharacter();

    virtual void setFontInfo(QKVTffFile *file, int fontIndex);
    virtual void setGlyph(int code);
    virtual void attachOutline(QKVTffOutline *outline);
    virtual void clearPointAndMetricsSelection();
    virtual void selectPoint(int index);
    virtual void selectMetrics(int code);
    virtual int selectPointOrMetrics(double x, double y);
    virtual void movePointOrMetrics(double x, double y);
    virtual void storeOutline();
    virtual void revertGlyph();
    virtual bool pushUndoState(QKVTffUndoStore &store, const QString &description);
    virtual bool popUndoState(QKVTffUndoStore &store);

    void ensureOutline();
    void makePlaceholderOutline();
    void dropOutline();
    QImage *glyphImage(double *offsetX, double *offsetY);
    void dropImage();
    const QPainterPath &outlinePath();

    bool setLabel(const QString &name);
    bool setNumberLabel(int a, int b, int sizeA, int sizeB, bool hex);

    bool setShowFlags(int flags);
    bool setShowFlag(bool on, int bits);
    bool setColors(const QKVTffCharColors &scheme);
    void settingsColors(const QString &prefix, bool save, const QKVTffCharColors *defaults);
    QColor imageColor() const;
    bool replaceImageColor(const QColor &c);
    bool setImageColor(const QColor &c);
    bool setImageAlpha(int alpha);

    void setPixelSize(int width, int height);
    void setPlacement(double x, double y, double cellWidth, double cellHeight);
    void fitInRect(const QRectF &rect, int marginPercent);
    void centreInEmBox();
    int hitMetrics(double x, double y);
    QRectF glyphBoundsRect() const;
    QRectF charBoxRect() const;
    QRectF extentRect() const;
    QRectF selectionRect();

    // Painting: the frame, the element pens, brushes and fonts, and the layers in paint order.
    void paint(QPainter *painter, const QPalette &palette, QPixmap *background);
    const QPen &elementPen(int element);
    const QBrush &elementBrush(int element);
    const QFont &elementFont(int element);
    void DrawCharBox(QPainter *painter);
    void drawFilledGlyph(QPainter *painter);
    void drawSelectionLayer(QPainter *painter);
    QRectF paintBounds();
    QRectF auxPointsRect() const;
    void drawOutline(QPainter *painter);
    void drawPoints(QPainter *painter);
    void drawPointSymbols(QPainter *painter);
    void drawPointsWithHandles(QPainter *painter);
    void drawSymbol(QPainter *painter, double x, double y, int kind);
    void drawStartSymbol(QPainter *painter, double x, double y, float inX, float inY, float outX,
                         float outY, int orientation);
    void drawLine(QPainter *painter, double x1, double y1, double x2, double y2);
    void drawPointNumbers(QPainter *painter);
    void drawNumber(double x, double y, int number);
    void drawAuxPointSymbols(QPainter *painter);
    void drawAuxPointNumbers(QPainter *painter);
    void drawStateText(QPainter *painter, const QString &text);
    void drawInfoText(QPainter *painter);
    void drawImageLayer(QPainter *painter, QPixmap *background);
    void drawGlyphImage(QPainter *painter, QColor colour, int alpha, const QPointF &position,
                        const QImage *image, QPixmap *background);

    void addAuxPoint(int x, int y, int a, int b);
    void addAuxPointAt(int index, int a, int b);
    void clearAuxPoints();

    int selectedPoint = -1;
    int selectedMetric = NoMetric;
    QString labelText;
    QFont textFont;
    QPen pen;
    QBrush brush;
    QPalette palette;
    int pixelWidth = 0;
    int pixelHeight = 0;
    QKVTffCharColors colors;
    QKVTffViewTransform view;
    QKVTffFile *file = nullptr;
    QKVTffFont *font = nullptr;
    int fontIndex = 0;
    int code = -1;
    double lsb = 0.0;
    double rsb = 0.0;
    double tsb = 0.0;
    double bsb = 0.0;
    double xMin = 0.0;
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
    std::unique_ptr<QKVTffOutline> outline;
    std::unique_ptr<QImage> image;
    double imageOffsetX = 0.0;
    double imageOffsetY = 0.0;
    bool outlineInvalid = true;
    bool imageInvalid = true;
    bool pathInvalid = true;
    // The outlinePath member; the accessor of that name rebuilds it.
    QPainterPath cachedPath;
    std::vector<AuxPoint> auxPoints;
    // Layers that have reported the malformed points of the current outline: a repaint repeats no warning.
    int reportedPointWarnings = 0;
    double lineShiftX = 0.0;
    double lineShiftY = 0.0;
    double lineExtraRight = 0.0;
    double lineExtraBottom = 0.0;
    int state = NoFont;
    // Texts of states 1 to 4.
    std::array<QString, 4> stateTexts;

private:
    int currentGlyphIndex() const;
    // Left and right of the advance box along x, and the shift that centres it in the em width.
    void advanceBox(double &left, double &right, double &centre) const;
    QPointF toDevice(double gx, double gy) const;
    // Pixel count of one em along an axis: the given size, else derived from the view.
    int derivedPixels(int given, double scale, double pixel, bool emFallback) const;
    // The font's outlines depend on the pixel size; the show flags say whether this outline does.
    bool fontHasPixelOutlines() const;
    bool outlineFollowsPixelSize() const;
    void invalidateForPlacement();
    double hitSymbolSize() const;
    // The point layer's walk; with handles it also draws the control lines of cubic outlines.
    void drawPointsWith(QPainter *painter, bool handles);

    // The font the painter carried when the current paint began: the element fonts start from it, so
    // that texts follow what the caller painting the glyph gave, and nothing else.
    QFont paintFont_;
};

// Gives the widget a plain white background in its active and inactive states.
void setWhiteBackground(QWidget *widget);
