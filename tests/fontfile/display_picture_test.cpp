// Partial repaints of the glyph display hold the pixels of the whole paint: real Type 1 glyphs under
// every display setting, at the device-pixel ratios of screens and at several zooms, in strips as
// scrolling exposes them and in rectangles as uncovering does; and the picture kept for painting
// follows every change of what the display shows. The sample that runs by default is drawn from the
// whole sweep by a fixed seed; ZEN_DISPLAY_SWEEP=all runs the whole sweep.
#include "tests/fontfile/scroll_strips.h"
#include "tests/fontfile/type1_glyph_font.h"

#include "framework/qkvtffcharcolors.h"
#include "ff/qkvtoutlineselection.h"
#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtffoutline.h"
#include "fontfile/qkvtfftextwidget.h"
#include "glyphlib/buffer/char_buffer.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRegion>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct FontChoice {
    std::string path;
    std::vector<std::string> names;
};

const FontChoice font_choices[] = {
    {std::string(ZEN_URW_DIR) + "/NimbusSans-Regular.pfb", {"a", "g", "B", "ampersand"}},
    {std::string(ZEN_URW_DIR) + "/P052-Italic.pfb", {"Q", "f", "ampersand", "eight"}},
    {std::string(ZEN_TEXGYRE_DIR) + "/qplr.pfb", {"R", "S", "at", "g"}},
};

constexpr int first_code = 65;
// A code no font of the sweep holds: its element shows the state text.
constexpr int missing_code = 999;
constexpr int bezier_kinds = QKVTffFont::BezierFontKinds;
constexpr int symbol_kinds = QKVTffFont::PointSymbolKinds | QKVTffFont::VerticalMetricsKinds;

enum SelectionKind { NoSelection = 0, SelectedPoints = 1, SelectedContours = 2 };

struct Setting {
    const char *name;
    int flags;
    int kinds;
    bool images;
    SelectionKind selection;
};

// Every element of the glyph painting, each alone or with the few it needs to be seen, then all
// together. Bits as in the colour scheme's show-flag word.
const Setting settings[] = {
    {"image layer filled in place of an image, antialiased", 0x200001, bezier_kinds, false, NoSelection},
    {"glyph images blended over the background", 0x000011, bezier_kinds, true, NoSelection},
    {"one-pixel outline", 0x000002, bezier_kinds, false, NoSelection},
    {"filled glyph", 0x020001, bezier_kinds, false, NoSelection},
    {"filled glyph, antialiased", 0x060001, bezier_kinds, false, NoSelection},
    {"filled glyph with the outline pen", 0x020003, bezier_kinds, false, NoSelection},
    {"filled glyph with the outline pen, antialiased", 0x060003, bezier_kinds, false, NoSelection},
    {"point symbols and contour directions", 0x000006, symbol_kinds, false, NoSelection},
    {"points with control lines", 0x000006, bezier_kinds, false, NoSelection},
    {"point numbers", 0x00000A, bezier_kinds, false, NoSelection},
    {"point numbers without the closing points", 0x00000C, symbol_kinds, false, NoSelection},
    {"info text", 0x000092, bezier_kinds, false, NoSelection},
    {"em box with every metric line", 0x003F12, symbol_kinds, false, NoSelection},
    {"advance box with both kinds of bearing ticks", 0x00C032, symbol_kinds, false, NoSelection},
    {"glyph-bounds box", 0x000052, bezier_kinds, false, NoSelection},
    {"auxiliary points", 0x010002, bezier_kinds, false, NoSelection},
    {"selected points", 0x000002, bezier_kinds, false, SelectedPoints},
    {"selected contours", 0x000002, bezier_kinds, false, SelectedContours},
    {"state texts over filled placeholders", 0x840091, bezier_kinds, false, NoSelection},
    {"every element in black pens", 0xA9FF9F, bezier_kinds, false, SelectedPoints},
    {"every element", 0xA5FF9F, symbol_kinds, true, SelectedContours},
};

const qreal ratios[] = {1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 3.0};
const int zooms[] = {100, 175, 400, 1600};
// The part of the display a whole paint covers, as a scroll area's viewport would show it.
const QSize viewport(420, 300);

