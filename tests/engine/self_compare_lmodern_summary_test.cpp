// Every lmodern font compared with itself in the summary mode, with nothing but " identical." in the report
// (one mode per executable: 92 fonts keep each under a minute with the sanitizers).
#include "engine_test_support.h"

#include <gtest/gtest.h>

using namespace zen_test;

TEST(SelfCompareLmodernSummary, EveryFont)
{
    std::vector<std::string> fonts = fonts_in(ZEN_LMODERN_DIR);
    ASSERT_GE(fonts.size(), 90u) << "lmodern fonts missing in " << ZEN_LMODERN_DIR;
    expect_fonts_identical_to_themselves(fonts, {3});
}
