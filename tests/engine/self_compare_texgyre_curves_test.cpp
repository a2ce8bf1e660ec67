// Every tex-gyre font compared with itself, curves ignored and in the summary mode.
#include "engine_test_support.h"

#include <gtest/gtest.h>

using namespace zen_test;

TEST(SelfCompareTexGyreCurvesIgnoredAndSummary, EveryFont)
{
    std::vector<std::string> fonts = fonts_in(ZEN_TEXGYRE_DIR);
    ASSERT_GE(fonts.size(), 30u) << "tex-gyre fonts missing in " << ZEN_TEXGYRE_DIR;
    expect_fonts_identical_to_themselves(fonts, {2, 3});
}
