// The comparison engine's one entry: compares two Type 1 fonts and writes the report and plot files.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// How strictly outlines are compared.
enum CompareMode {
    CompareAllDigs = 0,
    IgnoreControlPoints = 1,
    IgnoreCurves = 2,
    SummaryOnly = 3
};

// Message callback in the form the caller hands on; the engine never calls it.
typedef int (*T1MessageCallback)(void *context, const char *text);

// Returns 0, or nonzero when the report file could not be opened or written (an earlier report of
// that name is then left as it was).
int CompareT1Fonts(const char *firstFontPath, const char *secondFontPath, const char *reportPath,
                   int mode, int plotFlag, int svgFlag, int marksFlag, int listingFlag,
                   const char *const *characterNames, int nameCount, const char *plotDirectory,
                   T1MessageCallback messageCallback);

#ifdef __cplusplus
}
#endif
