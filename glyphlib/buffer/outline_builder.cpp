// Point-by-point building of a character outline into a buffer, growing it as needed.
#include "glyphlib/buffer/outline_builder.h"

#include <algorithm>
#include <cstdint>

#include "glyphlib/buffer/internal/buffer_internal.h"

using glyphlib::build_state;
using glyphlib::set_status;

namespace {

// Appends outline points to a buffer whose flags hold the build state, idle between contours and
// open inside one. rwb_move_to opens a contour, rwb_close_contour returns to idle, and rwb_end
// clears the state. Points pass through rwb_reserve, which checks status, state and room before
// append writes. A failure stays in the buffer's status, so later points are refused.
constexpr uint32_t state_idle = RWB_BUILDING;
constexpr uint32_t state_open = RWB_BUILDING | RWB_CONTOUR_OPEN;

// Does no bounds check: the caller must first get RWB_OK from rwb_reserve for the points it
// appends.
void append(rwb_buffer *b, int16_t code, float x, float y)
{
    const auto i = static_cast<size_t>(b->count);
    b->codes[i] = code;
    b->x[i] = x;
    b->y[i] = y;
    ++b->count;
}

} // namespace

int rwb_reserve(rwb_buffer *buffer, int n, int state)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    if (buffer->status != RWB_OK)
        return buffer->status;
    if (build_state(buffer) != static_cast<uint32_t>(state))
        return set_status(buffer, RWB_BUILD_STATE);
    // Summed in 64 bits so that count + n cannot overflow; a negative n counts as 0.
    const long long needed = static_cast<long long>(buffer->count) + (n > 0 ? n : 0);
    if (needed <= buffer->capacity)
        return RWB_OK;
    if (needed > RWB_MAX_POINTS)
        return set_status(buffer, RWB_CAPACITY);
    long long c = buffer->capacity;
    while (needed > c)
        c += RWB_POINT_CAPACITY;
    // Whole steps may overshoot the limit. The cut to RWB_MAX_POINTS still leaves enough room,
    // because needed was checked against it above.
    const int grown = rwb_resize(buffer, 1, static_cast<int>(std::min<long long>(c, RWB_MAX_POINTS)));
    return grown;
}

void rwb_begin(rwb_buffer *buffer)
{
    if (buffer == nullptr)
        return;
    (void)rwb_alloc(buffer);
    buffer->count = 0;
    buffer->open_start = 0;
    buffer->flags = (buffer->flags & ~RWB_BUILD_MASK) | state_idle;
}

void rwb_move_to(rwb_buffer *buffer, float x, float y)
{
    if (buffer == nullptr)
        return;
    // rwb_reserve below demands the idle state, so a contour still open has to be closed first.
    if (build_state(buffer) == state_open)
        rwb_close_contour(buffer);
    if (rwb_reserve(buffer, 1, static_cast<int>(state_idle)) != RWB_OK)
        return;
    buffer->flags |= RWB_CONTOUR_OPEN;
    // Taken before append raises count, so it is the index of the start point.
    buffer->open_start = buffer->count;
    append(buffer, RWB_START, x, y);
}

void rwb_add_point(rwb_buffer *buffer, float x, float y, int code)
{
    if (rwb_reserve(buffer, 1, static_cast<int>(state_open)) != RWB_OK)
        return;
    append(buffer, static_cast<int16_t>(code), x, y);
}

void rwb_line_to(rwb_buffer *buffer, float x, float y)
{
    rwb_add_point(buffer, x, y, RWB_ANCHOR);
}

void rwb_control_to(rwb_buffer *buffer, float x, float y)
{
    rwb_add_point(buffer, x, y, RWB_CONTROL);
}

void rwb_curve_to(rwb_buffer *buffer, float x1, float y1, float x2, float y2, float x3, float y3)
{
    // Room for all three points is reserved at once, so a curve is added whole or not at all.
    if (rwb_reserve(buffer, 3, static_cast<int>(state_open)) != RWB_OK)
        return;
    append(buffer, RWB_CONTROL, x1, y1);
    append(buffer, RWB_CONTROL, x2, y2);
    append(buffer, RWB_ANCHOR, x3, y3);
}

void rwb_close_contour(rwb_buffer *buffer)
{
    // With n = 0 this only checks status and state.
    if (rwb_reserve(buffer, 0, static_cast<int>(state_open)) != RWB_OK)
        return;
    if (buffer->count <= buffer->open_start || buffer->open_start < 0) {
        buffer->flags &= ~RWB_CONTOUR_OPEN;
        return;
    }
    // With the start at (0, 0) and the last point at (10, 0), an anchor at (0, 0) is added; a last
    // point already at (0, 0) adds nothing.
    const auto last = static_cast<size_t>(buffer->count - 1);
    const auto start = static_cast<size_t>(buffer->open_start);
    const float sx = buffer->x[start];
    const float sy = buffer->y[start];
    // Exact comparison: a NaN counts as different, so the contour is still closed explicitly.
    if (!(buffer->x[last] == sx) || !(buffer->y[last] == sy))
        rwb_line_to(buffer, sx, sy);
    buffer->flags &= ~RWB_CONTOUR_OPEN;
}

void rwb_end(rwb_buffer *buffer)
{
    if (buffer == nullptr)
        return;
    if (build_state(buffer) == state_open)
        rwb_close_contour(buffer);
    // The header update clears the status; a failed step before it must stay visible.
    const int build_status = buffer->status;
    const int update_status = rwb_update_header(buffer, 0, 1);
    // A header failure wins; otherwise the status from building is put back, RWB_OK or not.
    buffer->status = update_status != RWB_OK ? update_status : build_status;
    buffer->flags &= ~RWB_BUILD_MASK;
    buffer->open_start = 0;
}
