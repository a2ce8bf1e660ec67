// Font-wide value readers: integer arrays behind a key, the FontMatrix, text searches and the stems
// of Subrs entries.
#include "tests/engine/engine_test_support.h"
#include "engine/t1_charstring.h"
#include "engine/t1_font_values.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace zen_test;

namespace {

// Checks the readers of font-wide values on short literal texts, where each case isolates one
// detail of the format. Vals and get_vals wrap GetVals, so that a table of cases can compare
// status and numbers. The other tests call t1_font_matrix, find_text, find_bytes and CollectStems
// directly. Where a failing call could be mistaken for a working one, outputs start with values
// that no correct result has.
struct Vals {
    int status = -1;
    std::vector<int32_t> values;
};

// The default maximum of 100 is what the 101-value case exceeds.
Vals get_vals(const std::string &data, const char *key, int maximum = 100)
{
    Vals v;
    int count = -1;
    v.status = GetVals(reinterpret_cast<const uint8_t *>(data.data()), data.size(), key, v.values, maximum, count);
    // Count and vector must agree on success; after a failure neither is compared.
    if (v.status == 0) {
        EXPECT_EQ(static_cast<size_t>(count), v.values.size()) << key;
    }
    return v;
}

}  // namespace

TEST(FontValues, GetVals)
{
    std::string many = "/StemSnapH [";
    // Writes 0 to 100, which is 101 numbers, one more than the default maximum.
    for (int i = 0; i < 101; ++i)
        many += std::to_string(i) + " ";
    many += "] def";
    // A refused list gives status 1 and its values are not checked. A number with a decimal point
    // makes the whole list fail instead of being cut to 31, and a line break between key and
    // bracket is refused where a blank, or nothing at all, is accepted.
    struct Case {
        const char *what;
        std::string data;
        const char *key;
        int status;
        std::vector<int32_t> values;
    } cases[] = {
        {"blank before the closing mark", "/BlueValues [-20 0 450 470 ] def", "/BlueValues", 0, {-20, 0, 450, 470}},
        {"last value at the closing mark", "/BlueValues [-23 0 524 539 729 741 709 723] def", "/BlueValues", 0,
         {-23, 0, 524, 539, 729, 741, 709, 723}},
        {"single value", "/StdHW [81] def", "/StdHW", 0, {81}},
        {"braces", "/FontBBox {-210 -299 1032 1075} readonly def", "/FontBBox", 0, {-210, -299, 1032, 1075}},
        {"no blank behind the key", "/FontBBox{0 -10 +600 700}readonly def", "/FontBBox", 0, {0, -10, 600, 700}},
        {"first occurrence wins", "/StdVW [10] def /StdVW [20] def", "/StdVW", 0, {10}},
        {"decimal point", "/StdHW [31.5] def", "/StdHW", 1, {}},
        {"line break before the bracket", "/StdHW\n[31] def", "/StdHW", 1, {}},
        // No digit: an empty array holds no values (many URW fonts write StemSnapV so).
        {"empty list", "/StemSnapV [] def", "/StemSnapV", 1, {}},
        {"empty list with a blank", "/StemSnapV [ ] def", "/StemSnapV", 1, {}},
        {"empty braces", "/StemSnapH { } def", "/StemSnapH", 1, {}},
        {"signs only", "/BlueValues [ - ] def", "/BlueValues", 1, {}},
        {"no closing mark", "/BlueValues [ ", "/BlueValues", 1, {}},
        {"missing key", "/StdHW [31] def", "/StdVW", 1, {}},
        {"key at the end", "/StdHW [31] def /StdVW", "/StdVW", 1, {}},
        {"101 values", many, "/StemSnapH", 1, {}},
    };
    for (const Case &c : cases) {
        Vals v = get_vals(c.data, c.key);
        EXPECT_EQ(v.status, c.status) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(v.values, c.values) << c.what;
        }
    }
    // The same text passes once the maximum equals the number of values, so the limit is
    // inclusive.
    Vals hundred = get_vals(many, "/StemSnapH", 101);
    EXPECT_EQ(hundred.status, 0);
    EXPECT_EQ(hundred.values.size(), 101u);
}

