// Charstring decoder: outlines, widths, hints, accented characters, flex and the decoder's limits, on
// charstrings written as text and assembled here.
#include "engine/t1_charstring.h"
#include "engine/t1_font_reader.h"

#include "tests/engine/engine_test_support.h"
#include "tests/engine/hostile_type1_fonts.h"
#include "engine/t1_font_loader.h"
#include "engine/t1_font_values.h"
#include "engine/t1_private_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Turns "50 500 hsbw 0 0 rmoveto ..." into charstring bytes. Besides numbers and operator names it
// takes escN (escape N), opN (operator byte N) and byteN (one raw byte).
std::vector<uint8_t> assemble(const std::string &text)
{
    static const std::map<std::string, std::vector<uint8_t>> ops = {
        {"hstem", {1}},         {"vstem", {3}},           {"vmoveto", {4}},     {"rlineto", {5}},
        {"hlineto", {6}},       {"vlineto", {7}},         {"rrcurveto", {8}},   {"closepath", {9}},
        {"callsubr", {10}},     {"return", {11}},         {"hsbw", {13}},       {"endchar", {14}},
        {"rmoveto", {21}},      {"hmoveto", {22}},        {"vhcurveto", {30}},  {"hvcurveto", {31}},
        {"dotsection", {12, 0}}, {"vstem3", {12, 1}},     {"hstem3", {12, 2}},  {"seac", {12, 6}},
        {"sbw", {12, 7}},       {"div", {12, 12}},        {"callothersubr", {12, 16}}, {"pop", {12, 17}},
        {"setcurrentpoint", {12, 33}},
    };
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (const auto it = ops.find(token); it != ops.end()) {
            out.insert(out.end(), it->second.begin(), it->second.end());
        } else if (token.rfind("esc", 0) == 0) {
            out.push_back(12);
            out.push_back(static_cast<uint8_t>(std::stoi(token.substr(3))));
        } else if (token.rfind("op", 0) == 0) {
            out.push_back(static_cast<uint8_t>(std::stoi(token.substr(2))));
        } else if (token.rfind("byte", 0) == 0) {
            out.push_back(static_cast<uint8_t>(std::stoi(token.substr(4))));
        } else {
            const long v = std::stol(token);
            if (v >= -107 && v <= 107) {
                out.push_back(static_cast<uint8_t>(v + 139));
            } else if (v >= 108 && v <= 1131) {
                out.push_back(static_cast<uint8_t>((v - 108) / 256 + 247));
                out.push_back(static_cast<uint8_t>((v - 108) % 256));
            } else if (v <= -108 && v >= -1131) {
                out.push_back(static_cast<uint8_t>((-v - 108) / 256 + 251));
                out.push_back(static_cast<uint8_t>((-v - 108) % 256));
            } else {
                const auto u = static_cast<uint32_t>(static_cast<int32_t>(v));
                out.insert(out.end(), {255, static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
                                       static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)});
            }
        }
    }
    return out;
}

using pt = std::tuple<int32_t, int32_t, int32_t>;  // x, y, code

// A font record built from charstring text, with the run's point store, stem table and hint arrays.
class decoder : public testing::Test {
protected:
    void subr(int32_t number, const std::string &text)
    {
        subrs_.push_back({number, assemble(text)});
        // An empty Subr still has its place in the font's bytes.
        subrs_.back().bytes.reserve(1);
        built_ = false;
    }
    int32_t glyph(const std::string &name, int16_t code, const std::string &text)
    {
        glyphs_.push_back({name, code, assemble(text)});
        built_ = false;
        return static_cast<int32_t>(glyphs_.size()) - 1;
    }
    void stems(int32_t number, std::vector<std::array<int32_t, 2>> h, std::vector<std::array<int32_t, 2>> v)
    {
        if (stem_table_.size() <= static_cast<std::size_t>(number)) stem_table_.resize(number + 1);
        stem_table_[number] = t1_subr_stems{number, std::move(h), std::move(v)};
    }
    // Builds the record over the texts given so far (they must not change afterwards).
    void build()
    {
        font_ = t1_font{};
        font_.subr_count = std::max<int32_t>(static_cast<int32_t>(subrs_.size()), 3);
        font_.subrs.assign(font_.subr_count, t1_subr{});
        for (std::size_t i = 0; i < subrs_.size(); ++i)
            font_.subrs[i] = t1_subr{subrs_[i].bytes.data(), subrs_[i].number,
                                     static_cast<int32_t>(subrs_[i].bytes.size())};
        for (const auto &g : glyphs_) {
            t1_charstring_entry e;
            e.data = g.bytes.data();
            e.length = static_cast<int32_t>(g.bytes.size());
            std::snprintf(e.name, sizeof e.name, "%s", g.name.c_str());
            e.present = 1;
            e.standard_code = g.code;
            font_.charstrings.push_back(e);
        }
        font_.charstring_count = font_.stored_count = font_.named_count = static_cast<int16_t>(glyphs_.size());
        store_.assign(t1_point_store_size, t1_point{});
        font_.points = store_.data();
        font_.point_capacity = t1_point_store_size;
        if (stem_table_.size() < static_cast<std::size_t>(font_.subr_count)) stem_table_.resize(font_.subr_count);
        ASSERT_EQ(t1_allocate_hints(hints_, t1_hint_capacity), 0);
        built_ = true;
    }
    int16_t run(int32_t index, int flex = t1_flex_on, int mode = t1_hint_replacement,
                int32_t capacity = t1_hint_capacity)
    {
        if (!built_) build();
        t1_init_char_header(header_);
        return t1_run_charstring(index, header_, font_, flex, mode, stem_table_, hints_, capacity);
    }
    // Decodes a charstring given as text as the only glyph of a fresh font.
    int16_t run_text(const std::string &text, int flex = t1_flex_on)
    {
        glyphs_.clear();
        built_ = false;
        return run(glyph("g", -1, text), flex);
    }
    std::vector<pt> points() const
    {
        std::vector<pt> out;
        for (int i = 0; i < font_.point_count; ++i) out.emplace_back(store_[i].x, store_[i].y, store_[i].code);
        return out;
    }
    int32_t width() const { return header_.values[t1_header_width]; }

    struct subr_text {
        int32_t number;
        std::vector<uint8_t> bytes;
    };
    struct glyph_text {
        std::string name;
        int16_t code;
        std::vector<uint8_t> bytes;
    };
    std::vector<subr_text> subrs_;
    std::vector<glyph_text> glyphs_;
    std::vector<t1_subr_stems> stem_table_;
    std::vector<t1_point> store_;
    t1_font font_;
    t1_hint_output hints_;
    t1_char_header header_;
    bool built_ = false;
};

const std::string square = "50 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar";
const std::vector<pt> square_points = {{50, 0, 12}, {150, 0, 13}, {150, 100, 13}, {50, 0, 13}};

TEST(charstring_header, InitSetsTheFixedValues)
{
    t1_char_header h;
    h.values.fill(7);
    EXPECT_EQ(t1_init_char_header(h), 0);
    for (int i = 0; i < t1_char_header_size; ++i)
        EXPECT_EQ(h.values[i], i == 2 ? 3 : i == 5 ? 12 : i == 16 ? 1 : 0) << "value " << i;
}

TEST_F(decoder, SquareWithClosepath)
{
    ASSERT_EQ(run_text(square), 0);
    EXPECT_EQ(points(), square_points);
    EXPECT_EQ(width(), 500);
    EXPECT_EQ(header_.values[t1_header_width_copy], 500);
    EXPECT_EQ(font_.contour_count, 1);
}

struct outline_case {
    const char *name;
    std::string text;
    std::vector<pt> expected;
    int16_t contours;
};

TEST_F(decoder, OutlineOperators)
{
    const std::vector<outline_case> cases = {
        {"closing line already on the start: no copy",
         "0 0 hsbw 10 10 rmoveto 100 0 rlineto 0 100 rlineto -100 -100 rlineto closepath endchar",
         {{10, 10, 12}, {110, 10, 13}, {110, 110, 13}, {10, 10, 13}}, 1},
        {"two movetos: the lone point goes", "0 0 hsbw 5 5 rmoveto 10 0 rmoveto 0 7 rlineto endchar",
         {{15, 5, 12}, {15, 12, 13}}, 0},
        {"moveto on a two-point contour drops only its last point",
         "0 0 hsbw 0 0 rmoveto 10 0 rlineto 0 10 rmoveto endchar", {{0, 0, 12}, {10, 10, 12}}, 0},
        {"moveto on a longer open contour closes it",
         "0 0 hsbw 0 0 rmoveto 10 0 rlineto 0 10 rlineto 50 50 rmoveto endchar",
         {{0, 0, 12}, {10, 0, 13}, {10, 10, 13}, {0, 0, 13}, {60, 60, 12}}, 1},
        {"endchar leaves an open contour open", "0 0 hsbw 0 0 rmoveto 10 0 rlineto 0 10 rlineto endchar",
         {{0, 0, 12}, {10, 0, 13}, {10, 10, 13}}, 0},
        {"rrcurveto", "0 0 hsbw 0 0 rmoveto 1 2 3 4 5 6 rrcurveto endchar",
         {{0, 0, 12}, {1, 2, 14}, {4, 6, 14}, {9, 12, 15}}, 0},
        {"vhcurveto and hvcurveto", "0 0 hsbw 0 0 rmoveto 10 20 30 40 vhcurveto 1 2 3 4 hvcurveto endchar",
         {{0, 0, 12}, {0, 10, 14}, {20, 40, 14}, {60, 40, 15}, {61, 40, 14}, {63, 43, 14}, {63, 47, 15}}, 0},
        {"hmoveto vmoveto hlineto vlineto", "7 0 hsbw 3 hmoveto 4 vmoveto 5 hlineto 6 vlineto endchar",
         {{10, 4, 12}, {15, 4, 13}, {15, 10, 13}}, 0},
        {"closepath leaves the current point at the last point drawn",
         "66 222 hsbw 84 524 rmoveto -83 hlineto -524 vlineto 83 hlineto closepath "
         "729 vmoveto -84 hlineto -105 vlineto 84 hlineto closepath endchar",
         {{150, 524, 12}, {67, 524, 13}, {67, 0, 13}, {150, 0, 13}, {150, 524, 13},
          {150, 729, 12}, {66, 729, 13}, {66, 624, 13}, {150, 624, 13}, {150, 729, 13}}, 2},
        {"closepath before any point only counts", "0 0 hsbw closepath endchar", {}, 1},
        {"hints and passed-over operators draw nothing",
         "0 0 hsbw 1 2 hstem 3 4 vstem dotsection 1 2 3 4 5 6 vstem3 1 2 3 4 5 6 hstem3 pop "
         "1 2 setcurrentpoint 0 0 rmoveto 1 1 rlineto endchar",
         {{0, 0, 12}, {1, 1, 13}}, 0},
        {"a 5-byte number counts with its low 16 bits", "0 0 hsbw 100000 0 rmoveto endchar",
         {{-31072, 0, 12}}, 0},
        {"coordinates wrap as 16-bit values", "0 0 hsbw 32767 0 rmoveto 1 0 rlineto endchar",
         {{32767, 0, 12}, {-32768, 0, 13}}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run_text(c.text), 0);
        EXPECT_EQ(points(), c.expected);
        EXPECT_EQ(font_.contour_count, c.contours);
    }
}

