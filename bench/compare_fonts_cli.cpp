// One comparison as a whole process, for timings that include start-up and reading the fonts:
// compare_fonts_cli first-font second-font report [mode]. Exits with CompareT1Fonts' result.
#include "engine/t1diff.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s first-font second-font report [mode]\n", argv[0]);
        return 2;
    }
    int mode = argc > 4 ? std::atoi(argv[4]) : CompareAllDigs;
    return CompareT1Fonts(argv[1], argv[2], argv[3], mode, 0, 0, 0, 0, nullptr, 0, "", nullptr);
}