// Each font read once for all tests.
Type1GlyphFont &font_of(int index, int kinds, bool images)
{
    static std::map<int, std::unique_ptr<Type1GlyphFont>> fonts;
    std::unique_ptr<Type1GlyphFont> &font = fonts[index];
    if (font == nullptr) {
        const FontChoice &c = font_choices[index];
        font = std::make_unique<Type1GlyphFont>(c.path, c.names, first_code);
    }
    font->kinds = kinds;
    font->patternImages = images;
    return *font;
}

// A display and a glyph line that can drop their picture, as a font changed under them would make
// them do.
struct ProbeWidget : QKVTffTextWidget {
    using QKVTffText::forgetPicture;
};

struct ProbeLine : QKVTffText {
    using QKVTffText::forgetPicture;
};

// Four glyphs in cells of 151 and 200 pixels (one off whole pixels, one on them), a fifth over the
// second, an element of a code the font lacks, a label, auxiliary points and a selection.
void fill_display(QKVTffText &widget, Type1GlyphFont &font, const Setting &s, int zoom)
{
    widget.setFontInfo(&font, 0);
    widget.blockLayout();
    struct Place {
        int cell, x, y;
        QColor colour;
    };
    const Place places[] = {{151, 20, 180, Qt::black},
                            {151, 190, 180, QColor(200, 30, 30)},
                            {200, 20, 430, QColor(20, 90, 200)},
                            {200, 250, 430, Qt::black},
                            {151, 260, 200, QColor(40, 160, 40)}};
    const int count = static_cast<int>(font.glyphs.size());
    for (int i = 0; i < 5; ++i) {
        const Place &p = places[i];
        const int code = first_code + i % count;
        // Numbered labels and text labels by turns.
        const bool numbered = i % 2 == 1;
        widget.appendGlyph(code, p.cell, p.cell, p.x, p.y, 0, 0, 0, 0, i == 2 ? 255 : 192, s.flags, i, 200 + i,
                           numbered ? 1 : 0, numbered ? 2 : 0, true,
                           numbered ? QString() : QStringLiteral("Label Ag %1").arg(i), p.colour);
    }
    widget.appendGlyph(missing_code, 151, 151, 470, 180, 0, 0, 0, 0, 192, s.flags, 0, 0, 0, 0, true, QString(),
                       Qt::black);
    widget.appendLabel(QStringLiteral("Strip Ag"), QRectF(300, 20, 90, 30));
    widget.unblockLayout();
    widget.addAuxPoint(first_code, 200, 300, 7, 0);
    widget.addAuxPoint(first_code + 2, 420, -90, 12, 0);
    if (s.selection != NoSelection) {
        QKVTffCharacter *g = widget.character(first_code + 1, true);
        g->ensureOutline();
        ASSERT_NE(g->outline, nullptr);
        QKVTOutlineSelection selection;
        selection.scope = s.selection;
        selection.addRange(1, 6);
        selection.addRange(12, 14);
        g->outline->setSelection(selection);
    }
    widget.setZoomFactor(zoom);
}

// The display rendered through a paint event of the rectangle into an image of the view's part of
// it, whose corner is the view's.
QImage rendered(QKVTffTextWidget &widget, const QRect &view, const QRect &rect, qreal ratio)
{
    QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::blue);
    widget.render(&image, rect.topLeft() - view.topLeft(), QRegion(rect), QWidget::DrawChildren);
    return image;
}

// The line painted for the rectangle straight into the view's image, without a widget's clip.
QImage painted(QKVTffText &line, const QRect &view, const QRect &rect, qreal ratio)
{
    QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.translate(-QPointF(view.topLeft()));
    line.paint(&painter, QPalette(), QRectF(rect));
    return image;
}

// A device coordinate this close to a pixel edge counts as on it, as the display's paint takes it: a
// rectangle mapped at a fractional ratio lands a rounding error off the edge (at 1.1, 10 widget pixels
// are 11.000000000000002 device pixels), and passes no row or column by that.
constexpr double edge_tolerance = 1.0 / 4096.0;

