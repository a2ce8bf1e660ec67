// File-format codes: what QKVTff::detectFileFormat finds at a path and a file node keeps, and the one
// table of font formats, with the file-name suffixes that lead to them.
#pragma once

#include <cstddef>
#include <iterator>

namespace QKVTffFileFormat {

// Codes of a path's file-system state and suffix. File nodes and their callers pass them as plain
// ints, so the numbers never change.
enum Code : int {
    NoPath = 0,
    MissingFile = 1,
    // A directory, a device: something that exists and is no regular file.
    NotRegularFile = 2,
    UnknownSuffix = 3,
    // The fonts of the glyph data library: block font files with cubic Bezier, Torvek and sc
    // outlines, chunked font files with Bezier and Torvek outlines.
    BlockBezier = 4,
    BlockTorvek = 5,
    BlockSc = 6,
    ChunkedBezier = 7,
    ChunkedTorvek = 8,
    // OpenType and TrueType fonts, and font collections.
    OpenType = 9,
    FontCollection = 10,
};

// The library that reads a font format's files.
enum class Reader {
    // The glyph data library, through the font handles of the font file.
    GlyphDataLibrary,
    // The OpenType layer.
    OpenTypeLayer,
};

// One font format: its code, the file-name suffixes that lead to it (lower case, without the dot)
// and the library that reads it.
struct Format {
    Code code;
    // For a glyph data library font also the format code the library opens it with.
    const char *suffix;
    // A further suffix of the same format; null for none.
    const char *otherSuffix;
    Reader reader;
};

// One row per font format. The suffixes of the glyph data library's formats are the codes of
// glyphlib/font_formats.h, restated here because the node model builds on the framework alone and
// may not include the glyph library (tests/glyphlib/font_formats_test.cpp holds the two together).
inline constexpr Format formats[] = {
    {BlockBezier, "be", nullptr, Reader::GlyphDataLibrary},
    {BlockTorvek, "tv", nullptr, Reader::GlyphDataLibrary},
    {BlockSc, "sc", nullptr, Reader::GlyphDataLibrary},
    {ChunkedBezier, "ib", nullptr, Reader::GlyphDataLibrary},
    {ChunkedTorvek, "ii", nullptr, Reader::GlyphDataLibrary},
    {OpenType, "otf", "ttf", Reader::OpenTypeLayer},
    {FontCollection, "ttc", nullptr, Reader::OpenTypeLayer},
};

constexpr bool sameText(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The row of a code; null for a code of no font format.
constexpr const Format *formatOf(int code)
{
    for (const Format &format : formats) {
        if (format.code == code)
            return &format;
    }
    return nullptr;
}

// The code a lower-case suffix leads to; UnknownSuffix for one of no format.
constexpr Code codeOfSuffix(const char *suffix)
{
    for (const Format &format : formats) {
        if (sameText(suffix, format.suffix) || (format.otherSuffix != nullptr && sameText(suffix, format.otherSuffix)))
            return format.code;
    }
    return UnknownSuffix;
}

// The first suffix that leads to the code; null for a code no suffix leads to.
constexpr const char *suffixOf(int code)
{
    const Format *format = formatOf(code);
    return format != nullptr ? format->suffix : nullptr;
}

// The fonts the font file opens through the glyph data library.
constexpr bool isStorageFont(int code)
{
    const Format *format = formatOf(code);
    return format != nullptr && format->reader == Reader::GlyphDataLibrary;
}

// Every font format whose file node can carry the glyph-access interface.
constexpr bool isGlyphFont(int code)
{
    return formatOf(code) != nullptr;
}

constexpr bool formatsAreSound()
{
    for (size_t i = 0; i < std::size(formats); ++i) {
        if (formats[i].suffix == nullptr)
            return false;
        for (size_t j = i + 1; j < std::size(formats); ++j) {
            if (formats[i].code == formats[j].code)
                return false;
        }
        // Every suffix leads back to its own row.
        if (codeOfSuffix(formats[i].suffix) != formats[i].code)
            return false;
        if (formats[i].otherSuffix != nullptr && codeOfSuffix(formats[i].otherSuffix) != formats[i].code)
            return false;
    }
    return true;
}
static_assert(formatsAreSound(), "one row per code; every suffix leads to one format");

} // namespace QKVTffFileFormat
