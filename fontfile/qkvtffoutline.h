// The editable outline of one glyph: a character buffer of the glyph data library with its point
// selection, hit tests, point moves, painter paths, selection edits and the undo byte form.
#pragma once

#include "ff/qkvtoutlineselection.h"

#include <QCoreApplication>
#include <QPainterPath>
#include <QtGlobal>

#include <cstdint>
#include <vector>

class QKVTffCharColors;
class QKVTffViewTransform;
class QPainter;
class QPointF;
class QRectF;
class QTransform;
struct rwb_buffer;

class QKVTffOutline
{
    Q_DECLARE_TR_FUNCTIONS(QKVTffOutline)

public:
    // Outline kinds as the outline classes report them; the names also name undo items.
    enum Kind { UnknownOutline = 0, QuadraticSplineOutline = 1, BezierOutline = 2, TorvekOutline = 3 };
    static const char *kindName(int kind);

    // Tangent x, y, outgoing direction x, y and orientation of one point.
    struct PointRecord {
        float tangentX = 0.0f;
        float tangentY = 0.0f;
        float outX = 0.0f;
        float outY = 0.0f;
        float orientation = 0.0f;
    };

    // The arrays are copied; kindCode is the library's outline kind (2 cubic Bezier, 1 Torvek).
    QKVTffOutline(int count, const float *x, const float *y, const int16_t *codes, double width, double lsb,
                  int bodySize, int kindCode);
    QKVTffOutline(const QKVTffOutline &) = delete;
    QKVTffOutline &operator=(const QKVTffOutline &) = delete;
    virtual ~QKVTffOutline();

    virtual int outlineKind() const { return UnknownOutline; }
    virtual std::vector<PointRecord> pointRecords() const;
    virtual void draw(QPainter *painter, const QKVTffViewTransform &view, const QKVTffCharColors &colors);
    virtual void drawSelection(QPainter *painter, const QKVTffViewTransform &view);
    virtual bool isEditable() const { return true; }
    virtual void updateAfterEdit() {}
    virtual void movePoint(int index, double x, double y, const QKVTffViewTransform &view);
    virtual QKVTffOutline *clone() const = 0;

    // Contours and points of buffer; ranges are first and last point, both included.
    int pointContour(int point) const;
    bool contourRange(int contour, int &first, int &last) const;
    bool drawingContourRange(int contour, int &first, int &last) const;
    bool pointContourRange(int point, int &first, int &last) const;
    bool contourInside(int a, int b) const;

    void setSelection(const QKVTOutlineSelection &newSelection);

    int pointAt(double x, double y, const QKVTffViewTransform &view, double tolerance) const;
    void translate(float dx, float dy);

    QPainterPath contourPath(int contour, const QKVTffViewTransform &view) const;
    QPainterPath path(const QKVTffViewTransform &view, const int *contourFlags, const QRectF *clip) const;

    void updateQuadraticBezierData();

    // Tangent report callback: stores one point's record into a std::vector<PointRecord>.
    static int storePointRecord(void *context, int contour, int point, int code, float x, float y, float tangentX,
                                float tangentY, float outX, float outY, float orientation);

    // Undo form: point block length, the library's flat buffer, selection block length, the selection.
    void serialize(void *block, quint32 *size) const;
    void deserialize(const void *block, quint32 *size);

    // Picking clears the given selection first and keeps its scope.
    void selectPointsInRect(const QRectF &rect, const QKVTffViewTransform &view, QKVTOutlineSelection &target,
                            double tolerance) const;
    void selectPointAt(const QPointF &point, const QKVTffViewTransform &view, QKVTOutlineSelection &target,
                       double tolerance) const;
    void selectContourAt(const QPointF &point, const QKVTffViewTransform &view, QKVTOutlineSelection &target,
                         double tolerance) const;

    // The selection in the library's forms: flags per point or per contour, widened by the scope.
    void selectFromFlags(const int32_t *flags, int mode);
    kvtselection<quint32> selectedContours() const;
    kvtselection<quint32> selectedPoints() const;
    static int32_t *selectionFlags(std::vector<int32_t> &flags, int count, const kvtselection<quint32> &indices);
    int32_t *selectedPointFlags();
    int32_t *selectedContourFlags();
    void selectionBounds(double *xMin, double *xMax, double *yMin, double *yMax);

    // Edits of the selected points and contours through the library; each ends with updateAfterEdit.
    void transformSelectedPoints(const QTransform &matrix, int modeFlags);
    bool changePointLabel(float x, float y);
    bool insertPoint(float x, float y);
    void removeSelected();
    void appendSelectedContours(QKVTffOutline &other);

    rwb_buffer *buffer = nullptr;
    // The same object as buffer unless a subclass draws from a converted copy of its own.
    rwb_buffer *drawingBuffer = nullptr;
    QKVTOutlineSelection selection;
    std::vector<int32_t> contourFlags;
    std::vector<int32_t> pointFlags;

protected:
    // Glyph coordinates of a device point; a zero scale or zero units give 0 on that axis.
    static void toGlyph(const QKVTffViewTransform &view, double x, double y, double &gx, double &gy);
    static QPointF toDevice(const QKVTffViewTransform &view, double gx, double gy);
    bool canMovePoints() const;
    // Sets the point and, for the closing point of its contour, the start point it repeats.
    void placePoint(int index, int first, int last, float gx, float gy);
    // Keeps the advance width and lets the left side bearing follow a change of XMin.
    void followSideBearing(double lsbBefore, float xMinBefore);
    void takeLibrarySelection();
    // A library edit at a position in the point scope, with the side bearing kept; failure names it.
    bool editAtPoint(int (*edit)(rwb_buffer *, float, float), float x, float y, const QString &failure);
};
