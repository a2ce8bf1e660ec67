// Torvek digitization outline (formats tv and ii): edited as a digitization, drawn from its cubic
// Bezier conversion, with a tangent symbol at every digitized point.
#pragma once

#include "fontfile/qkvtffoutline.h"

class QKVTffCharColors;
class QKVTffViewTransform;
class QPainter;

// What the tangent report hands to each point's symbol.
struct QKVTffTangentSymbolContext {
    QPainter *painter = nullptr;
    const QKVTffViewTransform *view = nullptr;
    const QKVTffCharColors *colors = nullptr;
    float symbolSize = 0.0f;
};

class QKVTffTorvekOutline : public QKVTffOutline
{
    Q_DECLARE_TR_FUNCTIONS(QKVTffTorvekOutline)

public:
    QKVTffTorvekOutline(int count, const float *x, const float *y, const int16_t *codes, double width, double lsb,
                        int bodySize);

    int outlineKind() const override { return TorvekOutline; }
    void draw(QPainter *painter, const QKVTffViewTransform &view, const QKVTffCharColors &colors) override;
    void updateAfterEdit() override { updateBezierData(); }
    QKVTffOutline *clone() const override;

    // Rebuilds the drawing buffer as the cubic Bezier conversion of the digitization.
    void updateBezierData();

    // Tangent report callback: draws the symbol of one point in the colour of its code.
    static int drawTangentSymbol(void *context, int contour, int point, int code, float x, float y,
                                 float tangentX, float tangentY, float outX, float outY, float orientation);
};
