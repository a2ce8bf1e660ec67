// Helpers of the engine tests on top of the shared test support: one comparison call with the
// dialog's defaults, the report split into its character blocks, and the switch that writes the
// golden files.
#pragma once

#include "tests/support/charstring_assembler.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/test_files.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zen_test {

// The arguments of one comparison, with the dialog's defaults.
struct CompareCall {
    int mode = 0;
    int plot = 0;
    int svg = 0;
    int marks = 0;
    int listing = 0;
    std::vector<std::string> names;
    std::string plot_directory;
};
// Runs CompareT1Fonts into report_path; returns its result.
int compare(const std::string &first, const std::string &second, const std::string &report_path,
            const CompareCall &call = {});

// Whether the golden tests (the reports of tests/data/golden/ and the plots of
// tests/data/golden/plots/) write their golden files from what the engine writes now instead of
// comparing with them: ZEN_WRITE_GOLDEN=1 in the environment. A test that writes one fails all the
// same, so that a run with the switch left on never passes; the new files are reviewed with git diff.
bool writing_goldens();
// Says, as a failure of the running test, that a golden file was written (see writing_goldens).
void report_golden_written(const std::string &path);

// The report split at its "Processing character" lines.
struct ReportBlock {
    int index = 0;
    std::string name;
    std::string body;  // the lines behind the "Processing character" line, up to the next block
};
struct SplitReport {
    std::string head;  // everything before the first block
    std::vector<ReportBlock> blocks;
    std::string tail;  // the second-font-only list and the end line, cut from the last block
};
SplitReport split_report(const std::string &report);
// The six font-wide keys the run compares.
extern const char *const font_value_keys[6];
// Those of the six keys whose first occurrence in the font holds an empty array ("/StemSnapV [] def"),
// read from t1disasm's text of the font.
std::vector<std::string> empty_value_keys(const std::string &font);
// A font compared with itself without listings: the six font values " identical." (a key with an
// empty array "Cannot find correct values ... in first font."), every character's three sections
// " identical.", equal counts, no "+++", nothing only in one font, and the end line.
void expect_identical_self_report(const std::string &report, const std::string &label,
                                  const std::vector<std::string> &empty_keys = {});
// Self-comparison of every font in every given mode, each checked as above.
void expect_fonts_identical_to_themselves(const std::vector<std::string> &fonts, const std::vector<int> &modes);

}  // namespace zen_test
