// The bound on one glyph's work: a glyph that draws what it runs decodes through every costly way
// of drawing (a call and return per segment, ten nested calls per unit, flexes, hint masks, seac
// parts) up to the most a glyph may draw, type2_max_units; one unit more ends the glyph with
// cff_err_outline before the callbacks see it. Every glyph of the installed OpenType fonts decodes.
#include "tests/opentype/cff_test_support.h"
#include "opentype/cff_reader.h"
#include "tests/opentype/cff_call_tree_fonts.h"
#include "tests/engine/engine_test_support.h"

#include <gtest/gtest.h>

using namespace cff_test;

namespace {

// One glyph run through the reader: its status, the units its callbacks saw, and its work.
struct drawn {
    int status = -1;
    int64_t seen = 0;
    type2_work work;
};

// Adds the units a callback saw to the count the table's context points to.
void see(glyph_callbacks *cb, int64_t units) { *static_cast<int64_t *>(cb->direct_ctx) += units; }

drawn draw_glyph(const bytes &font, int gid)
{
    drawn d;
    std::unique_ptr<OTFHandle> handle;
    EXPECT_EQ(OTFOpen(font.data(), font.size(), &handle), 0);
    if (!handle)
        return d;
    cffread_ctx &reader = *OTFReader(handle.get());
    glyph_callbacks cb;
    cb.direct_ctx = &d.seen;
    cb.move = [](glyph_callbacks *c, float, float) { see(c, 1); };
    cb.line = [](glyph_callbacks *c, float, float) { see(c, 1); };
    cb.curve = [](glyph_callbacks *c, float, float, float, float, float, float) { see(c, 3); };
    cb.flex = [](glyph_callbacks *c, float, float, float, float, float, float, float, float, float, float, float,
                 float, float) { see(c, 6); };
    cb.stem = [](glyph_callbacks *c, int, float, float) { see(c, 1); };
    cb.genop = [](glyph_callbacks *c, int, const float *, int) { see(c, 1); };
    reader.work = type2_work{};
    d.status = cffread_get_glyph_by_index(reader, static_cast<uint16_t>(gid), &cb);
    d.work = reader.work;
    OTFClose(&handle);
    return d;
}

// Calls of local subroutine i of a table of count subroutines.
std::string calls(int i, int count, int64_t n) { return repeat_text(biased(i, count) + " callsubr ", n); }

// A costly way of drawing: a leaf subroutine that draws units each time it runs, reached through
// chain subroutines that only call the next.
struct costly_path {
    const char *what;
    std::string leaf;    // the leaf subroutine's code before its return
    int units = 1;       // units the leaf draws
    int chain = 0;       // subroutines between the caller and the leaf
    bool global = false; // chain and leaf are global subroutines
    bool stems = false;  // the glyph declares 96 stems first (96 units)
};

// A glyph's code that draws exactly target units by the path, its move first, and the subroutines
// it calls. Fanned, the glyph calls local subroutine 0, which calls the chain's head 256 times (the
// leaf then sits chain + 2 calls deep); else the glyph calls the head itself. Lines of the glyph's
// own make up what the leaf's units leave over.
struct path_code {
    std::string code;
    std::vector<std::string> local;
    std::vector<std::string> global;
};

path_code draw_by(const costly_path &p, int64_t target, bool fanned = true)
{
    constexpr int fan = 256;
    path_code out;
    out.local.emplace_back();  // the fan, filled in below
    std::vector<std::string> &table = p.global ? out.global : out.local;
    const int head = p.global ? 0 : 1;
    const int count = head + p.chain + 1;
    const std::string call = p.global ? " callgsubr " : " callsubr ";
    for (int i = 0; i < p.chain; ++i)
        table.push_back(biased(head + i + 1, count) + call + "return");
    table.push_back(p.leaf + " return");
    const std::string call_head = biased(head, count) + call;
    const int local_count = static_cast<int>(out.local.size());
    out.local[0] = repeat_text(call_head, fan) + "return";
    int64_t fixed = 1;
    if (p.stems) {
        out.code += repeat_text(repeat_text("0 1 ", 24) + "hstemhm ", 4);
        fixed += 96;
    }
    out.code += "0 0 rmoveto ";
    const int64_t runs = (target - fixed) / p.units;
    if (fanned)
        out.code += repeat_text(biased(0, local_count) + " callsubr ", runs / fan) + repeat_text(call_head, runs % fan);
    else
        out.code += repeat_text(call_head, runs);
    out.code += repeat_text("0 1 rlineto ", target - fixed - runs * p.units);
    return out;
}

// The font of one glyph (after .notdef) drawn by the code, with more code behind it.
bytes font_of(const path_code &c, const std::string &more)
{
    font_spec spec;
    spec.glyphs = {{".notdef", "endchar"}, {"g", c.code + more + "endchar"}};
    spec.local_subrs = c.local;
    spec.global_subrs = c.global;
    return build_cff(spec);
}

const std::string mask_none = "hintmask" + repeat_text(" #00", 12);

const std::vector<costly_path> costly_paths = {
    {"a call and return per line (local)", "1 1 rlineto"},
    {"a call and return per line (global)", "1 1 rlineto", 1, 0, true},
    {"ten nested calls per line (local)", "1 1 rlineto", 1, 8},
    {"ten nested calls per line (global)", "1 1 rlineto", 1, 8, true},
    {"ten nested calls per curve", "1 2 3 4 5 6 rrcurveto", 3, 8},
    {"ten nested calls per flex", "1 2 3 4 5 6 7 8 9 10 11 12 50 flex", 6, 8},
    {"ten nested calls per hflex", "1 2 3 4 5 6 7 hflex", 6, 8},
    {"ten nested calls per hflex1", "1 2 3 4 5 6 7 8 9 hflex1", 6, 8},
    {"ten nested calls per flex1", "1 2 3 4 5 6 7 8 9 10 11 flex1", 6, 8},
    {"ten nested calls per empty hint mask", mask_none, 1, 8, false, true},
    {"ten nested calls per full hint mask", "hintmask" + repeat_text(" #ff", 12), 97, 8, false, true},
    {"ten nested calls per counter mask", "cntrmask" + repeat_text(" #00", 12), 1, 8, false, true},
};

// Up to type2_max_units every costly path decodes and hands out every unit, its code beside the
// glyph's own charstring within what the units earn and the whole run within the bound the constants
// state; one unit more is refused with cff_err_outline, and the callbacks have seen no unit beyond.
TEST(Type2WorkBound, CostlyPathsDecodeUpToTheCapAndNotBeyond)
{
    for (const costly_path &p : costly_paths) {
        SCOPED_TRACE(p.what);
        const path_code c = draw_by(p, type2_max_units);
        const drawn at_cap = draw_glyph(font_of(c, ""), 1);
        EXPECT_EQ(at_cap.status, cff_ok);
        EXPECT_EQ(at_cap.work.produced, type2_max_units);
        EXPECT_EQ(at_cap.seen, type2_max_units);
        EXPECT_LE(at_cap.work.paid, type2_output_credit * at_cap.work.produced);
        EXPECT_LE(at_cap.work.tokens, 65535 + type2_glyph_allowance + type2_output_credit * type2_max_units);
        const drawn beyond = draw_glyph(font_of(c, "0 1 rlineto "), 1);
        EXPECT_EQ(beyond.status, cff_err_outline);
        EXPECT_EQ(beyond.seen, type2_max_units);
    }
}

// A seac draws its parts as one glyph, and their own code is paid for as a subroutine's is. Parts
// that make every unit through ten nested calls of their own (the costliest way there is: above 42
// tokens a unit with an empty hint mask of 12 bytes at the end), with the composite's own lines making
// up the rest, decode together up to the cap, their hints counted though not handed out; one line
// more is refused.
TEST(Type2WorkBound, SeacPartsDecodeUpToTheCapTogether)
{
    struct Case {
        costly_path path;
        int64_t part_units;  // the most a part of one call per unit holds in the format's 65,535 bytes
        int64_t above;       // tokens a unit the composite runs beside its own charstring, at least
    } cases[] = {
        {{"lines", "1 1 rlineto", 1, 9}, 32766, 32},
        {{"empty hint masks", mask_none, 1, 9, false, true}, 32764, 42},
    };
    for (const Case &c : cases) {
        const costly_path &p = c.path;
        const int64_t part_units = c.part_units;
        SCOPED_TRACE(p.what);
        const path_code part = draw_by(p, part_units, false);
        ASSERT_EQ(t2(part.code + "endchar").size(), 65534u);
        // Hints of a part reach no callback: its stems and masks, all of its units but the move.
        const int64_t hidden = p.stems ? 2 * (part_units - 1) : 0;
        for (const int more : {0, 1}) {
            const std::string own_lines = repeat_text("0 1 rlineto ", type2_max_units - 2 * part_units - 1 + more);
            font_spec spec;
            spec.local_subrs = part.local;
            spec.glyphs = {{".notdef", "endchar"},
                           {"A", part.code + "endchar"},
                           {"acute", part.code + "endchar"},
                           {"Aacute", "0 0 rmoveto " + own_lines + "0 0 65 194 endchar"}};
            const bytes font = build_cff(spec);
            const drawn composite = draw_glyph(font, 3);
            EXPECT_EQ(composite.status, more ? cff_err_outline : cff_ok);
            if (more == 0) {
                EXPECT_EQ(composite.seen, type2_max_units - hidden);
                EXPECT_EQ(composite.work.produced, type2_max_units);
                EXPECT_GT(composite.work.paid, c.above * composite.work.produced);
            } else {
                // The unit refused is the accent's last: a line, or a mask the callbacks never see.
                EXPECT_EQ(composite.seen, type2_max_units - hidden + (p.stems ? 1 : 0));
            }
            EXPECT_EQ(draw_glyph(font, 1).status, cff_ok) << "a part alone";
        }
    }
}

// The glyphs of the issue that fontTools draws and the old repeat budget refused: a glyph calling a
// 48-line global subroutine 800 times, and subroutine trees of fan-out 3 eight deep and of fan-out
// 10 four deep whose leaves draw 4 lines. Each decodes with every line, as fontTools draws it.
TEST(Type2WorkBound, GlyphsThatDrawWhatTheyRunDecodeAsFontToolsDrawsThem)
{
    auto tree = [](int fan_out, int depth) {
        font_spec spec;
        for (int level = 0; level < depth; ++level)
            spec.local_subrs.push_back(calls(level + 1, depth + 1, fan_out) + "return");
        spec.local_subrs.push_back("1 0 rlineto 0 1 rlineto 1 0 rlineto 0 1 rlineto return");
        spec.glyphs = {{".notdef", "endchar"}, {"tree", "0 0 rmoveto " + calls(0, depth + 1, 1) + "endchar"}};
        return spec;
    };
    font_spec calls_800;
    calls_800.global_subrs = {repeat_text("3 1 ", 24) + "rlineto " + repeat_text("-3 1 ", 24) + "rlineto return"};
    calls_800.glyphs = {{".notdef", "endchar"}, {"calls", "0 0 rmoveto " + repeat_text("-107 callgsubr ", 800) + "endchar"}};
    struct Case {
        const char *what;
        font_spec spec;
        std::size_t lines;
    } cases[] = {
        {"800 calls of a 48-line global subroutine", calls_800, 38400},
        {"fan-out 3, eight deep", tree(3, 8), 26244},
        {"fan-out 10, four deep", tree(10, 4), 40000},
    };
    zen_test::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bytes data = build_cff(c.spec);
        std::unique_ptr<OTFHandle> handle;
        ASSERT_EQ(OTFOpen(data.data(), data.size(), &handle), 0);
        int status = -1;
        const glyph g = read_glyph(handle.get(), 1, status);
        EXPECT_EQ(status, cff_ok);
        EXPECT_EQ(g.points.size(), 1 + c.lines + 1) << "the move, the lines and the closing point";
        const std::string path = dir.file("glyph.cff");
        ASSERT_TRUE(write_bytes(path, data));
        const oracle_font oracle = run_oracle(path);
        ASSERT_TRUE(oracle.ok);
        ASSERT_EQ(oracle.glyphs.size(), 2u);
        EXPECT_TRUE(same_points(g.points, oracle.glyphs[1].points)) << oracle.glyphs[1].points.size() << " points";
        OTFClose(&handle);
    }
}

