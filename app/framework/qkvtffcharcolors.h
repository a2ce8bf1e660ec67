// The glyph colour scheme record: 21 colours in the order of their settings keys, then the show-flags
// word, with the three built-in schemes and the comparison the glyph objects use to skip equal updates.
#pragma once

#include <QColor>
#include <QtGlobal>

#include <array>
#include <cstddef>

class QKVTffCharColors
{
public:
    // One colour per drawn element kind of a glyph; the settings store keeps one key per colour.
    static constexpr std::size_t colorCount = 21;

    // Settings keys of the colours, indexed by colour number; stored files rely on these exact texts.
    static constexpr std::array<const char *, colorCount> colorKeys = {
        "/char/col/default",     "/char/col/image",        "/char/col/outline",
        "/char/col/pntstart",    "/char/col/pntanchor",    "/char/col/pntsoftanchor",
        "/char/col/pntcontrol",  "/char/col/pntnumber",    "/char/col/clsanchor",
        "/char/col/clsnumber",   "/char/col/sidebearings", "/char/col/baseline",
        "/char/col/ascdsc",      "/char/col/typoascdsc",   "/char/col/winascdsc",
        "/char/col/charbox",     "/char/col/hinting",      "/char/col/selection",
        "/char/col/infotext",    "/char/col/warntext",     "/char/col/errortext",
    };

    // Colours start invalid, then the built-in scheme of that number is set.
    explicit QKVTffCharColors(int scheme = 0);

    // 1 and 2 are the built-in variants; any other number gives scheme 0.
    QKVTffCharColors &setScheme(int scheme);
    bool operator==(const QKVTffCharColors &other) const;
    bool operator!=(const QKVTffCharColors &other) const { return !(*this == other); }
    // Every channel a third of the way towards full intensity, opaque.
    QColor paleColor(const QColor &color) const;

    std::array<QColor, colorCount> color;
    qint32 showFlags = 0;
};
