// The published StandardEncoding vector of Type 1 and CFF fonts: the code a glyph name has in it. The
// readers of both formats find the glyphs an accented character (seac) is built from by these codes.
#pragma once

#include <cstdint>

// StandardEncoding code (32-255) of a character name, -1 when the name has none.
int16_t t1_standard_code(const char *name);