TEST(FontValues, GetValsOverflowMessage)
{
    std::string many = "/StemSnapV [";
    // Five values against a maximum of 4.
    for (int i = 0; i < 5; ++i)
        many += "1 ";
    many += "]";
    // Capturing has to start before the call; fetching the text also ends it. The exact match
    // means that the message is written once and nothing else is.
    testing::internal::CaptureStderr();
    Vals v = get_vals(many, "/StemSnapV", 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GetVals buffer Overflow !\n");
    EXPECT_EQ(v.status, 1);
}

TEST(FontValues, FontMatrix)
{
    // The expected values are listed as a, d, c, but the matrix is stored as a, b, c, d and two
    // more, so d is compared with m[3] and c with m[2]. Up to eight blanks may stand before the
    // bracket; the ninth gives t1_matrix_no_bracket. In the last case the explicit length 46
    // carries the text past the NUL, yet the key behind it must not be found.
    struct Case {
        const char *what;
        std::string text;
        int16_t status;
        double a, d, c;
    } cases[] = {
        {"usual", "/FontMatrix [0.001 0 0 0.001 0 0] readonly def", 0, 0.001, 0.001, 0},
        {"slanted", "/FontMatrix [0.001 0 0.0002 0.001 0 0]", 0, 0.001, 0.001, 0.0002},
        {"eight blanks", "/FontMatrix        [1 0 0 1 0 0]", 0, 1, 1, 0},
        {"nine blanks", "/FontMatrix         [1 0 0 1 0 0]", t1_matrix_no_bracket, 0, 0, 0},
        {"five numbers", "/FontMatrix [0.001 0 0 0.001 0] def", t1_matrix_short, 0, 0, 0},
        {"missing", "/FontBBox {0 0 1 1}", t1_matrix_no_key, 0, 0, 0},
        {"behind a NUL", std::string("/FontName /x def\0/FontMatrix [1 0 0 1 0 0] def", 46), t1_matrix_no_key, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Starts at -1, so an entry the reader failed to set does not pass as a 0 or a 0.001.
        double m[6] = {-1, -1, -1, -1, -1, -1};
        EXPECT_EQ(t1_font_matrix(c.text, m[0], m[1], m[2], m[3], m[4], m[5]), c.status) << c.what;
        if (c.status == 0) {
            EXPECT_DOUBLE_EQ(m[0], c.a) << c.what;
            EXPECT_DOUBLE_EQ(m[3], c.d) << c.what;
            EXPECT_DOUBLE_EQ(m[2], c.c) << c.what;
        }
    }
}

TEST(FontValues, TextAndByteSearch)
{
    // 99 is no position in these texts, so it shows whether a search wrote to position.
    size_t position = 99;
    // The result is the length of the match, 5, and position gets its offset, 4. A failed search
    // returns 0 and leaves position alone.
    EXPECT_EQ(find_text("abc hires def", "hires", position), 5u);
    EXPECT_EQ(position, 4u);
    position = 99;
    EXPECT_EQ(find_text("abc hires", "hires", position), 0u);  // would end at the text's end
    EXPECT_EQ(position, 99u);
    // The view covers all 10 bytes, but the search ends at the NUL at offset 2.
    EXPECT_EQ(find_text(std::string_view("ab\0hires x", 10), "hires", position), 0u);

    std::string data("xx\0/StdHW [1]", 13);
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.data());
    // Unlike find_text, the byte search goes on past a NUL: the key starts at offset 3, right
    // behind it.
    EXPECT_EQ(find_bytes(bytes, data.size(), "/StdHW", 6), bytes + 3);
    EXPECT_EQ(find_bytes(bytes, data.size(), "/StdVW", 6), nullptr);
    // The key fills offsets 3 to 8, so with 5 bytes given it does not fit and must not be matched
    // in part.
    EXPECT_EQ(find_bytes(bytes, 5, "/StdHW", 6), nullptr);
}

TEST(FontValues, CollectStems)
{
    // 20 30 hstem, 1 3 callothersubr (no stem), 5 100000 vstem (a 5-byte number), escape, -300 50 hstem.
    std::string cs = cs_number(20) + cs_number(30) + cs_op(1) + cs_number(1) + cs_number(3) + cs_op(48) +
                     cs_number(5) + cs_number(100000) + cs_op(3) + cs_op(32) + cs_number(-300) + cs_number(50) +
                     cs_op(1) + cs_op(11);
    t1_subr_stems stems;
    CollectStems(reinterpret_cast<const uint8_t *>(cs.data()), static_cast<int32_t>(cs.size()), stems);
    using pair = std::array<int32_t, 2>;
    // Stems are kept in the order they occur, as the two numbers in front of the operator: {20,
    // 30} stays as written and does not become the edges 20 and 50. Negative positions are kept
    // too.
    EXPECT_EQ(stems.hstems, (std::vector<pair>{{20, 30}, {-300, 50}}));
    EXPECT_EQ(stems.vstems, (std::vector<pair>{{5, 100000}}));

    // A number cut off at the end adds nothing and reads nothing behind the bytes.
    std::string cut = cs_number(20) + cs_number(30) + cs_op(1) + std::string("\xff\x00", 2);
    // 0xff announces four more bytes and only one follows; the stem completed before it must
    // survive.
    t1_subr_stems partial;
    CollectStems(reinterpret_cast<const uint8_t *>(cut.data()), static_cast<int32_t>(cut.size()), partial);
    EXPECT_EQ(partial.hstems.size(), 1u);
}