TEST_F(decoder, DivLeavesTheQuotientForTheNextOperator)
{
    // Latin Modern writes widths this way: 8125 / 9 = 902.78.
    ASSERT_EQ(run_text("32 8125 9 div hsbw 0 0 rmoveto endchar"), 0);
    EXPECT_EQ(width(), 903);
    EXPECT_EQ(points(), (std::vector<pt>{{32, 0, 12}}));

    // A 5-byte numerator keeps its whole value; a rounded quotient can serve as a coordinate.
    ASSERT_EQ(run_text("0 100000 100 div hsbw 0 0 rmoveto 7 2 div -7 2 div rlineto endchar"), 0);
    EXPECT_EQ(width(), 1000);
    EXPECT_EQ(points(), (std::vector<pt>{{0, 0, 12}, {4, -3, 13}}));

    // Chained divisions work on the exact quotients.
    ASSERT_EQ(run_text("0 1000 3 div 3 div hsbw endchar"), 0);
    EXPECT_EQ(width(), 111);
}

// One operator at a time on a record the caller holds: each reads the record's operands and leaves
// its effect there (the stack of div, the cursor of a call and its return, the points).
TEST_F(decoder, OneOperatorRunsOnTheRecordItsCallerHolds)
{
    subr(0, "0 100 rlineto return");
    glyph("g", -1, "endchar");
    build();
    t1_init_char_header(header_);
    const auto code = [](const char *name) {
        const std::vector<uint8_t> bytes = assemble(name);
        return bytes.size() == 2 ? 32 + bytes[1] : bytes[0];
    };
    t1_decoder d(font_, header_, hints_, stem_table_, t1_flex_off, t1_hint_replacement);
    const auto op = [&](std::vector<double> operands, const char *name) {
        std::copy(operands.begin(), operands.end(), d.operands.begin());
        d.operand_count = static_cast<int32_t>(operands.size());
        const int16_t status = t1_charstring_op(d, code(name));
        if (std::string(name) != "div") {
            t1_clear_args(d.operands);
            d.operand_count = 0;
        }
        return status;
    };
    ASSERT_EQ(op({50, 500}, "hsbw"), 0);
    EXPECT_EQ(width(), 500);
    ASSERT_EQ(op({7, 2}, "div"), 0);
    EXPECT_EQ(d.operand_count, 1);
    EXPECT_EQ(d.operands[0], 3.5);
    ASSERT_EQ(op({0, 0}, "rmoveto"), 0);

    const uint8_t caller[] = {14};
    d.cursor = t1_cursor{caller, 1, 1};
    ASSERT_EQ(op({0}, "callsubr"), 0);
    EXPECT_EQ(d.depth, 1);
    EXPECT_EQ(d.cursor.data, font_.subrs[0].data);
    ASSERT_EQ(op({0, 100}, "rlineto"), 0);
    ASSERT_EQ(op({}, "return"), 0);
    EXPECT_EQ(d.depth, 0);
    EXPECT_EQ(d.cursor.data, caller);
    EXPECT_EQ(op({}, "return"), t1_status_return_underflow);

    ASSERT_EQ(op({}, "endchar"), 0);
    EXPECT_EQ(points(), (std::vector<pt>{{50, 0, 12}, {50, 100, 13}}));
}

// The current point keeps the fractions of div; only the stored points are rounded (halves
// upward). Rounding each move instead drifted a unit off, and closepath added a closing point.
TEST_F(decoder, FractionalMovesAddUpExactly)
{
    struct Case {
        const char *name;
        std::string text;
        std::vector<pt> expected;
    };
    const std::string third = " 200 3 div";
    const std::string minus_third = " -200 3 div";
    const std::vector<Case> cases = {
        {"thirds back to the start",
         "20 500 hsbw 0 0 rmoveto" + third + " 0 rlineto" + third + " 0 rlineto" + third + " 0 rlineto 200 vlineto" +
             minus_third + minus_third + " rlineto" + minus_third + minus_third + " rlineto" + minus_third +
             minus_third + " rlineto closepath endchar",
         {{20, 0, 12}, {87, 0, 13}, {153, 0, 13}, {220, 0, 13}, {220, 200, 13}, {153, 133, 13}, {87, 67, 13},
          {20, 0, 13}}},
        {"halves round upward",
         "0 500 hsbw 1 2 div 1 2 div rmoveto 100 hlineto 0 -1 rlineto -1 2 div 300 rlineto closepath endchar",
         {{1, 1, 12}, {101, 1, 13}, {101, 0, 13}, {100, 300, 13}, {1, 1, 13}}},
        {"the next contour starts from the exact last point",
         "0 0 hsbw 1 3 div 0 rmoveto 0 10 rlineto 10 0 rlineto closepath 1 3 div 0 rmoveto 0 1 rlineto endchar",
         {{0, 0, 12}, {0, 10, 13}, {10, 10, 13}, {0, 0, 13}, {11, 10, 12}, {11, 11, 13}}},
        {"curves and a sidebearing from div",
         "1 2 div 500 hsbw 0 0 rmoveto 100 3 div 0 100 3 div 100 3 div 0 100 3 div rrcurveto endchar",
         {{1, 0, 12}, {34, 0, 14}, {67, 33, 14}, {67, 67, 15}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run_text(c.text), 0);
        EXPECT_EQ(points(), c.expected);
    }
}

TEST_F(decoder, SbwStartsTheCharacterLikeHsbw)
{
    const int32_t first = glyph("a", -1, square);
    const int32_t second = glyph("b", -1, "10 20 600 0 sbw 0 0 rmoveto 5 0 rlineto endchar");
    ASSERT_EQ(run(first), 0);
    ASSERT_EQ(run(second), 0);
    EXPECT_EQ(points(), (std::vector<pt>{{10, 20, 12}, {15, 20, 13}}));
    EXPECT_EQ(width(), 600);
}

TEST_F(decoder, AccentedCharacterComposesBaseAndAccent)
{
    glyph("A", 65, "20 600 hsbw 0 0 rmoveto 300 0 rlineto 0 500 rlineto closepath endchar");
    glyph("acute", 194, "30 300 hsbw 0 600 rmoveto 50 50 rlineto endchar");
    const int32_t aacute = glyph("Aacute", -1, "15 650 hsbw 30 100 80 65 194 seac");
    ASSERT_EQ(run(aacute), 0);
    // The accent starts at (adx + current x, ady) = (100 + 15, 80); its own hsbw is not applied.
    EXPECT_EQ(points(), (std::vector<pt>{{20, 0, 12}, {320, 0, 13}, {320, 500, 13}, {20, 0, 13},
                                         {115, 680, 12}, {165, 730, 13}}));
    EXPECT_EQ(width(), 600);
    EXPECT_EQ(font_.contour_count, 1);
}

TEST_F(decoder, NothingOfAFailedCharacterLeaksIntoTheNext)
{
    glyph("A", 65, "20 600 hsbw 0 0 rmoveto 300 0 rlineto esc20 endchar");
    glyph("acute", 194, "30 300 hsbw 0 600 rmoveto 50 50 rlineto endchar");
    const int32_t aacute = glyph("Aacute", -1, "15 650 hsbw 30 100 80 65 194 seac");
    const int32_t plain = glyph("a", -1, square);
    const int32_t open = glyph("b", -1, "0 0 hsbw 0 0 rmoveto 10 0 rlineto");
    const int32_t no_endchar = glyph("c", -1, "0 0 hsbw 0 0 rmoveto 7 0 rlineto 0 7 rlineto");
    ASSERT_EQ(run(aacute), t1_status_unknown_op);
    // Before, the pending accent ran at the plain character's endchar.
    ASSERT_EQ(run(plain), 0);
    EXPECT_EQ(points(), square_points);
    EXPECT_EQ(width(), 500);
    // Without endchar the counts are still this character's, and the open contour does not reach the next.
    ASSERT_EQ(run(open), 0);
    EXPECT_EQ(points(), (std::vector<pt>{{0, 0, 12}, {10, 0, 13}}));
    ASSERT_EQ(run(no_endchar), 0);
    EXPECT_EQ(points(), (std::vector<pt>{{0, 0, 12}, {7, 0, 13}, {7, 7, 13}}));
}

struct failure_case {
    const char *name;
    std::string text;
    int16_t status;
};

TEST_F(decoder, FailuresEndTheCharacterWithTheirStatus)
{
    subr(0, "0 callsubr return");         // calls itself without end
    subr(1, "1 0 rlineto return");
    // Subrs 11-29 each call the one below twice: 2^19 calls within the nesting limit.
    subr(10, "return");
    for (int n = 11; n < 30; ++n) subr(n, std::to_string(n - 1) + " callsubr " + std::to_string(n - 1) + " callsubr return");
    std::string many_numbers = "0 0 hsbw";
    for (int i = 0; i < t1_operand_capacity + 1; ++i) many_numbers += " 1";
    const std::vector<failure_case> cases = {
        {"unknown escape 18", "0 0 hsbw esc18 endchar", t1_status_unknown_op},
        {"unknown escape 32", "0 0 hsbw esc32 endchar", t1_status_unknown_op},
        {"unknown escape 34", "0 0 hsbw esc34 endchar", t1_status_unknown_op},
        {"callsubr of a number no slot holds", "0 0 hsbw 7 callsubr endchar", t1_status_no_subr},
        {"more operands than the stack holds", many_numbers, t1_status_operand_overflow},
        {"Subrs nested too deep", "0 0 hsbw 0 callsubr endchar", t1_status_subr_depth},
        {"return without a call", "0 0 hsbw return endchar", t1_status_return_underflow},
        {"escape as the last byte", "0 0 hsbw op12", t1_status_truncated},
        {"two-byte number cut off", "0 0 hsbw byte247", t1_status_truncated},
        {"five-byte number cut off", "0 0 hsbw byte255 byte0 byte0 byte1", t1_status_truncated},
        {"div by zero", "0 5 0 div hsbw endchar", t1_status_bad_div},
        {"div with one operand", "5 div hsbw endchar", t1_status_bad_div},
        {"seac without its base", "0 0 hsbw 0 0 0 99 98 seac", t1_status_seac},
        {"a Subr that keeps calling itself twice", "0 0 hsbw 29 callsubr endchar", t1_status_work_budget},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        glyphs_.clear();
        const int32_t bad = glyph("bad", -1, c.text);
        const int32_t good = glyph("good", -1, square);
        built_ = false;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run(bad), c.status);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        ASSERT_EQ(run(good), 0);
        EXPECT_EQ(points(), square_points);
    }
}

