// Cubic Bezier outline (formats be and ib): moving a point keeps its handles in shape.
#pragma once

#include "fontfile/qkvtffoutline.h"

class QKVTffBezierOutline : public QKVTffOutline
{
    Q_DECLARE_TR_FUNCTIONS(QKVTffBezierOutline)

public:
    // Edits and drawing share the one buffer.
    QKVTffBezierOutline(int count, const float *x, const float *y, const int16_t *codes, double width, double lsb,
                        int bodySize);

    int outlineKind() const override { return BezierOutline; }
    void movePoint(int index, double x, double y, const QKVTffViewTransform &view) override;
    QKVTffOutline *clone() const override;
};
