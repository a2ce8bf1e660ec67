// Comparison calls and report checks of the engine tests.
#include "tests/engine/engine_test_support.h"

#include "engine/t1diff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <regex>

namespace zen_test {

// Runs the comparison engine on two fonts and checks the text report it writes. compare hands the
// settings of a CompareCall to CompareT1Fonts, split_report cuts the resulting text into head,
// character blocks and tail, and expect_identical_self_report checks these pieces.
// expect_fonts_identical_to_themselves drives the chain for each font and mode. It asks
// empty_value_keys about the font first, because a key with an empty array gets a different report
// line even when both fonts are the same file.
int compare(const std::string &first, const std::string &second, const std::string &report_path,
            const CompareCall &call)
{
    // Borrowed pointers into call.names: they hold only while call lives and its strings stay
    // unchanged.
    std::vector<const char *> names;
    for (const std::string &name : call.names)
        names.push_back(name.c_str());
    // An empty name list goes in as a null pointer with count 0.
    return CompareT1Fonts(first.c_str(), second.c_str(), report_path.c_str(), call.mode, call.plot, call.svg,
                          call.marks, call.listing, names.empty() ? nullptr : names.data(),
                          static_cast<int>(names.size()), call.plot_directory.c_str(), nullptr);
}

bool writing_goldens()
{
    // Only the exact value "1" switches writing on; unset, empty, "0" or "true" keep the tests
    // comparing.
    const char *value = std::getenv("ZEN_WRITE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

void report_golden_written(const std::string &path)
{
    ADD_FAILURE() << "wrote " << path << " (ZEN_WRITE_GOLDEN=1): review it with git diff, then run again without it";
}

// A line the engine adds to the report lands in the block or the tail it is written in: a line that
// starts a block, or the tail, needs its marker here.
SplitReport split_report(const std::string &report)
{
    // The two leading newlines belong to the marker, so they end up in neither the body before it
    // nor the block it starts.
    static const std::string marker = "\n\nProcessing character ";
    static const std::string tail_marker = "Character only in second font, not compared : ";
    static const std::string end_marker = "\nEnd of report. \n";
    SplitReport split;
    size_t at = report.find(marker);
    // Without a marker, at is npos and the head takes the whole report.
    split.head = report.substr(0, at);
    while (at != std::string::npos) {
        size_t line_end = report.find('\n', at + marker.size());
        std::string line = report.substr(at + marker.size(), line_end - at - marker.size());
        ReportBlock block;
        // atoi reads the leading digits and stops at the first other character; a line without a
        // number gives 0.
        block.index = std::atoi(line.c_str());
        size_t quote = line.find('"');
        if (quote != std::string::npos && line.size() > quote + 1)
            block.name = line.substr(quote + 1, line.size() - quote - 2);
        size_t next = report.find(marker, line_end);
        // The last block has no next marker and runs to the end of the report, so it still holds
        // the tail, which is cut off below.
        block.body = report.substr(line_end + 1, next == std::string::npos ? std::string::npos : next - line_end - 1);
        split.blocks.push_back(block);
        at = next;
    }
    if (!split.blocks.empty()) {
        std::string &last = split.blocks.back().body;
        // The second-font-only list comes before the end line, so cutting at its first entry moves
        // both into the tail. Without such a list the last end line is the cut; with neither, the
        // tail stays empty.
        size_t cut = last.find(tail_marker);
        if (cut == std::string::npos)
            cut = last.rfind(end_marker);
        if (cut != std::string::npos) {
            split.tail = last.substr(cut);
            last.erase(cut);
        }
    } else {
        // A report without character blocks has its tail in the head, cut by the same two markers.
        size_t cut = split.head.find(tail_marker);
        if (cut == std::string::npos)
            cut = split.head.rfind(end_marker);
        if (cut != std::string::npos) {
            split.tail = split.head.substr(cut);
            split.head.erase(cut);
        }
    }
    return split;
}

const char *const font_value_keys[6] = {"FontBBox", "BlueValues", "StdHW", "StdVW", "StemSnapH", "StemSnapV"};

// Disassembles the font to text and looks behind each key's first occurrence. If t1disasm fails,
// the list is empty, as for a font without empty arrays; the added failure tells the two apart.
std::vector<std::string> empty_value_keys(const std::string &font)
{
    std::vector<std::string> keys;
    TempDir dir;
    std::string text_file = dir.file("font.txt");
    if (run_command("t1disasm " + shell_quote(font) + " " + shell_quote(text_file)) != 0) {
        ADD_FAILURE() << "t1disasm failed on " << font;
        return keys;
    }
    std::string text = read_file(text_file);
    // Behind /StemSnapV the text " [] def" matches and " [31] def" does not; braces count like
    // brackets.
    static const std::regex empty_array("^\\s*[\\[{]\\s*[\\]}]");
    for (const char *key : font_value_keys) {
        std::string slash_key = std::string("/") + key;
        size_t at = text.find(slash_key);
        if (at != std::string::npos && std::regex_search(text.substr(at + slash_key.size(), 64), empty_array))
            keys.push_back(key);
    }
    return keys;
}

void expect_identical_self_report(const std::string &report, const std::string &label,
                                  const std::vector<std::string> &empty_keys)
{
    // Compared byte for byte with each body, so the uneven blanks before "identical." matter.
    static const std::string identical_block = "    Comparing Metrics ...... identical.\n"
                                               "    Comparing Digitizations......  identical.\n"
                                               "    Comparing Hints ...... identical.\n";
    SCOPED_TRACE(label);
    for (const char *key : font_value_keys) {
        bool empty = std::find(empty_keys.begin(), empty_keys.end(), key) != empty_keys.end();
        // The message for an empty array follows the dots directly, while " identical." brings its
        // own blank.
        std::string line = std::string("Comparing ") + key + " ......" +
                           (empty ? std::string("Cannot find correct values for ") + key + " in first font.\n"
                                  : std::string(" identical.\n"));
        EXPECT_NE(report.find(line), std::string::npos) << line;
    }
    size_t counts = report.find("\nNumber of characters: \n");
    ASSERT_NE(counts, std::string::npos);
    int first = 0;
    int second = 0;
    // Both counts must be read for a result of 2. The text behind the second number is not
    // checked.
    ASSERT_EQ(std::sscanf(report.c_str() + counts, "\nNumber of characters: \n%d chars in first font \n%d", &first,
                          &second),
              2);
    EXPECT_EQ(first, second);
    SplitReport split = split_report(report);
    // Stops here on a mismatch, since the loop below would then report shifted blocks.
    ASSERT_EQ(split.blocks.size(), static_cast<size_t>(first));
    size_t wrong = 0;
    for (size_t i = 0; i < split.blocks.size(); ++i) {
        const ReportBlock &block = split.blocks[i];
        // Blocks must be numbered from 0 in report order, without gaps.
        if (block.index != static_cast<int>(i) || block.body != identical_block) {
            // Prints the first three wrong blocks; later ones only add to the count checked below.
            if (++wrong <= 3)
                ADD_FAILURE() << "block " << i << " \"" << block.name << "\":\n" << block.body;
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(report.find("+++"), std::string::npos);
    // The exact match also rules out a second-font-only list, which would stand at the start of
    // the tail.
    EXPECT_EQ(split.tail, "\nEnd of report. \n");
}

void expect_fonts_identical_to_themselves(const std::vector<std::string> &fonts, const std::vector<int> &modes)
{
    TempDir dir;
    // One path serves all runs, so each report is read before the next comparison starts.
    std::string report = dir.file("report.txt");
    for (const std::string &font : fonts) {
        // Depends on the font alone, so t1disasm runs once per font and not once per mode.
        std::vector<std::string> empty_keys = empty_value_keys(font);
        for (int mode : modes) {
            CompareCall call;
            call.mode = mode;
            // A failed comparison leaves the function, and the remaining fonts and modes are not
            // run.
            ASSERT_EQ(compare(font, font, report, call), 0);
            expect_identical_self_report(read_file(report), font + " mode " + std::to_string(mode), empty_keys);
        }
    }
}

}  // namespace zen_test
