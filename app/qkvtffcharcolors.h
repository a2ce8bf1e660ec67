// The glyph colour scheme record: 21 colours in the order of their settings keys, then the show-flags
// word. The glyph display adds its built-in schemes and comparison to this one definition.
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

    std::array<QColor, colorCount> color;
    qint32 showFlags = 0;
};
