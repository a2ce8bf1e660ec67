// The two-letter format codes of the glyph library's own font files, named once for the font
// handles that pick a layer by them, the block layer's record access and the conversions.
#pragma once

#include <cstddef>
#include <string_view>

namespace glyphlib::format {

// Format codes are two letters; files and handles carry them in either case.
inline constexpr size_t code_chars = 2;

// The block font file: cubic Bezier outlines, Torvek digitizations, sc outlines, and the two
// further members of the Torvek family whose codecs only a handle carrying their code reaches.
inline constexpr char block_bezier[] = "be";
inline constexpr char block_torvek[] = "tv";
inline constexpr char block_sc[] = "sc";
inline constexpr char block_ro[] = "ro";
inline constexpr char block_sb[] = "sb";
// The chunked font file: Bezier outlines and Torvek digitizations.
inline constexpr char chunked_bezier[] = "ib";
inline constexpr char chunked_torvek[] = "ii";

constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The code in any case, mixed ones ("Tv") included; `code` is one of the lower-case names above.
constexpr bool is_code_any_case(std::string_view text, std::string_view code)
{
    if (text.size() != code.size())
        return false;
    for (size_t i = 0; i < code.size(); ++i) {
        if (lower(text[i]) != code[i])
            return false;
    }
    return true;
}

// The code as named ("tv") or wholly in upper case ("TV"), never mixed: the block layer's codec
// choice reads the code so.
constexpr bool is_code_one_case(std::string_view text, std::string_view code)
{
    if (text == code)
        return true;
    if (text.size() != code.size())
        return false;
    for (size_t i = 0; i < code.size(); ++i) {
        if (text[i] != upper(code[i]))
            return false;
    }
    return true;
}

} // namespace glyphlib::format
