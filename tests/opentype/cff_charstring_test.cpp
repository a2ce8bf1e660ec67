// Type 2 charstring interpreter: every operator form as a trace of the glyph callbacks, and the
// limits of the format (argument stack, subroutine depth, stems, mask bytes) and of one glyph's work.
#include "tests/opentype/cff_test_support.h"
#include "opentype/type2_charstring.h"
#include "tests/engine/engine_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>

using namespace cff_test;

namespace {

std::string &trace_of(glyph_callbacks *cb) { return *static_cast<std::string *>(cb->direct_ctx); }

void add(glyph_callbacks *cb, const char *format, std::initializer_list<double> values)
{
    std::string &t = trace_of(cb);
    t += format;
    for (double v : values) {
        char text[32];
        std::snprintf(text, sizeof text, " %g", v);
        t += text;
    }
    t += "; ";
}

glyph_callbacks tracer(std::string &trace)
{
    glyph_callbacks cb;
    cb.direct_ctx = &trace;
    cb.width = [](glyph_callbacks *c, float w) { add(c, "w", {w}); };
    cb.move = [](glyph_callbacks *c, float x, float y) { add(c, "m", {x, y}); };
    cb.line = [](glyph_callbacks *c, float x, float y) { add(c, "l", {x, y}); };
    cb.curve = [](glyph_callbacks *c, float x1, float y1, float x2, float y2, float x3, float y3) {
        add(c, "c", {x1, y1, x2, y2, x3, y3});
    };
    cb.stem = [](glyph_callbacks *c, int flags, float e0, float e1) { add(c, "s", {double(flags), e0, e1}); };
    cb.flex = [](glyph_callbacks *c, float d, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                 float y4, float x5, float y5, float x6, float y6) {
        add(c, "f", {d, x1, y1, x2, y2, x3, y3, x4, y4, x5, y5, x6, y6});
    };
    cb.genop = [](glyph_callbacks *c, int n, const float *args, int op) {
        std::string &t = trace_of(c);
        t += op == 19 ? "hintmask" : "cntrmask";
        for (int i = 0; i < n; ++i)
            t += " #" + std::to_string(static_cast<int>(args[i]));
        t += "; ";
    };
    cb.seac = [](glyph_callbacks *c, float adx, float ady, int b, int a) {
        add(c, "seac", {adx, ady, double(b), double(a)});
    };
    return cb;
}

struct run_result {
    int status = -1;
    std::string trace;
};

// Runs text as a glyph of a font with the given subroutines, default width 500, nominal width 100.
// With a component, every StandardEncoding code names it for an accented-character endchar.
run_result run(const std::string &text, const std::vector<std::string> &local = {},
               const std::vector<std::string> &global = {}, const std::string &component = "")
{
    std::vector<bytes> lsubrs, gsubrs;
    for (const auto &s : local)
        lsubrs.push_back(t2(s));
    for (const auto &s : global)
        gsubrs.push_back(t2(s));
    bytes data = t2(text);
    const std::size_t glyph_length = data.size();
    const std::size_t lsubr_at = data.size();
    bytes l = index_of(lsubrs, 4);
    data.insert(data.end(), l.begin(), l.end());
    const std::size_t gsubr_at = data.size();
    bytes g = index_of(gsubrs, 4);
    data.insert(data.end(), g.begin(), g.end());
    const std::size_t component_at = data.size();
    const bytes c = t2(component);
    data.insert(data.end(), c.begin(), c.end());
    const byte_cursor bytes_view(data.data(), data.size());
    cff_index lindex, gindex;
    EXPECT_TRUE(cff_read_index(bytes_view, lsubr_at, lindex));
    EXPECT_TRUE(cff_read_index(bytes_view, gsubr_at, gindex));
    type2_source source;
    source.bytes = &bytes_view;
    source.start = 0;
    source.length = glyph_length;
    source.local_subrs = &lindex;
    source.global_subrs = &gindex;
    source.default_width = 500;
    source.nominal_width = 100;
    if (!component.empty()) {
        source.standard_glyph = [&](int code, std::size_t &start, std::size_t &length) {
            start = component_at;
            length = c.size();
            return code >= 0 && code <= 255;
        };
    }
    run_result r;
    glyph_callbacks cb = tracer(r.trace);
    r.status = type2_run(source, &cb);
    return r;
}

// A call chain n deep: subroutine i calls subroutine i + 1 (numbers biased by -107).
std::vector<std::string> chain(int n)
{
    std::vector<std::string> subrs;
    for (int i = 0; i < n; ++i)
        subrs.push_back(i + 1 < n ? std::to_string(i + 1 - 107) + " callsubr return" : "10 20 rlineto return");
    return subrs;
}

struct form_case {
    const char *what;
    std::string text;
    std::string trace;
};

const std::vector<form_case> &operator_forms()
{
    static const std::vector<form_case> cases = {
        {"default width", "10 20 rmoveto endchar", "w 500; m 10 20; "},
        {"width on rmoveto", "50 10 20 rmoveto endchar", "w 150; m 10 20; "},
        {"width on hmoveto and vmoveto", "7 30 hmoveto 5 vmoveto endchar", "w 107; m 30 0; m 30 5; "},
        {"width on endchar", "-100 endchar", "w 0; "},
        {"width on stems", "1 10 20 30 5 hstem 0 vmoveto endchar", "w 101; s 0 10 30; s 0 60 65; m 0 0; "},
        {"rlineto pairs", "0 0 rmoveto 10 0 0 10 rlineto endchar", "w 500; m 0 0; l 10 0; l 10 10; "},
        {"hlineto alternates", "0 0 rmoveto 10 20 30 hlineto endchar", "w 500; m 0 0; l 10 0; l 10 20; l 40 20; "},
        {"vlineto alternates", "0 0 rmoveto 10 20 vlineto endchar", "w 500; m 0 0; l 0 10; l 20 10; "},
        {"rrcurveto", "0 0 rmoveto 1 2 3 4 5 6 rrcurveto endchar", "w 500; m 0 0; c 1 2 4 6 9 12; "},
        {"hhcurveto with dy1", "0 0 rmoveto 5 10 20 30 40 hhcurveto endchar", "w 500; m 0 0; c 10 5 30 35 70 35; "},
        {"vvcurveto with dx1", "0 0 rmoveto 5 10 20 30 40 vvcurveto endchar", "w 500; m 0 0; c 5 10 25 40 25 80; "},
        {"hvcurveto with final dy", "0 0 rmoveto 10 20 30 40 7 hvcurveto endchar",
         "w 500; m 0 0; c 10 0 30 30 37 70; "},
        {"vhcurveto pair", "0 0 rmoveto 10 20 30 40 50 60 70 80 vhcurveto endchar",
         "w 500; m 0 0; c 0 10 20 40 60 40; c 110 40 170 110 170 190; "},
        {"rcurveline", "0 0 rmoveto 1 2 3 4 5 6 7 8 rcurveline endchar", "w 500; m 0 0; c 1 2 4 6 9 12; l 16 20; "},
        {"rlinecurve", "0 0 rmoveto 1 2 1 2 3 4 5 6 rlinecurve endchar", "w 500; m 0 0; l 1 2; c 2 4 5 8 10 14; "},
        {"flex", "0 0 rmoveto 1 2 3 4 5 6 7 8 9 10 11 12 50 flex endchar",
         "w 500; m 0 0; f 50 1 2 4 6 9 12 16 20 25 30 36 42; "},
        {"hflex", "0 0 rmoveto 10 20 5 30 40 50 60 hflex endchar",
         "w 500; m 0 0; f 50 10 0 30 5 60 5 100 5 150 0 210 0; "},
        {"hflex1", "0 0 rmoveto 10 1 20 2 30 40 50 3 60 hflex1 endchar",
         "w 500; m 0 0; f 50 10 1 30 3 60 3 100 3 150 6 210 0; "},
        {"flex1 horizontal", "0 0 rmoveto 10 1 10 1 10 1 10 -1 10 -1 10 flex1 endchar",
         "w 500; m 0 0; f 50 10 1 20 2 30 3 40 2 50 1 60 0; "},
        {"flex1 vertical", "0 0 rmoveto 1 10 1 10 1 10 -1 10 -1 10 10 flex1 endchar",
         "w 500; m 0 0; f 50 1 10 2 20 3 30 2 40 1 50 0 60; "},
        {"hintmask restates stems", "0 10 20 10 hstemhm 5 5 vstemhm hintmask #a0 0 0 rmoveto endchar",
         "w 500; s 0 0 10; s 0 30 40; s 1 5 10; hintmask #160; s 2 0 10; s 3 5 10; m 0 0; "},
        {"hintmask takes leftover vstems", "0 10 hstemhm 5 5 hintmask #c0 0 0 rmoveto endchar",
         "w 500; s 0 0 10; s 1 5 10; hintmask #192; s 2 0 10; s 3 5 10; m 0 0; "},
        {"cntrmask", "0 10 hstem cntrmask #80 endchar", "w 500; s 0 0 10; cntrmask #128; s 4 0 10; "},
        {"fixed-point operands", "0.5 -1.25 rmoveto endchar", "w 500; m 0.5 -1.25; "},
        {"local and global subroutines", "0 0 rmoveto -107 callsubr -107 callgsubr endchar",
         "w 500; m 0 0; l 1 1; l 3 3; "},
        {"arithmetic", "3 4 add 10 2 sub mul 2 div 0 rmoveto endchar", "w 500; m 28 0; "},
        {"put and get", "5 0 put 7 0 get rmoveto endchar", "w 500; m 7 5; "},
        {"roll and index", "10 20 30 3 1 roll drop 0 index add rmoveto endchar", "w 500; m 30 20; "},
        {"ifelse and comparisons", "1 2 3 4 ifelse 1 1 eq rmoveto endchar", "w 500; m 1 1; "},
        {"dup exch neg abs", "4 dup neg exch abs rmoveto endchar", "w 500; m -4 4; "},
        {"charstring without endchar ends the glyph", "0 0 rmoveto 10 10 rlineto", "w 500; m 0 0; l 10 10; "},
    };
    return cases;
}

TEST(Type2Charstring, OperatorForms)
{
    for (const form_case &c : operator_forms()) {
        const run_result r = run(c.text, {"1 1 rlineto return"}, {"2 2 rlineto return"});
        EXPECT_EQ(r.status, cff_ok) << c.what;
        EXPECT_EQ(r.trace, c.trace) << c.what;
    }
}

// Every form run from a local subroutine, and from a global one, that ends in return or runs off
// its end, draws what it draws inline.
TEST(Type2Charstring, OperatorFormsInSubroutinesWithAndWithoutReturn)
{
    for (const form_case &c : operator_forms()) {
        for (const char *ending : {" return", ""}) {
            const std::string body = c.text + ending;
            const run_result local = run("-106 callsubr", {"1 1 rlineto return", body}, {"2 2 rlineto return"});
            EXPECT_EQ(local.status, cff_ok) << c.what << ending;
            EXPECT_EQ(local.trace, c.trace) << c.what << ending;
            const run_result global = run("-106 callgsubr", {"1 1 rlineto return"}, {"2 2 rlineto return", body});
            EXPECT_EQ(global.status, cff_ok) << c.what << ending;
            EXPECT_EQ(global.trace, c.trace) << c.what << ending;
        }
    }
}

// A glyph held wholly or partly in subroutines draws what it draws inline, at any cut between its
// tokens: its tail in a local or a global subroutine (the whole glyph when the cut is at its start),
// a middle part in one, or its tail across a local subroutine that calls a global one; each with
// and without return behind the subroutine's code. endchar ends the glyph where it stands, however
// deep: what its callers hold after their calls (a line, then a reserved operator) never runs.
const std::vector<form_case> &held_forms()
{
    static const std::vector<form_case> cases = [] {
        std::vector<form_case> all = operator_forms();
        const std::vector<form_case> more = {
            {"square with a width", "400 50 0 rmoveto 100 0 rlineto 0 100 rlineto endchar",
             "w 500; m 50 0; l 150 0; l 150 100; "},
            {"seac", "0 0 65 66 endchar", "w 500; seac 0 0 65 66; m 0 0; l 5 5; m 0 0; l 5 5; "},
            {"seac with a width", "50 0 3 65 66 endchar", "w 150; seac 0 3 65 66; m 0 0; l 5 5; m 0 3; l 5 8; "},
            {"dotsection", "0 0 rmoveto dotsection 5 5 rlineto endchar", "w 500; m 0 0; l 5 5; "},
            {"logic and sqrt", "1 0 and 1 0 or not 16 sqrt add exch drop 0 rmoveto endchar", "w 500; m 4 0; "},
            {"random", "random 0 mul 3 add 0 rmoveto endchar", "w 500; m 3 0; "},
        };
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    return cases;
}

std::vector<std::string> tokens_of(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

std::string joined(const std::vector<std::string> &tokens, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t k = from; k < to; ++k)
        out += tokens[k] + " ";
    return out;
}

TEST(Type2Charstring, GlyphsHeldWhollyOrPartlyInSubroutines)
{
    const std::string component = "0 0 rmoveto 5 5 rlineto endchar";
    const std::string first_local = "1 1 rlineto return";
    const std::string first_global = "2 2 rlineto return";
    int layouts = 0;
    for (const form_case &c : held_forms()) {
        const std::vector<std::string> t = tokens_of(c.text);
        const bool ends = c.text.find("endchar") != std::string::npos;
        // What a caller holds after its call: never run when the code it called ended the glyph.
        const std::string after_call = ends ? "7 7 rlineto #02 " : "";
        // A cut may fall anywhere but between a mask operator and its mask bytes.
        std::vector<std::size_t> cuts;
        for (std::size_t k = 0; k <= t.size(); ++k)
            if (k == t.size() || t[k][0] != '#')
                cuts.push_back(k);
        auto expect_same = [&](const std::string &layout, const std::string &text,
                               const std::vector<std::string> &local, const std::vector<std::string> &global) {
            ++layouts;
            const run_result r = run(text, local, global, component);
            EXPECT_EQ(r.status, cff_ok) << c.what << ", " << layout << ": " << text;
            EXPECT_EQ(r.trace, c.trace) << c.what << ", " << layout << ": " << text;
        };
        for (const char *ending : {"return", ""}) {
            for (const std::size_t i : cuts) {
                const std::string head = joined(t, 0, i);
                const std::string tail = joined(t, i, t.size()) + ending;
                expect_same("tail in a local subroutine", head + "-106 callsubr " + after_call,
                            {first_local, tail}, {first_global});
                expect_same("tail in a global subroutine", head + "-106 callgsubr " + after_call, {first_local},
                            {first_global, tail});
                for (const std::size_t j : cuts) {
                    if (j < i)
                        continue;
                    const std::string middle = joined(t, i, j) + ending;
                    const std::string rest = joined(t, j, t.size());
                    expect_same("middle in a local subroutine", head + "-106 callsubr " + rest,
                                {first_local, middle}, {first_global});
                    expect_same("middle in a global subroutine", head + "-106 callgsubr " + rest, {first_local},
                                {first_global, middle});
                    const std::string outer = joined(t, i, j) + "-106 callgsubr " + after_call + "return";
                    expect_same("tail across a local and a global subroutine", head + "-106 callsubr " + after_call,
                                {first_local, outer}, {first_global, joined(t, j, t.size()) + ending});
                }
            }
        }
    }
    EXPECT_GT(layouts, 10000);
}

// The components of an accented character held in subroutines, wholly or partly, with and without
// return: each ends where its endchar stands, and the composite goes on with the next component.
TEST(Type2Charstring, AccentComponentsHeldInSubroutines)
{
    const std::string expected = "w 500; seac 0 3 65 66; m 0 0; l 5 5; m 0 3; l 5 8; ";
    struct Case {
        const char *what;
        std::string component;
        std::vector<std::string> local;
        std::vector<std::string> global;
    } cases[] = {
        {"whole in a local subroutine", "-107 callsubr 7 7 rlineto #02", {"0 0 rmoveto 5 5 rlineto endchar"}, {}},
        {"whole with return", "-107 callsubr 7 7 rlineto #02", {"0 0 rmoveto 5 5 rlineto endchar return"}, {}},
        {"whole in a global subroutine", "-107 callgsubr", {}, {"0 0 rmoveto 5 5 rlineto endchar"}},
        {"tail in a subroutine", "0 0 rmoveto -107 callsubr 7 7 rlineto", {"5 5 rlineto endchar"}, {}},
        {"nested, local then global", "-107 callsubr 7 7 rlineto endchar",
         {"0 0 rmoveto -107 callgsubr 9 9 rlineto return"}, {"5 5 rlineto endchar return"}},
        {"middle in a subroutine", "0 0 -107 callsubr 5 rlineto endchar", {"rmoveto 5 return"}, {}},
    };
    for (const Case &c : cases) {
        const run_result r = run("0 3 65 66 endchar", c.local, c.global, c.component);
        EXPECT_EQ(r.status, cff_ok) << c.what;
        EXPECT_EQ(r.trace, expected) << c.what;
    }
}

// Through the whole component and against fontTools, an independent reader: glyphs held whole in a
// local or a global subroutine, with and without return behind endchar, draw the square the same
// glyph draws inline.
TEST(Type2Charstring, GlyphsHeldInSubroutinesAsFontToolsDrawsThem)
{
    const std::string square = "400 50 0 rmoveto 100 0 rlineto 0 100 rlineto endchar";
    font_spec spec;
    spec.nominal_width = 100;
    spec.local_subrs = {square, square + " return", "400 50 0 rmoveto 100 0 rlineto -106 callgsubr return"};
    spec.global_subrs = {square, "0 100 rlineto endchar"};
    spec.glyphs = {{".notdef", "endchar"},
                   {"inline", square},
                   {"local", "-107 callsubr"},
                   {"localreturn", "-106 callsubr"},
                   {"global", "-107 callgsubr"},
                   {"nested", "-105 callsubr"},
                   {"tail", "400 50 0 rmoveto 100 0 rlineto -106 callgsubr"}};
    const bytes data = build_cff(spec);
    zen_test::TempDir dir;
    const std::string path = dir.file("held.cff");
    ASSERT_TRUE(write_bytes(path, data));
    const oracle_font oracle = run_oracle(path);
    ASSERT_TRUE(oracle.ok);
    ASSERT_EQ(oracle.glyphs.size(), spec.glyphs.size());
    std::unique_ptr<OTFHandle> handle;
    ASSERT_EQ(OTFOpen(data.data(), data.size(), &handle), 0);
    int status = -1;
    const glyph inline_square = read_glyph(handle.get(), 1, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(inline_square.points.size(), 4u) << describe(inline_square.points);
    for (int gid = 1; gid < static_cast<int>(spec.glyphs.size()); ++gid) {
        const std::string &name = spec.glyphs[static_cast<std::size_t>(gid)].first;
        const glyph g = read_glyph(handle.get(), gid, status);
        EXPECT_EQ(status, 0) << name;
        EXPECT_EQ(g.width, 500) << name;
        EXPECT_TRUE(same_points(g.points, inline_square.points)) << name << ": " << describe(g.points);
        EXPECT_TRUE(same_points(g.points, oracle.glyphs[static_cast<std::size_t>(gid)].points))
            << name << ": fontTools " << describe(oracle.glyphs[static_cast<std::size_t>(gid)].points);
    }
    OTFClose(&handle);
}

// A roll by any whole number of places moves the values as a roll by its remainder does.
TEST(Type2Charstring, RollByAnyShift)
{
    // 3000000 and more, made with the format's arithmetic: 1000 1000 mul 3 mul.
    const std::string three_million = "1000 1000 mul 3 mul";
    const std::vector<std::pair<std::string, std::string>> shifts = {
        {three_million + " 1 add", "1"},        {three_million + " 2 add", "2"},
        {three_million, "0"},                   {three_million + " 1 add neg", "-1"},
        {three_million + " 2 add neg", "-2"},   {"1000 1000 mul 1 add", "2"},
        {"1000 1000 mul 1 add neg", "-2"},                      {three_million + " 1 add 0.5 add", "1"},
    };
    for (const auto &[shift, remainder] : shifts) {
        const run_result big = run("10 20 30 3 " + shift + " roll add rmoveto endchar");
        const run_result small = run("10 20 30 3 " + remainder + " roll add rmoveto endchar");
        EXPECT_EQ(big.status, cff_ok) << shift;
        EXPECT_EQ(big.trace, small.trace) << shift;
    }
}

TEST(Type2Charstring, LimitsAndBrokenInput)
{
    std::string args48, args49;
    for (int i = 0; i < 48; ++i)
        args48 += "0 ";
    args49 = args48 + "0 ";
    std::string pairs24;
    for (int i = 0; i < 24; ++i)
        pairs24 += "0 1 ";
    const std::string hstems96 = pairs24 + "hstem " + pairs24 + "hstem " + pairs24 + "hstem " + pairs24 + "hstem";
    struct Case {
        const char *what;
        std::string text;
        std::vector<std::string> local;
        int status;
    } cases[] = {
        {"48 arguments fit", "0 0 rmoveto " + args48 + "rlineto endchar", {}, cff_ok},
        {"49 arguments overflow", "0 0 rmoveto " + args49 + "rlineto endchar", {}, cff_err_charstring},
        {"subroutines ten deep", "0 0 rmoveto -107 callsubr endchar", chain(10), cff_ok},
        {"subroutines eleven deep", "0 0 rmoveto -107 callsubr endchar", chain(11), cff_err_charstring},
        {"subroutine calls itself", "-107 callsubr endchar", {"-107 callsubr return"}, cff_err_charstring},
        {"subroutine number out of range", "-106 callsubr endchar", {"return"}, cff_err_charstring},
        {"call without number", "callsubr endchar", {"return"}, cff_err_charstring},
        {"global call without subroutines", "-107 callgsubr endchar", {}, cff_err_charstring},
        {"return at top level", "return", {}, cff_err_charstring},
        {"96 stems", hstems96 + " endchar", {}, cff_ok},
        {"97 stems", hstems96 + " 0 1 vstem endchar", {}, cff_err_charstring},
        {"mask bytes missing", "0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 hstemhm hintmask #ff", {}, cff_err_charstring},
        {"reserved operator", "0 0 rmoveto #02 endchar", {}, cff_err_charstring},
        {"unknown escape", "0 0 rmoveto #0c #26 endchar", {}, cff_err_charstring},
        {"rlineto odd count", "0 0 rmoveto 1 2 3 rlineto endchar", {}, cff_err_charstring},
        {"rrcurveto short", "0 0 rmoveto 1 2 3 4 5 rrcurveto endchar", {}, cff_err_charstring},
        {"curve without operands", "hvcurveto endchar", {}, cff_err_charstring},
        {"flex short", "1 2 3 flex endchar", {}, cff_err_charstring},
        {"division by zero", "1 0 div 0 rmoveto endchar", {}, cff_err_charstring},
        {"get outside the transient array", "32 get 0 rmoveto endchar", {}, cff_err_charstring},
        {"index below the stack", "5 index endchar", {}, cff_err_charstring},
        {"roll more than the stack", "1 5 1 roll endchar", {}, cff_err_charstring},
        {"shortint cut off", "0 0 rmoveto #1c #01", {}, cff_err_charstring},
        {"fixed cut off", "0 0 rmoveto #ff #00 #01", {}, cff_err_charstring},
        {"escape cut off", "0 0 rmoveto #0c", {}, cff_err_charstring},
        {"seac without a font to look in", "0 0 65 66 endchar", {}, cff_err_charstring},
        {"endchar with three operands", "1 2 3 endchar", {}, cff_err_charstring},
        // A glyph drawn without a current point is broken, not an empty or shifted outline.
        {"rlineto before the first moveto", "100 100 rlineto endchar", {}, cff_err_charstring},
        {"hlineto before the first moveto", "0 10 hstem 5 hlineto endchar", {}, cff_err_charstring},
        {"curve before the first moveto", "1 2 3 4 5 6 rrcurveto endchar", {}, cff_err_charstring},
        {"flex before the first moveto", "1 2 3 4 5 6 7 8 9 10 11 12 50 flex endchar", {}, cff_err_charstring},
        {"line in a subroutine before the first moveto", "-107 callsubr endchar", {"1 1 rlineto return"},
         cff_err_charstring},
    };
    for (const Case &c : cases) {
        const run_result r = run(c.text, c.local);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.trace;
    }
}

TEST(Type2Charstring, WorkBoundEndsCallTrees)
{
    // Each subroutine calls the next one twice: 2^9 leaves, each drawing 24 lines, draw 12,288
    // lines; with a leaf of 2400 lines the tree draws past the most a glyph may draw, and with a
    // leaf that draws nothing it runs past what its drawing earns.
    auto tree = [](const std::string &leaf) {
        std::vector<std::string> subrs;
        for (int i = 0; i < 9; ++i)
            subrs.push_back(std::to_string(i + 1 - 107) + " callsubr " + std::to_string(i + 1 - 107) +
                            " callsubr return");
        subrs.push_back(leaf);
        return subrs;
    };
    std::string small_leaf, large_leaf;
    for (int i = 0; i < 24; ++i)
        small_leaf += "1 1 rlineto ";
    for (int i = 0; i < 100; ++i)
        large_leaf += small_leaf;
    EXPECT_EQ(run("0 0 rmoveto -107 callsubr endchar", tree(small_leaf + "return")).status, cff_ok);
    EXPECT_EQ(run("0 0 rmoveto -107 callsubr endchar", tree(large_leaf + "return")).status, cff_err_outline);
    EXPECT_EQ(run("0 0 rmoveto -107 callsubr endchar", tree("1 2 add drop return")).status,
              cff_err_budget);
}

// Charstring text that leaves one extreme value on the stack, made with the format's own
// arithmetic: 32767 squared six times is about 9.7e288, seven times overflows to infinity, and
// infinity times 0 is NaN.
const std::string huge = "32767 dup mul dup mul dup mul dup mul dup mul dup mul 32767 dup mul mul 100 mul";
const std::string infinity = "32767 dup mul dup mul dup mul dup mul dup mul dup mul dup mul";
const std::vector<std::pair<const char *, std::string>> extremes = {
    {"-1", "-1"},
    {"-1e300", huge + " neg"},
    {"1e300", huge},
    {"inf", infinity},
    {"-inf", infinity + " neg"},
    {"NaN", infinity + " 0 mul"},
};

// A value the arithmetic made infinite or NaN never reaches a callback: a point, a width, a stem
// edge, a flex depth or a seac offset that is not a number breaks the glyph, which the callbacks
// have seen up to the operator before. Values beyond float range but finite saturate.
TEST(Type2Charstring, NonFiniteValuesBreakTheGlyph)
{
    const std::string nan = infinity + " 0 mul";
    const std::string moved = "0 0 rmoveto ";
    struct Case {
        const char *what;
        std::string text;
        std::string trace;  // what the callbacks see before the fault
    } cases[] = {
        {"point from NaN", moved + nan + " 5 rlineto endchar", "w 500; m 0 0; "},
        {"point from infinity", moved + "5 " + infinity + " rlineto endchar", "w 500; m 0 0; "},
        {"moveto to infinity", infinity + " neg 5 rmoveto endchar", "w 500; "},
        {"later segment of one operator", moved + "1 1 " + nan + " 1 rlineto endchar", "w 500; m 0 0; l 1 1; "},
        {"curve control point", moved + "1 2 " + infinity + " 4 5 6 rrcurveto endchar", "w 500; m 0 0; "},
        {"curve end back at a number", moved + "1 2 " + infinity + " 4 " + infinity + " neg 6 rrcurveto endchar",
         "w 500; m 0 0; "},
        {"hlineto", moved + nan + " hlineto endchar", "w 500; m 0 0; "},
        {"flex point", moved + "1 2 3 4 5 6 " + nan + " 8 9 10 11 12 50 flex endchar", "w 500; m 0 0; "},
        {"flex depth", moved + "1 2 3 4 5 6 7 8 9 10 11 12 " + infinity + " flex endchar", "w 500; m 0 0; "},
        {"width on rmoveto", infinity + " neg 10 20 rmoveto endchar", ""},
        {"width on endchar", nan + " endchar", ""},
        {"width on stems", nan + " 10 20 hstem 0 0 rmoveto endchar", ""},
        {"width on hintmask", nan + " 0 10 hstemhm hintmask #80 endchar", ""},
        {"stem edge", "0 " + infinity + " hstem 0 0 rmoveto endchar", "w 500; "},
        {"stem edge from vstems before a mask", "0 10 hstemhm 5 " + nan + " hintmask #c0 endchar", "w 500; s 0 0 10; "},
        {"seac offset NaN", nan + " 0 65 66 endchar", "w 500; "},
        {"seac offset infinity", "0 " + infinity + " 65 66 endchar", "w 500; "},
        {"seac offsets past the component's points", "0 " + huge + " " + huge + " mul 65 66 endchar", "w 500; "},
    };
    for (const Case &c : cases) {
        const run_result r = run(c.text, {"1 1 rlineto return"}, {"2 2 rlineto return"}, "0 0 rmoveto 5 5 rlineto endchar");
        EXPECT_EQ(r.status, cff_err_charstring) << c.what << ": " << r.trace;
        EXPECT_EQ(r.trace, c.trace) << c.what;
    }
    // Finite values beyond float range saturate to the largest float.
    const run_result large = run(moved + huge + " 5 rlineto endchar");
    EXPECT_EQ(large.status, cff_ok);
    char text[64];
    std::snprintf(text, sizeof text, "w 500; m 0 0; l %g 5; ", static_cast<double>(std::numeric_limits<float>::max()));
    EXPECT_EQ(large.trace, text);
}

// The subroutine of about 24 KB that draws 8000 lines: called four times from the charstring at
// depth 1 it draws 32,000 lines, five more come from the charstring itself.
std::string lines(int n)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(n) * 12);
    for (int i = 0; i < n; ++i)
        text += "1 1 rlineto ";
    return text;
}

int count_of(const std::string &trace, const std::string &what)
{
    int n = 0;
    for (std::size_t at = trace.find(what); at != std::string::npos; at = trace.find(what, at + 1))
        ++n;
    return n;
}

TEST(Type2Charstring, ASubroutineCalledFourTimesDrawsEveryLine)
{
    const std::string subr = lines(8000) + "return";
    ASSERT_EQ(t2(subr).size(), 24001u);
    const std::string text = "0 0 rmoveto -107 callsubr -107 callsubr -107 callsubr -107 callsubr " + lines(5) + "endchar";
    const run_result r = run(text, {subr});
    EXPECT_EQ(r.status, cff_ok);
    EXPECT_EQ(count_of(r.trace, "l "), 32005);
    // Through the whole component: the glyph is selected, named and read with every point.
    font_spec spec;
    spec.local_subrs = {subr};
    spec.glyphs = {{".notdef", "endchar"}, {"lines", text}};
    const bytes data = build_cff(spec);
    std::unique_ptr<OTFHandle> handle;
    ASSERT_EQ(OTFOpen(data.data(), data.size(), &handle), 0);
    EXPECT_STREQ(OTFGlyphNameAt(handle.get(), 1), "lines");
    int status = -1;
    const glyph g = read_glyph(handle.get(), 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g.points.size(), 32006u + 1u) << "the move, the lines and the closing point";
    // fontTools, an independent reader, draws the same.
    zen_test::TempDir dir;
    const std::string path = dir.file("lines.cff");
    ASSERT_TRUE(write_bytes(path, data));
    const oracle_font oracle = run_oracle(path);
    ASSERT_TRUE(oracle.ok);
    ASSERT_EQ(oracle.glyphs.size(), 2u);
    EXPECT_TRUE(same_points(g.points, oracle.glyphs[1].points)) << oracle.glyphs[1].points.size() << " points";
    OTFClose(&handle);
}

// Code that runs once and draws decodes: charstrings, subroutines and seac components of every size
// up to the format's 65,535 bytes, and ten subroutines nested, each run once, up to the most a glyph
// may draw.
TEST(Type2Charstring, CodeOfEverySizeRunOnce)
{
    for (const int n : {0, 1, 100, 5000, 10000, 21000, 21844}) {
        SCOPED_TRACE(n);
        const std::string subr = lines(n) + "return";
        ASSERT_LE(t2(subr).size(), 65535u);
        const run_result inline_code = run("0 0 rmoveto " + lines(n) + "endchar");
        ASSERT_EQ(inline_code.status, cff_ok);
        EXPECT_EQ(count_of(inline_code.trace, "l "), n);
        for (const std::string &body : {subr, lines(n)}) {
            EXPECT_EQ(run("0 0 rmoveto -107 callsubr endchar", {body}).trace, inline_code.trace);
            EXPECT_EQ(run("0 0 rmoveto -107 callgsubr endchar", {}, {body}).trace, inline_code.trace);
        }
        // As both parts of a seac: the component's lines twice.
        const run_result composite = run("0 0 65 66 endchar", {}, {}, "0 0 rmoveto " + lines(n) + "endchar");
        EXPECT_EQ(composite.status, cff_ok);
        EXPECT_EQ(count_of(composite.trace, "l "), 2 * n);
    }
    // Ten subroutines nested, each drawing a tenth of the cap and calling the next: with the move,
    // the cap less four units.
    auto nested = [](int n) {
        std::vector<std::string> subrs;
        for (int i = 0; i < type2_max_subr_depth; ++i) {
            const bool last = i + 1 == type2_max_subr_depth;
            subrs.push_back(lines(n) + (last ? "" : std::to_string(i + 1 - 107) + " callsubr ") + "return");
        }
        return subrs;
    };
    const run_result deep = run("0 0 rmoveto -107 callsubr endchar", nested(6553));
    EXPECT_EQ(deep.status, cff_ok);
    EXPECT_EQ(count_of(deep.trace, "l "), 65530);
    // Each drawing 21,000 lines, the glyph ends when the fourth subroutine reaches the cap.
    const run_result too_deep = run("0 0 rmoveto -107 callsubr endchar", nested(21000));
    EXPECT_EQ(too_deep.status, cff_err_outline);
    EXPECT_EQ(count_of(too_deep.trace, "l "), type2_max_units - 1);
}

// Code that runs again draws as long as the glyph stays within the cap, and ends soon when it draws
// far more: subroutines calling the next twice, ten deep, each drawing lines, and a charstring
// calling one subroutine over and over.
TEST(Type2Charstring, RepeatedCodeEndsAtTheCap)
{
    std::vector<std::string> tree;
    for (int i = 0; i + 1 < type2_max_subr_depth; ++i)
        tree.push_back(lines(100) + std::to_string(i + 1 - 107) + " callsubr " + std::to_string(i + 1 - 107) +
                       " callsubr return");
    tree.push_back(lines(1000) + "return");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run("0 0 rmoveto -107 callsubr endchar", tree).status, cff_err_outline);
    // Calls of a subroutine decode while the glyph stays within the cap, however many: three of
    // 21,000 lines, or 6,553 of ten lines; more run past it.
    auto calls = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "-107 callsubr ";
        return "0 0 rmoveto " + text + "endchar";
    };
    EXPECT_EQ(run(calls(3), {lines(21000) + "return"}).status, cff_ok);
    EXPECT_EQ(run(calls(6553), {lines(10) + "return"}).status, cff_ok);
    EXPECT_EQ(run(calls(4), {lines(21000) + "return"}).status, cff_err_outline);
    EXPECT_EQ(run(calls(40), {lines(21000) + "return"}).status, cff_err_outline);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Every operator with the number of operands it takes at least (0 where none are needed).