TEST_F(decoder, CallsubrIntoAnEmptySlotFails)
{
    // Three slots, only the first filled (with Subr 1): slots 1 and 2 are empty and hold number 0.
    subr(1, "return");
    const int32_t g = glyph("g", -1, "0 0 hsbw 1 callsubr 0 callsubr endchar");
    ASSERT_EQ(run(g, t1_flex_off), t1_status_no_subr);
}

// One operator run on a fresh record after "0 500 hsbw 10 10 rmoveto", with the operands given (a0
// first) and the count given (the number of operands when none is): what it leaves behind.
struct op_outcome {
    int16_t status = 0;
    std::vector<pt> points;
    int32_t width = 0;
    std::vector<std::array<int32_t, 3>> hints;  // type, position, width of the hints it added
    int32_t depth = 0;
    const uint8_t *cursor = nullptr;
    double x = 0;
    double y = 0;
    bool operator==(const op_outcome &o) const
    {
        return std::tie(status, points, width, hints, depth, cursor, x, y) ==
               std::tie(o.status, o.points, o.width, o.hints, o.depth, o.cursor, o.x, o.y);
    }
};

std::ostream &operator<<(std::ostream &out, const op_outcome &o)
{
    out << "status " << o.status << ", " << o.points.size() << " points, width " << o.width << ", "
        << o.hints.size() << " hints, depth " << o.depth << ", at " << o.x << " " << o.y;
    return out;
}

bool known_status(int16_t status)
{
    return status == 0 || (status >= t1_status_no_subr && status <= t1_status_bad_flex);
}

// Every operator code the decoder can meet: the bytes 0-31 (12 is the escape) and escapes 0-40, 255.
std::vector<int32_t> every_operator_code()
{
    std::vector<int32_t> codes;
    for (int32_t b = 0; b < 32; ++b)
        if (b != 12) codes.push_back(b);
    for (int32_t e = 0; e <= 40; ++e) codes.push_back(32 + e);
    codes.push_back(32 + 255);
    return codes;
}

// Operands each operator reads, a0 up; callsubr reads a3 when it closes a flex.
int32_t operands_read(int32_t code)
{
    switch (code) {
    case 4: case 6: case 7: case 22: return 1;
    case 1: case 3: case 5: case 13: case 21: case 32 + 33: return 2;
    case 10: case 30: case 31: case 32 + 7: return 4;
    case 32 + 6: return 5;
    case 8: case 32 + 1: case 32 + 2: return 6;
    default: return 0;
    }
}

class decoder_operators : public decoder {
protected:
    void SetUp() override
    {
        subr(0, "3 0 callothersubr pop pop setcurrentpoint return");
        subr(1, "0 1 callothersubr return");
        subr(2, "0 2 callothersubr return");
        subr(3, "1 0 rlineto return");
        for (int i = 0; i < 4; ++i) stems(i, {{1, 2}}, {});
        glyph("A", 65, "20 600 hsbw 0 0 rmoveto 300 0 rlineto endchar");
        glyph("acute", 194, "30 300 hsbw 0 600 rmoveto 50 50 rlineto endchar");
        build();
    }
    op_outcome op(int32_t code, const std::vector<double> &operands, std::optional<int32_t> count = std::nullopt)
    {
        t1_init_char_header(header_);
        t1_decoder d(font_, header_, hints_, stem_table_, t1_flex_on, t1_hint_replacement);
        static const uint8_t caller[] = {14};
        d.cursor = t1_cursor{caller, 1, 1};
        const auto run_one = [&d](int32_t c, const std::vector<double> &values, std::optional<int32_t> n) {
            t1_clear_args(d.operands);
            std::copy(values.begin(), values.end(), d.operands.begin());
            d.operand_count = n.value_or(static_cast<int32_t>(values.size()));
            return t1_charstring_op(d, c);
        };
        op_outcome out;
        // Hint replacement complains on the standard output about Subrs numbers it has no stems of.
        testing::internal::CaptureStdout();
        const int16_t start = run_one(13, {0, 500}, std::nullopt) | run_one(21, {10, 10}, std::nullopt);
        const int32_t hints_before = hints_.count;
        out.status = run_one(code, operands, count);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(start, 0);
        for (int i = 0; i < d.point_count; ++i) out.points.emplace_back(store_[i].x, store_[i].y, store_[i].code);
        out.width = header_.values[t1_header_width];
        for (int32_t k = hints_before; k < hints_.count; ++k)
            out.hints.push_back({hints_.type[k], hints_.position[k], hints_.width[k]});
        out.depth = d.depth;
        out.cursor = d.cursor.data;
        out.x = d.x;
        out.y = d.y;
        return out;
    }
};

// Operands that were not pushed read as 0, so an operator with too few of them does what it does
// with zeros in their place; an operand beyond the 16-bit range counts with its low 16 bits, so
// 1e300 counts as 0, and so do NaN and the infinities. None of them reads or writes outside the
// operand stack, whatever the count a caller gives (the sanitizers watch).
TEST_F(decoder_operators, EveryOperatorWithTooFewAndExtremeOperands)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double extremes[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300};
    for (const int32_t code : every_operator_code()) {
        SCOPED_TRACE(code);
        const int32_t n = operands_read(code);
        const std::vector<double> zeros(static_cast<std::size_t>(std::max(n, 1)), 0.0);
        const op_outcome with_zeros = op(code, zeros);
        for (int32_t k = 0; k < n; ++k) {
            std::vector<double> few(static_cast<std::size_t>(n), 0.0);
            for (int32_t i = 0; i < k; ++i) few[static_cast<std::size_t>(i)] = 7 + i;
            const op_outcome padded = op(code, few);
            few.resize(static_cast<std::size_t>(k));
            EXPECT_EQ(op(code, few), padded) << k << " of " << n << " operands";
        }
        for (const double extreme : extremes) {
            for (std::size_t i = 0; i < zeros.size(); ++i) {
                std::vector<double> values = zeros;
                values[i] = extreme;
                const op_outcome got = op(code, values);
                // div keeps its quotient whole, and callothersubr also counts from the top.
                if (code != 32 + 12 && code != 32 + 16)
                    EXPECT_EQ(got, with_zeros) << extreme << " as operand " << i;
                else
                    EXPECT_TRUE(known_status(got.status)) << extreme << " as operand " << i << ": " << got;
            }
            const op_outcome full = op(code, std::vector<double>(t1_operand_capacity, extreme));
            EXPECT_TRUE(known_status(full.status)) << extreme << " in every place: " << full;
        }
        for (const int32_t count : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1, -5,
                                    t1_operand_capacity + 1, 1000, std::numeric_limits<int32_t>::max()}) {
            const op_outcome got = op(code, std::vector<double>(t1_operand_capacity, 3.0), count);
            EXPECT_TRUE(known_status(got.status)) << "count " << count << ": " << got;
        }
    }
}

// The same operators in charstrings, with no operand, one, too few, and the extreme numbers a
// charstring can hold (5-byte numbers at both ends of 32 bits, a quotient of div).
TEST_F(decoder_operators, EveryOperatorInACharstring)
{
    const std::vector<std::string> operands = {"", "1 ", "1 2 ", "1 2 3 ", "-2147483648 ", "2147483647 ",
                                               "2147483647 2147483647 2147483647 -2147483648 -2147483648 ",
                                               "2147483647 3 div -2147483648 7 div "};
    for (const int32_t code : every_operator_code()) {
        const std::string op = code < 32 ? "op" + std::to_string(code) : "esc" + std::to_string(code - 32);
        for (const std::string &values : operands) {
            const std::string text = "0 500 hsbw 10 10 rmoveto " + values + op + " 5 5 rlineto endchar";
            glyphs_.resize(2);
            const int32_t g = glyph("g", -1, text);
            testing::internal::CaptureStdout();
            const int16_t status = run(g);
            testing::internal::GetCapturedStdout();
            EXPECT_TRUE(known_status(status)) << text << ": " << status;
            EXPECT_LE(font_.point_count, t1_point_store_size) << text;
        }
    }
}

