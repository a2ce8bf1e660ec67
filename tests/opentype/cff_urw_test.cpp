// Every OpenType font of fonts-urw-base35 (and three of lmodern) through the OpenType/CFF component: each glyph's outline
// and width against fontTools, its stems, the font-wide values against the Private DICT, the Top DICT
// against fontTools, and a bare CFF written, read back by the component and by fontTools, with every
// outline and Top DICT value unchanged.
#include "tests/opentype/cff_test_support.h"
#include "tests/engine/engine_test_support.h"

#include <gtest/gtest.h>

using namespace cff_test;

namespace {

class UrwOtf : public ::testing::TestWithParam<std::string> {};

std::string font_label(const ::testing::TestParamInfo<std::string> &info)
{
    std::string name = std::filesystem::path(info.param).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// Every glyph of the handle against the oracle's dump of the same font.
void expect_glyphs_match(OTFHandle *handle, const oracle_font &oracle, const std::string &label)
{
    ASSERT_EQ(OTFNumGlyphs(handle), static_cast<int>(oracle.glyphs.size())) << label;
    int mismatches = 0;
    for (int gid = 0; gid < OTFNumGlyphs(handle) && mismatches < 5; ++gid) {
        int status = -1;
        const glyph g = read_glyph(handle, gid, status);
        const cff_test::glyph &expected = oracle.glyphs[static_cast<std::size_t>(gid)];
        EXPECT_EQ(status, 0) << label << " glyph " << gid;
        EXPECT_STREQ(OTFGlyphNameAt(handle, gid), expected.name.c_str()) << label << " glyph " << gid;
        // The selection measured the glyph: its advance and the exact bounds of its curves.
        const glyph_metrics *m = OTFGlyphBounds(handle);
        EXPECT_NEAR(m->advance, expected.width, 1e-3) << label << " " << expected.name;
        if (expected.has_bounds) {
            const std::array<double, 4> bounds{m->left, m->bottom, m->right, m->top};
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(bounds[k], expected.bounds[k], 0.01) << label << " " << expected.name << " bound " << k;
        }
        EXPECT_NEAR(g.width, expected.width, 1e-3) << label << " " << expected.name;
        if (!same_points(g.points, expected.points)) {
            ++mismatches;
            ADD_FAILURE() << label << " " << expected.name << "\n ours:     " << describe(g.points)
                          << "\n fontTools: " << describe(expected.points);
        }
    }
}

TEST_P(UrwOtf, GlyphsStemsValuesAndBareCffRoundTrip)
{
    const std::string path = GetParam();
    const bytes data = read_bytes(path);
    ASSERT_FALSE(data.empty()) << path;
    const oracle_font oracle = run_oracle(path);
    ASSERT_TRUE(oracle.ok) << "fontTools could not read " << path;

    std::unique_ptr<OTFHandle> handle;
    ASSERT_EQ(OTFOpen(data.data(), data.size(), &handle), 0) << path;
    ASSERT_TRUE(handle);
    EXPECT_EQ(OTFIsCID(handle.get()), 0);
    EXPECT_EQ(OTFNumFontDicts(handle.get()), 1);
    expect_glyphs_match(handle.get(), oracle, path);

    // Stems: the declared stems of every glyph, as fontTools reads them from the charstring.
    for (int gid = 0; gid < OTFNumGlyphs(handle.get()); ++gid) {
        std::unique_ptr<StemLists> stems;
        ASSERT_EQ(OTFGetStems(handle.get(), gid, &stems), 0) << path << " glyph " << gid;
        ASSERT_TRUE(stems);
        const cff_test::glyph &expected = oracle.glyphs[static_cast<std::size_t>(gid)];
        EXPECT_EQ(as_doubles(StemListsH(stems.get()), StemListsHCount(stems.get())), expected.h_stems)
            << path << " " << expected.name;
        EXPECT_EQ(as_doubles(StemListsV(stems.get()), StemListsVCount(stems.get())), expected.v_stems)
            << path << " " << expected.name;
    }

    // Font-wide values: the Private DICT as fontTools reads it, truncated toward zero.
    for (const char *key : {"FontBBox", "BlueValues", "StdHW", "StdVW", "StemSnapH", "StemSnapV"}) {
        std::vector<int32_t> values;
        int count = -1;
        EXPECT_EQ(FindOTFVals(OTFTopDict(handle.get()), key, values, 14, count), 0) << key;
        const std::vector<double> &expected = oracle.values.at(key);
        ASSERT_EQ(static_cast<std::size_t>(count), expected.size()) << path << " " << key;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(values[i], static_cast<int32_t>(std::trunc(expected[i]))) << path << " " << key << " " << i;
    }

    // Top DICT: every field as fontTools reads it, with its default where the font leaves it out.
    expect_same_top(top_values_of(*OTFTopDict(handle.get())), oracle.top, path);

    // Bare CFF: length a multiple of 4, read back by the component and by fontTools with every
    // glyph as it was.
    std::vector<uint8_t> cff;
    std::size_t length = 0;
    ASSERT_EQ(OTFWriteCFF(handle.get(), &cff, &length, nullptr), 0) << path;
    ASSERT_EQ(length, cff.size());
    EXPECT_EQ(length % 4, 0u);
    std::unique_ptr<OTFHandle> reopened;
    ASSERT_EQ(OTFOpen(cff.data(), cff.size(), &reopened), 0) << path;
    expect_glyphs_match(reopened.get(), oracle, path + " (written)");
    for (const char *key : {"FontBBox", "BlueValues", "StdHW", "StdVW", "StemSnapH", "StemSnapV"}) {
        std::vector<int32_t> before, after;
        int n1 = 0, n2 = 0;
        EXPECT_EQ(FindOTFVals(OTFTopDict(handle.get()), key, before, 14, n1), 0);
        EXPECT_EQ(FindOTFVals(OTFTopDict(reopened.get()), key, after, 14, n2), 0);
        EXPECT_EQ(before, after) << path << " " << key;
    }
    for (int gid = 0; gid < OTFNumGlyphs(handle.get()); ++gid) {
        std::unique_ptr<StemLists> a, b;
        ASSERT_EQ(OTFGetStems(handle.get(), gid, &a), 0);
        ASSERT_EQ(OTFGetStems(reopened.get(), gid, &b), 0);
        EXPECT_EQ(a->h, b->h) << path << " glyph " << gid;
        EXPECT_EQ(a->v, b->v) << path << " glyph " << gid;
    }
    zen_test::TempDir dir;
    const std::string written = dir.file("written.cff");
    ASSERT_TRUE(write_bytes(written, cff));
    const oracle_font again = run_oracle(written);
    ASSERT_TRUE(again.ok) << "fontTools could not read the written CFF of " << path;
    ASSERT_EQ(again.glyphs.size(), oracle.glyphs.size());
    for (std::size_t gid = 0; gid < oracle.glyphs.size(); ++gid) {
        EXPECT_EQ(again.glyphs[gid].name, oracle.glyphs[gid].name);
        EXPECT_NEAR(again.glyphs[gid].width, oracle.glyphs[gid].width, 1e-3) << oracle.glyphs[gid].name;
        EXPECT_TRUE(same_points(again.glyphs[gid].points, oracle.glyphs[gid].points)) << oracle.glyphs[gid].name;
        EXPECT_EQ(again.glyphs[gid].h_stems, oracle.glyphs[gid].h_stems) << oracle.glyphs[gid].name;
        EXPECT_EQ(again.glyphs[gid].v_stems, oracle.glyphs[gid].v_stems) << oracle.glyphs[gid].name;
    }
    EXPECT_EQ(again.values, oracle.values) << path;
    // The written Top DICT holds the same values and states none at its default beyond the two
    // always written, by fontTools' own defaults.
    expect_same_top(top_values_of(*OTFTopDict(reopened.get())), oracle.top, path + " (written)");
    expect_same_top(again.top, oracle.top, path + " (written, fontTools)");
    EXPECT_EQ(stated_defaults_not_always_written(again), std::vector<std::string>{}) << path;

    OTFClose(&reopened);
    OTFClose(&handle);
    EXPECT_FALSE(handle);
}

INSTANTIATE_TEST_SUITE_P(AllFonts, UrwOtf, ::testing::ValuesIn(urw_otf_fonts()), font_label);

// Latin Modern's OpenType fonts (lmodern) call local and global subroutines and use hintmasks.
INSTANTIATE_TEST_SUITE_P(Lmodern, UrwOtf,
                         ::testing::Values(std::string(ZEN_LMODERN_OTF_DIR) + "/lmroman10-regular.otf",
                                           std::string(ZEN_LMODERN_OTF_DIR) + "/lmsans10-bold.otf",
                                           std::string(ZEN_LMODERN_OTF_DIR) + "/lmmono10-regular.otf"),
                         font_label);

TEST(UrwOtfSet, AllThirtyFiveFontsPresent) { EXPECT_EQ(urw_otf_fonts().size(), 35u); }

}  // namespace
