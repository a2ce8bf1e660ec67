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

// What CompareT1Fonts returns. A report that is not written outranks plot files that are not.
enum CompareResult {
    CompareDone = 0,              // the report is written, and every plot file asked for
    CompareReportNotOpened = 1,   // nothing can be written where the report's name leads: no report
    CompareReportNotWritten = 2,  // opened, but a write, the close or the rename failed: an earlier
                                  // report is left as it was
    ComparePlotsNotWritten = 3,   // the report is written, but not every plot file: see
                                  // CompareT1FontsPlotCounts
    CompareReportLost = 4         // the report had to be written in place and failed after changing
                                  // the earlier report, whose bytes could not be written back
};

// How the latest CompareT1Fonts run ended. Every run that opened its report writes the end line; all
// but the first of these stop it before every selected character is compared, and the report's last
// lines say why.
enum CompareRunEnd {
    CompareRunComplete = 0,             // every selected character taken, or no report opened (no run)
    CompareFirstFontNotRead = 1,        // the first font is no Type 1 font that could be read
    CompareFirstFontNotDecrypted = 2,   // the first font's private part could not be read
    CompareSecondFontNotRead = 3,
    CompareSecondFontNotDecrypted = 4,
    CompareMemoryRanOut = 5,
    CompareFontMatrixMissing = 6,       // either font's FontMatrix is missing or malformed
    ComparePlotNotOpened = 7            // a plot file could not be opened
};

// Returns a CompareResult. A mode other than a CompareMode compares all digitizations. plotFlag other
// than 0 writes plot files into plotDirectory, and svgFlag chooses their format: 1 is SVG, any other
// value (0, the dialog's, included) PostScript; a further format would take a value of its own.
// marksFlag other than 0 marks the points in the plots; listingFlag lists the points in the report
// only when it is 1.
int CompareT1Fonts(const char *firstFontPath, const char *secondFontPath, const char *reportPath,
                   int mode, int plotFlag, int svgFlag, int marksFlag, int listingFlag,
                   const char *const *characterNames, int nameCount, const char *plotDirectory,
                   T1MessageCallback messageCallback);

// The plot files of the latest CompareT1Fonts call: how many were written, and how many could not
// be opened or written (a plot file that cannot be opened ends the run, so no later one is tried).
// Both 0 before the first call and for a run without plots. Either pointer may be null.
void CompareT1FontsPlotCounts(int *written, int *notWritten);

// How the latest CompareT1Fonts call ended (a CompareRunEnd), how many of the selected characters of
// the first font it took (the one a stop came at included), and how many were selected. Both counts
// are 0 when the run stopped before the characters were counted (a font, memory, the FontMatrix).
// Any pointer may be null.
void CompareT1FontsRunEnd(int *end, int *charactersTaken, int *charactersSelected);

#ifdef __cplusplus
}
#endif