// A Subr that runs off its end goes back to its caller: before, the character ended there with
// status 0 and lost the rest of its outline.
TEST_F(decoder, SubrEndingWithoutReturnGoesBackToItsCaller)
{
    subr(3, "");
    subr(4, "10 0 rlineto");
    subr(5, "4 callsubr 0 10 rlineto");
    subr(6, "0 0 rmoveto 300 0 rlineto");
    subr(7, "30 100 80 65 194 seac");
    glyph("A", 65, "20 600 hsbw 6 callsubr 0 500 rlineto closepath endchar");
    glyph("acute", 194, "30 300 hsbw 0 600 rmoveto 3 callsubr 50 50 rlineto endchar");
    const std::vector<pt> composed = {{20, 0, 12}, {320, 0, 13}, {320, 500, 13}, {20, 0, 13},
                                      {115, 680, 12}, {165, 730, 13}};
    const std::vector<outline_case> cases = {
        {"an empty Subr", "0 500 hsbw 3 callsubr 10 10 rmoveto 100 hlineto 100 vlineto -100 hlineto closepath endchar",
         {{10, 10, 12}, {110, 10, 13}, {110, 110, 13}, {10, 110, 13}, {10, 10, 13}}, 1},
        {"a Subr that draws", "0 0 hsbw 0 0 rmoveto 4 callsubr 0 10 rlineto closepath endchar",
         {{0, 0, 12}, {10, 0, 13}, {10, 10, 13}, {0, 0, 13}}, 1},
        {"nested Subrs, neither returning", "0 0 hsbw 0 0 rmoveto 5 callsubr -10 0 rlineto closepath endchar",
         {{0, 0, 12}, {10, 0, 13}, {10, 10, 13}, {0, 10, 13}, {0, 0, 13}}, 1},
        {"Subrs without return in the base and the accent", "15 650 hsbw 30 100 80 65 194 seac", composed, 1},
        {"seac in a Subr without return", "15 650 hsbw 7 callsubr", composed, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        glyphs_.resize(2);
        ASSERT_EQ(run(glyph("g", -1, c.text)), 0);
        EXPECT_EQ(points(), c.expected);
        EXPECT_EQ(font_.contour_count, c.contours);
    }
}

// hsbw in a Subr keeps the calls that led to it: the Subr goes back to its caller, with return or
// at its end, and the caller draws. Before, hsbw emptied the return stack, and the Subr's return
// had no caller: the square was refused with 1012.
TEST_F(decoder, HsbwInASubrKeepsItsCaller)
{
    subr(4, "");
    subr(5, "20 600 hsbw return");
    subr(6, "20 600 hsbw");
    subr(7, "20 600 hsbw 4 callsubr");
    subr(8, "5 callsubr return");
    const std::string outline = " 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar";
    for (const char *call : {"5 callsubr", "6 callsubr", "7 callsubr", "8 callsubr", "0 0 hsbw 5 callsubr"}) {
        SCOPED_TRACE(call);
        glyphs_.clear();
        ASSERT_EQ(run(glyph("g", -1, call + outline)), 0);
        EXPECT_EQ(points(), (std::vector<pt>{{20, 0, 12}, {120, 0, 13}, {120, 100, 13}, {20, 0, 13}}));
        EXPECT_EQ(width(), 600);
    }
}

// endchar ends the character wherever it stands: a character held wholly or partly in Subrs draws,
// whether the Subr holding endchar (or the seac that ends the character) has a return behind it or
// not, and whatever the caller would have run next. A Subr that runs out or returns after its
// hsbw goes back to its caller, as any Subr does (it was refused with 1012 while hsbw emptied the
// return stack).
TEST_F(decoder, CharactersHeldInSubrs)
{
    const std::string square = "0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath";
    subr(5, "50 500 hsbw " + square + " endchar");
    subr(6, "50 500 hsbw " + square + " endchar return");
    subr(7, square + " endchar");
    subr(8, square + " endchar return");
    subr(9, "50 500 hsbw 7 callsubr");
    subr(10, "50 500 hsbw 8 callsubr return");
    subr(11, "15 650 hsbw 30 100 80 65 194 seac");
    subr(12, "15 650 hsbw 30 100 80 65 194 seac return");
    subr(13, "30 100 80 65 194 seac");
    subr(14, "100 0 rlineto 15 callsubr");
    subr(15, "0 100 rlineto closepath endchar");
    subr(16, "50 500 hsbw");
    subr(17, "50 500 hsbw return");
    subr(18, "50 500 hsbw 0 0 rmoveto 100 0 rlineto");
    subr(19, "0 0 rmoveto 300 0 rlineto 0 500 rlineto closepath endchar");
    subr(20, "13 callsubr return");
    glyph("A", 65, "20 600 hsbw 0 0 rmoveto 300 0 rlineto 0 500 rlineto closepath endchar");
    glyph("B", 66, "20 600 hsbw 19 callsubr");
    glyph("acute", 194, "30 300 hsbw 0 600 rmoveto 50 50 rlineto 50 -50 rlineto closepath endchar");
    const std::vector<pt> drawn = {{50, 0, 12}, {150, 0, 13}, {150, 100, 13}, {50, 0, 13}};
    const std::vector<pt> composed = {{20, 0, 12},    {320, 0, 13},   {320, 500, 13},  {20, 0, 13},
                                      {115, 680, 12}, {165, 730, 13}, {215, 680, 13}, {115, 680, 13}};
    struct held_case {
        const char *name;
        std::string text;
        int16_t status;
        std::vector<pt> expected;
        int32_t width;
    };
    const std::vector<held_case> cases = {
        {"whole glyph in a Subr", "5 callsubr", 0, drawn, 500},
        {"whole glyph in a Subr, return after endchar", "6 callsubr", 0, drawn, 500},
        {"what the caller has behind the call is not run", "5 callsubr 99 callsubr", 0, drawn, 500},
        {"hsbw outside, outline and endchar in a Subr", "50 500 hsbw 7 callsubr 99 callsubr", 0, drawn, 500},
        {"hsbw outside, return after endchar", "50 500 hsbw 8 callsubr", 0, drawn, 500},
        {"hsbw in a Subr, endchar in the one it calls", "9 callsubr", 0, drawn, 500},
        {"hsbw in a Subr, endchar in the one it calls, returns", "10 callsubr", 0, drawn, 500},
        {"the outline split over nested Subrs", "50 500 hsbw 0 0 rmoveto 14 callsubr", 0, drawn, 500},
        {"hsbw and seac in a Subr", "11 callsubr", 0, composed, 600},
        {"hsbw and seac in a Subr, return after seac", "12 callsubr 99 callsubr", 0, composed, 600},
        {"seac in a Subr", "15 650 hsbw 13 callsubr 99 callsubr", 0, composed, 600},
        {"seac in a Subr called from a Subr", "15 650 hsbw 20 callsubr 99 callsubr", 0, composed, 600},
        {"the base's endchar in its Subr", "15 650 hsbw 30 100 80 66 194 seac", 0, composed, 600},
        {"hsbw in a Subr without endchar", "16 callsubr " + square + " endchar", 0, drawn, 500},
        {"hsbw in a Subr that returns", "17 callsubr " + square + " endchar", 0, drawn, 500},
        {"a Subr that draws after its hsbw and runs out", "18 callsubr", 0, {{50, 0, 12}, {150, 0, 13}}, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        glyphs_.resize(3);
        ASSERT_EQ(run(glyph("g", -1, c.text)), c.status);
        if (c.status != 0) continue;
        EXPECT_EQ(points(), c.expected);
        EXPECT_EQ(width(), c.width);
    }
}

// A base or accent is a charstring: its return has no caller either, also when a Subr holds the
// seac (the return once resumed that Subr in the middle of the composite).
TEST_F(decoder, ReturnInTheBaseOfASeacHeldByASubrFails)
{
    subr(7, "30 100 80 65 194 seac");
    glyph("A", 65, "20 600 hsbw 0 0 rmoveto 300 0 rlineto return endchar");
    glyph("acute", 194, "30 300 hsbw 0 600 rmoveto 50 50 rlineto endchar");
    EXPECT_EQ(run(glyph("g", -1, "15 650 hsbw 7 callsubr")), t1_status_return_underflow);
    glyphs_.resize(2);
    EXPECT_EQ(run(glyph("g", -1, "15 650 hsbw 30 100 80 65 194 seac")), t1_status_return_underflow);
}

// What a decoding leaves: status, outline, width, contours and hints.
struct decoded {
    int16_t status = 0;
    std::vector<pt> points;
    int32_t width = 0;
    int16_t contours = 0;
    std::vector<std::array<int32_t, 4>> hints;  // type, group, position, width
    int32_t groups = 0;
    bool operator==(const decoded &o) const
    {
        return std::tie(status, points, width, contours, hints, groups) ==
               std::tie(o.status, o.points, o.width, o.contours, o.hints, o.groups);
    }
};

std::ostream &operator<<(std::ostream &out, const decoded &d)
{
    return out << "status " << d.status << ", " << d.points.size() << " points, width " << d.width << ", "
               << d.contours << " contours, " << d.hints.size() << " hints in " << d.groups + 1 << " groups";
}

class decoder_in_subrs : public decoder_operators {
protected:
    decoded outcome(int32_t index)
    {
        testing::internal::CaptureStdout();
        decoded d;
        d.status = run(index);
        testing::internal::GetCapturedStdout();
        d.points = points();
        d.width = width();
        d.contours = font_.contour_count;
        for (int32_t k = 0; k < hints_.count; ++k)
            d.hints.push_back({hints_.type[k], hints_.group[k], hints_.position[k], hints_.width[k]});
        d.groups = hints_.group_counter;
        return d;
    }
    // code run inline, from a Subr that ends in return, and from one that runs off its end.
    std::array<decoded, 3> three_ways(const std::string &code, const std::string &before = "0 500 hsbw 10 10 rmoveto",
                                      const std::string &after = "5 5 rlineto 0 -50 rlineto closepath endchar")
    {
        subrs_.resize(4);
        subr(20, code + " return");
        subr(21, code);
        subr(22, "7 0 rlineto");
        glyphs_.resize(2);
        const int32_t inline_code = glyph("inline", -1, before + " " + code + " " + after);
        const int32_t with_return = glyph("with", -1, before + " 20 callsubr " + after);
        const int32_t without_return = glyph("without", -1, before + " 21 callsubr " + after);
        return {outcome(inline_code), outcome(with_return), outcome(without_return)};
    }
};

// Every operator run inside a Subr does what it does inline, whether the Subr ends in return or
// runs off its end; only return (which has no caller inline) differs, and then both Subrs the same
// way. hsbw and sbw keep the Subr's caller, as every operator but return does.
TEST_F(decoder_in_subrs, EveryOperatorInASubrWithAndWithoutReturn)
{
    struct code_case {
        const char *name;
        std::string code;
        int16_t in_subr;  // status from a Subr when it differs from inline, else -1
    };
    const std::string flex = "1 callsubr 50 0 rmoveto 2 callsubr -20 10 rmoveto 2 callsubr 20 0 rmoveto 2 callsubr "
                             "20 0 rmoveto 2 callsubr 20 0 rmoveto 2 callsubr 20 0 rmoveto 2 callsubr "
                             "20 -10 rmoveto 2 callsubr 50 210 0 0 callsubr";
    const std::vector<code_case> cases = {
        {"hstem", "5 10 hstem", -1},
        {"vstem", "5 10 vstem", -1},
        {"vmoveto", "20 vmoveto", -1},
        {"rmoveto", "20 30 rmoveto", -1},
        {"hmoveto", "20 hmoveto", -1},
        {"rlineto", "20 30 rlineto", -1},
        {"hlineto", "20 hlineto", -1},
        {"vlineto", "20 vlineto", -1},
        {"rrcurveto", "1 2 3 4 5 6 rrcurveto", -1},
        {"vhcurveto", "1 2 3 4 vhcurveto", -1},
        {"hvcurveto", "1 2 3 4 hvcurveto", -1},
        {"closepath", "closepath", -1},
        {"callsubr", "3 callsubr", -1},
        {"nested callsubr without return", "22 callsubr", -1},
        {"return", "return", 0},
        {"hsbw", "30 700 hsbw", -1},
        {"sbw", "30 5 700 0 sbw", -1},
        {"endchar", "endchar", -1},
        {"seac", "30 100 80 65 194 seac", -1},
        {"dotsection", "dotsection", -1},
        {"vstem3", "1 2 3 4 5 6 vstem3", -1},
        {"hstem3", "1 2 3 4 5 6 hstem3", -1},
        {"div", "50 4 div 0 rlineto", -1},
        {"hint replacement", "3 1 3 callothersubr pop", -1},
        {"flex", flex, -1},
        {"pop", "pop", -1},
        {"setcurrentpoint", "5 5 setcurrentpoint", -1},
        {"unknown escape", "esc20", -1},
        {"Subr that is not there", "99 callsubr", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [inline_code, with_return, without_return] = three_ways(c.code);
        EXPECT_EQ(with_return, without_return);
        if (c.in_subr < 0) {
            EXPECT_EQ(with_return, inline_code);
        } else {
            EXPECT_EQ(with_return.status, c.in_subr);
            EXPECT_NE(inline_code.status, c.in_subr) << inline_code;
        }
    }
}

// hsbw as the first thing a character runs: a Subr that starts the character, with or without
// return, goes back to the charstring, which draws as it does with hsbw inline.
TEST_F(decoder_in_subrs, CharacterStartedInASubr)
{
    const auto [inline_code, with_return, without_return] =
        three_ways("0 500 hsbw", "", "0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar");
    EXPECT_EQ(inline_code.status, 0);
    EXPECT_EQ(inline_code.points, (std::vector<pt>{{0, 0, 12}, {100, 0, 13}, {100, 100, 13}, {0, 0, 13}}));
    EXPECT_EQ(inline_code.width, 500);
    EXPECT_EQ(with_return, inline_code);
    EXPECT_EQ(without_return, inline_code);
}

// An outline of n points: a moveto and n - 1 lines.
std::string outline_of(int32_t n)
{
    std::string text = "0 0 rmoveto";
    text.reserve(static_cast<std::size_t>(n) * 12);
    for (int32_t i = 1; i < n; ++i) text += i % 2 ? " 1 0 rlineto" : " 0 1 rlineto";
    return text;
}

// Subrs and seac parts of every size up to the point store decode as the same outline does inline:
// code that runs once has no budget (a Subr of 6,000 lines, 18,008 bytes, was refused after 16,384).
TEST_F(decoder_in_subrs, SubrsAndSeacPartsOfEverySize)
{
    for (const int32_t n : {1, 2, 3, 100, 5461, 5462, 6001, 10000, 20000, t1_point_store_size - 5,
                            t1_point_store_size - 2, t1_point_store_size}) {
        SCOPED_TRACE(n);
        const auto [inline_code, with_return, without_return] = three_ways(outline_of(n), "0 500 hsbw", "endchar");
        ASSERT_EQ(inline_code.status, 0);
        ASSERT_EQ(inline_code.points.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(with_return, inline_code);
        EXPECT_EQ(without_return, inline_code);
        // The same outline, closed, as the base of a seac and as its accent: the part's own points,
        // then the other part's, the accent's moved to the accent origin (115, 80).
        if (n < 3 || n + 5 > t1_point_store_size) continue;
        glyphs_.clear();
        const std::string closed = outline_of(n) + " closepath endchar";
        const decoded large = outcome(glyph("A", 65, "20 600 hsbw " + closed));
        const decoded small = outcome(glyph("B", 66, "20 600 hsbw 0 0 rmoveto 0 50 rlineto 50 0 rlineto closepath endchar"));
        const decoded large_accent = outcome(glyph("ring", 202, "0 300 hsbw " + closed));
        glyph("acute", 194, "0 300 hsbw 0 600 rmoveto 50 50 rlineto closepath endchar");
        ASSERT_EQ(large.status, 0);
        ASSERT_EQ(large.points.size(), static_cast<std::size_t>(n) + 1);
        const auto moved = [](std::vector<pt> points) {
            for (auto &[x, y, code] : points) {
                x += 115;
                y += 80;
                (void)code;
            }
            return points;
        };
        const auto joined = [](std::vector<pt> a, const std::vector<pt> &b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        const decoded base = outcome(glyph("Aacute", -1, "15 650 hsbw 30 100 80 65 194 seac"));
        EXPECT_EQ(base.status, 0);
        EXPECT_EQ(base.width, 600);
        EXPECT_EQ(base.points, joined(large.points, {{115, 680, 12}, {165, 730, 13}, {115, 680, 13}}));
        const decoded accent = outcome(glyph("Bring", -1, "15 650 hsbw 30 100 80 66 202 seac"));
        EXPECT_EQ(accent.status, 0);
        EXPECT_EQ(accent.points, joined(small.points, moved(large_accent.points)));
    }
    // One point more than the store holds fails the same way in all three.
    const auto [inline_code, with_return, without_return] =
        three_ways(outline_of(t1_point_store_size + 1), "0 500 hsbw", "endchar");
    EXPECT_EQ(inline_code.status, t1_status_point_overflow);
    EXPECT_EQ(with_return, inline_code);
    EXPECT_EQ(without_return, inline_code);
}

// Code that runs again may run as long as it draws: an outline drawn by one Subr called five times
// decodes, and a Subr call tree (each calling the next twice) that draws a line for every seven
// tokens draws until the point store is full.
TEST_F(decoder_in_subrs, RepeatedSubrsWithinTheirBudget)
{
    subrs_.resize(4);
    subr(20, outline_of(5000).substr(std::string("0 0 rmoveto").size()) + " return");
    glyphs_.resize(2);
    const decoded five = outcome(glyph("five", -1, "0 500 hsbw 0 0 rmoveto 20 callsubr 20 callsubr 20 callsubr "
                                                  "20 callsubr 20 callsubr endchar"));
    EXPECT_EQ(five.status, 0);
    EXPECT_EQ(five.points.size(), 5u * 4999u + 1u);
    EXPECT_EQ(five.points.back(), (pt{5 * 2500, 5 * 2499, 13}));
    // Subrs 30-45 each calling the next twice, the last one drawing a line: 2^16 lines.
    for (int n = 30; n < 46; ++n) subr(n, std::to_string(n + 1) + " callsubr " + std::to_string(n + 1) + " callsubr");
    subr(46, "1 0 rlineto");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(glyph("tree", -1, "0 500 hsbw 0 0 rmoveto 30 callsubr endchar")).status,
              t1_status_point_overflow);
    // The same tree with a seac as its leaf: the first composite ends the character, whatever
    // calls are left.
    subrs_.pop_back();
    subr(46, "30 100 80 65 194 seac");
    const decoded composite = outcome(glyph("composites", -1, "0 500 hsbw 30 callsubr endchar"));
    EXPECT_EQ(composite.status, 0);
    // The base's open line of two points gives way to the accent's moveto.
    EXPECT_EQ(composite.points, (std::vector<pt>{{20, 0, 12}, {100, 680, 12}, {150, 730, 13}}));
    // A tree whose leaves run without drawing ends within the work a character may run at most.
    subrs_.pop_back();
    subr(46, "1 2 3 4 5 6 7 8 9 dotsection");
    const int32_t idle = glyph("idle", -1, "0 500 hsbw 30 callsubr endchar");
    build();  // a build starts the font's token count anew
    const int64_t tokens_before = font_.tokens_run;
    EXPECT_EQ(outcome(idle).status, t1_status_work_budget);
    EXPECT_LE(font_.tokens_run - tokens_before, t1_work_base + 40 * t1_work_per_byte + 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// text repeated count times, blank-separated.
std::string repeated(const std::string &text, int32_t count)
{
    std::string out;
    out.reserve((text.size() + 1) * static_cast<std::size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) out += " " + text;
    return out;
}

// The Subrs a font made the usual way holds (flex 0-2, an empty hint set 3, hint replacement 4),
// with their stem entries, and the costliest ways of drawing a point through them: every
// coordinate and stem a quotient of div, a call and return per segment, a flex in a Subr of its
// own, hint replacement through othersubr 3 before every segment, with its stems in the
// charstring, taken from a stem Subr as fonts' hint sets are, or stated by hstem3 and vstem3.
class costly_drawing : public decoder_in_subrs {
protected:
    struct path {
        const char *name;
        std::string code;  // one step, run from the character
        int32_t points;    // points one step adds
        int32_t groups;    // hint groups one step starts
        int32_t hints;     // hints one step states
    };
    void SetUp() override
    {
        subr(0, "3 0 callothersubr pop pop setcurrentpoint return");
        subr(1, "0 1 callothersubr return");
        subr(2, "0 2 callothersubr return");
        subr(3, "return");
        subr(4, "3 1 3 callothersubr pop callsubr return");
        for (int32_t n = 0; n < 5; ++n) stems(n, {}, {});
        subr(10, "3 2 div 1 2 div rlineto return");
        subr(12, "1 2 div 3 2 div 5 2 div 7 2 div 9 2 div 11 2 div rrcurveto return");
        subr(13, "1 callsubr" + repeated("21 2 div 1 2 div rmoveto 2 callsubr", 7) +
                     " 50 21 2 div 1 2 div 0 callsubr return");
        subr(14, "4 callsubr 1 2 div 41 2 div hstem 5 2 div 81 2 div vstem 10 callsubr return");
        // A hint set of four stems in a Subr of its own, named to othersubr 3 as fonts do.
        subr(15, "16 1 3 callothersubr pop callsubr 10 callsubr return");
        subr(16, "20 30 hstem 200 30 hstem 40 50 vstem 300 50 vstem return");
        stems(16, {{20, 30}, {200, 30}}, {{40, 50}, {300, 50}});
        // Hint replacement with an hstem3 and a vstem3, whose stems the decoder passes over.
        subr(17, "4 callsubr" + repeated("1 2 div", 6) + " hstem3" + repeated("3 2 div", 6) +
                     " vstem3 10 callsubr return");
    }
    const std::vector<path> paths = {
        {"a call and return per line", "10 callsubr", 1, 0, 0},
        {"a call and return per curve", "12 callsubr", 3, 0, 0},
        {"a flex in a Subr of its own", "13 callsubr", 6, 9, 0},
        {"hint replacement before every line", "14 callsubr", 1, 2, 2},
        {"a hint set of four stems before every line", "15 callsubr", 1, 2, 4},
        {"an hstem3 and a vstem3 before every line", "17 callsubr", 1, 2, 0},
    };
    // A closed contour of exactly points points drawn through p, the points a step of p does not
    // fill by calls per line.
    static std::string contour(const path &p, int32_t points)
    {
        const int32_t steps = (points - 2) / p.points;
        return "0 0 rmoveto" + repeated(p.code, steps) + repeated("10 callsubr", points - 2 - steps * p.points) +
               " closepath";
    }
};

// Every glyph that fits the point store decodes, however costly the way it draws: in its own
// charstring, held whole in a Subr, and as the base or the accent of a seac. Before, a Subr calling
// 9,000 one-line Subrs was refused with 1015 at 8,211 points, a glyph held in a Subr at 300
// flexes, and a seac whose base drew 300 flexes; a glyph of more than 1,111 flexes, or of hint
// replacement before more than 4,999 segments, ran out of hint groups (1014).
TEST_F(costly_drawing, EveryPathUpToThePointStoreDecodes)
{
    const std::string small = "0 0 rmoveto 0 50 rlineto 50 0 rlineto closepath";
    const std::size_t fixed_subrs = subrs_.size();
    for (const path &p : paths) {
        SCOPED_TRACE(p.name);
        subrs_.resize(fixed_subrs);
        glyphs_.clear();
        subr(20, "0 500 hsbw " + contour(p, t1_point_store_size) + " endchar");
        const decoded own = outcome(glyph("own", -1, "0 500 hsbw " + contour(p, t1_point_store_size) + " endchar"));
        EXPECT_EQ(own.status, 0);
        if (own.status != 0) continue;
        EXPECT_EQ(own.points.size(), static_cast<std::size_t>(t1_point_store_size));
        const int32_t steps = (t1_point_store_size - 2) / p.points;
        EXPECT_EQ(own.groups, steps * p.groups);
        EXPECT_EQ(own.hints.size(), static_cast<std::size_t>(steps * p.hints));
        EXPECT_EQ(outcome(glyph("held", -1, "20 callsubr")), own);
        // A base or accent filling the store with the other part.
        const std::string part = contour(p, t1_point_store_size - 4);
        glyph("A", 65, "20 600 hsbw " + part + " endchar");
        glyph("acute", 194, "0 300 hsbw " + small + " endchar");
        glyph("B", 66, "20 600 hsbw " + small + " endchar");
        glyph("ring", 202, "0 300 hsbw " + part + " endchar");
        for (const char *composite : {"0 650 hsbw 30 100 80 65 194 seac", "0 650 hsbw 30 100 80 66 202 seac"}) {
            SCOPED_TRACE(composite);
            const decoded whole = outcome(glyph("composite", -1, composite));
            EXPECT_EQ(whole.status, 0);
            EXPECT_EQ(whole.points.size(), static_cast<std::size_t>(t1_point_store_size));
        }
    }
}

// The credit follows what a character draws, not what it runs: a character that draws cheaply and
// then runs a Subr tree without drawing ends within t1_work_base tokens beyond the credit of its
// outline, at any size of outline; its hint groups earn no more than their share.
TEST_F(costly_drawing, CodeThatDrawsNothingEndsWithinItsCredit)
{
    // A tree of 2^19 leaves that run without drawing: more than any credit.
    for (int n = 30; n < 49; ++n) subr(n, std::to_string(n + 1) + " callsubr " + std::to_string(n + 1) + " callsubr");
    subr(49, "1 2 3 4 5 6 7 8 9 dotsection");
    for (const int32_t points : {0, 1, 1000, t1_point_store_size / 2, t1_point_store_size - 1}) {
        for (const int32_t groups : {0, 100, t1_hint_capacity - 1}) {
            SCOPED_TRACE(std::to_string(points) + " points, " + std::to_string(groups) + " groups");
            glyphs_.clear();
            // Bare operators: one token a point, one a hint group.
            const std::string text = "0 500 hsbw" + std::string(points > 0 ? " rmoveto" : "") +
                                     repeated("rlineto", points - 1) + repeated("callothersubr", groups) +
                                     " 30 callsubr endchar";
            const int32_t g = glyph("g", -1, text);
            build();
            const int64_t before = font_.tokens_run;
            EXPECT_EQ(outcome(g).status, t1_status_work_budget);
            const int64_t credit = t1_work_base + int64_t{t1_work_per_byte} * glyphs_[g].bytes.size() +
                                   std::min(int64_t{t1_work_per_output} * (points + groups), t1_work_outline_cap);
            EXPECT_LE(font_.tokens_run - before, credit + 1);
            EXPECT_GT(font_.tokens_run - before, credit - 50);
        }
    }
}

// A seac's base and accent earn for their bytes inside the composite as they do alone, so a part
// that runs more than it draws (numbers and dotsections, which the decoder passes over) decodes in
// the composite as it does alone; before, the composite was refused with 1015. The parts and the
// outline earn t1_work_outline_cap at most: a composite over a long part that runs on without
// drawing ends there.
TEST_F(decoder_in_subrs, SeacPartsEarnForTheirBytes)
{
    const std::string square = "0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar";
    const std::string passed_over = repeated("1 2 3 4 5 6 dotsection", 10000);
    glyphs_.clear();
    const int32_t base = glyph("A", 65, "20 600 hsbw" + passed_over + " " + square);
    const int32_t accent = glyph("acute", 194, "0 300 hsbw" + passed_over + " " + square);
    glyph("B", 66, "20 600 hsbw " + square);
    glyph("ring", 202, "0 300 hsbw " + square);
    ASSERT_EQ(outcome(base).status, 0);
    ASSERT_EQ(outcome(accent).status, 0);
    for (const char *composite : {"0 650 hsbw 30 100 80 65 202 seac", "0 650 hsbw 30 100 80 66 194 seac",
                                  "0 650 hsbw 30 100 80 65 194 seac"}) {
        SCOPED_TRACE(composite);
        const decoded whole = outcome(glyph("composite", -1, composite));
        EXPECT_EQ(whole.status, 0);
        EXPECT_EQ(whole.points.size(), 8u);
    }
    // A base of 640,000 bytes, which earn more than the cap, that then runs a Subr tree of 2^19
    // leaves without drawing: alone it ends at the credit of its bytes, in the composite at the cap.
    for (int n = 30; n < 49; ++n) subr(n, std::to_string(n + 1) + " callsubr " + std::to_string(n + 1) + " callsubr");
    subr(49, "1 2 3 4 5 6 7 8 9 dotsection");
    glyphs_.clear();
    const int32_t long_base = glyph("A", 65, "20 600 hsbw" + repeated("1 2 3 4 5 6 dotsection", 80000) + " 30 callsubr");
    glyph("ring", 202, "0 300 hsbw " + square);
    const int32_t composite = glyph("composite", -1, "0 650 hsbw 30 100 80 65 202 seac");
    build();
    const auto tokens_of = [this](int32_t index) {
        const int64_t before = font_.tokens_run;
        EXPECT_EQ(outcome(index).status, t1_status_work_budget);
        return font_.tokens_run - before;
    };
    const int64_t base_bytes = static_cast<int64_t>(glyphs_[long_base].bytes.size());
    ASSERT_GT(t1_work_per_byte * base_bytes, t1_work_outline_cap);
    EXPECT_EQ(tokens_of(long_base), t1_work_base + t1_work_per_byte * base_bytes + 1);
    EXPECT_EQ(tokens_of(composite),
              t1_work_base + t1_work_per_byte * static_cast<int64_t>(glyphs_[composite].bytes.size()) +
                  t1_work_outline_cap + 1);
}

// A seac's accent origin comes from its operands as any coordinate does: a NaN, an infinity or a
// number beyond 16 bits handed in by a caller gives a defined, finite origin.
TEST_F(decoder_operators, SeacOffsetsAreFiniteWhateverTheOperands)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const double extreme : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300}) {
        for (const std::size_t i : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(extreme) + " as operand " + std::to_string(i));
            t1_init_char_header(header_);
            t1_decoder d(font_, header_, hints_, stem_table_, t1_flex_on, t1_hint_replacement);
            std::vector<double> values = {0, 30, 40, 65, 194};
            values[i] = extreme;
            std::copy(values.begin(), values.end(), d.operands.begin());
            d.operand_count = 5;
            ASSERT_EQ(t1_charstring_op(d, 32 + 6), 0);
            EXPECT_TRUE(std::isfinite(d.accent_x) && std::isfinite(d.accent_y));
            EXPECT_EQ(d.accent_x, i == 1 ? 0 : 30);
            EXPECT_EQ(d.accent_y, i == 2 ? 0 : 40);
        }
    }
}

TEST_F(decoder, SeacInsideAnAccentedCharacterFails)
{
    glyph("A", 65, "0 600 hsbw 0 0 0 65 194 seac");
    glyph("acute", 194, "0 300 hsbw endchar");
    const int32_t composite = glyph("Aacute", -1, "0 650 hsbw 0 0 0 65 194 seac");
    EXPECT_EQ(run(composite), t1_status_seac);
}

TEST_F(decoder, PointStoreCapacity)
{
    std::string text = "0 0 hsbw 0 0 rmoveto";
    for (int i = 1; i < t1_point_store_size; ++i) text += " 1 0 rlineto";
    glyph("full", -1, text + " endchar");
    glyph("over", -1, text + " 1 0 rlineto endchar");
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(font_.point_count, t1_point_store_size);
    EXPECT_EQ(run(1), t1_status_point_overflow);
}

TEST_F(decoder, HintReplacementGroupsTheStemsOfTheNamedSubr)
{
    subr(5, "20 30 hstem return");
    stems(5, {{20, 30}}, {{40, 50}});
    const int32_t g = glyph("g", -1,
                            "0 0 hsbw 1 2 hstem 0 0 rmoveto 10 0 rlineto 5 1 3 callothersubr pop 0 10 rlineto "
                            "3 4 vstem endchar");
    ASSERT_EQ(run(g), 0);
    ASSERT_EQ(hints_.count, 4);
    const std::vector<std::array<int32_t, 4>> expected = {{1, 0, 1, 2}, {1, 1, 20, 30}, {2, 1, 40, 50}, {2, 1, 3, 4}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ((std::array<int32_t, 4>{hints_.type[k], hints_.group[k], hints_.position[k], hints_.width[k]}),
                  expected[k])
            << "hint " << k;
    EXPECT_EQ(hints_.group_counter, 1);
    EXPECT_EQ(hints_.group_first[0], 0);
    EXPECT_EQ(hints_.group_last[0], 1);
    EXPECT_EQ(hints_.group_first[1], 2);
    EXPECT_EQ(hints_.group_last[1], 2);
    EXPECT_EQ(hints_.group_first[2], -1);
}

TEST_F(decoder, HintReplacementWithAStemEntryOfAnotherNumberAddsNothing)
{
    stems(1, {{20, 30}}, {});
    stem_table_[1].number = 4;
    const int32_t g = glyph("g", -1, "0 0 hsbw 1 1 3 callothersubr 9 1 3 callothersubr -1 1 3 callothersubr endchar");
    testing::internal::CaptureStdout();
    ASSERT_EQ(run(g), 0);
    // Each complaint once in the character, however often it applies.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: pss->subroutine_number != helparray[0]\n"
              "ERROR: helparray[0] > ssi->num_of_subroutines\n");
    EXPECT_EQ(hints_.count, 0);
    EXPECT_EQ(hints_.group_counter, 3);
}

// Hint replacement says each complaint about the stem table once per character: a Subr tree that
// ran callothersubr on a Subr without stems wrote the line up to the work bound, 151 MB for a font
// of 41 KB compared with itself. The next character says it again.
TEST_F(decoder, EachStemComplaintOncePerCharacter)
{
    stems(1, {{20, 30}}, {});
    stem_table_[1].number = 4;
    for (int n = 20; n < 34; ++n) subr(n, std::to_string(n + 1) + " callsubr " + std::to_string(n + 1) + " callsubr");
    subr(34, "9999 1 3 callothersubr 1 1 3 callothersubr");
    const int32_t g = glyph("g", -1, "0 0 hsbw 20 callsubr endchar");
    for (int decoding = 0; decoding < 2; ++decoding) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(run(g), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERROR: helparray[0] > ssi->num_of_subroutines\n"
                  "ERROR: pss->subroutine_number != helparray[0]\n");
    }
}

TEST_F(decoder, MoreHintsThanTheCapacityFail)
{
    const int32_t g = glyph("g", -1, "0 0 hsbw 1 2 hstem 3 4 hstem 5 6 hstem endchar");
    EXPECT_EQ(run(g, t1_flex_on, t1_hint_replacement, 2), t1_status_hint_overflow);
    EXPECT_EQ(run(g, t1_flex_on, t1_hint_replacement, 3), 0);
    const int32_t groups = glyph("h", -1, "0 0 hsbw 0 1 3 callothersubr 0 1 3 callothersubr endchar");
    EXPECT_EQ(run(groups, t1_flex_on, t1_hint_replacement, 2), t1_status_hint_overflow);
}

TEST_F(decoder, EachDecodingStartsFromClearedHints)
{
    subr(3, "return");
    stems(3, {}, {});
    const int32_t many = glyph("many", -1, "0 0 hsbw 1 2 hstem 3 4 hstem 0 0 rmoveto 3 1 3 callothersubr endchar");
    const int32_t one = glyph("one", -1, "0 0 hsbw 9 9 vstem endchar");
    ASSERT_EQ(run(many), 0);
    ASSERT_EQ(run(one), 0);
    EXPECT_EQ(hints_.count, 1);
    EXPECT_EQ((std::array<int32_t, 3>{hints_.type[1], hints_.position[1], hints_.width[1]}),
              (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(hints_.group_first[0], 0);
    EXPECT_EQ(hints_.group_last[0], -1);
    EXPECT_EQ(hints_.group_first[1], -1);
    EXPECT_EQ(hints_.group_last[1], -1);
}

// The group arrays are cleared a page at a time as groups are reached: characters with more groups
// than one page holds, one with none between them, one with a group for every point of the point
// store (three times what the arrays once held), and one with none again. Each decoding clears
// what the one before it wrote and the pages it reaches, not the arrays' capacity: a run of small
// characters keeps to the first page.
TEST_F(decoder, HintGroupsBeyondTheFirstPageStartCleared)
{
    stems(0, {}, {});
    const auto grouped = [this](const std::string &name, int groups) {
        std::string text = "0 0 hsbw 0 0 rmoveto";
        for (int g = 0; g < groups; ++g) text += " 0 1 3 callothersubr 1 0 rlineto";
        return glyph(name, -1, text + " endchar");
    };
    constexpr int most = t1_point_store_size - 2;
    const int32_t some = grouped("some", 1500);
    const int32_t none = glyph("none", -1, "0 0 hsbw 0 0 rmoveto 1 0 rlineto endchar");
    const int32_t more = grouped("more", 2500);
    const int32_t full = grouped("full", most);
    for (int decoding = 0; decoding < 100; ++decoding) ASSERT_EQ(run(none), 0);
    EXPECT_LE(hints_.prepared_groups, 2048);
    int reached = 1;  // the groups that the characters so far have written
    for (const auto &[index, groups] :
         std::vector<std::pair<int32_t, int>>{{some, 1500}, {none, 0}, {more, 2500}, {full, most}, {none, 0}}) {
        ASSERT_EQ(run(index), 0) << groups << " groups";
        ASSERT_EQ(hints_.group_counter, groups);
        // Group g starts at the point of its rlineto and ends where the next one starts.
        for (int g = 0; g <= groups; ++g) {
            ASSERT_EQ(hints_.group_first[g], g) << "group " << g << " of " << groups;
            ASSERT_EQ(hints_.group_last[g], groups == 0 ? 1 : g) << "group " << g << " of " << groups;
        }
        // Nothing of a character with more groups is left behind.
        for (int g = groups + 1; g <= reached; ++g) {
            ASSERT_EQ(hints_.group_first[g], -1) << "group " << g << " after " << groups;
            ASSERT_EQ(hints_.group_last[g], -1) << "group " << g << " after " << groups;
        }
        reached = std::max(reached, groups + 1);
    }
}

TEST_F(decoder, CounterControlCollectsOthersubrArguments)
{
    const int32_t g = glyph("g", -1, "0 0 hsbw 7 8 9 3 12 callothersubr 3 1 3 callothersubr 5 1 13 callothersubr endchar");
    ASSERT_EQ(run(g, t1_flex_on, 0), 0);
    EXPECT_EQ(hints_.fill12, 997);
    EXPECT_EQ((std::array<int32_t, 3>{hints_.othersubr12[999], hints_.othersubr12[998], hints_.othersubr12[997]}),
              (std::array<int32_t, 3>{9, 8, 7}));
    EXPECT_EQ(hints_.fill13, 999);
    EXPECT_EQ(hints_.othersubr13[999], 5);
    EXPECT_EQ(hints_.group_counter, 1);
}

// The flex of the Type 1 format: Subrs 0-2 as fonts carry them, then a horizontal flex.
class flex : public decoder {
protected:
    void SetUp() override
    {
        subr(0, "3 0 callothersubr pop pop setcurrentpoint return");
        subr(1, "0 1 callothersubr return");
        subr(2, "0 2 callothersubr return");
        subr(3, "return");
        for (int i = 0; i < 4; ++i) stems(i, {}, {});
    }
    const std::string text = "0 500 hsbw 0 0 rmoveto 100 0 rlineto "
                             "1 callsubr 50 0 rmoveto 2 callsubr -20 10 rmoveto 2 callsubr "
                             "20 0 rmoveto 2 callsubr 20 0 rmoveto 2 callsubr 20 0 rmoveto 2 callsubr "
                             "20 0 rmoveto 2 callsubr 20 -10 rmoveto 2 callsubr 50 210 0 0 callsubr "
                             "0 -100 rlineto closepath endchar";
};

TEST_F(flex, BothCurvesComeOutWithTheirPoints)
{
    const int32_t g = glyph("g", -1, text);
    testing::internal::CaptureStdout();
    ASSERT_EQ(run(g, t1_flex_on), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(points(), (std::vector<pt>{{0, 0, 12}, {100, 0, 13}, {130, 10, 14}, {150, 10, 14}, {170, 10, 15},
                                         {190, 10, 14}, {210, 10, 14}, {230, 0, 15}, {230, -100, 13},
                                         {0, 0, 13}}));
    EXPECT_EQ(font_.contour_count, 1);
}

// The call after the seventh move closes the flex whatever its height: a height of 1 or 2 was
// counted as one more move, the flex never closed and every later moveto was swallowed.
TEST_F(flex, AnyHeightClosesTheFlex)
{
    for (const char *height : {"1", "2", "50", "-1"}) {
        SCOPED_TRACE(height);
        std::string closed = text;
        closed.replace(closed.find("50 210 0 0 callsubr"), 2, height);
        glyphs_.clear();
        closed.erase(closed.rfind(" endchar"));
        const int32_t g = glyph("g", -1, closed + " 10 10 rmoveto 5 0 rlineto endchar");
        testing::internal::CaptureStdout();
        ASSERT_EQ(run(g, t1_flex_on), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(points(), (std::vector<pt>{{0, 0, 12}, {100, 0, 13}, {130, 10, 14}, {150, 10, 14}, {170, 10, 15},
                                             {190, 10, 14}, {210, 10, 14}, {230, 0, 15}, {230, -100, 13},
                                             {0, 0, 13}, {240, -90, 12}, {245, -90, 13}}));
    }
}

// A flex holds seven moves: a move where the closing call belongs is a decoding error. Before, the
// counter went past the closing value and every later moveto was swallowed (3000 moves gave 7 points).
TEST_F(flex, MoreThanSevenMovesAreADecodingError)
{
    for (int moves : {8, 9, 3000}) {
        SCOPED_TRACE(moves);
        std::string many = "0 500 hsbw 0 0 rmoveto 1 callsubr";
        for (int i = 0; i < moves; ++i) many += " 10 0 rmoveto 2 callsubr";
        glyphs_.clear();
        const int32_t g = glyph("g", -1, many + " 50 210 0 0 callsubr 0 -100 rlineto closepath endchar");
        testing::internal::CaptureStdout();
        EXPECT_EQ(run(g, t1_flex_on), t1_status_bad_flex);
        testing::internal::GetCapturedStdout();
        // With the option off the moves are ordinary movetos, as they always were.
        EXPECT_EQ(run(g, t1_flex_off), t1_status_no_subr);
    }
}

TEST_F(flex, WithTheOptionOffTheClosingCallNamesTheFlexHeight)
{
    const int32_t g = glyph("g", -1, text);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(g, t1_flex_off), t1_status_no_subr);
    testing::internal::GetCapturedStdout();
}

// A real font read and parsed as the run does it, with its stem table and a point store.
struct real_font : t1_comparison_font {
    std::vector<int32_t> bbox;
    t1_hint_output hints;
    t1_char_header header;
    const t1_point *points = nullptr;  // the point store the decoder fills

    explicit real_font(const std::string &path)
    {
        t1_source source;
        source.path = path.c_str();
        if (t1_read_font(source, *this) != t1_read_result::read) {
            ADD_FAILURE() << "cannot read " << path;
            return;
        }
        points = font.points;
        int count = 0;
        if (GetVals(data.get(), length, "/FontBBox", bbox, 100, count) != 0 || count != 4)
            ADD_FAILURE() << "no FontBBox in " << path;
        EXPECT_EQ(t1_allocate_hints(hints, t1_hint_capacity), 0);
    }
    int16_t decode(int32_t index, int flex = t1_flex_on)
    {
        t1_init_char_header(header);
        return t1_run_charstring(index, header, font, flex, t1_hint_replacement, stems, hints, t1_hint_capacity);
    }
    int32_t index_of(const std::string &name) const
    {
        for (int32_t i = 0; i < font.stored_count; ++i)
            if (name == font.charstrings[i].name) return i;
        return -1;
    }
    std::vector<int32_t> codes() const
    {
        std::vector<int32_t> out;
        for (int i = 0; i < font.point_count; ++i) out.push_back(points[static_cast<size_t>(i)].code);
        return out;
    }
};

// Every glyph decodes; control points come in pairs ending in a curve anchor; every point lies in
// the FontBBox. Returns the box of all points.
std::array<int32_t, 4> decode_all(real_font &f)
{
    std::array<int32_t, 4> box{0, 0, 0, 0};
    testing::internal::CaptureStdout();
    for (int32_t i = 0; i < f.font.stored_count; ++i) {
        const char *name = f.font.charstrings[i].name;
        EXPECT_EQ(f.decode(i), 0) << name;
        const auto codes = f.codes();
        for (std::size_t k = 0; k < codes.size(); ++k) {
            const t1_point &p = f.points[k];
            if (codes[k] == 14) {
                EXPECT_TRUE(k + 2 < codes.size() && codes[k + 1] == 14 && codes[k + 2] == 15) << name << " point " << k;
                k += 2;
            }
            EXPECT_TRUE(p.x >= f.bbox[0] && p.y >= f.bbox[1] && p.x <= f.bbox[2] && p.y <= f.bbox[3])
                << name << " point " << k << " at " << p.x << " " << p.y;
        }
        for (int k = 0; k < f.font.point_count; ++k) {
            box[0] = std::min(box[0], f.points[k].x);
            box[1] = std::min(box[1], f.points[k].y);
            box[2] = std::max(box[2], f.points[k].x);
            box[3] = std::max(box[3], f.points[k].y);
        }
    }
    // The stem table agrees with the Subrs: no complaint from hint replacement.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    return box;
}

TEST(real_fonts, PalatinoCloneDecodesWithItsFlexCurves)
{
    real_font f(zen_test::texgyre_font("qplr.pfb"));
    ASSERT_GT(f.font.stored_count, 1000);
    decode_all(f);
    // "P" begins its bowl with a flex: the two curves follow the line, as curves.
    const int32_t p = f.index_of("P");
    ASSERT_GE(p, 0);
    ASSERT_EQ(f.decode(p), 0);
    const auto codes = f.codes();
    const std::vector<int32_t> flex_curves = {14, 14, 15, 14, 14, 15};
    EXPECT_NE(std::search(codes.begin(), codes.end(), flex_curves.begin(), flex_curves.end()), codes.end());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 12), f.font.contour_count);
}

TEST(real_fonts, LatinModernWidthsMadeWithDiv)
{
    real_font f(zen_test::lmodern_font("lmr10.pfb"));
    decode_all(f);
    // "32 8125 9 div hsbw": 902.78 rounds to 903.
    const int32_t ae = f.index_of("AE");
    ASSERT_GE(ae, 0);
    ASSERT_EQ(f.decode(ae), 0);
    EXPECT_EQ(f.header.values[t1_header_width], 903);
    EXPECT_EQ(f.points[0].code, 12);
}

TEST(real_fonts, NimbusSansFillsExactlyItsFontBBox)
{
    // Contours after an implicitly closed one (the dot of "i") must start from the last point drawn.
    real_font f(zen_test::urw_font("NimbusSans-Regular.pfb"));
    const auto box = decode_all(f);
    EXPECT_EQ(std::vector<int32_t>(box.begin(), box.end()), f.bbox);
}

// A font drawing through the costliest ways the format has, as a font tool writes it: every
// character decodes as the same outline drawn inline does, in PFB and PFA.
TEST(real_fonts, CostlyPathsFixtureDecodes)
{
    for (const char *file : {"zen_costly_paths.pfb", "zen_costly_paths.pfa"}) {
        SCOPED_TRACE(file);
        real_font f(zen_test::built_font(file));
        ASSERT_EQ(f.font.stored_count, 7);
        testing::internal::CaptureStdout();
        for (int32_t i = 0; i < f.font.stored_count; ++i) EXPECT_EQ(f.decode(i), 0) << f.font.charstrings[i].name;
        testing::internal::GetCapturedStdout();
        const auto outline = [&f](const char *name) {
            EXPECT_EQ(f.decode(f.index_of(name)), 0) << name;
            std::vector<pt> out;
            for (int k = 0; k < f.font.point_count; ++k)
                out.emplace_back(f.points[k].x, f.points[k].y, f.points[k].code);
            return out;
        };
        // hsbw in a Subr that returns: the square from the side bearing.
        EXPECT_EQ(outline("square"), (std::vector<pt>{{20, 0, 12}, {120, 0, 13}, {120, 100, 13}, {20, 0, 13}}));
        EXPECT_EQ(f.header.values[t1_header_width], 600);
        EXPECT_EQ(outline("lines").size(), 21u);
        // Three flexes of two curves each between the lines.
        const std::vector<pt> flexes = outline("flexes");
        EXPECT_EQ(flexes.size(), 2u + 18u + 2u);
        EXPECT_EQ(std::count_if(flexes.begin(), flexes.end(), [](const pt &p) { return std::get<2>(p) == 15; }), 6);
        EXPECT_EQ(outline("hints").size(), 9u);
        EXPECT_EQ(f.hints.group_counter, 12);
        // The base and accent held in Subrs, composed: the accent at adx 100 from the composite's
        // side bearing 20, and ady 80 up.
        std::vector<pt> composed = outline("A");
        for (const pt &p : outline("acute"))
            composed.emplace_back(std::get<0>(p) + 120, std::get<1>(p) + 80, std::get<2>(p));
        EXPECT_EQ(outline("Aacute"), composed);
    }
}

}  // namespace

// Decoding a whole font costs work linear in its bytes plus the outlines it yields. Each character
// of these fonts runs every Subr of the font (five times, or once, or through the base and accent
// of a seac) to draw a small square: before, each one ran them all, so four times the font cost
// sixteen times the work (9.1 s at 477 KB). Now each character ends within its own bound, and the
// work grows with the font; a composite's parts earn for their bytes, not for what they run.
TEST(DecodingCost, CallTreesOverEverySubrCostWorkLinearInTheFont)
{
    using zen_test::hostile_calls;
    for (const hostile_calls calls : {hostile_calls::five_times, hostile_calls::once, hostile_calls::through_seac}) {
        SCOPED_TRACE(calls == hostile_calls::five_times ? "five calls"
                     : calls == hostile_calls::once     ? "one call"
                                                        : "through seac");
        double bytes[2] = {};
        double work[2] = {};
        for (const int scale : {1, 4}) {
            const std::string bytes_of_font = zen_test::hostile_call_tree_font(250 * scale, calls);
            t1_source source;
            source.path = "";
            source.length = static_cast<uint32_t>(bytes_of_font.size());
            source.data = reinterpret_cast<const uint8_t *>(bytes_of_font.data());
            t1_comparison_font read;
            ASSERT_EQ(t1_read_font(source, read), t1_read_result::read);
            ASSERT_EQ(read.font.stored_count, 250 * scale);
            t1_hint_output hints;
            ASSERT_EQ(t1_allocate_hints(hints, t1_hint_capacity), 0);
            t1_char_header header;
            for (int32_t i = 0; i < read.font.stored_count; ++i) {
                t1_init_char_header(header);
                ASSERT_EQ(t1_run_charstring(i, header, read.font, t1_flex_off, t1_hint_replacement, read.stems, hints,
                                            t1_hint_capacity),
                          t1_status_work_budget)
                    << i;
            }
            bytes[scale / 4] = static_cast<double>(bytes_of_font.size());
            work[scale / 4] = static_cast<double>(read.font.tokens_run);
        }
        EXPECT_GT(bytes[1] / bytes[0], 3.9);
        EXPECT_LT(work[1] / work[0], 1.1 * bytes[1] / bytes[0]);
    }
}