// Device pixels wholly inside a widget rectangle, and those it touches, in the view's image.
QRect inner_pixels(const QRect &rect, const QRect &view, qreal ratio)
{
    const QRectF d(QPointF(rect.topLeft() - view.topLeft()) * ratio, QSizeF(rect.size()) * ratio);
    return QRect(QPoint(static_cast<int>(std::ceil(d.left() - edge_tolerance)),
                        static_cast<int>(std::ceil(d.top() - edge_tolerance))),
                 QPoint(static_cast<int>(std::floor(d.right() + edge_tolerance)) - 1,
                        static_cast<int>(std::floor(d.bottom() + edge_tolerance)) - 1));
}

QRect touched_pixels(const QRect &rect, const QRect &view, qreal ratio)
{
    const QRectF d(QPointF(rect.topLeft() - view.topLeft()) * ratio, QSizeF(rect.size()) * ratio);
    return QRect(QPoint(static_cast<int>(std::floor(d.left() + edge_tolerance)),
                        static_cast<int>(std::floor(d.top() + edge_tolerance))),
                 QPoint(static_cast<int>(std::ceil(d.right() - edge_tolerance)) - 1,
                        static_cast<int>(std::ceil(d.bottom() - edge_tolerance)) - 1));
}

// The view: a viewport's worth of the display around a glyph, somewhere inside the widget.
QRect view_around(QKVTffTextWidget &widget, std::mt19937 &random)
{
    const QKVTffText::Element &e =
        widget.elements.at(static_cast<int>(random() % static_cast<unsigned>(widget.elements.size())));
    const QKVTffText::Element z = widget.zoomedElement(e);
    const QPointF centre(z.x + 0.4 * z.scaleX - widget.contentRect.x(), z.y - 0.3 * z.scaleY - widget.contentRect.y());
    std::uniform_int_distribution<int> jitter(-120, 120);
    QRect view(QPoint(static_cast<int>(centre.x()) + jitter(random) - viewport.width() / 2,
                      static_cast<int>(centre.y()) + jitter(random) - viewport.height() / 2),
               viewport);
    const QRect inside = widget.rect();
    view.moveLeft(std::max(inside.left(), std::min(view.left(), inside.right() + 1 - view.width())));
    view.moveTop(std::max(inside.top(), std::min(view.top(), inside.bottom() + 1 - view.height())));
    return view;
}

// Strips as scrolling exposes them, across and down, and rectangles as uncovering does, in the view.
std::vector<QRect> exposed_parts(const QRect &view, std::mt19937 &random, int count)
{
    std::vector<QRect> parts;
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int i = 0; i < count; ++i) {
        switch (i % 3) {
        case 0: {
            const int height = between(1, 40);
            parts.emplace_back(view.left(), between(view.top() - 5, view.bottom()), view.width(), height);
            break;
        }
        case 1: {
            const int width = between(1, 40);
            parts.emplace_back(between(view.left() - 5, view.right()), view.top(), width, view.height());
            break;
        }
        default: {
            const int x = between(view.left(), view.right());
            const int y = between(view.top(), view.bottom());
            parts.emplace_back(x, y, between(1, view.right() + 1 - x), between(1, view.bottom() + 1 - y));
            break;
        }
        }
    }
    return parts;
}

struct Sweep {
    long long cases = 0;
    long long parts = 0;
    long long pixels = 0;
    long long differing = 0;
    std::string first;
    // Differing device pixels by setting, for the whole sweep's report.
    std::map<std::string, long long> bySetting;
};

