// Small matrix and polygon tests the outline edits use to recognise translations and rotations and
// to tell the turning sense of a contour.
#pragma once

#include <QtGlobal>

class QPolygon;
class QTransform;

class QKVTffMatrix
{
public:
    // Scale and translation of a matrix without shear or rotation; false (1, 1, 0, 0) otherwise.
    static bool scaleTranslateParts(const QTransform &matrix, double *sx, double *sy, double *dx, double *dy);
    // The translation of a pure translation; false (0, 0) otherwise.
    static bool translationParts(const QTransform &matrix, double *dx, double *dy);
    // Angle and fixed point of a rotation (a pure translation counts as angle 0 about the origin).
    static bool rotationAboutPoint(const QTransform &matrix, double *angle, double *cx, double *cy);
    // 1 when the polygon turns clockwise in y-up coordinates (negative shoelace sum), else 0.
    static int isNegativeOrientation(const QPolygon &polygon);
};
