// The block font file (formats be, tv, sc): blocks of 2048 16-bit words in either byte order, the
// header area, opening, creating, writing back and closing, whole-font and block-by-block mode.
//
// Words are counted from 0 over the whole file; a position (block, offset) with offset 1..2048 is
// word (block - 1) * 2048 + offset - 1. Mode letters: "s" whole font in memory, "b" block by block,
// "S" and "B" the same for a file in the other byte order, blank before opening (a caller may set
// "b" or "B" to force block-by-block mode).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "glyphlib/status_codes.h"

// Modes of rws_block_file.
constexpr int RWS_BLOCK_MODE_OPEN = 1;       // open for reading and writing (the writers' lock) and read it
constexpr int RWS_BLOCK_MODE_CREATE = 2;     // a new font where no file is; on disk, whole, at its first write-back
constexpr int RWS_BLOCK_MODE_WRITE_BACK = 3; // write the font back, today's date as change date
constexpr int RWS_BLOCK_MODE_READ_ONLY = 4;  // open read-only and read it
constexpr int RWS_BLOCK_MODE_CLOSE = 5;      // close without writing

// Words of one block.
constexpr int RWS_BLOCK_WORDS = 2048;
// The longest path the layer takes; longer ones are refused, never cut.
constexpr size_t RWS_BLOCK_MAX_PATH = 255;

// Opens (1, 4), creates (2), writes back (3) or closes (5) the font under unit; words holds
// capacity words. Trailing blanks and NULs of the path are ignored. Returns the status. The font on
// disk is never written where it lies: a write-back puts a new file in its place, and records
// written block by block wait in a working copy beside it until then.
int rws_block_file(int mode, int unit, std::string_view path, int16_t *words, int capacity, char &letter,
                   int &status);

// Fills the header area of a new file (base name cut to 10 characters, 2-character format code)
// and zeroes the rest of block 1. Returns 0, or 17 when words holds less than a block.
int rws_block_new_header(int16_t *words, int capacity, std::string_view base_name, std::string_view format);

// Reads count words (1..2048) from the start of block (from 1) into target, swapped as the letter
// says; status 1 on a seek failure or short read. Returns the status.
int block_read(std::FILE *file, int block, int count, int16_t *target, char letter, int &status);
// Writes the 2048 words of source at the start of block; source is never changed. Status 1 on a
// seek failure or short write. Returns the status.
int block_write(std::FILE *file, int block, const int16_t *source, char letter, int &status);

// Exchanges the two bytes of each of n words.
void swap_words(int n, int16_t *words);
// Copies n words first to last; with n negative, -n words last to first (moves to higher
// addresses within one array).
void copy_words(const int16_t *source, int n, int16_t *target);
// Today's local date, the year with four digits; 1, 1, 1900 when the local time is unknown.
void today_date(int &day, int &month, int &year);