// One display under one setting, font, ratio and zoom: the whole view, then every part both through
// a paint event and straight through the line, each compared with the whole view where it lies.
void probe(const Setting &s, int fontIndex, qreal ratio, int zoom, std::mt19937 &random, int partCount, Sweep &sweep)
{
    ProbeWidget widget;
    fill_display(widget, font_of(fontIndex, s.kinds, s.images), s, zoom);
    const QRect view = view_around(widget, random);
    const std::vector<QRect> parts = exposed_parts(view, random, partCount);
    // Half the displays show parts before their first whole paint.
    const bool partsFirst = random() % 2 == 0;
    std::vector<QImage> early;
    if (partsFirst) {
        for (const QRect &part : parts)
            early.push_back(rendered(widget, view, part, ratio));
    }
    const QImage whole = rendered(widget, view, view, ratio);
    const QRect wholeArea = inner_pixels(view, view, ratio);
    ++sweep.cases;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const QRect &part = parts[i];
        const QImage exposed = partsFirst ? early[i] : rendered(widget, view, part, ratio);
        const QImage direct = painted(widget, view, part, ratio);
        const QRect inner = inner_pixels(part, view, ratio) & wholeArea;
        const QRect touched = touched_pixels(part, view, ratio) & wholeArea;
        const int n = differing_pixels(whole, exposed, inner) + differing_pixels(whole, direct, touched);
        sweep.parts += 2;
        sweep.pixels += static_cast<long long>(std::max(0, inner.width()) * std::max(0, inner.height()))
                        + static_cast<long long>(std::max(0, touched.width()) * std::max(0, touched.height()));
        if (n > 0 && sweep.differing == 0)
            sweep.first = QStringLiteral("%1, font %2, ratio %3, zoom %4, view (%5, %6), ")
                              .arg(QString::fromLatin1(s.name))
                              .arg(fontIndex)
                              .arg(ratio)
                              .arg(zoom)
                              .arg(view.x())
                              .arg(view.y())
                              .toStdString()
                          + strip_name(part);
        sweep.differing += n;
        sweep.bySetting[s.name] += n;
    }
}

bool whole_sweep()
{
    return qgetenv("ZEN_DISPLAY_SWEEP") == "all";
}

} // namespace

TEST(DisplayPicture, RealGlyphsAreReadFromTheInstalledFonts)
{
    for (int i = 0; i < 3; ++i) {
        const Type1GlyphFont &font = font_of(i, bezier_kinds, false);
        ASSERT_EQ(font.glyphs.size(), 4u) << font_choices[i].path;
        for (const Type1GlyphFont::Glyph &g : font.glyphs)
            EXPECT_GT(g.codes.size(), 8u) << g.name;
    }
}

TEST(DisplayPicture, ExposedPartsHoldThePixelsOfTheWholePaint)
{
    // Every setting at every ratio and zoom with every font when the whole sweep runs; else each
    // setting at two of those combinations, consecutive settings stepping through them, so that every
    // ratio, zoom and font comes up.
    constexpr int combinations = 3 * static_cast<int>(std::size(ratios)) * static_cast<int>(std::size(zooms));
    constexpr int step = 11;
    constexpr int second = 37;
    std::mt19937 random(20261218);
    Sweep sweep;
    const bool all = whole_sweep();
    const int partCount = all ? 24 : 6;
    for (int k = 0; k < static_cast<int>(std::size(settings)); ++k) {
        for (int c = 0; c < combinations; ++c) {
            if (!all && c != (k * step) % combinations && c != (k * step + second) % combinations)
                continue;
            const Setting &s = settings[k];
            const qreal ratio = ratios[c % std::size(ratios)];
            const int zoom = zooms[(c / std::size(ratios)) % std::size(zooms)];
            const int fontIndex = c / static_cast<int>(std::size(ratios) * std::size(zooms));
            SCOPED_TRACE(QStringLiteral("%1, font %2, ratio %3, zoom %4")
                             .arg(QString::fromLatin1(s.name))
                             .arg(fontIndex)
                             .arg(ratio)
                             .arg(zoom)
                             .toStdString());
            probe(s, fontIndex, ratio, zoom, random, partCount, sweep);
        }
    }
    std::printf("display sweep: %lld displays, %lld painted parts, %lld device pixels compared, %lld differ\n",
                sweep.cases, sweep.parts, sweep.pixels, sweep.differing);
    if (all) {
        for (const auto &entry : sweep.bySetting)
            std::printf("  %s: %lld differ\n", entry.first.c_str(), entry.second);
    }
    EXPECT_GE(sweep.cases, static_cast<long long>(std::size(settings)));
    EXPECT_EQ(sweep.differing, 0) << "first in " << sweep.first;
}