struct operator_shape {
    const char *name;
    int operands;
};
const std::vector<operator_shape> operators = {
    {"hstem", 2}, {"vstem", 2}, {"hstemhm", 2}, {"vstemhm", 2}, {"hintmask", 0}, {"cntrmask", 0},
    {"rmoveto", 2}, {"hmoveto", 1}, {"vmoveto", 1}, {"rlineto", 2}, {"hlineto", 1}, {"vlineto", 1},
    {"rrcurveto", 6}, {"rcurveline", 8}, {"rlinecurve", 8}, {"vvcurveto", 4}, {"hhcurveto", 4},
    {"hvcurveto", 4}, {"vhcurveto", 4}, {"hflex", 7}, {"flex", 13}, {"hflex1", 9}, {"flex1", 11},
    {"endchar", 0}, {"callsubr", 1}, {"callgsubr", 1}, {"return", 0}, {"dotsection", 0}, {"and", 2},
    {"or", 2}, {"not", 1}, {"abs", 1}, {"add", 2}, {"sub", 2}, {"div", 2}, {"neg", 1}, {"eq", 2},
    {"drop", 1}, {"put", 2}, {"get", 1}, {"ifelse", 4}, {"random", 0}, {"mul", 2}, {"sqrt", 1},
    {"dup", 1}, {"exch", 2}, {"index", 2}, {"roll", 2},
};

