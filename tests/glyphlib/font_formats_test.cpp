// The format codes' two case rules: the handles take a code in any case, the block layer's codec
// choice only as named or wholly upper case.
#include "ff/qkvtfffileformat.h"
#include "glyphlib/font_formats.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

namespace format = glyphlib::format;

struct case_rule_case {
    std::string_view text;
    std::string_view code;
    bool any_case;
    bool one_case;
};

const case_rule_case case_rule_cases[] = {
    {"tv", format::block_torvek, true, true},
    {"TV", format::block_torvek, true, true},
    {"Tv", format::block_torvek, true, false},
    {"tV", format::block_torvek, true, false},
    {"be", format::block_torvek, false, false},
    {"t", format::block_torvek, false, false},
    {"tvx", format::block_torvek, false, false},
    {"", format::block_torvek, false, false},
    // Blank-padded one-letter codes and bytes beside the letters never match.
    {"t ", format::block_torvek, false, false},
    {"\xd4v", format::block_torvek, false, false},
    {"II", format::chunked_torvek, true, true},
    {"iI", format::chunked_torvek, true, false},
    {"SC", format::block_sc, true, true},
};

TEST(FontFormats, CaseRules)
{
    for (const case_rule_case &c : case_rule_cases) {
        EXPECT_EQ(c.any_case, format::is_code_any_case(c.text, c.code)) << c.text << " " << c.code;
        EXPECT_EQ(c.one_case, format::is_code_one_case(c.text, c.code)) << c.text << " " << c.code;
    }
}

TEST(FontFormats, CodesAreDistinctLowerCaseLetterPairs)
{
    const std::string_view codes[] = {format::block_bezier,   format::block_torvek,   format::block_sc,
                                      format::block_ro,       format::block_sb,       format::chunked_bezier,
                                      format::chunked_torvek};
    for (size_t i = 0; i < std::size(codes); ++i) {
        ASSERT_EQ(format::code_chars, codes[i].size()) << codes[i];
        for (char c : codes[i])
            EXPECT_TRUE(c >= 'a' && c <= 'z') << codes[i];
        for (size_t j = i + 1; j < std::size(codes); ++j)
            EXPECT_FALSE(format::is_code_any_case(codes[i], codes[j])) << codes[i] << " " << codes[j];
    }
}

// The node model cannot include the glyph library (it sits beside it, on the framework alone), so
// its suffix table restates the codes; the suffix of each storage format must be the code the
// library opens that format with.
TEST(FontFormats, NodeModelSuffixesAreTheLibraryCodes)
{
    struct pair {
        int node_code;
        std::string_view library_code;
    };
    const pair pairs[] = {
        {QKVTffFileFormat::BlockBezier, format::block_bezier},
        {QKVTffFileFormat::BlockTorvek, format::block_torvek},
        {QKVTffFileFormat::BlockSc, format::block_sc},
        {QKVTffFileFormat::ChunkedBezier, format::chunked_bezier},
        {QKVTffFileFormat::ChunkedTorvek, format::chunked_torvek},
    };
    for (const pair &p : pairs) {
        ASSERT_TRUE(QKVTffFileFormat::isStorageFont(p.node_code));
        ASSERT_NE(nullptr, QKVTffFileFormat::suffixOf(p.node_code));
        EXPECT_EQ(p.library_code, QKVTffFileFormat::suffixOf(p.node_code)) << p.node_code;
    }
}

} // namespace
