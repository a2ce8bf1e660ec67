// Includes a header whose path comes from a macro expansion.
#define ZEN_HEADER "glyphlib/buffer/char_buffer.h"
#include ZEN_HEADER
