// The font-wide chunks of a chunked font: FDBL layout values, the FOHD font header, SCAL, the typed
// FINF information and the FORT and FOGL pair tables, with their loading, writing back and the
// exchange of the font header with block-style header words.
#pragma once

#include <cstdint>

#include "glyphlib/chunkfile/chunk_font_file.h"

// FINF types a font with a FINF chunk has room for from the start.
constexpr uint16_t FINF_TYPES = 308;
// FOGL entries 0 to 3 are the fixed lines; references below this name them.
constexpr uint16_t FOGL_FIXED_LINES = 4;
// A pair table grows by this many entries when full.
constexpr uint16_t PAIR_TABLE_GROWTH = 10;
// Pair counts are 16-bit and 65535 is the "no reference" value, so a table holds one pair less.
constexpr uint32_t PAIR_TABLE_MAX = 65535;
// Block-style header words exchanged with the font handles.
constexpr int CHUNK_BLOCK_WORDS = 100;

// Loading at open, in this order: FDBL values (60 for a key width other than 2 or 4, 24 for a
// record head shorter than the key width allows), NumChars and the font values (24 for a font open
// for writing whose NumChars disagrees with its directory; read-only, the directory's entries
// count), FINF, the pair tables (24 above 65535 pairs).
[[nodiscard]] int chunk_load_fdbl(chunk_font &font);
void chunk_store_fdbl(chunk_font &font);
[[nodiscard]] int chunk_load_font_values(chunk_font &font);
// The font values into the FOHD image (offsets 92 to 127).
void chunk_put_font_values(chunk_font &font);
void fogl_fixed_lines(chunk_font &font);

int finf_kind(int type);
[[nodiscard]] int chunk_finf_parse(chunk_font &font);
[[nodiscard]] int chunk_finf_build(chunk_font &font);
[[nodiscard]] int chunk_pairs_load(chunk_font &font);
[[nodiscard]] int chunk_pairs_build(chunk_font &font);
// Index of the first entry holding both values; appended when missing (17 when there is no room).
// Found through the table's index, in the logarithm of the table whatever the values.
[[nodiscard]] int pair_table_find_or_add(pair_table &table, int16_t first, int16_t second, uint16_t &index);

// Exchange with CHUNK_BLOCK_WORDS block-style header words; FontName is FOHD bytes 0-79 in words
// 9-48 and FormatId the bytes 'T','V' in word 49, both in memory order.
void chunk_header_to_block_words(const chunk_font &font, int16_t *words);
void chunk_header_from_block_words(const int16_t *words, chunk_font &font);
