// The built-in glyph colour schemes and the comparison of two colour records.
#include "app/framework/qkvtffcharcolors.h"

namespace {

// Colour numbers whose roles the schemes treat apart.
constexpr std::size_t image_color = 1;

// Show-flag words of the built-in schemes; stored settings compare against them, so they are exact.
constexpr qint32 scheme0_flags = 0x20C091;
constexpr qint32 scheme1_flags = 0xA643AF;
constexpr qint32 scheme2_flags = 0xA600A3;

// Scheme 1 lets the outline show through the glyph image.
constexpr int scheme1_image_alpha = 196;
constexpr int control_point_lightness = 150;

void set_base_scheme(QKVTffCharColors &colors)
{
    const QColor gray(Qt::gray);
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    colors.color = {
        QColor(Qt::black), QColor(Qt::black), red,  red,  QColor(Qt::darkRed), red,
        red.lighter(control_point_lightness), blue, red,  blue, gray, gray,
        red,  QColor(Qt::green), blue, gray, red, QColor(255, 192, 0),
        gray, gray, red,
    };
    colors.showFlags = scheme0_flags;
}

void copy_differing(QKVTffCharColors &colors, std::size_t index, const QColor &value)
{
    if (colors.color[index] != value)
        colors.color[index] = value;
}

} // namespace

QKVTffCharColors::QKVTffCharColors(int scheme)
{
    setScheme(scheme);
}

QKVTffCharColors &QKVTffCharColors::setScheme(int scheme)
{
    if (scheme != 1 && scheme != 2) {
        set_base_scheme(*this);
        return *this;
    }
    QKVTffCharColors base;
    for (std::size_t i = 0; i < colorCount; ++i)
        copy_differing(*this, i, scheme == 1 ? base.color[i] : paleColor(base.color[i]));
    if (scheme == 1) {
        showFlags = scheme1_flags;
        if (color[image_color].alpha() == 255)
            color[image_color].setAlpha(scheme1_image_alpha);
    } else {
        showFlags = scheme2_flags;
    }
    return *this;
}

bool QKVTffCharColors::operator==(const QKVTffCharColors &other) const
{
    return showFlags == other.showFlags && color == other.color;
}

QColor QKVTffCharColors::paleColor(const QColor &color) const
{
    // Integer division on purpose: stored schemes hold exactly these channel values.
    const auto pale = [](int v) { return 255 - (2550 - 10 * v) / 15; };
    const QColor rgb = color.toRgb();
    return QColor(pale(rgb.red()), pale(rgb.green()), pale(rgb.blue()), 255);
}
