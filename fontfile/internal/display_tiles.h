// The glyph display's picture on its own device pixels: one fixed grid of tiles anchored at the
// widget, painted once for the content they show and kept until that content changes. Every paint,
// of the whole display or of a strip that scrolling exposes, copies its device pixels from the
// tiles, so a strip holds exactly the pixels the whole paint put there, whatever was drawn in them.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>

namespace fontfile {

// Widest and tallest tile in device pixels: a widget of up to this size is one tile, so nothing it
// shows is cut at all; a larger one is cut into tiles of equal size, of 4 MiB or less each.
constexpr int max_tile_span = 1024;
// Device pixels the tiles of one display may hold together (96 MiB): a 4K screen at ratio 2 with
// the tiles along the edges of its viewport. The tiles used longest ago go first.
constexpr long long tile_budget_pixels = 24LL << 20;

// Where the device pixels of a display lie: its device-pixel ratio, where the widget's corner falls
// inside the device pixel that holds it (0 when on its edge), and the size of the tiles.
struct tile_grid {
    double ratio = 0.0;
    double phaseX = 0.0;
    double phaseY = 0.0;
    int tileWidth = 0;
    int tileHeight = 0;

    // A tile's corner in widget pixels, and the tile as a rectangle of widget pixels.
    QPointF tileOrigin(int column, int row) const;
    QRectF tileArea(int column, int row) const;
    // The tiles that hold the grid's device pixels of the rectangle (right and bottom excluded).
    QRect tilesOf(const QRect &devicePixels) const;
    bool operator==(const tile_grid &other) const;
    bool operator!=(const tile_grid &other) const { return !(*this == other); }
};

// The grid of a display widgetSize widget pixels large whose corner lies phase into a device pixel.
// Tiles of whole widget pixels whose device size is a whole number too put every tile's corner
// exactly on the grid, so that the painter maps what a tile shows by the same arithmetic as its
// neighbours, a whole number of device pixels apart.
tile_grid make_tile_grid(double ratio, double phaseX, double phaseY, const QSizeF &widgetSize);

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

// The tiles of one display for one content; images without a device-pixel ratio of their own.
class tile_cache {
public:
    // Keeps the tiles when they were painted on this grid for this content, else drops them all.
    void prepare(const tile_grid &grid, std::uint64_t content);
    // The content the tiles show from now on: a paint that changed glyph objects while painting
    // hands over what they hold afterwards.
    void setContent(std::uint64_t content) { content_ = content; }
    void clear();
    const tile_grid &grid() const { return grid_; }
    // A tile held, or null; finding it counts as a use.
    const QImage *find(int column, int row);
    // Holds a tile; tiles used longest ago give way while the tiles exceed the budget.
    void store(int column, int row, const QImage &tile);

private:
    struct entry {
        QImage image;
        std::uint64_t used = 0;
    };
    tile_grid grid_;
    std::uint64_t content_ = 0;
    std::map<std::pair<int, int>, entry> tiles_;
    std::uint64_t clock_ = 0;
    long long pixels_ = 0;
};

// Copies the part of a tile that lies in the target: the tile's corner is at device pixel
// (tileLeft, tileTop) of the grid and the target's at (targetLeft, targetTop). Both images have the
// same format.
void copy_tile_part(const QImage &tile, int tileLeft, int tileTop, QImage &target, int targetLeft, int targetTop);

} // namespace fontfile
