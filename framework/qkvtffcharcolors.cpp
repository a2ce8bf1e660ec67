// The built-in glyph colour schemes and the comparison of two colour records.
#include "framework/qkvtffcharcolors.h"

namespace {

using C = QKVTffCharColors;

// The built-in schemes ask the font for outline kind 4: the value 2 in the two request bits, which is
// bit 21 alone.
constexpr qint32 kind_request_4 = C::AntialiasImageFill;

// Show-flag words of the built-in schemes; stored settings compare against them, so they are exact.
constexpr qint32 scheme0_flags =
    C::ShowImage | C::ShowCharBox | C::ShowInfoText | C::ShowSideBearingTicks | C::ShowTopBottomTicks | kind_request_4;
constexpr qint32 scheme1_flags = C::ShowImage | C::ShowOutline | C::ShowPoints | C::ShowPointNumbers |
                                 C::ShowAdvanceBox | C::ShowInfoText | C::ShowAscender | C::ShowDescender |
                                 C::ShowSideBearingTicks | C::ShowFilledGlyph | C::AntialiasFilledGlyph |
                                 kind_request_4 | C::PlaceholderUnderText;
constexpr qint32 scheme2_flags = C::ShowImage | C::ShowOutline | C::ShowAdvanceBox | C::ShowInfoText |
                                 C::ShowFilledGlyph | C::AntialiasFilledGlyph | kind_request_4 |
                                 C::PlaceholderUnderText;

// Scheme 1 lets the outline show through the glyph image.
constexpr int scheme1_image_alpha = 196;
constexpr int control_point_lightness = 150;

void set_base_scheme(QKVTffCharColors &colors)
{
    const QColor gray(Qt::gray);
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    auto &c = colors.color;
    c[C::DefaultColor] = QColor(Qt::black);
    c[C::ImageColor] = QColor(Qt::black);
    c[C::OutlineColor] = red;
    c[C::StartPointColor] = red;
    c[C::AnchorPointColor] = QColor(Qt::darkRed);
    c[C::SoftAnchorPointColor] = red;
    c[C::ControlPointColor] = red.lighter(control_point_lightness);
    c[C::PointNumberColor] = blue;
    c[C::AuxPointColor] = red;
    c[C::AuxNumberColor] = blue;
    c[C::SideBearingColor] = gray;
    c[C::BaselineColor] = gray;
    c[C::AscenderColor] = red;
    c[C::TypoAscenderColor] = QColor(Qt::green);
    c[C::WinAscentColor] = blue;
    c[C::CharBoxColor] = gray;
    c[C::HintingColor] = red;
    c[C::SelectionColor] = QColor(255, 192, 0);
    c[C::InfoTextColor] = gray;
    c[C::WarnTextColor] = gray;
    c[C::ErrorTextColor] = red;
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
        if (color[ImageColor].alpha() == 255)
            color[ImageColor].setAlpha(scheme1_image_alpha);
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
