// Matrix decomposition and polygon orientation for the outline edits.
#include "ff/qkvtff.h"

#include <QPolygon>
#include <QTransform>

#include <cmath>

namespace {

// Tolerance of the rotation test: matrices built from user angles are rarely exact.
constexpr double rotation_tolerance = 0.00001;

template <typename T>
void set_if(T *out, T value)
{
    if (out != nullptr)
        *out = value;
}

} // namespace

bool QKVTff::scaleTranslateParts(const QTransform &matrix, double *sx, double *sy, double *dx, double *dy)
{
    set_if(sx, 1.0);
    set_if(sy, 1.0);
    set_if(dx, 0.0);
    set_if(dy, 0.0);
    if (matrix.m12() != 0.0 || matrix.m21() != 0.0)
        return false;
    set_if(sx, matrix.m11());
    set_if(sy, matrix.m22());
    set_if(dx, matrix.dx());
    set_if(dy, matrix.dy());
    return true;
}

bool QKVTff::translationParts(const QTransform &matrix, double *dx, double *dy)
{
    double sx = 1.0;
    double sy = 1.0;
    double tx = 0.0;
    double ty = 0.0;
    const bool pure = scaleTranslateParts(matrix, &sx, &sy, &tx, &ty) && sx == 1.0 && sy == 1.0;
    set_if(dx, pure ? tx : 0.0);
    set_if(dy, pure ? ty : 0.0);
    return pure;
}

bool QKVTff::rotationAboutPoint(const QTransform &matrix, double *angle, double *cx, double *cy)
{
    set_if(angle, 0.0);
    set_if(cx, 0.0);
    set_if(cy, 0.0);
    const double m11 = matrix.m11();
    const double m12 = matrix.m12();
    const double m21 = matrix.m21();
    if (std::fabs(m12 + m21) >= rotation_tolerance || std::fabs(m11 - matrix.m22()) >= rotation_tolerance
        || std::fabs(std::sqrt(m11 * m11 + m21 * m21) - 1.0) >= rotation_tolerance)
        return false;
    const double a = std::atan2(m12, m11);
    set_if(angle, a);
    // The fixed point solves p = R p + d; for an angle near 0 there is none and the centre stays 0.
    const double k = 1.0 - std::cos(a);
    if (std::fabs(k) >= rotation_tolerance) {
        const double s = std::sin(a);
        set_if(cx, (matrix.dx() - s * matrix.dy() / k) / 2.0);
        set_if(cy, (s * matrix.dx() / k + matrix.dy()) / 2.0);
    }
    return true;
}

int QKVTff::isNegativeOrientation(const QPolygon &polygon)
{
    // 64 bits: products of font coordinates overflow 32-bit sums on large glyphs.
    qint64 sum = 0;
    const qsizetype n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPoint &a = polygon.at(i);
        const QPoint &b = polygon.at((i + 1) % n);
        sum += static_cast<qint64>(a.x()) * b.y() - static_cast<qint64>(b.x()) * a.y();
    }
    return sum < 0 ? 1 : 0;
}
