// The 391 predefined strings of the CFF format: string ids below cff_standard_string_count name
// them, higher ids index the font's String INDEX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr uint16_t cff_standard_string_count = 391;

// The predefined string with the given id; empty for ids outside the table.
std::string_view cff_standard_string(uint16_t sid);

// The id of a predefined string, or -1 when the text is not one of them.
int32_t cff_standard_sid(std::string_view text);
