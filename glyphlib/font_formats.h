// The glyph library's own font formats, one row each: the two-letter code, the file layer that keeps
// the fonts, the record codec, the file suffix and what a character is made of. The font handles,
// the block layer's record access, the conversions and the chunked layer's header exchange all read
// the rows, so a new format is one row here (and its codec where the codecs live).
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace glyphlib::format {

// Format codes are two letters; files and handles carry them in either case.
inline constexpr size_t code_chars = 2;

// The codes, lower case, for the callers that name one format: the block font file's cubic Bezier
// outlines, Torvek digitizations and sc runs, the two further members of the Torvek family whose
// codecs only a handle carrying their code reaches, and the chunked font file's Bezier outlines and
// Torvek digitizations.
inline constexpr char block_bezier[] = "be";
inline constexpr char block_torvek[] = "tv";
inline constexpr char block_sc[] = "sc";
inline constexpr char block_ro[] = "ro";
inline constexpr char block_sb[] = "sb";
inline constexpr char chunked_bezier[] = "ib";
inline constexpr char chunked_torvek[] = "ii";

// The file layer that reads and writes a format's fonts.
enum class file_layer { block, chunked };

// What turns a character buffer into a record of the format and back: the block layer's outline
// codecs (be, and tv, ro, sb of the Torvek family), its run codec (sc), or the chunked layer's own
// character records.
enum class record_codec { be, tv, ro, sb, sc, chunked };

// What a character of the format is made of; a buffer read from the font takes its outline kind
// from it, and a conversion into the format makes it.
enum class characters { bezier_outline, digitization, runs };

struct format_row {
    std::string_view code;
    file_layer layer;
    record_codec codec;
    // The suffix of the format's files, which the font handles take the code from and the node model
    // detects the format by; empty for a format no handle opens.
    std::string_view suffix;
    characters kind;
    // Whether the block layer's unchanged check before a WRITE compares a stored record's
    // next-character and character-type words; the tv and sc records are compared without them.
    bool compares_next_and_type;
};

inline constexpr format_row formats[] = {
    {block_bezier, file_layer::block, record_codec::be, "be", characters::bezier_outline, true},
    {block_torvek, file_layer::block, record_codec::tv, "tv", characters::digitization, false},
    {block_sc, file_layer::block, record_codec::sc, "sc", characters::runs, false},
    {block_ro, file_layer::block, record_codec::ro, "", characters::digitization, true},
    {block_sb, file_layer::block, record_codec::sb, "", characters::digitization, true},
    {chunked_bezier, file_layer::chunked, record_codec::chunked, "ib", characters::bezier_outline, true},
    {chunked_torvek, file_layer::chunked, record_codec::chunked, "ii", characters::digitization, true},
};

constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The code in any case, mixed ones ("Tv") included; `code` is one of the lower-case codes above.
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

// The row of the format the text names in any case; null for a text that names none.
constexpr const format_row *find_any_case(std::string_view text)
{
    for (const format_row &row : formats) {
        if (is_code_any_case(text, row.code))
            return &row;
    }
    return nullptr;
}

// The row of the format the text names as written or wholly in upper case; null otherwise.
constexpr const format_row *find_one_case(std::string_view text)
{
    for (const format_row &row : formats) {
        if (is_code_one_case(text, row.code))
            return &row;
    }
    return nullptr;
}

// The row of a format the font handles open (one with files of its own) that the text names in
// any case; null otherwise.
constexpr const format_row *find_handle_format(std::string_view text)
{
    const format_row *row = find_any_case(text);
    return row != nullptr && !row->suffix.empty() ? row : nullptr;
}

// A code whose characters are digitizations, in any case: what a conversion into it makes.
constexpr bool is_digitization(std::string_view text)
{
    const format_row *row = find_any_case(text);
    return row != nullptr && row->kind == characters::digitization;
}

constexpr std::array<char, code_chars> upper_code(std::string_view code)
{
    std::array<char, code_chars> text{};
    for (size_t i = 0; i < code_chars; ++i)
        text[i] = i < code.size() ? upper(code[i]) : ' ';
    return text;
}

// The format code that the block-style header words of a chunked font carry, Bezier and Torvek
// fonts alike: the block Torvek code, in upper case.
inline constexpr std::array<char, code_chars> chunked_header_code = upper_code(block_torvek);

constexpr bool rows_are_sound()
{
    for (size_t i = 0; i < std::size(formats); ++i) {
        const format_row &row = formats[i];
        if (row.code.size() != code_chars)
            return false;
        for (char c : row.code) {
            if (c < 'a' || c > 'z')
                return false;
        }
        // A handle takes the code from the file's suffix.
        if (!row.suffix.empty() && row.suffix != row.code)
            return false;
        // The chunked layer opens every format of its own.
        if (row.layer == file_layer::chunked && (row.suffix.empty() || row.codec != record_codec::chunked))
            return false;
        if (row.layer == file_layer::block && row.codec == record_codec::chunked)
            return false;
        for (size_t j = i + 1; j < std::size(formats); ++j) {
            if (is_code_any_case(row.code, formats[j].code))
                return false;
        }
    }
    return true;
}
static_assert(rows_are_sound(), "format codes are distinct lower-case letter pairs; a suffix is its code");

} // namespace glyphlib::format
