// File-format codes: what QKVTff::detectFileFormat finds at a path and a file node keeps, and the one
// table of file-name suffixes that lead to them.
#pragma once

#include <cstddef>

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

struct Suffix {
    // Lower case, without the dot.
    const char *text;
    Code code;
};

// Suffixes in the order they are compared. The first suffix of a glyph data library font is also
// the format code the library opens it with: the codes of glyphlib/font_formats.h, restated here
// because the node model builds on the framework alone and may not include the glyph library
// (tests/glyphlib/font_formats_test.cpp holds the two together).
inline constexpr Suffix suffixes[] = {
    {"otf", OpenType},   {"ttf", OpenType}, {"ttc", FontCollection}, {"be", BlockBezier},
    {"tv", BlockTorvek}, {"sc", BlockSc},   {"ib", ChunkedBezier},   {"ii", ChunkedTorvek},
};

// The first suffix that leads to the code; null for a code no suffix leads to.
constexpr const char *suffixOf(int code)
{
    for (const Suffix &suffix : suffixes) {
        if (suffix.code == code)
            return suffix.text;
    }
    return nullptr;
}

// The fonts the font file opens through the glyph data library.
constexpr bool isStorageFont(int code)
{
    return code >= BlockBezier && code <= ChunkedTorvek;
}

// Every font format whose file node can carry the glyph-access interface.
constexpr bool isGlyphFont(int code)
{
    return code >= BlockBezier && code <= FontCollection;
}

} // namespace QKVTffFileFormat
