// Reads the sfnt header and table records through the bounded cursor.
#include "opentype/sfnt_directory.h"
#include "glyphlib/byte_cursor.h"

namespace {

// Version tags of an sfnt: CFF outlines, TrueType outlines (two spellings).
constexpr uint32_t version_otto = sfnt_tag('O', 'T', 'T', 'O');
constexpr uint32_t version_truetype = 0x00010000u;
constexpr uint32_t version_true = sfnt_tag('t', 'r', 'u', 'e');
// Header: version, numTables and three search fields; then 16 bytes per table record.
constexpr std::size_t header_size = 12;
constexpr std::size_t record_size = 16;

}  // namespace

sfnt_lookup sfnt_find_table(const uint8_t *data, std::size_t size, uint32_t tag, std::size_t &offset,
                            std::size_t &length)
{
    const byte_cursor bytes(data, size);
    uint32_t version = 0;
    if (!bytes.get_u32be(0, version) ||
        (version != version_otto && version != version_truetype && version != version_true))
        return sfnt_lookup::not_sfnt;
    uint16_t tables = 0;
    if (!bytes.get_u16be(4, tables))
        return sfnt_lookup::damaged;
    if (!bytes.has(header_size + static_cast<std::size_t>(tables) * record_size))
        return sfnt_lookup::damaged;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = header_size + i * record_size;
        uint32_t record_tag = 0;
        uint32_t table_offset = 0;
        uint32_t table_length = 0;
        if (!bytes.get_u32be(record, record_tag) || !bytes.get_u32be(record + 8, table_offset) ||
            !bytes.get_u32be(record + 12, table_length))
            return sfnt_lookup::damaged;
        if (record_tag != tag)
            continue;
        if (bytes.range(table_offset, table_length) == nullptr)
            return sfnt_lookup::damaged;
        offset = table_offset;
        length = table_length;
        return sfnt_lookup::found;
    }
    return sfnt_lookup::missing;
}
