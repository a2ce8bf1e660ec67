// Helpers shared by the character buffer's source files; not part of the library's interface.
#pragma once

#include <algorithm>
#include <vector>

#include "glyphlib/buffer/char_buffer.h"

namespace glyphlib {

inline int set_status(rwb_buffer *b, int status)
{
    b->status = status;
    return status;
}

inline bool has_arrays(const rwb_buffer *b)
{
    return !b->header.empty();
}

// Points that can be read safely: the count as the buffer says, cut to what every array holds
// (the glyph classes set the count directly).
inline int usable_points(const rwb_buffer *b)
{
    const size_t held = std::min({b->codes.size(), b->x.size(), b->y.size(), static_cast<size_t>(std::max(b->capacity, 0))});
    return std::clamp(b->count, 0, static_cast<int>(held));
}

// Contour table words that can be read safely.
inline int usable_contour_words(const rwb_buffer *b)
{
    return std::min(static_cast<int>(b->contours.size()), std::max(b->contour_capacity, 0));
}

// Puts new point arrays in place of the buffer's own (which are freed) and sets the word views
// again, so no view keeps pointing at the old arrays. Each array must hold at least the buffer's
// capacity; otherwise nothing changes and the result is false. The count is not touched.
[[nodiscard]] bool install_point_arrays(rwb_buffer *b, std::vector<int16_t> &&codes, std::vector<float> &&x,
                                        std::vector<float> &&y);

inline uint32_t build_state(const rwb_buffer *b)
{
    return b->flags & RWB_BUILD_MASK;
}

} // namespace glyphlib
