// The chunked font file (formats ib, ii): the 112-byte header with its chunk table, the byte order,
// the in-memory font record, opening, creating, closing and removing, and the dispatcher.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "glyphlib/byte_cursor.h"
#include "glyphlib/chunkfile/chunk_dir_index.h"
#include "glyphlib/status_codes.h"

namespace glyphlib {
class file_replacement;
}


// Open modes held in the font record.
constexpr int CHUNK_MODE_WRITE = 1;
constexpr int CHUNK_MODE_CREATED = 2;
constexpr int CHUNK_MODE_READ_ONLY = 4;

// The header descriptor and one descriptor per table entry, in table order.
enum chunk_index : size_t {
    CHUNK_HEADER = 0,
    CHUNK_FDBL,
    CHUNK_FOHD,
    CHUNK_SCAL,
    CHUNK_FINF,
    CHUNK_FORT,
    CHUNK_FOGL,
    CHUNK_TVDR,
    CHUNK_TVDT,
    CHUNK_COUNT
};

// The header as this layer writes it: 16 fixed bytes and a table of eight 12-byte entries.
constexpr uint32_t CHUNK_HEADER_SIZE = 112;
constexpr uint32_t CHUNK_TABLE_SIZE = 96;
constexpr uint32_t CHUNK_ENTRY_SIZE = 12;
// Header fields updated in place.
constexpr size_t CHUNK_AT_DATA_END = 8;
constexpr size_t CHUNK_AT_TABLE_LENGTH = 12;
// Offset word of entry k (1..8) in the header; its length word follows 4 bytes later.
constexpr size_t chunk_offset_word(size_t k)
{
    return 20 + CHUNK_ENTRY_SIZE * (k - 1);
}
// The byte-order value at offset 2: read little-endian, 257 means a little-endian file.
constexpr uint16_t CHUNK_ORDER_MARK = 257;

// Byte-order accessors: each takes a position in a byte image and moves it behind the value; false
// (position unchanged) when the value does not lie inside the image.
[[nodiscard]] bool put_u16_le(byte_cursor &image, size_t &position, uint16_t value);
[[nodiscard]] bool put_u32_le(byte_cursor &image, size_t &position, uint32_t value);
[[nodiscard]] bool get_u16_le(const byte_cursor &image, size_t &position, uint16_t &value);
[[nodiscard]] bool get_u32_le(const byte_cursor &image, size_t &position, uint32_t &value);
[[nodiscard]] bool put_u16_be(byte_cursor &image, size_t &position, uint16_t value);
[[nodiscard]] bool put_u32_be(byte_cursor &image, size_t &position, uint32_t value);
[[nodiscard]] bool get_u16_be(const byte_cursor &image, size_t &position, uint16_t &value);
[[nodiscard]] bool get_u32_be(const byte_cursor &image, size_t &position, uint32_t &value);

// The four accessors chosen when a file is opened or created.
struct chunk_accessors {
    bool (*put16)(byte_cursor &, size_t &, uint16_t) = put_u16_le;
    bool (*put32)(byte_cursor &, size_t &, uint32_t) = put_u32_le;
    bool (*get16)(const byte_cursor &, size_t &, uint16_t &) = get_u16_le;
    bool (*get32)(const byte_cursor &, size_t &, uint32_t &) = get_u32_le;
};
chunk_accessors chunk_accessors_for(bool big_endian);

// One chunk: offset and length in the file and its bytes in file order (for TVDT the memory area,
// which holds the data and grows up to the font's area capacity; empty while the font works on the file).
struct chunk_desc {
    uint32_t offset = 0;
    uint32_t length = 0;
    std::vector<uint8_t> image;
};

// The four parts of a character record, each beginning with its own length (part 0 with the key).
struct record_parts {
    std::array<std::vector<uint8_t>, 4> part;
};

// The entries of a pair table as (both values as one key, index), ordered by key and then by index:
// the first element of a key is the entry a scan from the start finds, so a lookup costs the
// logarithm of the table whatever the values (a hash would let chosen values share a slot). It
// costs a tree node per entry (a few MB for two full tables) and a build at each load; without it,
// writing characters whose typed fields add pairs scans the whole table per reference, the square
// of the characters for the font.
struct pair_table_index {
    std::set<std::pair<uint32_t, uint16_t>> by_pair;
    // Table entries looked at or indexed since the table was made: what a lookup costs, which tests
    // bound with it.
    uint64_t visits = 0;
};

// A FORT or FOGL table of 16-bit value pairs. Its entries change only through load_pair_table,
// set_pair and pair_table_find_or_add (or a whole new table), which keep the index in step; a
// lookup that finds the index not counting the entries builds it anew.
struct pair_table {
    uint16_t capacity = 0;
    uint16_t count = 0;
    std::vector<int16_t> first;
    std::vector<int16_t> second;
    pair_table_index index;
};

struct chunk_pair_tables {
    pair_table fort;
    pair_table fogl;
};

// One FINF type (entry n of the table holds type n + 1); length 0 means the type is absent.
struct finf_entry {
    uint16_t type = 0;
    uint16_t kind = 0;
    uint32_t value = 0;
    std::vector<uint8_t> data;
    uint16_t length = 0;
};

