// Fuzz target: one font (raw bytes, or a plain font the harness encrypts) through the loader, the
// private-dictionary parser, the font-wide readers and the decoder of every stored charstring.
#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zen_fuzz::read_font(data, size);
    return 0;
}
