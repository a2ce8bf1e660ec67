// Every font of fonts-urw-base35 compared with itself, curves ignored and in the summary mode (apart from
// the other two modes to keep each executable under a minute with the sanitizers).
#include "engine_test_support.h"

#include <gtest/gtest.h>

using namespace zen_test;

TEST(SelfCompareUrwCurvesIgnoredAndSummary, EveryFont)
{
    std::vector<std::string> fonts = urw_base35_fonts();
    ASSERT_EQ(fonts.size(), 35u) << "fonts-urw-base35 not complete in " << ZEN_URW_DIR;
    expect_fonts_identical_to_themselves(fonts, {2, 3});
}
