// Every font of each Debian package compared with itself in each comparison mode, with nothing but
// " identical." in the report. One case per package and mode, so that CTest runs them side by side:
// the 92 lmodern fonts in one mode take close to a minute with the sanitizers.
#include "engine/t1diff.h"
#include "tests/engine/engine_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace zen_test;

namespace {

struct font_package {
    const char *name;
    std::vector<std::string> (*fonts)();
    size_t least_fonts;  // fewer fonts than this means the package is missing or incomplete
    bool exact;          // the package has exactly least_fonts fonts
};

const font_package packages[] = {
    {"urw", urw_base35_fonts, 35, true},
    {"texgyre", [] { return fonts_in(ZEN_TEXGYRE_DIR); }, 30, false},
    {"lmodern", [] { return fonts_in(ZEN_LMODERN_DIR); }, 90, false},
};

struct mode_case {
    int mode;
    const char *name;
};

const mode_case modes[] = {
    {CompareAllDigs, "AllPoints"},
    {IgnoreControlPoints, "WithoutControlPoints"},
    {IgnoreCurves, "CurvesIgnored"},
    {SummaryOnly, "Summary"},
};

void PrintTo(const font_package &package, std::ostream *out) { *out << package.name; }
void PrintTo(const mode_case &mode, std::ostream *out) { *out << mode.name; }

class SelfCompare : public ::testing::TestWithParam<std::tuple<font_package, mode_case>> {};

TEST_P(SelfCompare, EveryFontIdenticalToItself)
{
    const auto &[package, mode] = GetParam();
    std::vector<std::string> fonts = package.fonts();
    if (package.exact)
        ASSERT_EQ(fonts.size(), package.least_fonts) << package.name << " fonts not complete";
    else
        ASSERT_GE(fonts.size(), package.least_fonts) << package.name << " fonts missing";
    expect_fonts_identical_to_themselves(fonts, {mode.mode});
}

std::string case_name(const ::testing::TestParamInfo<SelfCompare::ParamType> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Packages, SelfCompare,
                         ::testing::Combine(::testing::ValuesIn(packages), ::testing::ValuesIn(modes)), case_name);

// A font that defines names twice (as the gsfonts define Utilde and utilde) is identical to itself:
// each name is compared once, with its last definition, in both fonts. Before, the earlier
// definition of the first font met the later one of the second, and the second's later entries
// were listed as only in the second font.
TEST(SelfCompareDuplicateNames, IdenticalToItselfInEveryMode)
{
    std::vector<int> every_mode;
    for (const mode_case &mode : modes)
        every_mode.push_back(mode.mode);
    expect_fonts_identical_to_themselves(
        {built_font("zen_duplicate_names.pfb"), built_font("zen_duplicate_names.pfa")}, every_mode);
    TempDir dir;
    const std::string report = dir.file("report.txt");
    compare(built_font("zen_duplicate_names.pfb"), built_font("zen_duplicate_names.pfa"), report);
    const std::string text = read_file(report);
    EXPECT_NE(text.find("4 chars in first font \n4 chars in second font"), std::string::npos) << text;
}

}  // namespace
