// The glyph display's picture on its own device pixels: one fixed grid of pages anchored at the
// device pixel that holds the widget's corner, whose cells are painted once for what they show and
// kept until that changes. Every paint, of the whole display or of a strip that scrolling exposes,
// copies its device pixels from the cells, and every cell is painted as part of its page, so a strip
// holds exactly the pixels the whole paint put there, whatever was drawn in them.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <utility>

class QPainter;

namespace fontfile {

// The side of a kept cell of the picture in device pixels. A paint right after a change paints the
// cells its rectangle touches, up to a cell more than the rectangle along each axis: a strip of one
// scroll step, 16 device pixels and more, at most three times its rows (measured: a strip right after
// a change costs 1.2 to 1.4 times its paint without cells at 16, 1.6 at 32).
constexpr int cell_span = 16;
// What a kept cell costs besides its pixels: the image's record, the table's node and the allocator's
// headers (about 300 bytes measured under glibc), rounded up.
constexpr long long cell_record_bytes = 512;
// The largest side of a page in device pixels: a picture's cells are painted a page at a time, every
// glyph over the cells of the page at once, each page always by the same arithmetic. A multiple of
// the cell; 4 MiB of page, the one kept for painting on.
constexpr int max_page_span = 1024;
// Bytes the cells of one display may hold together, their records included (96 MiB): a 4K screen at
// ratio 2 with the cells along the edges of its viewport. The cells used longest ago go first, before
// new ones are painted, so the cells and those being painted never hold more; the page painted on
// comes on top.
constexpr long long tile_budget_bytes = 96LL << 20;

// Where the device pixels of a display lie: its device-pixel ratio and its pages, in device pixels
// and in widget pixels. The grid starts at the device pixel that holds the widget's corner, and the
// picture is painted as if the corner lay on that pixel's edge: the picture moves with the widget by
// whole device pixels, and scrolling keeps the cells at any ratio. Every device pixel of the picture
// is painted as part of its own page, with the page's painter: so it is the same pixel whichever
// paint asks for it. A paint of some of a page's cells clips the page's paint to them: the clip only
// masks, and whatever the layers decide inside it they decide by the page alone (the clip serves
// only to pass over what lies wholly outside it).
struct tile_grid {
    double ratio = 0.0;
    int pageSpan = 0;
    double pageWidgetSpan = 0.0;

    // A page's corner in widget pixels, and the page as a rectangle of widget pixels.
    QPointF pageOrigin(const QPoint &page) const;
    QRectF pageArea(const QPoint &page) const;
    // The cells that hold the grid's device pixels of the rectangle (right and bottom excluded).
    QRect cellsOf(const QRect &devicePixels) const;
    // The page that holds a cell.
    QPoint pageOf(const QPoint &cell) const;
    bool operator==(const tile_grid &other) const;
    bool operator!=(const tile_grid &other) const { return !(*this == other); }
};

// The grid at a device-pixel ratio. Pages of whole widget pixels whose device size is a whole number
// too, where the ratio allows one, put every page's corner on whole numbers of both.
tile_grid make_tile_grid(double ratio);

// A 64-bit fingerprint of what a display shows.
class content_hash {
public:
    void add(std::uint64_t value);
    void add(double value);
    void add(int value) { add(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))); }
    void add(bool value) { add(static_cast<std::uint64_t>(value ? 1 : 0)); }
    void add(const QString &text);
    void add(const QColor &colour);
    void add(const QRectF &rect);
    void addBytes(const void *bytes, std::size_t length);
    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// Everything a paint of the display reads besides the line and its glyph objects: the font its texts
// start from (the application's, with the rendering settings it carries), the resolution that sizes
// them, the ratio and the palette handed to the glyph objects. The paint takes them from here alone,
// and the cells are kept for them: a change of any drops the cells. Texts take their direction from
// their own characters, as a painter on a pixmap does unless told otherwise.
struct paint_environment {
    QFont font;
    int logicalDpiX = 0;
    int logicalDpiY = 0;
    int physicalDpiX = 0;
    int physicalDpiY = 0;
    double ratio = 0.0;
    QPalette palette;

    // What a paint at the ratio with this palette reads now, measured on the kind of device its
    // pieces are painted on.
    static paint_environment now(double ratio, const QPalette &palette);
    // Readies a painter of a piece of the picture: the font of its texts.
    void prepare(QPainter &painter) const;
    void addTo(content_hash &h) const;
};

// The cells of one display's picture for one content, images without a device-pixel ratio of their
// own, and the page they are painted on. Worst cases: a change before every paint (each step of a
// point drag) paints the exposed cells afresh each time, 1.1 to 1.5 times the paint of the rectangle
// without cells (bench/glyph_display_bench); a display larger than the budget, scrolled back and forth,
// paints again the cells that gave way.
class tile_cache {
public:
    // Keeps the cells when they were painted on this grid for this content, else drops them all.
    void prepare(const tile_grid &grid, std::uint64_t content);
    // The content the cells show from now on: a paint that changed glyph objects while painting
    // hands over what they hold afterwards.
    void setContent(std::uint64_t content) { content_ = content; }
    void clear();
    const tile_grid &grid() const { return grid_; }
    // A cell held, or null; finding it counts as a use.
    const QImage *find(const QPoint &cell);
    // Makes room for that many cells about to be painted: the cells used longest ago give way while
    // the cells held and those would exceed the budget.
    void reserve(long long cells);
    // Holds a cell.
    void store(const QPoint &cell, const QImage &image);
    // What the cells held cost, their records included.
    long long bytes() const { return bytes_; }
    // The page to paint on, of the grid's size and ratio, its pixels left from the last paint on it
    // (on first use the colour); one whose pixels cannot hold the colour is made afresh.
    QPixmap &page(const QColor &colour);

private:
    struct entry {
        QImage image;
        std::uint64_t used = 0;
    };
    static std::uint64_t key(const QPoint &cell);
    tile_grid grid_;
    std::uint64_t content_ = 0;
    std::unordered_map<std::uint64_t, entry> cells_;
    std::uint64_t clock_ = 0;
    long long bytes_ = 0;
    QPixmap page_;
};

// Copies the part of a cell or page that lies in the target: the tile's corner is at device pixel
// (tileLeft, tileTop) of the grid and the target's at (targetLeft, targetTop). Both images have the
// same format.
void copy_tile_part(const QImage &tile, int tileLeft, int tileTop, QImage &target, int targetLeft, int targetTop);

} // namespace fontfile
