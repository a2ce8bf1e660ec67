// Replays every input the fuzzers once failed on (tests/data/fuzz) through the same paths as the
// fuzz targets under the normal sanitizer build, checks the behaviour each fix restored, and
// checks the harness's own font synthesis and write guard, on which the targets' reach rests.
#include "engine/digitization_match.h"
#include "engine/t1_charstring.h"
#include "engine/t1_font.h"
#include "engine/t1_font_loader.h"
#include "engine/t1_font_values.h"
#include "engine/t1_private_parser.h"
#include "engine/t1diff.h"
#include "fuzz/fuzz_harness.h"
#include "fuzz/write_guard.h"
#include "tests/engine/engine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

using namespace zen_test;

namespace {

// A reproducer of a hang must end well within this; the fuzz build allows one second per input,
// the debug build with its sanitizers is several times slower.
constexpr double reproducer_seconds_limit = 10.0;

const std::string reproducer_dir = data_file("fuzz");

// Reproducers lie in one folder per fuzz target, named after the target that found them.
struct Reproducer {
    std::string target;
    std::string name;
};

std::vector<Reproducer> reproducers()
{
    std::vector<Reproducer> found;
    for (const char *target : {"font_reader_fuzzer", "compare_run_fuzzer"}) {
        std::vector<std::string> names = zen_fuzz::directory_entries(reproducer_dir + "/" + target);
        std::sort(names.begin(), names.end());
        for (const std::string &name : names)
            found.push_back({target, name});
    }
    return found;
}

class FuzzReproducer : public ::testing::TestWithParam<Reproducer> {};

TEST_P(FuzzReproducer, RunsCleanAndInTime)
{
    const Reproducer &r = GetParam();
    std::string input = read_file(reproducer_dir + "/" + r.target + "/" + r.name);
    ASSERT_FALSE(input.empty()) << r.name;
    const auto *bytes = reinterpret_cast<const uint8_t *>(input.data());
    auto start = std::chrono::steady_clock::now();
    if (r.target == "font_reader_fuzzer")
        zen_fuzz::read_font(bytes, input.size());
    else
        zen_fuzz::compare_run(bytes, input.size());
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), reproducer_seconds_limit) << r.name;
}

