// CFF INDEX structures: a count, an offset array and the data it points into, checked against the
// bytes before any item is handed out.
#pragma once

#include "glyphlib/byte_cursor.h"

#include <cstddef>
#include <cstdint>

struct cff_index {
    uint32_t count = 0;
    uint8_t off_size = 0;
    std::size_t offsets = 0;    // position of the offset array
    std::size_t data_base = 0;  // position of the byte before the data (offsets count from 1)
    std::size_t end = 0;        // first byte behind the INDEX
};

// Reads the INDEX header at position: the offset array and the data's end must lie within the bytes.
[[nodiscard]] bool cff_read_index(const byte_cursor &bytes, std::size_t position, cff_index &index);

// Extent of item i; false when the item's offsets are out of order or outside the INDEX.
[[nodiscard]] bool cff_index_item(const byte_cursor &bytes, const cff_index &index, uint32_t i,
                                  std::size_t &start, std::size_t &length);
