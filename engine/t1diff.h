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

// What CompareT1Fonts returns.
enum CompareResult {
    CompareDone = 0,             // the report is written
    CompareReportNotOpened = 1,  // nothing can be written where the report's name leads: no report
    CompareReportNotWritten = 2  // opened, but a write, the close or the rename failed: an earlier
                                 // report is left as it was (unless its folder took no new file
                                 // and it had to be written in place)
};

// Returns a CompareResult.
int CompareT1Fonts(const char *firstFontPath, const char *secondFontPath, const char *reportPath,
                   int mode, int plotFlag, int svgFlag, int marksFlag, int listingFlag,
                   const char *const *characterNames, int nameCount, const char *plotDirectory,
                   T1MessageCallback messageCallback);

#ifdef __cplusplus
}
#endif