// The font record's copy of FOHD offsets 92 to 127.
struct font_values {
    int32_t body_size = 15000;
    int32_t cap_height = 10000;
    int32_t x_height = 7000;
    int32_t base_distance = 3750;
    int16_t italic_angle = 0;
    int16_t italic_angle2 = 0;
    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;
};

struct char_record_model;

struct chunk_file_closer {
    void operator()(std::FILE *file) const
    {
        if (file != nullptr)
            std::fclose(file);
    }
};
using chunk_file_ptr = std::unique_ptr<std::FILE, chunk_file_closer>;

// One open chunked font.
struct chunk_font {
    chunk_font();
    ~chunk_font();
    chunk_font(const chunk_font &) = delete;
    chunk_font &operator=(const chunk_font &) = delete;

    int memory = 0;                 // 1 while the data chunk lives in the memory area
    int mode = 0;                   // CHUNK_MODE_WRITE, _CREATED or _READ_ONLY
    std::string path;               // resolved when opened: the file that rewrites replace
    chunk_file_ptr file;
    uint32_t data_end = 0;          // equal to header offset 8
    uint32_t area_capacity = 0;     // bytes the memory area may hold
    int32_t char_count = 0;         // directory entries, FOHD NumChars; -1 until known
    std::array<chunk_desc, CHUNK_COUNT> chunks;
    mutable chunk_dir_index dir_index; // by number; kept by the directory functions, built on demand
    record_parts read_parts;
    record_parts write_parts;
    uint16_t format_version = 0;    // FDBL values
    uint16_t key_width = 0;
    uint16_t fdbl_reserved = 0;
    uint16_t record_header_length = 0;
    chunk_accessors io;
    std::unique_ptr<char_record_model> model;
    chunk_pair_tables pairs;
    std::vector<finf_entry> finf;
    // FINF bytes the table has no place for (type-0 entries, and everything from an entry whose
    // length cannot be right to the end of the chunk), written back behind the table's entries.
    std::vector<uint8_t> finf_kept;
    // The FINF chunk as read, and what the table wrote back right after it was read: while the table
    // still writes the latter, the chunk goes back as it was read, byte for byte (entries of odd
    // lengths, a value entry of other than 4 bytes, a type listed twice, entries out of order).
    std::vector<uint8_t> finf_read;
    std::vector<uint8_t> finf_as_parsed;
    font_values values;
    // Two directory entries whose records share bytes (a damaged table): a record written where
    // its old one lay would overwrite the other's, so every write goes behind the data.
    bool shared_records = false;
    // The file was made by this record and has held no character yet: a close with none removes it.
    bool created = false;
    // A save, delete or header change that no flush has written yet. A font worked on in the file
    // has them written by its close, as its saves and deletes once reached the file at once.
    bool unsaved = false;
    // The copy beside the font that takes every change of a font worked on in the file; a flush
    // puts it in the font's place. None until the first change, and again after each flush.
    std::unique_ptr<glyphlib::file_replacement> working;
};

// Mode 1 open for writing, 4 read-only, 2 create, 3 flush, 6 close, 7 close and remove; others do
// nothing. Returns the status it stores. An open for writing holds the writers' lock until the
// close (CHUNK_LOCKED for a second writer). A flush of a font without characters gives 50; one whose
// characters were deleted is written as an empty font all the same (another status when that
// write fails). Close of a font worked on in the file (memory size 0, too little memory, or after
// chunk_leave_memory) writes every change since the last flush as a flush does, whatever their
// order, and gives that flush's status (0 for an emptied font written); a font held in memory
// keeps its changes only through a flush. A close never removes a font that held characters.
int rws_chunk_file(int &mode, std::unique_ptr<chunk_font> &font, const char *path, uint32_t &memory_size,
                   int &status);

[[nodiscard]] int chunk_file_open(chunk_font &font, int mode, uint32_t memory_size, const char *path);
[[nodiscard]] int chunk_file_create(chunk_font &font, const char *path, uint32_t memory_size);
// Closes without flushing; removes only a file this record created that still holds no character.
void chunk_file_close(chunk_font &font);
// Closes and removes a font opened for writing or created; a read-only font's file stays.
void chunk_file_delete(chunk_font &font);
// Moves the data of a font held in memory into a working copy and goes on working in the file
// (16 when not in memory); the font on disk changes only at the next flush.
[[nodiscard]] int chunk_leave_memory(chunk_font &font);

// Byte ranges at the current file position: 3 on a short read, 4 on a short write.
[[nodiscard]] int chunk_read(uint8_t *bytes, size_t count, std::FILE *file);
[[nodiscard]] int chunk_write(const uint8_t *bytes, size_t count, std::FILE *file);

// Fills the descriptors from a header of 16 + table length bytes (24 when the table is bad).
[[nodiscard]] int chunk_header_read(chunk_font &font, const std::vector<uint8_t> &header);
// A new 112-byte header image: the first 12 bytes given, table length 96, the eight entries.
void chunk_header_build(chunk_font &font, const uint8_t (&first)[12]);
