// The glyph display's tiles: the grid anchored at the widget, the fingerprint of what the display
// shows, the tiles held for it, and the copy of a tile's pixels into a paint.
#include "fontfile/internal/display_tiles.h"

#include <QRgba64>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace fontfile {

namespace {

// Tile sizes tried past the even share of an extent for one whose widget size and device size are
// both whole: at the ratios of screens (steps of 1/4 or 1/8) the first few hold one.
constexpr int whole_size_tries = 64;

long long floor_div(long long a, long long b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Device pixels of one tile along an axis.
int tile_span(double ratio, double phase, double extent)
{
    const double deviceExtent = std::max(1.0, std::ceil(std::max(0.0, extent) * ratio + phase));
    const double count = std::ceil(deviceExtent / max_tile_span);
    const int even = static_cast<int>(std::min(static_cast<double>(max_tile_span), std::ceil(deviceExtent / count)));
    const int firstWidgetSize = std::max(1, static_cast<int>(std::ceil(even / ratio - 1e-9)));
    for (int w = firstWidgetSize; w < firstWidgetSize + whole_size_tries; ++w) {
        const double d = w * ratio;
        if (d >= even && d <= 2.0 * max_tile_span && d == std::floor(d))
            return static_cast<int>(d);
    }
    return std::max(1, even);
}

std::uint64_t mixed(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

QPointF tile_grid::tileOrigin(int column, int row) const
{
    return QPointF((static_cast<double>(column) * tileWidth - phaseX) / ratio,
                   (static_cast<double>(row) * tileHeight - phaseY) / ratio);
}

QRectF tile_grid::tileArea(int column, int row) const
{
    return QRectF(tileOrigin(column, row), QSizeF(tileWidth / ratio, tileHeight / ratio));
}

QRect tile_grid::tilesOf(const QRect &devicePixels) const
{
    const long long left = floor_div(devicePixels.left(), tileWidth);
    const long long top = floor_div(devicePixels.top(), tileHeight);
    const long long right = floor_div(static_cast<long long>(devicePixels.left()) + devicePixels.width() - 1, tileWidth);
    const long long bottom =
        floor_div(static_cast<long long>(devicePixels.top()) + devicePixels.height() - 1, tileHeight);
    return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
                 QPoint(static_cast<int>(right), static_cast<int>(bottom)));
}

bool tile_grid::operator==(const tile_grid &other) const
{
    return ratio == other.ratio && phaseX == other.phaseX && phaseY == other.phaseY && tileWidth == other.tileWidth
           && tileHeight == other.tileHeight;
}

tile_grid make_tile_grid(double ratio, double phaseX, double phaseY, const QSizeF &widgetSize)
{
    tile_grid grid;
    grid.ratio = ratio;
    grid.phaseX = phaseX;
    grid.phaseY = phaseY;
    grid.tileWidth = tile_span(ratio, phaseX, widgetSize.width());
    grid.tileHeight = tile_span(ratio, phaseY, widgetSize.height());
    return grid;
}

void content_hash::add(std::uint64_t value)
{
    state_ = mixed(state_ ^ mixed(value + 0x632BE59BD9B4E019ULL));
}

void content_hash::add(double value)
{
    // Equal numbers, equal words: both zeros as one, every NaN as one.
    if (value == 0.0)
        value = 0.0;
    std::uint64_t bits = 0;
    if (std::isnan(value))
        bits = std::numeric_limits<std::uint64_t>::max();
    else
        std::memcpy(&bits, &value, sizeof bits);
    add(bits);
}

void content_hash::add(const QString &text)
{
    add(static_cast<std::uint64_t>(text.size()));
    addBytes(text.constData(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
}

void content_hash::add(const QColor &colour)
{
    add(static_cast<int>(colour.spec()));
    if (colour.isValid())
        add(static_cast<std::uint64_t>(colour.rgba64()));
}

void content_hash::add(const QRectF &rect)
{
    add(rect.x());
    add(rect.y());
    add(rect.width());
    add(rect.height());
}

void content_hash::addBytes(const void *bytes, std::size_t length)
{
    const auto *p = static_cast<const unsigned char *>(bytes);
    add(static_cast<std::uint64_t>(length));
    while (length >= sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        add(word);
        p += sizeof word;
        length -= sizeof word;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p, length);
    add(tail);
}

void tile_cache::prepare(const tile_grid &grid, std::uint64_t content)
{
    if (grid == grid_ && content == content_)
        return;
    clear();
    grid_ = grid;
    content_ = content;
}

void tile_cache::clear()
{
    tiles_.clear();
    pixels_ = 0;
}

const QImage *tile_cache::find(int column, int row)
{
    const auto found = tiles_.find({column, row});
    if (found == tiles_.end())
        return nullptr;
    found->second.used = ++clock_;
    return &found->second.image;
}

void tile_cache::store(int column, int row, const QImage &tile)
{
    entry &e = tiles_[{column, row}];
    pixels_ -= static_cast<long long>(e.image.width()) * e.image.height();
    e.image = tile;
    e.used = ++clock_;
    pixels_ += static_cast<long long>(tile.width()) * tile.height();
    while (pixels_ > tile_budget_pixels && tiles_.size() > 1) {
        auto oldest = tiles_.begin();
        for (auto it = tiles_.begin(); it != tiles_.end(); ++it)
            if (it->second.used < oldest->second.used)
                oldest = it;
        pixels_ -= static_cast<long long>(oldest->second.image.width()) * oldest->second.image.height();
        tiles_.erase(oldest);
    }
}

void copy_tile_part(const QImage &tile, int tileLeft, int tileTop, QImage &target, int targetLeft, int targetTop)
{
    if (tile.format() != target.format() || tile.depth() % 8 != 0)
        return;
    const long long left = std::max<long long>(tileLeft, targetLeft);
    const long long top = std::max<long long>(tileTop, targetTop);
    const long long right = std::min<long long>(static_cast<long long>(tileLeft) + tile.width(),
                                                static_cast<long long>(targetLeft) + target.width());
    const long long bottom = std::min<long long>(static_cast<long long>(tileTop) + tile.height(),
                                                 static_cast<long long>(targetTop) + target.height());
    if (left >= right || top >= bottom)
        return;
    const long long bytesPerPixel = tile.depth() / 8;
    const auto length = static_cast<std::size_t>((right - left) * bytesPerPixel);
    for (long long y = top; y < bottom; ++y) {
        const uchar *from = tile.constScanLine(static_cast<int>(y - tileTop)) + (left - tileLeft) * bytesPerPixel;
        uchar *to = target.scanLine(static_cast<int>(y - targetTop)) + (left - targetLeft) * bytesPerPixel;
        std::memcpy(to, from, length);
    }
}

} // namespace fontfile