std::string test_name(const ::testing::TestParamInfo<Reproducer> &info)
{
    std::string out = info.param.target == "font_reader_fuzzer" ? "reader_" : "compare_";
    for (char c : info.param.name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzReproducer);
INSTANTIATE_TEST_SUITE_P(Reproducers, FuzzReproducer, ::testing::ValuesIn(reproducers()), test_name);

// Names, lengths and decoded points of every stored charstring of a font given as fuzz input.
struct DecodedFont {
    int16_t parse_status = -1;
    std::vector<std::string> names;
    std::vector<int16_t> statuses;
    std::vector<std::vector<int32_t>> points;  // x, y, code per point
    std::vector<std::vector<int32_t>> counter12;  // othersubr-12 arguments collected, in fill order
};

DecodedFont decode(const std::string &font, int hint_mode = t1_hint_replacement)
{
    DecodedFont out;
    t1_source source;
    source.path = "";
    source.length = static_cast<uint32_t>(font.size());
    source.data = reinterpret_cast<const uint8_t *>(font.data());
    std::unique_ptr<uint8_t[]> data;
    size_t length = 0;
    if (t1_load_file(source, data, length) != t1_load_ok)
        return out;
    data[length - 1] = '\0';
    t1_font parsed;
    out.parse_status = t1_parse_private(data.get(), length, parsed);
    std::vector<t1_subr_stems> stems(parsed.subrs.size());
    for (size_t i = 0; i < stems.size(); ++i) {
        stems[i].number = parsed.subrs[i].number;
        CollectStems(parsed.subrs[i].data, parsed.subrs[i].length, stems[i]);
    }
    std::vector<t1_point> store(t1_point_store_size);
    parsed.points = store.data();
    parsed.point_capacity = t1_point_store_size;
    t1_hint_output hints;
    EXPECT_EQ(t1_allocate_hints(hints, t1_hint_capacity), 0);
    for (int32_t i = 0; i < parsed.stored_count; ++i) {
        t1_char_header header;
        t1_init_char_header(header);
        out.names.push_back(parsed.charstrings[static_cast<size_t>(i)].name);
        out.statuses.push_back(
            t1_run_charstring(i, header, parsed, t1_flex_off, hint_mode, stems, hints, t1_hint_capacity));
        out.counter12.emplace_back(hints.othersubr12.begin() + hints.fill12,
                                   hints.othersubr12.begin() + t1_othersubr_fill_start);
        std::vector<int32_t> p;
        for (int16_t k = 0; k < parsed.point_count; ++k)
            p.insert(p.end(), {store[k].x, store[k].y, store[k].code});
        out.points.push_back(p);
    }
    return out;
}

std::string without_flag_byte(const std::string &input) { return input.substr(1); }

// The plain seed of a real font, encrypted by the harness in each layout, must give the same
// tables and outlines as the font assembled by t1asm: otherwise the fuzzer's plain inputs would
// not reach what real fonts reach.
TEST(FuzzHarness, PlainFontDecodesLikeTheAssembledFont)
{
    std::string assembled = read_file(fuzz_corpus_dir("font_reader_fuzzer") + "/seed-nimbussans.pfb");
    std::string plain = read_file(fuzz_corpus_dir("font_reader_fuzzer") + "/seed-nimbussans.plain");
    ASSERT_FALSE(assembled.empty());
    ASSERT_FALSE(plain.empty());
    DecodedFont expected = decode(without_flag_byte(assembled));
    ASSERT_EQ(expected.parse_status, 0);
    ASSERT_EQ(expected.names.size(), 10u);
    for (unsigned flags : {zen_fuzz::font_plain, zen_fuzz::font_plain | zen_fuzz::font_hex,
                           zen_fuzz::font_plain | zen_fuzz::font_pfb,
                           zen_fuzz::font_plain | zen_fuzz::font_hex | zen_fuzz::font_pfb}) {
        SCOPED_TRACE(flags);
        DecodedFont got = decode(zen_fuzz::build_font(without_flag_byte(plain), flags));
        EXPECT_EQ(got.parse_status, 0);
        EXPECT_EQ(got.names, expected.names);
        EXPECT_EQ(got.statuses, expected.statuses);
        EXPECT_EQ(got.points, expected.points);
    }
}

// A plain font without eexec gets the default clear text; a declared length longer than the
// bytes behind it is written as declared, so the parser still meets a length it must refuse.
TEST(FuzzHarness, PlainFontRulesForMissingEexecAndShortBodies)
{
    std::string glyph = cs_number(0) + cs_number(500) + cs_op(13) + cs_number(10) + cs_number(20) + cs_op(21) +
                        cs_number(100) + cs_op(6) + cs_op(9) + cs_op(14);
    std::string text = "/Subrs 1 array\ndup 0 1 RD " + cs_op(11) + " NP\nND\n2 index /CharStrings 1 dict dup begin\n/A " +
                       std::to_string(glyph.size()) + " RD " + glyph + " ND\nend\nmark currentfile closefile\n";
    DecodedFont font = decode(zen_fuzz::build_font(text, zen_fuzz::font_plain));
    EXPECT_EQ(font.parse_status, 0);
    ASSERT_EQ(font.names, std::vector<std::string>{"A"});
    EXPECT_EQ(font.statuses, std::vector<int16_t>{0});
    EXPECT_EQ(font.points[0], (std::vector<int32_t>{10, 20, 12, 110, 20, 13, 10, 20, 13}));

    std::string cut = "/Subrs 1 array\ndup 0 900 RD " + cs_op(11);
    std::string built = zen_fuzz::build_font(cut, zen_fuzz::font_plain);
    EXPECT_EQ(decode(built).parse_status, t1_parse_bad_length);
}

// The write guard: the report and plain file names directly in the plot directory pass, anything
// that leaves the plot directory or names another place does not; reads are never checked.
TEST(FuzzHarness, WriteGuardAllowsOnlyReportAndPlotFiles)
{
    zen_fuzz::run_layout layout;
    layout.report = "/s/run/report.txt";
    layout.plots = "/s/run/plots/";
    zen_fuzz::active_layout = &layout;
    struct Case {
        const char *path;
        bool allowed;
    };
    const Case cases[] = {
        {"/s/run/report.txt", true},       {"/s/run/plots/uc_A.ps", true},  {"/s/run/plots/a%2F..%2Fb.svg", true},
        {"/s/run/plots/../x.ps", false},   {"/s/run/plots/sub/a.ps", false}, {"/s/run/plots/..", false},
        {"/s/run/plots/", false},          {"/s/run/other.txt", false},     {"/tmp/zen_escape.ps", false},
        {"/s/run/plotsx/a.ps", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zen_fuzz::write_allowed(c.path), c.allowed) << c.path;
    zen_fuzz::active_layout = nullptr;
    EXPECT_TRUE(zen_fuzz::write_allowed("/anywhere/at/all"));
    // Without -artifact_prefix libFuzzer writes its crash inputs under bare names; the engine
    // never opens a path without a directory.
    EXPECT_TRUE(zen_fuzz::fuzzer_artifact("crash-4cd44a0e"));
    EXPECT_FALSE(zen_fuzz::fuzzer_artifact("/s/run/crash-4cd44a0e"));
    EXPECT_TRUE(zen_fuzz::opens_for_writing("w"));
    EXPECT_TRUE(zen_fuzz::opens_for_writing("r+"));
    EXPECT_TRUE(zen_fuzz::opens_for_writing("ab"));
    EXPECT_FALSE(zen_fuzz::opens_for_writing("rb"));
}

// The death of the process is the guard's answer to a write outside: a fopen through the guard
// while a run is active, on a path beside the plot directory, aborts.
TEST(FuzzHarnessDeathTest, WriteGuardAbortsOnEscapingOpen)
{
    TempDir dir;
    zen_fuzz::run_layout layout;
    layout.report = dir.file("report.txt");
    layout.plots = dir.path() + "/plots/";
    std::string outside = dir.file("escaped.ps");
    EXPECT_DEATH(
        {
            zen_fuzz::active_layout = &layout;
            std::FILE *f = std::fopen(outside.c_str(), "w");
            if (f != nullptr)
                std::fclose(f);
        },
        "write outside the report and plot paths");
    EXPECT_FALSE(file_exists(outside));
}

// The seeds of the comparison target run clean through the whole comparison, their character
// names that climb out of the plot directory included (zen_hostile_glyphs).
TEST(FuzzHarness, ComparisonSeedsRunClean)
{
    std::vector<std::string> seeds = zen_fuzz::directory_entries(fuzz_corpus_dir("compare_run_fuzzer"));
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    for (const std::string &seed : seeds) {
        if (seed.rfind("seed-", 0) != 0)
            continue;
        SCOPED_TRACE(seed);
        std::string input = read_file(fuzz_corpus_dir("compare_run_fuzzer") + "/" + seed);
        zen_fuzz::compare_run(reinterpret_cast<const uint8_t *>(input.data()), input.size());
    }
}

// Plain font text with the given Subrs ({number, body} in slot order) and glyphs, each body given
// as plain charstring bytes.
std::string plain_font(const std::string &matrix, const std::vector<std::pair<int, std::string>> &subrs,
                       const std::vector<std::pair<std::string, std::string>> &glyphs)
{
    std::string text = "%!PS-AdobeFont-1.0: ZenRegression 001.000\n/FontMatrix [" + matrix +
                       "] readonly def\ncurrentfile eexec\n/Subrs " + std::to_string(subrs.size()) + " array\n";
    for (const auto &[number, body] : subrs)
        text += "dup " + std::to_string(number) + " " + std::to_string(body.size()) + " RD " + body + " NP\n";
    text += "ND\n2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
    for (const auto &[name, body] : glyphs)
        text += "/" + name + " " + std::to_string(body.size()) + " RD " + body + " ND\n";
    return text + "end\nmark currentfile closefile\n";
}

// Subrs numbered by their slots.
std::string plain_font(const std::string &matrix, const std::vector<std::string> &subrs,
                       const std::vector<std::pair<std::string, std::string>> &glyphs)
{
    std::vector<std::pair<int, std::string>> numbered;
    for (size_t i = 0; i < subrs.size(); ++i)
        numbered.emplace_back(static_cast<int>(i), subrs[i]);
    return plain_font(matrix, numbered, glyphs);
}

std::string call(int number) { return cs_number(number) + cs_op(10); }
const std::string hsbw_0_500 = cs_number(0) + cs_number(500) + cs_op(13);
const std::string square_glyph = hsbw_0_500 + cs_number(0) + cs_number(0) + cs_op(21) + cs_number(100) + cs_op(6) +
                                 cs_number(100) + cs_op(7) + cs_op(9) + cs_op(14);

// Subrs 0-4 plain returns, then Subr 5 + k calling Subr 6 + k twice, 19 levels deep: one call of
// Subr 5 executes far more than a character may, without ever nesting too deep.
std::vector<std::string> call_tree_subrs()
{
    std::vector<std::string> subrs(5, cs_op(11));
    for (int k = 0; k < 19; ++k)
        subrs.push_back(call(6 + k) + call(6 + k) + cs_op(11));
    subrs.push_back(cs_op(11));
    return subrs;
}

// A small font whose every glyph runs a Subr call tree once took the per-character budget times
// the number of glyphs (minutes for a few kilobytes): what a character may run inside Subrs has a
// budget of its own, far below the whole character's, so each glyph ends soon with the budget
// status, and the comparison goes on to report them.
TEST(FuzzRegression, GlyphsRunningSubrCallTreesEachEndSoon)
{
    constexpr int glyph_count = 200;
    std::vector<std::pair<std::string, std::string>> glyphs;
    for (int i = 0; i < glyph_count; ++i)
        glyphs.emplace_back("g" + std::to_string(i), hsbw_0_500 + call(5) + cs_op(14));
    auto start = std::chrono::steady_clock::now();
    DecodedFont font = decode(zen_fuzz::build_font(plain_font("0.001 0 0 0.001 0 0", call_tree_subrs(), glyphs),
                                                   zen_fuzz::font_plain));
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(font.statuses.size(), static_cast<size_t>(glyph_count));
    EXPECT_EQ(std::count(font.statuses.begin(), font.statuses.end(), t1_status_work_budget), glyph_count);
    EXPECT_LT(took.count(), reproducer_seconds_limit);
}

// One character that exhausts its own budget leaves the rest of the font enough to decode.
TEST(FuzzRegression, OneRunawayGlyphLeavesTheOthersDecodable)
{
    DecodedFont font = decode(zen_fuzz::build_font(
        plain_font("0.001 0 0 0.001 0 0", call_tree_subrs(),
                   {{"bomb", hsbw_0_500 + call(5) + cs_op(14)}, {"A", square_glyph}, {"B", square_glyph}}),
        zen_fuzz::font_plain));
    EXPECT_EQ(font.statuses, (std::vector<int16_t>{t1_status_work_budget, 0, 0}));
    EXPECT_EQ(font.points[1], (std::vector<int32_t>{0, 0, 12, 100, 0, 13, 100, 100, 13, 0, 0, 13}));
}

// A FontMatrix that scales outlines past the 32-bit range: the report's coordinates saturate at
// the int limits (they were converted from a float no int holds, which is undefined).
TEST(FuzzRegression, HugeFontMatrixSaturatesReportedCoordinates)
{
    TempDir dir;
    std::vector<std::string> subrs(5, cs_op(11));
    std::string first = dir.file("first.pfa");
    std::string second = dir.file("second.pfa");
    std::string report = dir.file("report.txt");
    ASSERT_TRUE(write_file(first, zen_fuzz::build_font(plain_font("100000 0 0 100000 0 0", subrs, {{"A", square_glyph}}),
                                                       zen_fuzz::font_plain)));
    ASSERT_TRUE(write_file(second, zen_fuzz::build_font(plain_font("0.001 0 0 0.001 0 0", subrs, {{"A", square_glyph}}),
                                                        zen_fuzz::font_plain)));
    ASSERT_EQ(compare(first, second, report), 0);
    std::string text = read_file(report);
    EXPECT_NE(text.find("        Width 2147483647 / 100\n"), std::string::npos) << text;
    EXPECT_NE(text.find("        Xmin: 0 0 Xmax 2147483647 100 Ymin 0 0 Ymax 2147483647 100\n"), std::string::npos)
        << text;
}

// A counter-control othersubr call with a single operand (12 callothersubr) asks for the operand
// below the stack's bottom: it collects nothing; a call with its count collects its arguments.
TEST(FuzzRegression, CounterControlCallWithoutItsCountCollectsNothing)
{
    std::string lone = hsbw_0_500 + cs_number(12) + cs_op(32 + 16) + cs_op(14);
    std::string counted = hsbw_0_500 + cs_number(7) + cs_number(8) + cs_number(2) + cs_number(12) + cs_op(32 + 16) +
                          cs_op(14);
    DecodedFont font = decode(
        zen_fuzz::build_font(plain_font("0.001 0 0 0.001 0 0", std::vector<std::string>(5, cs_op(11)),
                                        {{"lone", lone}, {"counted", counted}}),
                             zen_fuzz::font_plain),
        t1_hint_replacement + 1);
    EXPECT_EQ(font.statuses, (std::vector<int16_t>{0, 0}));
    EXPECT_TRUE(font.counter12[0].empty());
    EXPECT_EQ(font.counter12[1], (std::vector<int32_t>{7, 8}));
}

// Subrs in reverse order of their numbers: every call is a lookup by number, which once scanned
// all slots (minutes for a font of thousands of Subrs). The first slot holding a number wins.
TEST(FuzzRegression, SubrsOutOfOrderAreFoundByNumberFirstSlotFirst)
{
    constexpr int subr_total = 19999;  // with the second slot for 7, the most a Subrs table may declare
    std::vector<std::pair<int, std::string>> subrs;
    for (int number = subr_total - 1; number >= 0; --number) {
        std::string body = cs_op(11);
        if (number == 1) {
            body.clear();
            for (int i = 0; i < 30; ++i)
                body += call(0);
            body += cs_op(11);
        }
        if (number == 7)
            body = cs_number(100) + cs_number(0) + cs_op(5) + cs_op(11);
        subrs.emplace_back(number, body);
    }
    subrs.emplace_back(7, cs_number(0) + cs_number(100) + cs_op(5) + cs_op(11));  // a later slot for 7: unused
    std::string drawn = hsbw_0_500 + cs_number(0) + cs_number(0) + cs_op(21) + call(7) + cs_op(9) + cs_op(14);
    std::string calls = hsbw_0_500;
    for (int i = 0; i < 60; ++i)
        calls += call(1);
    calls += cs_op(14);
    std::vector<std::pair<std::string, std::string>> glyphs = {{"A", drawn}};
    for (int i = 0; i < 60; ++i)
        glyphs.emplace_back("B" + std::to_string(i), calls);
    auto start = std::chrono::steady_clock::now();
    DecodedFont font = decode(zen_fuzz::build_font(plain_font("0.001 0 0 0.001 0 0", subrs, glyphs), zen_fuzz::font_plain));
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), reproducer_seconds_limit);
    EXPECT_EQ(font.statuses, std::vector<int16_t>(61, 0));
    EXPECT_EQ(font.points[0], (std::vector<int32_t>{0, 0, 12, 100, 0, 13, 0, 0, 13}));
}

