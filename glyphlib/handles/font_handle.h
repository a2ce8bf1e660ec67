// Font handles: one open font file of the library's own formats (block font file be, tv, sc;
// chunked font file ib, ii) on a unit of the process-wide unit table, with its data in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glyphlib/chunkfile/chunk_font_file.h"

// Open modes of rws_open.
constexpr int RWS_OPEN_READ_WRITE = 0;
constexpr int RWS_OPEN_READ_WRITE_CREATE = 1;
constexpr int RWS_OPEN_READ_ONLY = 2;
constexpr int RWS_OPEN_READ_ONLY_CREATE = 3;

// Each word area of a block font: room for the header area, the directory and, in memory mode,
// the character data of every font the authors keep.
constexpr int RWS_FONT_WORDS = 300000;
// The memory area the chunked layer may use for a font's character data.
constexpr uint32_t RWS_CHUNK_CAPACITY = 300000;

// One font. The glyph classes read the format code, the path and the character count directly.
struct rws_font {
    char letter = ' ';                 // the block layer's mode letter; blank before opening
    char format[3] = {' ', ' ', '\0'}; // two-letter format code, either case, blank-padded
    int unit = 0;                      // requested unit until opened, then the unit taken; 0 = none
    std::vector<int16_t> words;        // block formats: header, directory, data in memory mode
    int word_capacity = 0;
    std::vector<int16_t> work;         // block formats: array 2 of the record access
    int work_capacity = 0;
    std::optional<std::string> path;   // none while closed
    int num_chars = 0;                 // NumChars when opened
    uint32_t chunk_capacity = 0;       // handed to the chunked layer
    std::unique_ptr<chunk_font> chunk; // the chunked layer's record; none for the block formats
    int status = 0;                    // status of the last operation
};

rws_font *rws_new(int unit);
void rws_init(rws_font *font, int unit);
void rws_delete(rws_font **font);

int rws_open(rws_font *font, const char *path, const char *format, int mode);
int rws_flush(rws_font *font);
int rws_close(rws_font *font);
int rws_close_status(rws_font *font);
int rws_alloc_words(rws_font *font);
void rws_format_from_extension(rws_font *font);

bool rws_is_open(const rws_font *font);
bool rws_is_be(const rws_font *font);
bool rws_is_tv(const rws_font *font);
bool rws_is_sc(const rws_font *font);
bool rws_is_ib(const rws_font *font);
bool rws_is_ii(const rws_font *font);

int rws_num_chars(rws_font *font);
// -1 when closed, for a number <= 0, or when the number is not in the font.
int rws_char_index(rws_font *font, int number);
// -1 when closed, for an index outside the directory, or when the stored number is 2^31 or more
// (no int holds it, and walks through the characters pass it over).
int rws_char_number(rws_font *font, int index);
int rws_chunk_char_index(rws_font *font, int number);
int rws_chunk_char_number(rws_font *font, int index);
int rws_body_size(rws_font *font);
// The first directory entry (number, block, offset) of a block font in memory; null and count 0
// without handle or word area.
const int16_t *rws_block_index(rws_font *font, int *count);

const char *rws_path(const rws_font *font);
int rws_last_error(const rws_font *font);
