// Bounded reading of CFF INDEX structures.
#include "opentype/cff_index.h"

bool cff_read_index(const byte_cursor &bytes, std::size_t position, cff_index &index)
{
    // The fields are filled only after the last check, so a failed read leaves an empty index.
    index = cff_index{};
    uint16_t count = 0;
    if (!bytes.get_u16be(position, count))
        return false;
    // An empty INDEX is the count alone, without offset size or offsets.
    if (count == 0) {
        index.end = position + 2;
        return true;
    }
    uint8_t off_size = 0;
    if (!bytes.get(position + 2, off_size) || off_size < 1 || off_size > 4)
        return false;
    const std::size_t offsets = position + 3;
    // There is one offset more than items, as the last marks the end of the data.
    const std::size_t array_size = (static_cast<std::size_t>(count) + 1) * off_size;
    if (bytes.range(offsets, array_size) == nullptr)
        return false;
    uint32_t first = 0;
    uint32_t last = 0;
    if (!bytes.get_uint_be(offsets, off_size, first) ||
        !bytes.get_uint_be(offsets + static_cast<std::size_t>(count) * off_size, off_size, last))
        return false;
    // Offsets count from 1: the data begins right behind the offset array.
    if (first != 1 || last < 1)
        return false;
    // With count 2, off_size 1 and offsets 1, 4, 6, data_base is position + 5, the data starts at
    // position + 6 and end is position + 11.
    const std::size_t data_base = offsets + array_size - 1;
    if (bytes.range(data_base + 1, last - 1) == nullptr)
        return false;
    index.count = count;
    index.off_size = off_size;
    index.offsets = offsets;
    index.data_base = data_base;
    index.end = data_base + last;
    return true;
}

bool cff_index_item(const byte_cursor &bytes, const cff_index &index, uint32_t i, std::size_t &start,
                    std::size_t &length)
{
    if (i >= index.count)
        return false;
    uint32_t from = 0;
    uint32_t to = 0;
    const std::size_t at = index.offsets + static_cast<std::size_t>(i) * index.off_size;
    if (!bytes.get_uint_be(at, index.off_size, from) || !bytes.get_uint_be(at + index.off_size, index.off_size, to))
        return false;
    // Only the first and last offsets were checked with the header, so those between are checked
    // here. Equal offsets pass and give an item of length 0.
    if (from < 1 || to < from || index.data_base + to > index.end)
        return false;
    start = index.data_base + from;
    length = to - from;
    return true;
}
