// Finds the encrypted part of a Type 1 font buffer, turns hexadecimal into binary, decrypts it in
// place and indexes its Subrs and CharStrings entries into the font record.
#pragma once

#include "engine/t1_font.h"
#include "engine/t1_status.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// Declared table counts above this are refused as damaged.
constexpr int32_t t1_max_table_count = 20000;
// A refused table's count (t1_font::refused_table) is the font's own number when it fits 64 bits.
// These two stand for what does not: no readable count behind the key (or no key at all), and a
// count of 2^63 - 1 or more (its negative, -t1_count_beyond_range, for one of -(2^63 - 1) or less).
constexpr int64_t t1_count_missing = std::numeric_limits<int64_t>::min();
constexpr int64_t t1_count_beyond_range = std::numeric_limits<int64_t>::max();

// Decrypts the eexec part of buffer in place and fills the tables of font. Returns 0 or a code above.
int16_t t1_parse_private(uint8_t *buffer, size_t length, t1_font &font);

// Converts a hexadecimal eexec section (start, length) to binary in place, keeping the trailer from
// cleartomark on behind 512 '0' characters; a binary section is left as it is. 0 or 5208.
int16_t t1_hex_to_binary(uint8_t *start, size_t length, size_t &new_length);
