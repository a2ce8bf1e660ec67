// The format table: its two case rules (the handles take a code in any case, the block layer's
// codec choice only as named or wholly upper case), its rows, and the node model's copy of its codes.
#include "ff/qkvtfffileformat.h"
#include "glyphlib/font_formats.h"
#include "glyphlib/font_header_words.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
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

// Every row is found by its code in the cases each rule takes, and only the handles' formats by a
// handle.
TEST(FontFormats, EveryRowIsFoundByItsCode)
{
    for (const format::format_row &row : format::formats) {
        SCOPED_TRACE(std::string(row.code));
        ASSERT_EQ(format::code_chars, row.code.size());
        const std::string upper = {format::upper(row.code[0]), format::upper(row.code[1])};
        const std::string mixed = {format::upper(row.code[0]), row.code[1]};
        EXPECT_EQ(&row, format::find_any_case(row.code));
        EXPECT_EQ(&row, format::find_any_case(upper));
        EXPECT_EQ(&row, format::find_any_case(mixed));
        EXPECT_EQ(&row, format::find_one_case(row.code));
        EXPECT_EQ(&row, format::find_one_case(upper));
        EXPECT_EQ(nullptr, format::find_one_case(mixed));
        EXPECT_EQ(row.suffix.empty() ? nullptr : &row, format::find_handle_format(mixed));
        EXPECT_EQ(nullptr, format::find_any_case(row.code.substr(0, 1)));
        EXPECT_EQ(nullptr, format::find_any_case(std::string(row.code) + " "));
    }
    for (std::string_view text : {"", "  ", "xx", "t", "tx", "b"})
        EXPECT_EQ(nullptr, format::find_any_case(text)) << text;
}

// A conversion makes a digitization for exactly the codes whose characters are digitizations, in
// any case; a code of no format gives the cubic outline.
TEST(FontFormats, DigitizationCodesAreTheDigitizationRows)
{
    for (const format::format_row &row : format::formats) {
        const bool digitization = row.kind == format::characters::digitization;
        const std::string upper = {format::upper(row.code[0]), format::upper(row.code[1])};
        EXPECT_EQ(digitization, format::is_digitization(row.code)) << row.code;
        EXPECT_EQ(digitization, format::is_digitization(upper)) << upper;
    }
    for (std::string_view text : {"", "t", "tx", "t ", "tvx", "be"})
        EXPECT_FALSE(format::is_digitization(text)) << text;
}

// The rows the handles open are the five the font handles name a question for, each on its layer.
TEST(FontFormats, HandleFormatsAreTheFiveOfTheHandles)
{
    struct handle_case {
        std::string_view code;
        format::file_layer layer;
        format::characters kind;
    };
    const handle_case cases[] = {
        {format::block_bezier, format::file_layer::block, format::characters::bezier_outline},
        {format::block_torvek, format::file_layer::block, format::characters::digitization},
        {format::block_sc, format::file_layer::block, format::characters::runs},
        {format::chunked_bezier, format::file_layer::chunked, format::characters::bezier_outline},
        {format::chunked_torvek, format::file_layer::chunked, format::characters::digitization},
    };
    size_t opened = 0;
    for (const format::format_row &row : format::formats)
        opened += row.suffix.empty() ? 0 : 1;
    EXPECT_EQ(std::size(cases), opened);
    for (const handle_case &c : cases) {
        const format::format_row *row = format::find_handle_format(c.code);
        ASSERT_NE(nullptr, row) << c.code;
        EXPECT_EQ(c.code, row->suffix);
        EXPECT_EQ(c.layer, row->layer) << c.code;
        EXPECT_EQ(c.kind, row->kind) << c.code;
    }
}

TEST(FontFormats, ChunkedFontsCarryTheUpperCaseTorvekCodeInTheirHeaderWords)
{
    static_assert(format::code_chars == static_cast<size_t>(glyphlib::header::format_id_chars));
    EXPECT_EQ("TV", std::string(format::chunked_header_code.data(), format::code_chars));
}

// The node model cannot include the glyph library (it sits beside it, on the framework alone), so
// its format table restates the codes: each of its glyph data library formats has the suffix of a
// row the handles open, on the layer and with the characters its name says, and each such row has
// its format there.
TEST(FontFormats, NodeModelSuffixesAreTheLibraryCodes)
{
    struct pair {
        int node_code;
        format::file_layer layer;
        format::characters kind;
    };
    const pair pairs[] = {
        {QKVTffFileFormat::BlockBezier, format::file_layer::block, format::characters::bezier_outline},
        {QKVTffFileFormat::BlockTorvek, format::file_layer::block, format::characters::digitization},
        {QKVTffFileFormat::BlockSc, format::file_layer::block, format::characters::runs},
        {QKVTffFileFormat::ChunkedBezier, format::file_layer::chunked, format::characters::bezier_outline},
        {QKVTffFileFormat::ChunkedTorvek, format::file_layer::chunked, format::characters::digitization},
    };
    size_t storage = 0;
    for (const QKVTffFileFormat::Format &node_format : QKVTffFileFormat::formats) {
        const bool from_library = format::find_handle_format(node_format.suffix) != nullptr;
        EXPECT_EQ(from_library, QKVTffFileFormat::isStorageFont(node_format.code)) << node_format.suffix;
        if (node_format.otherSuffix != nullptr)
            EXPECT_EQ(nullptr, format::find_any_case(node_format.otherSuffix)) << node_format.otherSuffix;
        storage += from_library ? 1 : 0;
    }
    EXPECT_EQ(std::size(pairs), storage);
    for (const pair &p : pairs) {
        ASSERT_TRUE(QKVTffFileFormat::isStorageFont(p.node_code));
        ASSERT_NE(nullptr, QKVTffFileFormat::suffixOf(p.node_code));
        const format::format_row *row = format::find_handle_format(QKVTffFileFormat::suffixOf(p.node_code));
        ASSERT_NE(nullptr, row) << p.node_code;
        EXPECT_EQ(row->code, QKVTffFileFormat::suffixOf(p.node_code));
        EXPECT_EQ(p.layer, row->layer) << p.node_code;
        EXPECT_EQ(p.kind, row->kind) << p.node_code;
    }
    for (const format::format_row &row : format::formats) {
        if (row.suffix.empty())
            continue;
        const int node_code = QKVTffFileFormat::codeOfSuffix(std::string(row.suffix).c_str());
        EXPECT_TRUE(QKVTffFileFormat::isStorageFont(node_code)) << row.code;
    }
}

// Section 1 runs from its length word through the change date; its length word is what a block
// font's byte order is told by.
TEST(FontHeaderWords, SectionOneIsFiftyFiveWords)
{
    EXPECT_EQ(55, glyphlib::header::section1_words);
    EXPECT_EQ(glyphlib::header::word_change_date + glyphlib::header::date_words,
              glyphlib::header::word_section1 + glyphlib::header::section1_words);
}

} // namespace
