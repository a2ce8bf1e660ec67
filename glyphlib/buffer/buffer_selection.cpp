// The buffer's selection of points or contours: creating, setting, inverting and its bounding box.
#include <algorithm>

#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/internal/buffer_internal.h"
#include "glyphlib/buffer/edit_geometry.h"

using glyphlib::set_status;
using glyphlib::usable_points;

namespace {

// Entries that both exist and belong to the selection count.
int selection_span(const rwb_buffer *b)
{
    // The flags are sized by capacity, the count by the selection mode, and either can be the
    // smaller: 500 flags with 4 contours give 4. Stopping here keeps loops inside both.
    return std::min(rwb_selection_count(b), static_cast<int>(b->selection.size()));
}

[[nodiscard]] bool create_selection(rwb_buffer *b)
{
    if (rwb_alloc(b) != RWB_OK)
        return false;
    try {
        // One flag per point of capacity, not of the current count, so points added later already
        // have an unselected entry.
        b->selection.assign(static_cast<size_t>(b->capacity), 0);
    } catch (const std::exception &) {
        b->selection.clear();
        return false;
    }
    return true;
}

void free_selection(rwb_buffer *b)
{
    // Swapping with an empty vector gives the storage back, which clear() need not do. An empty
    // vector is what marks the buffer as having no selection.
    std::vector<int32_t>().swap(b->selection);
}

} // namespace

// Number of entries that can be selected under the current mode, not of those that are.
int rwb_selection_count(const rwb_buffer *buffer)
{
    switch (rwb_selection_mode(buffer)) {
    case RWB_SELECT_CONTOURS:
        return rwb_num_contours(buffer);
    case RWB_SELECT_POINTS:
        return usable_points(buffer);
    default:
        return 0;
    }
}

// Returns the buffer's own flags, or null when there are none; the status then tells a failed
// creation from a missing selection.
int32_t *rwb_selection(rwb_buffer *buffer, int op)
{
    if (buffer == nullptr)
        return nullptr;
    buffer->status = RWB_OK;
    switch (op) {
    case RWB_SEL_CREATE:
        if (buffer->selection.empty() && !create_selection(buffer))
            set_status(buffer, RWB_NO_MEMORY);
        break;
    case RWB_SEL_FREE_IF_EMPTY: {
        // Flags behind the span belong to no point or contour and do not keep the selection alive.
        const int n = selection_span(buffer);
        if (std::all_of(buffer->selection.begin(), buffer->selection.begin() + n, [](int32_t f) { return f == 0; }))
            free_selection(buffer);
        break;
    }
    case RWB_SEL_CLEAR:
        // The whole array is zeroed, not just the span, so entries that come into use later start
        // unselected.
        if (!buffer->selection.empty())
            std::fill(buffer->selection.begin(), buffer->selection.end(), 0);
        else if (!create_selection(buffer))
            set_status(buffer, RWB_NO_MEMORY);
        break;
    case RWB_SEL_FREE:
        free_selection(buffer);
        break;
    default:
        break;
    }
    return buffer->selection.empty() ? nullptr : buffer->selection.data();
}

int rwb_set_selection(rwb_buffer *buffer, const int32_t *flags, int mode)
{
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    // The mode goes in first because it decides how many flags the copy below takes. It is kept
    // even when flags is null and the selection is freed.
    rwb_set_selection_mode(buffer, mode);
    if (flags == nullptr) {
        free_selection(buffer);
        return RWB_OK;
    }
    if (rwb_selection(buffer, RWB_SEL_CLEAR) == nullptr)
        return set_status(buffer, RWB_NO_MEMORY);
    // flags must hold that many entries and may not be the buffer's own array, which has just been
    // zeroed.
    std::copy_n(flags, selection_span(buffer), buffer->selection.begin());
    return RWB_OK;
}

int rwb_invert_selection(rwb_buffer *buffer)
{
    if (buffer == nullptr || buffer->selection.empty())
        return 0;
    const int n = selection_span(buffer);
    for (int i = 0; i < n; ++i) {
        int32_t &f = buffer->selection[static_cast<size_t>(i)];
        f = f == 0 ? 1 : 0;
    }
    // The result counts selectable entries, not the ones now selected.
    return rwb_selection_count(buffer);
}

void rwb_selection_bbox(const rwb_buffer *buffer, float *xmin, float *xmax, float *ymin, float *ymax)
{
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool any = false;
    auto widen = [&](float a0, float a1, float b0, float b1) {
        // The first box replaces the zeros. Merging with them would pull in the origin: a lone
        // point at x 100 would give 0 to 100.
        if (!any) {
            x0 = a0, x1 = a1, y0 = b0, y1 = b1;
            any = true;
            return;
        }
        x0 = std::min(x0, a0);
        x1 = std::max(x1, a1);
        y0 = std::min(y0, b0);
        y1 = std::max(y1, b1);
    };
    if (buffer != nullptr && usable_points(buffer) > 0 && !buffer->selection.empty()) {
        const int n = selection_span(buffer);
        const int mode = rwb_selection_mode(buffer);
        for (int i = 0; i < n; ++i) {
            if (buffer->selection[static_cast<size_t>(i)] == 0)
                continue;
            if (mode == static_cast<int>(RWB_SELECT_POINTS)) {
                const float px = buffer->x[static_cast<size_t>(i)];
                const float py = buffer->y[static_cast<size_t>(i)];
                widen(px, px, py, py);
            } else if (mode == static_cast<int>(RWB_SELECT_CONTOURS)) {
                float a0 = 0, a1 = 0, b0 = 0, b1 = 0;
                rwb_contour_bbox(buffer, i, &a0, &a1, &b0, &b1);
                widen(a0, a1, b0, b1);
            }
        }
    }
    if (xmin != nullptr)
        *xmin = x0;
    if (xmax != nullptr)
        *xmax = x1;
    if (ymin != nullptr)
        *ymin = y0;
    if (ymax != nullptr)
        *ymax = y1;
}
