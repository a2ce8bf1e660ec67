// Character header exchange and the blank-padded text fields.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/buffer/char_header.h"

namespace {

// Mode 0 copies header fields out. Integer outputs are rounded from the stored floats and the
// doubles come through unrounded. The presets differ from the expected values, so next, set to 9,
// proves that its 0 was really written.
TEST(CharHeader, ReadRoundsIntegersHalvesAwayFromZero)
{
    // The values hang together: three corners plus the closing repeat give digs 4, the outline
    // from 10.5 to 100 gives cwidth 89.5, and 600 - 10.5 - 89.5 leaves rsb 500. 10.5 is exact in
    // binary, so plain equality works.
    BufferPtr b = make_buffer(polygon({{10.5f, 0}, {100, 0}, {100, 100}}), 600, 10.5);
    int number = 0, next = 9, type = 0, digs = 0, unit = 0;
    double width = 0, lsb = 0, cwidth = 0, rsb = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    EXPECT_EQ(0, rwb_char_header(b.get(), 0, &number, &next, &type, &digs, &width, &lsb, &cwidth, &rsb, &xmin, &xmax,
                                 &ymin, &ymax, &unit));
    EXPECT_EQ(65, number);
    EXPECT_EQ(0, next);
    EXPECT_EQ(1, type);
    EXPECT_EQ(4, digs);
    EXPECT_EQ(600.0, width);
    EXPECT_EQ(10.5, lsb);
    EXPECT_EQ(89.5, cwidth);
    EXPECT_EQ(500.0, rsb);
    EXPECT_EQ(10.5, xmin);
    EXPECT_EQ(1, unit);

    struct Case {
        float stored;
        int read;
    };
    // -2.5 must give -3, which floor(x + 0.5) would miss by returning -2. 1e30 does not fit an int
    // and saturates at the largest one.
    for (const Case &c : {Case{2.5f, 3}, Case{-2.5f, -3}, Case{2.49f, 2}, Case{1e30f, 2147483647}}) {
        b->header[6] = c.stored;
        // Null outputs are skipped, so a caller can ask for a single field.
        rwb_char_header(b.get(), 0, nullptr, nullptr, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(c.read, type) << c.stored;
    }
    // NaN reads as 0. The loop left type at 2147483647, so the 0 has to come from this call.
    b->header[6] = std::numeric_limits<float>::quiet_NaN();
    rwb_char_header(b.get(), 0, nullptr, nullptr, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr);
    EXPECT_EQ(0, type);
}

TEST(CharHeader, WriteModes)
{
    BufferPtr b = make_buffer(polygon({{0, 0}, {100, 0}, {100, 100}}), 600, 0);
    int number = 99, digs = 42, type = 3;
    // 1e300 is beyond the float range and is stored as the largest float, not as infinity. 7.25 is
    // exact in a float.
    double lsb = 7.25, width = 1e300;
    EXPECT_EQ(0, rwb_char_header(b.get(), 1, &number, nullptr, &type, &digs, &width, &lsb, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(65.0f, b->header[3]); // mode 1 leaves KVTNumber and NumDigs alone
    EXPECT_EQ(4.0f, b->header[7]);
    EXPECT_EQ(3.0f, b->header[6]);
    EXPECT_EQ(7.25f, b->header[9]);
    EXPECT_EQ(std::numeric_limits<float>::max(), b->header[8]);
    EXPECT_EQ(0.0, rwb_lsb(b.get())); // the master value is not touched

    // Mode 2 also writes number and digs, but only into the header: rwb_char_number still returns
    // the master 65 afterwards.
    EXPECT_EQ(0, rwb_char_header(b.get(), 2, &number, nullptr, nullptr, &digs, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(99.0f, b->header[3]);
    EXPECT_EQ(42.0f, b->header[7]);
    EXPECT_EQ(65, rwb_char_number(b.get()));

    // The next update writes the master values back.
    rwb_update_header(b.get(), 0, 0);
    EXPECT_EQ(65.0f, b->header[3]);
    EXPECT_EQ(0.0f, b->header[9]);
    EXPECT_EQ(1.0f, b->header[6]);

    // A null buffer is reported as status 102.
    EXPECT_EQ(102, rwb_char_header(nullptr, 0, &number, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(BlankFields, PadAndTrim)
{
    // The field is exactly 12 characters with no terminator, so it has to be turned into a string
    // with an explicit length. The trimmed copy needs 13 to hold its terminator.
    char field[12];
    EXPECT_EQ(12, pad_blank(field, "  Nimbus ", 12));
    EXPECT_EQ(std::string("  Nimbus    "), std::string(field, 12));
    char out[13];
    // Padding keeps the two leading blanks; trimming removes blanks at both ends.
    trim_blank(field, out, 12);
    EXPECT_EQ(std::string("Nimbus"), out);

    const std::string longname(90, 'x');
    char name[80];
    // Text longer than the field is cut: 90 characters become 80, filling the field with no blank
    // or terminator left.
    pad_blank(name, longname.c_str(), 80);
    char name_out[81];
    trim_blank(name, name_out, 80);
    EXPECT_EQ(std::string(80, 'x'), name_out);

    // Null text pads like an empty string, giving a field of blanks that trims to nothing.
    pad_blank(field, nullptr, 12);
    trim_blank(field, out, 12);
    EXPECT_EQ(std::string(), out);

    // A terminator inside the field ends it.
    const char shorter[] = "ab";
    // The array holds just 3 bytes although the width says 12, so reading beyond the terminator
    // would leave the array.
    trim_blank(shorter, out, 12);
    EXPECT_EQ(std::string("ab"), out);
}

} // namespace
