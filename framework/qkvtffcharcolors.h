// The glyph colour scheme record: 21 colours in the order of their settings keys, then the show-flags
// word, with the three built-in schemes and the comparison the glyph objects use to skip equal updates.
#pragma once

#include <QColor>
#include <QFlags>
#include <QtGlobal>

#include <array>
#include <cstddef>

class QKVTffCharColors
{
public:
    // One colour per drawn element kind of a glyph; the settings store keeps one key per colour.
    static constexpr std::size_t colorCount = 21;

    // Colour numbers: the index of each drawn element kind's colour in color and colorKeys. The
    // settings store and the glyph painting rely on these positions, so they never change.
    enum ColorIndex : std::size_t {
        DefaultColor = 0,
        // The glyph image, the filled glyph and the image layer's fill.
        ImageColor = 1,
        OutlineColor = 2,
        StartPointColor = 3,
        AnchorPointColor = 4,
        SoftAnchorPointColor = 5,
        // Control points and the lines to their anchors.
        ControlPointColor = 6,
        PointNumberColor = 7,
        AuxPointColor = 8,
        AuxNumberColor = 9,
        // Side-bearing and top/bottom-bearing ticks.
        SideBearingColor = 10,
        // The baseline and the vertical origin line.
        BaselineColor = 11,
        AscenderColor = 12,
        TypoAscenderColor = 13,
        WinAscentColor = 14,
        CharBoxColor = 15,
        HintingColor = 16,
        SelectionColor = 17,
        InfoTextColor = 18,
        // State texts and placeholder fill of the states without a glyph; the error colour for a
        // glyph that failed.
        WarnTextColor = 19,
        ErrorTextColor = 20,
    };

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

    static_assert(ErrorTextColor + 1 == colorCount, "one colour number per colour");

    // Colours start invalid, then the built-in scheme of that number is set.
    explicit QKVTffCharColors(int scheme = 0);

    // 1 and 2 are the built-in variants; any other number gives scheme 0.
    QKVTffCharColors &setScheme(int scheme);
    bool operator==(const QKVTffCharColors &other) const;
    bool operator!=(const QKVTffCharColors &other) const { return !(*this == other); }
    // Every channel a third of the way towards full intensity, opaque.
    QColor paleColor(const QColor &color) const;

    // Bits of showFlags: a layer or decoration is drawn only when its bit is set. Stored settings and
    // the glyph line's elements keep the word as a plain qint32, so these values never change.
    enum ShowFlag : qint32 {
        ShowImage = 0x1,
        ShowOutline = 0x2,
        ShowPoints = 0x4,
        ShowPointNumbers = 0x8,
        // The em box; also lets the metric lines be hit.
        ShowCharBox = 0x10,
        ShowAdvanceBox = 0x20,
        // Takes precedence over the advance box and hides the baseline and the vertical origin line.
        ShowGlyphBoundsBox = 0x40,
        ShowAnyCharBox = ShowCharBox | ShowAdvanceBox | ShowGlyphBoundsBox,
        ShowInfoText = 0x80,
        ShowAscender = 0x100,
        ShowDescender = 0x200,
        ShowTypoAscender = 0x400,
        ShowTypoDescender = 0x800,
        ShowWinAscent = 0x1000,
        ShowWinDescent = 0x2000,
        ShowSideBearingTicks = 0x4000,
        // Drawn only for fonts with a vertical origin.
        ShowTopBottomTicks = 0x8000,
        ShowAuxPoints = 0x10000,
        // The filled glyph in place of the image and outline layers.
        ShowFilledGlyph = 0x20000,
        AntialiasFilledGlyph = 0x40000,
        AllPensBlack = 0x80000,
        // Bits 20 and 21 hold the outline kind asked of the font, their value times 2; each bit
        // alone means more: bit 20 makes the outline follow the pixel size, bit 21 antialiases the
        // image layer's fill where the font gives no image.
        PixelSizedOutline = 0x100000,
        AntialiasImageFill = 0x200000,
        OutlineKindRequest = PixelSizedOutline | AntialiasImageFill,
        // In the states without a glyph: the placeholder filled, the state text at the box bottom.
        PlaceholderUnderText = 0x800000,
        // Two bits handed to the font's glyph image request.
        ImageRequest = 0x3000000,
    };
    Q_DECLARE_FLAGS(ShowFlags, ShowFlag)

    std::array<QColor, colorCount> color;
    qint32 showFlags = 0;

    // The word as flags, so that bits are tested by name.
    ShowFlags flags() const { return ShowFlags::fromInt(showFlags); }
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QKVTffCharColors::ShowFlags)
