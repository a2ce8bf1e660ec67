// Every font of fonts-urw-base35 compared with itself comparing all points and
// without control points, with nothing but " identical." in the report.
#include "engine_test_support.h"

#include <gtest/gtest.h>

using namespace zen_test;

TEST(SelfCompareUrwAllPointsAndAnchors, EveryFont)
{
    std::vector<std::string> fonts = urw_base35_fonts();
    ASSERT_EQ(fonts.size(), 35u) << "fonts-urw-base35 not complete in " << ZEN_URW_DIR;
    expect_fonts_identical_to_themselves(fonts, {0, 1});
}
