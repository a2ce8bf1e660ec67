// The character directory (TVDR) of a chunked font and the records in its data chunk (TVDT):
// lookups, reading a record into the read parts, storing the write parts, deleting and moving.
#pragma once

#include <cstdint>

#include "glyphlib/chunkfile/chunk_font_file.h"

// Result of a lookup: entry index, record offset in the data chunk, record length.
struct dir_slot {
    uint32_t index = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Directory entry i: key, record offset and length (false when i is not an entry).
[[nodiscard]] bool chunk_dir_entry(const chunk_font &font, uint32_t index, uint32_t &key, dir_slot &slot);

// At an open for writing: 24 when a directory entry's record reaches past the data chunk, which a
// too short data length word would otherwise cut off at the next save.
[[nodiscard]] int chunk_dir_check(const chunk_font &font);
// Whether the records of two directory entries share a byte.
[[nodiscard]] bool chunk_dir_records_overlap(const chunk_font &font);

// Lookups; 18 when nothing qualifies.
[[nodiscard]] int GetActIIChar(const chunk_font &font, uint32_t number, dir_slot &slot);
[[nodiscard]] int chunk_dir_next(const chunk_font &font, uint32_t &number);
[[nodiscard]] int chunk_dir_previous(const chunk_font &font, uint32_t &number);
uint32_t chunk_dir_highest(const chunk_font &font);
// Drops the index by number, which the next lookup builds from the directory image again; for code
// that changes the image's entries other than through the functions here.
void chunk_dir_reindex(const chunk_font &font);
// The bytes the directory's entries name (the sum of their lengths), kept as the entries change, so
// that a save or a flush asks for it without a walk over the directory.
uint64_t chunk_dir_live_bytes(const chunk_font &font);
dir_slot chunk_dir_lowest(const chunk_font &font);

// Reads the record of the slot into the read parts.
[[nodiscard]] int GetIIChar(chunk_font &font, const dir_slot &slot);
// Reads the record of the number into the read parts; mode 2 takes the next stored number above
// it and 7 the previous one below it, given back in number.
[[nodiscard]] int chunk_read_stored(chunk_font &font, int mode, uint32_t &number);
// Stores the write parts: mode 3 replace or add, 4 add (19 when it exists), 5 append under the
// highest number plus 1, given back in number. A new character under a number no walk reaches (0,
// 4294967295) and, with 2-byte keys, any number above 65535 give 62. A font held in memory keeps the record there; a font
// worked on in the file writes it into its working copy. Neither touches the font on disk, which
// changes only at a flush (or, for a working copy, at the close); a failed save changes nothing.
[[nodiscard]] int SaveIIChar(chunk_font &font, int mode, uint32_t &number);
// Deletes the character's entry in memory; the file hears of it at the next flush.
[[nodiscard]] int chunk_char_delete(chunk_font &font, uint32_t number);
[[nodiscard]] int chunk_move_record(chunk_font &font, const dir_slot &slot, uint32_t new_offset);
