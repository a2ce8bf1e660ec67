// Stands in for the comparison engine while it is not part of the build: the dialog links, and every run is
// refused as if the report could not be written.
#include "engine/t1diff.h"

#include <cstdio>

extern "C" int CompareT1Fonts(const char *, const char *, const char *, int, int, int, int, int, const char *const *,
                              int, const char *, T1MessageCallback)
{
    std::fputs("CompareT1Fonts: the comparison engine is not built into this program.\n", stderr);
    return 1;
}