// Every glyph of the installed OpenType fonts decodes, and the largest stays far below the cap (the
// margin its reason states).
TEST(Type2WorkBound, EveryInstalledOpenTypeGlyphDecodes)
{
    std::vector<std::string> fonts = urw_otf_fonts();
    std::error_code error;
    for (const char *folder : {ZEN_LMODERN_OTF_DIR, ZEN_LMODERN_OTF_DIR "/../lm-math"})
        for (const auto &entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".otf")
                fonts.push_back(entry.path().string());
    ASSERT_GE(fonts.size(), 35u + 72u);
    int64_t glyphs = 0;
    int64_t largest = 0;
    for (const std::string &path : fonts) {
        const bytes data = read_bytes(path);
        std::unique_ptr<OTFHandle> handle;
        ASSERT_EQ(OTFOpen(data.data(), data.size(), &handle), 0) << path;
        cffread_ctx &reader = *OTFReader(handle.get());
        glyph_callbacks none;
        for (uint32_t gid = 0; gid < reader.charstrings.count; ++gid) {
            reader.work = type2_work{};
            EXPECT_EQ(cffread_get_glyph_by_index(reader, static_cast<uint16_t>(gid), &none), cff_ok)
                << path << " " << gid;
            largest = std::max(largest, reader.work.produced);
            ++glyphs;
        }
        OTFClose(&handle);
    }
    EXPECT_GE(glyphs, 92029);
    EXPECT_LT(largest * 100, type2_max_units) << largest;
}

}  // namespace
