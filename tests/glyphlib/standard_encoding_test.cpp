// The StandardEncoding lookup against the vector Ghostscript carries.
#include "glyphlib/standard_encoding.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace zen_test;

namespace {

// Checks t1_standard_code first on hand-picked names, then on each pair Ghostscript prints. The
// fixed cases pin that .notdef and names outside the encoding give -1, which the listing cannot
// show because it skips .notdef.
TEST(StandardEncoding, CodesAgreeWithGhostscript)
{
    EXPECT_EQ(t1_standard_code("space"), 32);
    EXPECT_EQ(t1_standard_code("A"), 65);
    EXPECT_EQ(t1_standard_code("quoteright"), 39);
    EXPECT_EQ(t1_standard_code("quoteleft"), 96);
    EXPECT_EQ(t1_standard_code(".notdef"), -1);
    EXPECT_EQ(t1_standard_code("uni0041"), -1);
    EXPECT_EQ(t1_standard_code("germandbls"), 251);

    // Ghostscript's own StandardEncoding, name and code per line.
    TempDir dir;
    std::string out = dir.file("encoding.txt");
    // The PostScript loop walks codes 0 to 255 and prints lines such as "A 65".
    ASSERT_EQ(run_command("gs -q -dNODISPLAY -dNOSAFER -c \"0 1 255 { dup StandardEncoding exch get dup /.notdef ne "
                          "{ 100 string cvs print ( ) print = } { pop pop } ifelse } for quit\" > " +
                          shell_quote(out)),
              0);
    std::vector<std::string> lines = lines_of(read_file(out));
    // Without this count, an empty listing would pass the loop below with nothing compared.
    EXPECT_EQ(lines.size(), 149u);
    for (const std::string &line : lines) {
        std::istringstream in(line);
        std::string name;
        int code = 0;
        in >> name >> code;
        EXPECT_EQ(t1_standard_code(name.c_str()), code) << name;
    }
}

}  // namespace
