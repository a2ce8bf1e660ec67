// One comparison as a whole process, for timings that include start-up and reading the fonts:
// compare_fonts_cli first-font second-font report [mode [plot-directory [svg [marks]]]].
// Exits with CompareT1Fonts' result.
#include "engine/t1diff.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    // A report or plot named after a pipe whose reader has gone, or one past the file size limit, fails with
    // result 2 or 3 instead of ending the process with a signal.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    (void)sigaction(SIGPIPE, &ignore, nullptr);
    (void)sigaction(SIGXFSZ, &ignore, nullptr);

    if (argc < 4) {
        std::fprintf(stderr, "usage: %s first-font second-font report [mode [plot-directory [svg [marks]]]]\n",
                     argv[0]);
        return 2;
    }
    int mode = argc > 4 ? std::atoi(argv[4]) : CompareAllDigs;
    // The plot directory is handed on as the engine takes it: the file name is appended directly.
    const char *plotDirectory = argc > 5 ? argv[5] : "";
    int plotFlag = plotDirectory[0] != '\0' ? 1 : 0;
    int svgFlag = argc > 6 ? std::atoi(argv[6]) : 0;
    int marksFlag = argc > 7 ? std::atoi(argv[7]) : 0;
    return CompareT1Fonts(argv[1], argv[2], argv[3], mode, plotFlag, svgFlag, marksFlag, 0, nullptr, 0,
                          plotDirectory, nullptr);
}