namespace {

// A change of what a display shows, made through its operations, which ask for a repaint, or
// straight to its members and glyph objects, which do not.
struct Change {
    const char *name;
    std::function<void(QKVTffText &)> apply;
};

// A display painted whole, changed, then painted as a strip and whole: both paints hold what a paint
// from no kept picture holds.
template <class Display>
void expect_picture_follows(const Change &change, qreal ratio)
{
    Display display;
    fill_display(display, font_of(0, bezier_kinds, false), settings[std::size(settings) - 2], 100);
    const QRect view(QPoint(0, 0), display.contentRect.size().toSize());
    const QRect strip(0, 0, view.width(), view.height() / 2 + 37);
    const QRect area = touched_pixels(view, view, ratio);
    const QImage before = painted(display, view, view, ratio);
    change.apply(display);
    const QImage stripAfter = painted(display, view, strip, ratio);
    const QImage wholeAfter = painted(display, view, view, ratio);
    display.forgetPicture();
    const QImage stripFresh = painted(display, view, strip, ratio);
    const QImage wholeFresh = painted(display, view, view, ratio);
    EXPECT_GT(differing_pixels(before, wholeFresh, area), 0) << "the change shows";
    EXPECT_EQ(differing_pixels(stripAfter, stripFresh, touched_pixels(strip, view, ratio)), 0);
    EXPECT_EQ(differing_pixels(wholeAfter, wholeFresh, area), 0);
}

} // namespace

TEST(DisplayPicture, KeptPictureFollowsEveryChangeOfTheDisplay)
{
    const Change changes[] = {
        {"zoom", [](QKVTffText &w) { w.setZoomFactor(w.zoom + 25); }},
        {"show flags of an element",
         [](QKVTffText &w) {
             QKVTffText::Element e = w.elements.at(0);
             e.showFlags ^= QKVTffCharColors::ShowPointNumbers;
             w.replaceElement(0, e);
         }},
        {"element written in place", [](QKVTffText &w) { w.elements[2].color = QColor(250, 0, 250); }},
        {"background colour", [](QKVTffText &w) { w.backgroundColor = QColor(230, 240, 250); }},
        {"auxiliary point", [](QKVTffText &w) { w.character(first_code, false)->addAuxPoint(150, 150, 3, 0); }},
        {"colour scheme of a glyph object",
         [](QKVTffText &w) { w.character(first_code + 2, false)->setColors(QKVTffCharColors(2)); }},
        {"outline selection",
         [](QKVTffText &w) {
             QKVTOutlineSelection selection;
             selection.addRange(0, 3);
             w.character(first_code, false)->outline->setSelection(selection);
         }},
        {"point of an outline",
         [](QKVTffText &w) {
             QKVTffOutline *outline = w.character(first_code + 3, false)->outline.get();
             ASSERT_NE(outline, nullptr);
             rwb_x(outline->buffer)[2] += 120.0f;
         }},
        {"point dragged",
         [](QKVTffText &w) {
             // The first point of the fourth glyph, where the display shows it.
             const QKVTffText::Element e = w.elements.at(3);
             QKVTffCharacter *g = w.character(first_code + 3, false);
             const float *x = rwb_x(g->outline->buffer);
             const float *y = rwb_y(g->outline->buffer);
             w.QKVTffText::layout(&e);
             const QPointF p(g->view.sx * (x[0] + g->view.shiftX) / g->view.unitsX + g->view.ox - w.contentRect.x(),
                             g->view.sy * (y[0] + g->view.shiftY) / g->view.unitsY + g->view.oy - w.contentRect.y());
             w.selectPointOrMetrics(p.x(), p.y());
             ASSERT_EQ(w.selectedElement, 3);
             w.movePointOrMetrics(p.x() + 40, p.y() - 30);
         }},
        {"label", [](QKVTffText &w) { w.appendLabel(QStringLiteral("new"), QRectF(60, 60, 200, 400)); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        // The widget asks for a repaint through its own operations; the plain line does not.
        expect_picture_follows<ProbeWidget>(change, 2.0);
        expect_picture_follows<ProbeLine>(change, 1.25);
    }
}

TEST(DisplayPicture, KeptPictureFollowsTheApplicationFont)
{
    // A glyph line outside a widget hears of no font change: the application font its texts start
    // from is kept with its picture, at a whole ratio and a fractional one.
    const QFont saved = QApplication::font();
    const Change change{"application font",
                        [](QKVTffText &) { QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 13)); }};
    for (const qreal ratio : {1.0, 1.1}) {
        SCOPED_TRACE(ratio);
        expect_picture_follows<ProbeLine>(change, ratio);
        QApplication::setFont(saved);
    }
}
