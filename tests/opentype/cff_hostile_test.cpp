// Hostile CFF input: broken headers, INDEXes, DICTs, charsets, FDSelects and sfnt directories
// end in OTFOpen's result 4; truncated and mutated fonts never read outside their bytes (the
// sanitizers watch), and whatever opens can be read glyph by glyph and written back; glyphs that
// share code cost a font's decoding no more than linear in its bytes and its glyphs.
#include "tests/opentype/cff_test_support.h"
#include "opentype/cff_reader.h"
#include "tests/opentype/cff_call_tree_fonts.h"
#include "tests/support/fixture_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

using namespace cff_test;

namespace {

font_spec small_font()
{
    font_spec spec;
    spec.glyphs = {
        {".notdef", "endchar"},
        {"A", "0 10 hstem 0 0 rmoveto 300 700 rlineto 300 -700 rlineto -107 callsubr endchar"},
        {"acute", "0 600 rmoveto 50 100 rlineto -107 callgsubr endchar"},
        {"Aacute", "0 200 65 194 endchar"},
    };
    spec.local_subrs = {"1 1 rlineto return"};
    spec.global_subrs = {"2 2 rlineto return"};
    return spec;
}

font_spec small_cid_font()
{
    font_spec spec;
    spec.cid = true;
    spec.fd_count = 2;
    spec.glyphs = {{"0", "endchar"}, {"7", "0 0 rmoveto 10 0 rlineto endchar"}};
    spec.fd_of_glyph = {0, 1};
    return spec;
}

bytes with(bytes data, std::size_t at, std::initializer_list<uint8_t> patch)
{
    for (uint8_t b : patch)
        if (at < data.size())
            data[at++] = b;
    return data;
}

bytes entry(std::initializer_list<int32_t> operands, int op)
{
    bytes out;
    for (int32_t v : operands)
        dict_int(out, v);
    dict_op(out, op);
    return out;
}

// Opens the bytes and, when they open, reads every glyph, its stems and the font values, and
// writes and reopens the font. Returns OTFOpen's result.
int exercise(const bytes &data)
{
    std::unique_ptr<OTFHandle> handle;
    const int result = OTFOpen(data.data(), data.size(), &handle);
    if (result != 0) {
        EXPECT_FALSE(handle);
        return result;
    }
    static rwb_buffer *buffer = rwb_new();
    for (int gid = 0; gid < OTFNumGlyphs(handle.get()) && gid < 64; ++gid) {
        rwb_clear(buffer);
        rwb_begin(buffer);
        (void)OTFGetOutline(handle.get(), gid, buffer);
        rwb_end(buffer);
        std::unique_ptr<StemLists> stems;
        (void)OTFGetStems(handle.get(), gid, &stems);
        (void)OTFGlyphNameAt(handle.get(), gid);
    }
    std::vector<int32_t> values;
    int count = 0;
    (void)FindOTFVals(OTFTopDict(handle.get()), "BlueValues", values, 14, count);
    std::vector<uint8_t> cff;
    std::size_t length = 0;
    testing::internal::CaptureStdout();
    const int written = OTFWriteCFF(handle.get(), &cff, &length, nullptr);
    testing::internal::GetCapturedStdout();
    if (written == 0) {
        EXPECT_EQ(length % 4, 0u);
        std::unique_ptr<OTFHandle> again;
        EXPECT_EQ(OTFOpen(cff.data(), cff.size(), &again), 0) << "a font that was written opens again";
    }
    OTFClose(&handle);
    return result;
}

TEST(CffHostile, BrokenStructuresGiveResultFour)
{
    const bytes good = build_cff(small_font());
    ASSERT_EQ(exercise(good), 0);
    ASSERT_EQ(exercise(build_cff(small_cid_font())), 0);
    // Layout of the assembled font: header 4 bytes, Name INDEX at 4 (count, offSize 4, offsets).
    auto top = [](bytes extra) {
        font_spec spec = small_font();
        spec.top_extra = std::move(extra);
        return build_cff(spec);
    };
    auto priv = [](bytes extra) {
        font_spec spec = small_font();
        spec.private_extra = std::move(extra);
        return build_cff(spec);
    };
    bytes many_operands;
    for (int i = 0; i < 49; ++i)
        many_operands.push_back(139);
    many_operands.push_back(15);
    bytes long_real{30};
    for (int i = 0; i < 40; ++i)
        long_real.push_back(0x11);
    long_real.push_back(0x1f);
    long_real.push_back(10);
    font_spec wrong_fd = small_cid_font();
    wrong_fd.fd_of_glyph = {0, 2};
    font_spec no_glyphs = small_font();
    no_glyphs.glyphs.clear();
    bytes sfnt{'O', 'T', 'T', 'O', 0, 1, 0, 0, 0, 0, 0, 0, 'C', 'F', 'F', ' ', 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0x10, 0};
    bytes sfnt_short_directory{'O', 'T', 'T', 'O', 0, 9, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char *what;
        bytes data;
    } cases[] = {
        {"empty", {}},
        {"header only", {1, 0, 4, 4}},
        {"major version 2", with(good, 0, {2})},
        {"header size 3", with(good, 2, {3})},
        {"absolute offset size 5", with(good, 3, {5})},
        {"Name INDEX offset size 0", with(good, 6, {0})},
        {"Name INDEX first offset 2", with(good, 7, {0, 0, 0, 2})},
        {"Name INDEX end past the data", with(good, 11, {0x7f, 0, 0, 0})},
        {"Name INDEX count 65535", with(good, 4, {0xff, 0xff})},
        {"Top DICT with 49 operands", top(many_operands)},
        {"Top DICT reserved byte", top({22})},
        {"FontBBox of five numbers", top({139, 139, 139, 139, 139, 5})},
        {"real of 80 nibbles", top(long_real)},
        {"charset beyond the data", top(entry({1000000}, 15))},
        {"charset format 4", top(entry({3}, 15))},
        {"CharStrings beyond the data", top(entry({1000000}, 17))},
        {"CharStrings negative", top(entry({-5}, 17))},
        {"Private beyond the data", top(entry({10, 1000000}, 18))},
        {"Private of negative size", top(entry({-10, 20}, 18))},
        {"charstring type 1", top(entry({1}, 1206))},
        {"FontBBox of three numbers", top(entry({1, 2, 3}, 5))},
        {"string id beyond the String INDEX", top(entry({5000}, 0))},
        {"Notice of two string ids", top(entry({1, 2}, 1))},
        {"FontMatrix of five numbers", top(entry({1, 0, 0, 1, 0}, 1207))},
        {"ROS of two operands", top(entry({1, 2}, 1230))},
        {"ROS Registry beyond the String INDEX", top(entry({5000, 1, 0}, 1230))},
        {"Subrs beyond the data", priv(entry({1000000}, 19))},
        {"FDSelect names font dictionary 2 of 2", build_cff(wrong_fd)},
        {"no glyphs", build_cff(no_glyphs)},
        {"sfnt CFF table past the end", sfnt},
        {"sfnt directory past the end", sfnt_short_directory},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exercise(c.data), otf_open_no_font) << c.what;
}

TEST(CffHostile, BrokenCharstringsFailTheirGlyphOnly)
{
    font_spec spec = small_font();
    spec.glyphs.push_back({"deep", "-107 callsubr endchar"});
    spec.glyphs.push_back({"nobase", "0 0 1 194 endchar"});
    spec.local_subrs = {"-107 callsubr return"};
    const bytes data = build_cff(spec);
    std::unique_ptr<OTFHandle> handle;
    ASSERT_EQ(OTFOpen(data.data(), data.size(), &handle), 0);
    int status = -1;
    (void)read_glyph(handle.get(), 4, status);
    EXPECT_EQ(status, cff_err_charstring) << "recursion ends at the subroutine depth";
    (void)read_glyph(handle.get(), 5, status);
    EXPECT_EQ(status, cff_err_charstring) << "seac with a base the font does not have";
    (void)read_glyph(handle.get(), 1, status);
    EXPECT_EQ(status, cff_err_charstring) << "A calls the recursing local subroutine";
    (void)read_glyph(handle.get(), 2, status);
    EXPECT_EQ(status, 0) << "acute calls only the global subroutine";
}

TEST(CffHostile, EveryTruncationOfSmallFonts)
{
    for (const bytes &full : {build_cff(small_font()), build_cff(small_cid_font())}) {
        for (std::size_t n = 0; n < full.size(); ++n) {
            const bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            const int result = exercise(cut);
            EXPECT_TRUE(result == 0 || result == otf_open_no_font) << n;
        }
    }
}

TEST(CffHostile, TruncatedAndMutatedRealFont)
{
    const bytes font = read_bytes(std::string(ZEN_URW_OTF_DIR) + "/StandardSymbolsPS.otf");
    ASSERT_FALSE(font.empty());
    std::mt19937 random(20261217);
    for (int i = 0; i < 40; ++i) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, font.size())(random);
        const int result = exercise(bytes(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_TRUE(result == 0 || result == otf_open_no_font) << n;
    }
    for (int i = 0; i < 60; ++i) {
        bytes mutated = font;
        const int flips = std::uniform_int_distribution<int>(1, 8)(random);
        for (int k = 0; k < flips; ++k)
            mutated[std::uniform_int_distribution<std::size_t>(0, font.size() - 1)(random)] =
                static_cast<uint8_t>(random());
        const int result = exercise(mutated);
        EXPECT_TRUE(result == 0 || result == otf_open_no_font) << i;
    }
}

// Every input the CFF fuzzer once failed on, through the steps of the fuzz target.
TEST(CffHostile, FuzzReproducersRunClean)
{
    const std::string folder = zen_test::data_file("fuzz/cff_reader_fuzzer");
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << folder;
    for (const std::string &file : files) {
        const bytes data = read_bytes(file);
        ASSERT_FALSE(data.empty()) << file;
        const int result = exercise(data);
        EXPECT_TRUE(result == 0 || result == otf_open_no_font) << file;
    }
}

// What the charstring reproducers hold: a glyph "-1 index endchar", and a seac whose base code is
// infinity times 0. Each is a broken glyph in an otherwise readable font.
TEST(CffHostile, ReproducedCharstringsFailTheirGlyphOnly)
{
    struct Case {
        const char *file;
        int broken_glyph;
    } cases[] = {
        {"index-of-minus-one-alone-on-the-stack.cff", 1},
        {"seac-with-nan-codes.cff", 2},
    };
    for (const Case &c : cases) {
        const bytes data = read_bytes(zen_test::data_file(std::string("fuzz/cff_reader_fuzzer/") + c.file));
        std::unique_ptr<OTFHandle> handle;
        ASSERT_EQ(OTFOpen(data.data(), data.size(), &handle), 0) << c.file;
        for (int gid = 0; gid < OTFNumGlyphs(handle.get()); ++gid) {
            int status = -1;
            (void)read_glyph(handle.get(), gid, status);
            EXPECT_EQ(status, gid == c.broken_glyph ? cff_err_charstring : 0) << c.file << " glyph " << gid;
        }
    }
}

// Every glyph of a font run once through the reader: the statuses and the work counted.
struct font_run {
    std::size_t bytes = 0;
    int glyphs = 0;
    std::map<int, int> statuses;  // glyphs by the status they ended with
    type2_work work;
};

font_run run_every_glyph(const bytes &data)
{
    font_run r;
    r.bytes = data.size();
    std::unique_ptr<OTFHandle> handle;
    EXPECT_EQ(OTFOpen(data.data(), data.size(), &handle), 0);
    if (!handle)
        return r;
    cffread_ctx &reader = *OTFReader(handle.get());
    glyph_callbacks none;
    for (uint32_t gid = 0; gid < reader.charstrings.count; ++gid) {
        ++r.statuses[cffread_get_glyph_by_index(reader, static_cast<uint16_t>(gid), &none)];
        ++r.glyphs;
    }
    r.work = reader.work;
    OTFClose(&handle);
    return r;
}

// Glyphs that each run shared code as large as the font without drawing it, that each draw a shared
// subroutine far beyond the cap, or that each draw the cap through the costliest calls: every glyph
// ends as its shape says, and the work of decoding the whole font grows as its bytes and glyphs do
// (16 times the font, about 16 times the tokens; counted, not timed, where each glyph once ran the
// whole font and the work grew with its square).
TEST(CffHostile, SharedCodeCostsLinearlyInTheFont)
{
    struct Case {
        const char *what;
        call_tree shape;
        int n;       // size at 1x
        int status;  // what each glyph but .notdef (and the seac base) ends with
    } cases[] = {
        {"a local subroutine fanning out over every global one", call_tree::fan_out, 30, cff_err_budget},
        {"the fan-out drawing one line per global subroutine", call_tree::fan_out_thin_lines, 30, cff_err_budget},
        {"seac components of one long base", call_tree::shared_component, 30, cff_err_budget},
        {"five calls of a shared subroutine of 30,000 lines", call_tree::shared_drawing, 2, cff_err_outline},
        {"the cap drawn through ten nested calls per line", call_tree::chains_to_the_cap, 1, cff_ok},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<font_run> runs;
        for (const int factor : {1, 4, 16}) {
            runs.push_back(run_every_glyph(call_tree_font(c.shape, factor * c.n)));
            const font_run &r = runs.back();
            EXPECT_EQ(r.statuses.at(c.status), (c.status == cff_ok ? 1 : 0) + factor * c.n) << factor;
            EXPECT_EQ(r.statuses.size(), c.status == cff_ok ? 1u : 2u) << "every other glyph decodes";
            // The bound the constants keep: the font's bytes, and per glyph the allowance (with the
            // operands of one operator run before they are credited) and the credit for the most it
            // may draw (with the units of the one operator that passes the cap).
            EXPECT_LE(r.work.produced, r.glyphs * (type2_max_units + type2_max_args));
            EXPECT_LE(r.work.tokens, static_cast<int64_t>(r.bytes) +
                                         r.glyphs * (type2_glyph_allowance + type2_max_args + 2) +
                                         type2_output_credit * r.work.produced);
        }
        for (const std::size_t k : {1, 2})
            EXPECT_LT(runs[k].work.tokens, (k == 1 ? 5 : 20) * runs[0].work.tokens)
                << runs[0].work.tokens << " tokens, then " << runs[k].work.tokens;
    }
}

// The same call trees where the shared code draws what it runs: every glyph decodes, draws every line
// its subroutines hold, and the work stays within the credit of what it drew.
TEST(CffHostile, SharedCodeThatDrawsDecodes)
{
    for (const int n : {60, 240}) {
        const bytes data = call_tree_font(call_tree::fan_out_drawing, n);
        const font_run r = run_every_glyph(data);
        EXPECT_EQ(r.statuses.at(cff_ok), r.glyphs) << n;
        EXPECT_LE(r.work.paid, type2_output_credit * r.work.produced) << n;
        std::unique_ptr<OTFHandle> handle;
        ASSERT_EQ(OTFOpen(data.data(), data.size(), &handle), 0);
        int status = -1;
        const glyph g = read_glyph(handle.get(), n, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(g.points.size(), static_cast<std::size_t>(3 + 10 * n + 1)) << "the square, the lines, the close";
        OTFClose(&handle);
    }
}

}  // namespace