std::string repeated(const std::string &value, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += value + " ";
    return out;
}

// Every operator, the named ones and every other code of one byte or of an escape, with no
// operand, one, one too few, and extreme values in every place: the run ends with a status and
// reads and writes only inside its arrays (the sanitizers watch), whatever the operands.
std::vector<std::string> operator_sweep()
{
    std::vector<operator_shape> all = operators;
    std::vector<std::string> raw;
    for (int b = 0; b < 32; ++b)
        if (b != 12 && b != 28)
            raw.push_back("#" + std::to_string(b / 16) + "0123456789abcdef"[b % 16]);
    for (int e = 0; e < 40; ++e) {
        char text[16];
        std::snprintf(text, sizeof text, "#0c #%02x", e);
        raw.emplace_back(text);
    }
    std::vector<std::string> texts;
    for (const char *prefix : {"", "0 0 rmoveto ", "0 10 20 10 hstemhm 0 0 rmoveto "}) {
        auto add_shapes = [&](const std::string &op, int n) {
            texts.push_back(prefix + op);
            texts.push_back(prefix + std::string("1 ") + op);
            if (n > 1)
                texts.push_back(prefix + repeated("1", n - 1) + op);
            for (const auto &[name, value] : extremes) {
                (void)name;
                const int k = std::max(n, 1);
                texts.push_back(prefix + repeated(value, k) + op + " endchar");
                texts.push_back(prefix + repeated("1", k - 1) + value + " " + op + " endchar");
                texts.push_back(prefix + value + " " + repeated("1", k - 1) + op + " endchar");
            }
        };
        for (const operator_shape &o : all)
            add_shapes(o.name, o.operands);
        for (const std::string &op : raw)
            add_shapes(op, 4);
    }
    return texts;
}

