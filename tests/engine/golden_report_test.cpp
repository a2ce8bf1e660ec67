// Reports of one real font pair in every mode, with and without the listings, byte for byte
// against the reports kept in tests/data/golden (paths and date written there as placeholders).
// ZEN_WRITE_GOLDEN=1 writes those files anew instead (writing_goldens).
#include "tests/engine/engine_test_support.h"

#include <gtest/gtest.h>

#include <regex>

using namespace zen_test;

namespace {

// Replaces every occurrence of from, left to right. from must not be empty, because an empty
// pattern matches at every position.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // The search resumes behind the inserted text, so a path that happens to contain its own
    // placeholder is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One report to produce: the golden file's name and the mode, listing and glyph names handed to
// the comparison.
struct GoldenCase {
    const char *file;
    int mode;
    int listing;
    std::vector<std::string> names;
};

}  // namespace

TEST(GoldenReport, NimbusSansAgainstTexGyreHerosInEveryMode)
{
    const std::vector<std::string> glyphs = {"A", "Aacute", "a", "g", "o", "zero", "fi", "period", "Euro"};
    const GoldenCase cases[] = {
        {"nimbussans_heros_mode0.txt", 0, 0, glyphs},
        {"nimbussans_heros_mode1.txt", 1, 0, glyphs},
        {"nimbussans_heros_mode2.txt", 2, 0, glyphs},
        {"nimbussans_heros_mode3.txt", 3, 0, glyphs},
        {"nimbussans_heros_listing.txt", 1, 1, {"period", "fi"}},
    };
    const std::string first = urw_font("NimbusSans-Regular.pfb");
    const std::string second = texgyre_font("qhvr.pfb");
    TempDir dir;
    const std::string report = dir.file("report.txt");
    for (const GoldenCase &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string golden = data_file(std::string("golden/") + c.file);
        CompareCall call;
        call.mode = c.mode;
        call.listing = c.listing;
        call.names = c.names;
        ASSERT_EQ(compare(first, second, report, call), 0);
        // The date changes from run to run, so it becomes the placeholder before either branch.
        // The golden files therefore keep @DATE@ and the comparison below never fills it in.
        std::string got = std::regex_replace(read_file(report), std::regex("\nDate [^\n]*\n"), "\nDate @DATE@\n",
                                             std::regex_constants::format_first_only);
        // In writing mode nothing is compared; the loop goes on so that one run renews the files
        // of all cases.
        if (writing_goldens()) {
            ASSERT_TRUE(write_file(golden, replaced(replaced(replaced(got, report, "@REPORT@"), first, "@FIRST@"),
                                                    second, "@SECOND@")));
            report_golden_written(golden);
            continue;
        }
        std::string expected = read_file(golden);
        ASSERT_FALSE(expected.empty());
        // The report lies in a temporary directory and the fonts where this machine keeps them, so
        // the stored placeholders take this run's paths before the byte comparison.
        expected = replaced(replaced(replaced(expected, "@FIRST@", first), "@SECOND@", second), "@REPORT@", report);
        EXPECT_EQ(got, expected);
    }
}
