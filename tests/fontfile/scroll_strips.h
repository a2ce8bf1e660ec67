// Strips of a glyph display as scrolling exposes them, and the comparison of a strip's paint with
// the whole picture, for the tests that check painting of exposed parts at several resolutions.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

// Where the strips of one test lie; each test picks offsets and widths that cut its own features.
struct StripPattern {
    // Seven strips each way at fixed steps: x = acrossStart + acrossPitch * step, width acrossWidth + step,
    // and likewise downwards.
    int acrossStart, acrossPitch, acrossWidth;
    int downStart, downPitch, downHeight;
    // Scroll positions one after another: a strip at every offsetStep pixels from offsetFirst, of
    // 3 + offset % modulo pixels.
    int downFirst, downStep, downModulo;
    int acrossFirst, acrossStep, acrossModulo;
    // Scrolled to the end: strips that start that far before the right and the bottom edge and reach past it.
    int backStep, backEnd;
};

inline std::vector<QRect> scroll_strips(QSize size, const StripPattern &p)
{
    std::vector<QRect> strips;
    for (int step = 1; step < 8; ++step) {
        strips.emplace_back(p.acrossStart + p.acrossPitch * step, 0, p.acrossWidth + step, size.height());
        strips.emplace_back(0, p.downStart + p.downPitch * step, size.width(), p.downHeight + step);
    }
    for (int offset = p.downFirst; offset < size.height(); offset += p.downStep)
        strips.emplace_back(0, offset, size.width(), 3 + offset % p.downModulo);
    for (int offset = p.acrossFirst; offset < size.width(); offset += p.acrossStep)
        strips.emplace_back(offset, 0, 3 + offset % p.acrossModulo, size.height());
    for (int back = 1; back < p.backEnd; back += p.backStep) {
        strips.emplace_back(size.width() - back, 0, 15, size.height());
        strips.emplace_back(0, size.height() - back, size.width(), 16);
    }
    return strips;
}

inline std::string strip_name(const QRect &strip)
{
    return QStringLiteral("strip (%1, %2, %3, %4)")
        .arg(strip.x())
        .arg(strip.y())
        .arg(strip.width())
        .arg(strip.height())
        .toStdString();
}

// Device pixels of the area that differ between two paints of the same size; an area that reaches
// past the images is compared where it lies on them.
inline int differing_pixels(const QImage &a, const QImage &b, const QRect &area)
{
    const QRect inside = area & a.rect() & b.rect();
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
    return count;
}
