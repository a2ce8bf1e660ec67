// Small readers of font-wide values in a parsed Type 1 font buffer: text and byte searches, integer
// arrays after a key, the FontMatrix and the stems held in Subrs entries.
#pragma once

#include "engine/t1_font.h"
#include "engine/t1_status.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Length of key when it occurs in text (position = start of the first occurrence), else 0. The
// text ends at its first NUL; a match that would end exactly at the text's end is not found.
size_t find_text(std::string_view text, std::string_view key, size_t &position);

// Start of the first occurrence of the key's bytes in data, or null.
const uint8_t *find_bytes(const uint8_t *data, size_t length, const char *key, size_t key_length);

// The integers in the brackets or braces behind key: 0 success, 1 failure (key missing or followed
// by anything but blanks, signs and digits, no digit (an empty array too), or more than maximum values).
int GetVals(const uint8_t *data, size_t length, const char *key, std::vector<int32_t> &values, int maximum,
            int &count);

// The six FontMatrix numbers: 0, or one of the FontMatrix codes above.
int16_t t1_font_matrix(std::string_view text, double &a, double &b, double &c, double &d, double &e, double &f);