TEST(Type2Charstring, EveryOperatorWithTooFewAndExtremeOperands)
{
    for (const std::string &text : operator_sweep()) {
        const run_result r = run(text, {"1 1 rlineto return"}, {"2 2 rlineto return"}, "0 0 rmoveto 5 5 rlineto endchar");
        EXPECT_TRUE(r.status == cff_ok || r.status == cff_err_charstring) << text << ": " << r.status;
    }
}

TEST(Type2Charstring, TooFewOperandsAreACharstringError)
{
    for (const operator_shape &o : operators) {
        // A stem operator without operands declares no stems, which is not a short pair.
        const bool stems = std::string(o.name).find("stem") != std::string::npos;
        for (int n = stems ? 1 : 0; n < o.operands; ++n) {
            const std::string text = "0 0 rmoveto " + repeated("1", n) + o.name;
            EXPECT_EQ(run(text, {"1 1 rlineto return"}, {"2 2 rlineto return"}).status, cff_err_charstring) << text;
        }
    }
}

// Operators that take a position or a code from the stack: NaN, infinities and 1e300 name no
// position; a negative index copies the top of what is left, and below that there is nothing.
TEST(Type2Charstring, PositionsFromTheStackAreChecked)
{
    const std::string nan = infinity + " 0 mul";
    struct Case {
        const char *what;
        std::string text;
        int status;
        std::string trace;
    } cases[] = {
        {"index -1 alone on the stack", "-1 index endchar", cff_err_charstring, ""},
        {"index 0 alone on the stack", "0 index endchar", cff_err_charstring, ""},
        {"index -inf alone on the stack", infinity + " neg index endchar", cff_err_charstring, ""},
        {"index -1 copies the top", "7 5 -1 index rmoveto endchar", cff_ok, "w 107; m 5 5; "},
        {"index -1e300 copies the top", "5 " + huge + " neg index rmoveto endchar", cff_ok, "w 500; m 5 5; "},
        {"index -inf copies the top", "5 " + infinity + " neg index rmoveto endchar", cff_ok, "w 500; m 5 5; "},
        {"index 1 reaches the value below the top", "3 4 1 index add rmoveto endchar", cff_ok, "w 500; m 3 7; "},
        {"index NaN", "5 " + nan + " index endchar", cff_err_charstring, ""},
        {"index inf", "5 " + infinity + " index endchar", cff_err_charstring, ""},
        {"index 1e300", "5 " + huge + " index endchar", cff_err_charstring, ""},
        {"put at -1", "5 -1 put endchar", cff_err_charstring, ""},
        {"put at NaN", "5 " + nan + " put endchar", cff_err_charstring, ""},
        {"put at 1e300", "5 " + huge + " put endchar", cff_err_charstring, ""},
        {"get at -inf", infinity + " neg get endchar", cff_err_charstring, ""},
        {"get at NaN", nan + " get endchar", cff_err_charstring, ""},
        {"get at 31", "9 31 put 31 get 0 rmoveto endchar", cff_ok, "w 500; m 9 0; "},
        {"roll of NaN values", "1 2 " + nan + " 1 roll endchar", cff_err_charstring, ""},
        {"roll by NaN", "1 2 2 " + nan + " roll endchar", cff_err_charstring, ""},
        {"roll by 1e300, an even shift", "1 2 2 " + huge + " roll rmoveto endchar", cff_ok, "w 500; m 1 2; "},
        {"roll by infinity", "1 2 2 " + infinity + " roll endchar", cff_err_charstring, ""},
        {"roll by -1", "1 2 3 3 -1 roll drop rmoveto endchar", cff_ok, "w 500; m 2 3; "},
        {"callsubr NaN", nan + " callsubr endchar", cff_err_charstring, ""},
        {"callgsubr -inf", infinity + " neg callgsubr endchar", cff_err_charstring, ""},
        {"callsubr 1e300", huge + " callsubr endchar", cff_err_charstring, ""},
        {"seac with NaN codes", "0 0 " + nan + " 66 endchar", cff_err_charstring, "w 500; "},
        {"seac with a NaN accent", "0 0 65 " + nan + " endchar", cff_err_charstring, "w 500; "},
        {"seac with infinite codes", "0 0 " + infinity + " 66 endchar", cff_err_charstring, "w 500; "},
        {"seac with code -1", "0 0 -1 66 endchar", cff_err_charstring, "w 500; "},
        {"seac with code 256", "0 0 65 256 endchar", cff_err_charstring, "w 500; "},
        {"seac with codes 0 and 255", "0 0 0 255 endchar", cff_ok,
         "w 500; seac 0 0 0 255; m 0 0; l 5 5; m 0 0; l 5 5; "},
    };
    for (const Case &c : cases) {
        const run_result r = run(c.text, {"1 1 rlineto return"}, {"2 2 rlineto return"}, "0 0 rmoveto 5 5 rlineto endchar");
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.trace, c.trace) << c.what;
    }
}

