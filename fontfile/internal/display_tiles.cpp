// The glyph display's kept picture: the grid of pages and cells, the fingerprint of what the display
// shows and of what its paint reads, the cells held for it with the page they are painted on, and the
// copy of a cell's pixels into a paint.
#include "fontfile/internal/display_tiles.h"

#include <QBrush>
#include <QPainter>
#include <QPixmap>
#include <QRgba64>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace fontfile {

namespace {

// Page sizes tried below the largest for one whose widget size and device size are both whole: at
// the ratios of screens (steps of 1/4 or 1/8) one of the first few hundred is.
constexpr int whole_size_tries = 512;
// Bytes of a device pixel of a cell: the pixmaps of the raster platform are 32-bit.
constexpr long long cell_pixel_bytes = 4;

long long floor_div(long long a, long long b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The side of a page: device pixels, a multiple of the cell, and widget pixels. The largest whole in
// both that the ratio allows, else the largest.
std::pair<int, double> page_span(double ratio)
{
    const int largestWidgetSize = std::max(1, static_cast<int>(std::floor(max_page_span / ratio)));
    for (int w = largestWidgetSize; w > largestWidgetSize - whole_size_tries && w >= 1; --w) {
        const double d = w * ratio;
        if (d >= cell_span && d <= max_page_span && d == std::floor(d) && static_cast<long long>(d) % cell_span == 0)
            return {static_cast<int>(d), static_cast<double>(w)};
    }
    return {max_page_span, max_page_span / ratio};
}

std::uint64_t mixed(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

QPointF tile_grid::pageOrigin(const QPoint &page) const
{
    return QPointF(page.x() * pageWidgetSpan, page.y() * pageWidgetSpan);
}

QRectF tile_grid::pageArea(const QPoint &page) const
{
    return QRectF(pageOrigin(page), QSizeF(pageSpan / ratio, pageSpan / ratio));
}

QRect tile_grid::cellsOf(const QRect &devicePixels) const
{
    const long long left = floor_div(devicePixels.left(), cell_span);
    const long long top = floor_div(devicePixels.top(), cell_span);
    const long long right = floor_div(static_cast<long long>(devicePixels.left()) + devicePixels.width() - 1, cell_span);
    const long long bottom =
        floor_div(static_cast<long long>(devicePixels.top()) + devicePixels.height() - 1, cell_span);
    return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
                 QPoint(static_cast<int>(right), static_cast<int>(bottom)));
}

QPoint tile_grid::pageOf(const QPoint &cell) const
{
    const long long cellsPerPage = pageSpan / cell_span;
    return QPoint(static_cast<int>(floor_div(cell.x(), cellsPerPage)), static_cast<int>(floor_div(cell.y(), cellsPerPage)));
}

bool tile_grid::operator==(const tile_grid &other) const
{
    return ratio == other.ratio && pageSpan == other.pageSpan && pageWidgetSpan == other.pageWidgetSpan;
}

tile_grid make_tile_grid(double ratio)
{
    tile_grid grid;
    grid.ratio = ratio;
    const std::pair<int, double> span = page_span(ratio);
    grid.pageSpan = span.first;
    grid.pageWidgetSpan = span.second;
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
    if (grid != grid_)
        page_ = QPixmap();
    grid_ = grid;
    content_ = content;
}

void tile_cache::clear()
{
    cells_.clear();
    bytes_ = 0;
}

std::uint64_t tile_cache::key(const QPoint &cell)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.x())) << 32)
           | static_cast<std::uint32_t>(cell.y());
}

namespace {

long long cost_of(const QImage &image)
{
    return static_cast<long long>(image.sizeInBytes()) + cell_record_bytes;
}

} // namespace

const QImage *tile_cache::find(const QPoint &cell)
{
    const auto found = cells_.find(key(cell));
    if (found == cells_.end())
        return nullptr;
    found->second.used = ++clock_;
    return &found->second.image;
}

void tile_cache::reserve(long long cells)
{
    const long long incoming = cells * (cell_pixel_bytes * cell_span * cell_span + cell_record_bytes);
    if (bytes_ + incoming <= tile_budget_bytes)
        return;
    // The cells used longest ago go, in one sweep, until a quarter of the budget is free besides: a
    // scroll through a large display then sorts its cells once every few steps, not at every step.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> byUse;
    byUse.reserve(cells_.size());
    for (const auto &c : cells_)
        byUse.emplace_back(c.second.used, c.first);
    std::sort(byUse.begin(), byUse.end());
    const long long goal = std::max(0LL, tile_budget_bytes - tile_budget_bytes / 4 - incoming);
    for (const auto &oldest : byUse) {
        if (bytes_ <= goal)
            break;
        const auto found = cells_.find(oldest.second);
        bytes_ -= cost_of(found->second.image);
        cells_.erase(found);
    }
}

void tile_cache::store(const QPoint &cell, const QImage &image)
{
    const auto found = cells_.find(key(cell));
    if (found != cells_.end()) {
        bytes_ -= cost_of(found->second.image);
        cells_.erase(found);
    }
    entry &e = cells_[key(cell)];
    e.image = image;
    e.used = ++clock_;
    bytes_ += cost_of(image);
}

QPixmap &tile_cache::page(const QColor &colour)
{
    const bool fresh = page_.width() != grid_.pageSpan || page_.height() != grid_.pageSpan
                       || (colour.alpha() < 255 && !page_.hasAlphaChannel());
    if (fresh) {
        page_ = QPixmap(grid_.pageSpan, grid_.pageSpan);
        // Filled whole once, so that no paint reads pixels never written; filling takes the format
        // the colour needs.
        page_.fill(colour);
    }
    page_.setDevicePixelRatio(grid_.ratio);
    return page_;
}

paint_environment paint_environment::now(double ratio, const QPalette &palette)
{
    paint_environment e;
    // A default font is the application's as it stands: its family, size and rendering settings.
    e.font = QFont();
    // The pieces are pixmaps; a pixmap's resolution is the screens' as it stands.
    QPixmap probe(1, 1);
    probe.setDevicePixelRatio(ratio);
    e.logicalDpiX = probe.logicalDpiX();
    e.logicalDpiY = probe.logicalDpiY();
    e.physicalDpiX = probe.physicalDpiX();
    e.physicalDpiY = probe.physicalDpiY();
    e.ratio = ratio;
    e.palette = palette;
    return e;
}

void paint_environment::prepare(QPainter &painter) const
{
    painter.setFont(font);
}

void paint_environment::addTo(content_hash &h) const
{
    h.add(font.toString());
    for (const QString &family : font.families())
        h.add(family);
    for (const int v : {static_cast<int>(font.hintingPreference()), static_cast<int>(font.styleStrategy()),
                        static_cast<int>(font.kerning()), logicalDpiX, logicalDpiY, physicalDpiX, physicalDpiY,
                        static_cast<int>(palette.currentColorGroup())})
        h.add(v);
    h.add(ratio);
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QBrush &b = palette.brush(static_cast<QPalette::ColorGroup>(group), static_cast<QPalette::ColorRole>(role));
            h.add(static_cast<int>(b.style()));
            h.add(b.color());
            if (b.style() == Qt::TexturePattern)
                h.add(static_cast<std::uint64_t>(b.textureImage().cacheKey()));
        }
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
