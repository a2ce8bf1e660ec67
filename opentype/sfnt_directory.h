// The sfnt table directory of an OpenType font: recognises the container and finds one table in it.
#pragma once

#include <cstddef>
#include <cstdint>

// What a look-up in the table directory found.
enum class sfnt_lookup {
    not_sfnt,   // the bytes do not start with an sfnt version tag
    found,      // the table lies within the bytes
    missing,    // an sfnt without the table
    damaged     // the directory or the table's extent runs past the bytes
};

// Four-character table tag as the directory stores it.
constexpr uint32_t sfnt_tag(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

// Finds the table with the tag; offset and length are set only when it is found.
sfnt_lookup sfnt_find_table(const uint8_t *data, std::size_t size, uint32_t tag, std::size_t &offset,
                            std::size_t &length);
