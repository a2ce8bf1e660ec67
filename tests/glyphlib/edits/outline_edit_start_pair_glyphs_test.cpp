// Every single point and every pair of points of real glyphs, from fonts no other edit test reads,
// selected for the point move, the anchor move and the removal, each contour's start selected as
// the start, as its closing point and as both: one outcome for the three, every contour closed
// afterwards. Cubic glyphs of URW's Type 1 fonts whose contours start between two curves on one
// tangent, as they are and with their smooth anchors marked soft, the closing points among them;
// quadratic glyphs of DejaVu. ZEN_EDIT_SWEEP_ALL=1 in the
// environment sweeps every glyph of these fonts instead of the few named here (minutes).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "tests/glyphlib/edits/real_glyph_fixture.h"
#include "tests/glyphlib/edits/start_pair_fixture.h"

namespace {

using namespace start_pair;

bool sweep_all()
{
    const char *all = std::getenv("ZEN_EDIT_SWEEP_ALL");
    return all != nullptr && std::string(all) == "1";
}

struct FontCase {
    const char *font;
    int kind;
    std::vector<std::string> names;
};

void sweep_glyph(rwb_buffer *b, const Glyph &g, int kind, Sweep &sweep)
{
    std::vector<std::vector<TestPoint>> variants{g.points};
    if (kind == RWB_KIND_BE) {
        std::vector<TestPoint> soft = with_soft_anchors(g.points);
        if (soft != g.points)
            variants.push_back(std::move(soft));
    }
    for (size_t v = 0; v < variants.size(); ++v) {
        const Outline o = outline(g.name + (v == 0 ? "" : " with soft anchors"), variants[v], kind);
        // A glyph whose contours do not close is no case for the start's closing point.
        if (!closure_fault(o.points).empty())
            continue;
        const std::vector<size_t> places = places_of(o);
        for (size_t i = 0; i < places.size(); ++i) {
            for (size_t j = i; j < places.size(); ++j) {
                const std::vector<size_t> selection =
                    i == j ? std::vector<size_t>{places[i]} : std::vector<size_t>{places[i], places[j]};
                for (const Edit e : {Edit::points, Edit::anchors, Edit::removal})
                    (void)check(b, o, selection, e, sweep);
                if (sweep.failures >= 20)
                    return;
            }
        }
    }
}

void sweep_font(const FontCase &fc)
{
    const std::vector<Glyph> glyphs = sweep_all() ? read_all_glyphs(fc.font) : read_glyphs(fc.font, fc.names);
    ASSERT_GE(glyphs.size(), fc.names.size()) << fc.font << ": fontTools read fewer glyphs";
    Sweep sweep;
    BufferPtr b = make_buffer();
    long swept = 0;
    for (const Glyph &g : glyphs) {
        if (g.points.empty())
            continue;
        ++swept;
        sweep_glyph(b.get(), g, fc.kind, sweep);
        ASSERT_LT(sweep.failures, 20) << fc.font << ": too many failures";
    }
    std::printf("%s: %ld glyphs, %ld edits, %ld of them with a start selected, %ld failures\n", fc.font, swept,
                sweep.edits, sweep.twinned, sweep.failures);
    EXPECT_GT(sweep.twinned, 0) << fc.font;
}

class StartPairGlyphs : public ::testing::TestWithParam<FontCase> {};

TEST_P(StartPairGlyphs, EveryPairKeepsEveryContourClosed)
{
    sweep_font(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fonts, StartPairGlyphs,
                         ::testing::Values(FontCase{ZEN_URW_DIR "/URWBookman-Demi.pfb", RWB_KIND_BE, {"P"}},
                                           FontCase{ZEN_URW_DIR "/URWGothic-Book.pfb", RWB_KIND_BE, {"O", "a"}},
                                           FontCase{ZEN_DEJAVU_DIR "/DejaVuSansCondensed-Bold.ttf", RWB_KIND_QQ,
                                                    {"P", "e"}}));

} // namespace