// Ignoring curves needs only where each contour begins and ends; the contour table's nesting pass,
// which weighs every contour against every other, once made a glyph of thousands of overlapping
// contours take minutes. Each contour here: start, a smooth curve join (ignored), a corner.
TEST(FuzzRegression, IgnoreCurvesOnThousandsOfOverlappingContours)
{
    constexpr int contours = 4000;
    const int16_t shape_codes[] = {12, 14, 14, 15, 14, 14, 15};
    const float shape_x[] = {0, 10, 20, 30, 40, 50, 0};
    const float shape_y[] = {0, 10, 10, 0, -10, -10, 0};
    std::vector<int16_t> codes;
    std::vector<float> x;
    std::vector<float> y;
    for (int c = 0; c < contours; ++c) {
        codes.insert(codes.end(), std::begin(shape_codes), std::end(shape_codes));
        x.insert(x.end(), std::begin(shape_x), std::end(shape_x));
        y.insert(y.end(), std::begin(shape_y), std::end(shape_y));
    }
    const auto n = static_cast<int32_t>(codes.size());
    std::vector<int16_t> ignore(codes.size(), 0);
    std::vector<int16_t> table(t1_contour_table_words, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MarkIgnoredDigs(IgnoreCurves, n, codes.data(), x.data(), y.data(), ignore.data(), table.data(),
                              t1_contour_table_words),
              0);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), reproducer_seconds_limit);
    const std::vector<int16_t> expected = {0, 1, 1, 1, 1, 1, 0};
    for (int c = 0; c < contours; ++c)
        ASSERT_EQ(std::vector<int16_t>(ignore.begin() + 7 * c, ignore.begin() + 7 * c + 7), expected) << "contour " << c;
}

}  // namespace