// The sweep's charstrings as the glyphs of a font, read through the component into character
// buffers and stem lists, and the glyphs that run written back: the extreme values reach every
// conversion behind the interpreter too.
TEST(Type2Charstring, ExtremeOperandsThroughTheWholeComponent)
{
    font_spec all;
    all.local_subrs = {"1 1 rlineto return"};
    all.global_subrs = {"2 2 rlineto return"};
    all.glyphs.push_back({".notdef", "endchar"});
    for (const std::string &text : operator_sweep())
        all.glyphs.push_back({"g" + std::to_string(all.glyphs.size()), text});
    const bytes data = build_cff(all);
    std::unique_ptr<OTFHandle> handle;
    ASSERT_EQ(OTFOpen(data.data(), data.size(), &handle), 0);
    font_spec running;
    running.local_subrs = all.local_subrs;
    running.global_subrs = all.global_subrs;
    for (int gid = 0; gid < OTFNumGlyphs(handle.get()); ++gid) {
        int status = -1;
        (void)read_glyph(handle.get(), gid, status);
        std::unique_ptr<StemLists> stems;
        const int stem_status = OTFGetStems(handle.get(), gid, &stems);
        if (status == 0 && stem_status == 0)
            running.glyphs.push_back(all.glyphs[static_cast<std::size_t>(gid)]);
    }
    OTFClose(&handle);
    ASSERT_GT(running.glyphs.size(), 100u);
    const bytes again = build_cff(running);
    ASSERT_EQ(OTFOpen(again.data(), again.size(), &handle), 0);
    std::vector<uint8_t> cff;
    std::size_t length = 0;
    testing::internal::CaptureStdout();
    const int written = OTFWriteCFF(handle.get(), &cff, &length, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(written, 0);
    OTFClose(&handle);
}

}  // namespace
