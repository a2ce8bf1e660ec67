// The comparison of one character pair inside a run: decoded outlines checked against Ghostscript,
// exact report lines for moved points, widths and hints, the report shape of each mode, plot
// files and their names, and fonts built to hurt.
#include "engine/char_compare.h"
#include "engine/plot_writer.h"
#include "engine/t1_charstring.h"
#include "engine/t1diff.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/output_checks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

using namespace zen_test;
namespace fs = std::filesystem;

namespace {

// The report's last text, trailing space included. Tests compare it with the split report's tail,
// so anything extra after the last block fails them.
const std::string end_line = "\nEnd of report. \n";
// The whole body of a block without differences. The comparison is byte for byte, so the two
// spaces before "identical" in the digitizations line matter.
const std::string identical_block = "    Comparing Metrics ...... identical.\n"
                                    "    Comparing Digitizations......  identical.\n"
                                    "    Comparing Hints ...... identical.\n";

// The common form of an outline point. Ghostscript's outlines and the program's own listing are
// both brought into it, so that expect_outlines_agree can compare them index by index.
struct Point {
    int code = 0;  // 12 start, 13 anchor (line- or curve-ended), 14 control point
    double x = 0;
    double y = 0;
};
using Outlines = std::map<std::string, std::vector<Point>>;

// Runs one comparison that has to succeed and returns its report. Calls with the same dir share
// one report path, so a test that needs two reports must hold on to the returned texts. A wrong
// result is recorded without stopping the test, and the text is still returned.
std::string run_report(const std::string &first, const std::string &second, const TempDir &dir,
                       const CompareCall &call = {})
{
    std::string report = dir.file("report.txt");
    EXPECT_EQ(compare(first, second, report, call), 0);
    return read_file(report);
}

std::string font_name_of(const std::string &font)
{
    // Only the first 4096 bytes are searched, which keeps the regular expression away from the
    // long encrypted part. The name must therefore stand near the start in clear text; otherwise
    // the result is an empty string.
    std::string text = read_file(font).substr(0, 4096);
    std::smatch m;
    return std::regex_search(text, m, std::regex("/FontName\\s*/([^\\s/]+)")) ? m[1].str() : "";
}

// Ghostscript's outlines in our point form: curves as control, control, anchor; a closepath whose
// contour does not end on its start point adds the closing point; the final moveto to the advance
// width is dropped.
Outlines ghostscript_outlines(const std::string &pfa)
{
    // Built up line by line from the output of glyph_outlines.ps: G opens a glyph, M, L and C add
    // points, Z closes a contour.
    Outlines outlines;
    TempDir dir;
    std::string out = dir.file("outlines.txt");
    std::string command = "gs -q -dNODISPLAY -dNOSAFER -sFontFile=" + shell_quote(pfa) +
                          " -sFontName=" + shell_quote(font_name_of(pfa)) + " " +
                          shell_quote(data_file("glyph_outlines.ps")) + " > " + shell_quote(out);
    // A failed command gives an empty map, which expect_outlines_agree reports as a failure
    // instead of comparing against nothing.
    if (run_command(command) != 0)
        return outlines;
    // Points at the vector of the glyph being read. Map elements keep their address when others
    // are inserted, so the pointer stays good until the next G line replaces it.
    std::vector<Point> *glyph = nullptr;
    Point start;
    for (const std::string &line : lines_of(read_file(out))) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "G") {
            std::string name;
            in >> name;
            // The lookup creates the entry at once, so a glyph without any outline, such as a
            // space, still counts when the numbers of glyphs are compared.
            glyph = &outlines[name];
            continue;
        }
        // Anything printed before the first G line belongs to no glyph and is skipped.
        if (glyph == nullptr)
            continue;
        // Coordinates arrive as whole hundredths of a unit: 14900 36900 becomes the point (149,
        // 369). Values that a line does not supply stay zero.
        long v[6] = {};
        if (op == "M" || op == "L") {
            in >> v[0] >> v[1];
            glyph->push_back({op == "M" ? 12 : 13, v[0] / 100.0, v[1] / 100.0});
            if (op == "M")
                start = glyph->back();
        } else if (op == "C") {
            // A C line holds three coordinate pairs in drawing order, and only the last pair lies
            // on the curve, so the codes are 14, 14, 13.
            for (long &n : v)
                in >> n;
            glyph->push_back({14, v[0] / 100.0, v[1] / 100.0});
            glyph->push_back({14, v[2] / 100.0, v[3] / 100.0});
            glyph->push_back({13, v[4] / 100.0, v[5] / 100.0});
        } else if (op == "Z" && !glyph->empty()) {
            // A contour that starts at (80, 0) and stops at (80, 150) gets one more anchor at (80,
            // 0). If it already stops on its start, within 0.001, nothing is added, since a
            // doubled point would upset the point count.
            if (std::fabs(glyph->back().x - start.x) > 0.001 || std::fabs(glyph->back().y - start.y) > 0.001)
                glyph->push_back({13, start.x, start.y});
        }
    }
    // Only a moveto in last place is dropped. One that opens a contour is followed by other points
    // and stays. The check for an empty vector must come first, because back() needs an element.
    for (auto &entry : outlines) {
        if (!entry.second.empty() && entry.second.back().code == 12)
            entry.second.pop_back();
    }
    return outlines;
}

// The first character's points of every block, from the listing "Listing Digitizations first char".
Outlines listed_outlines(const std::string &report)
{
    // Turns the listing back into points, so the listing option must be on for the run that made
    // the report. A block without both headings is left out of the map, and the caller notices
    // that by the number of glyphs.
    Outlines outlines;
    // The six characters between the angle brackets cover "<Start >", "<Anchor>" and "<Cntrol>".
    // The closing space is part of the pattern because the whole line has to match, and listed
    // lines end with one.
    static const std::regex point_line("        +(\\d+) type (<.{6}>) x +(-?\\d+) y +(-?\\d+) ");
    for (const ReportBlock &block : split_report(report).blocks) {
        // The two headings fence in the first character's points. Without the upper bound the
        // second character's points would be read as well and each glyph would seem to have too
        // many.
        size_t from = block.body.find("    Listing Digitizations first char...... \n");
        size_t to = block.body.find("    Listing Digitizations second char...... \n");
        if (from == std::string::npos || to == std::string::npos)
            continue;
        // Creates the entry even if no point line follows, matching how ghostscript_outlines
        // treats glyphs without an outline.
        std::vector<Point> &points = outlines[block.name];
        for (const std::string &line : lines_of(block.body.substr(from, to - from))) {
            std::smatch m;
            // The heading itself and other lines that are not points fall through here.
            if (!std::regex_match(line, m, point_line))
                continue;
            // Everything that is neither a start nor a control point counts as an anchor. The
            // printed point number in the first group is not used; the order of the lines gives
            // the index.
            int code = m[2] == "<Start >" ? 12 : m[2] == "<Cntrol>" ? 14 : 13;
            points.push_back({code, std::stod(m[3]), std::stod(m[4])});
        }
    }
    return outlines;
}

// Our points of every glyph against Ghostscript's. Ghostscript's charpath comes out scaled by a
// hair (under 0.06 %), so positions agree within a fraction of a unit.
constexpr double whole_unit_tolerance = 0.75;
// Ghostscript keeps fractional positions exact and puts them on the unit below; we round them to
// the nearest unit, halves upward: the two differ by less than one unit and the hair of scaling.
constexpr double fraction_tolerance = 1.25;

void expect_outlines_agree(const std::string &font, const std::string &pfa,
                           double tolerance = whole_unit_tolerance)
{
    // Compares the font with itself, so both sides of the report describe the same outlines and
    // the first listing is enough. The pfa must be the same font in the text form, since
    // font_name_of reads its name from there. The assertions below leave only this function, not
    // the calling test.
    SCOPED_TRACE(font);
    ASSERT_TRUE(file_exists(font)) << "missing font " << font;
    Outlines reference = ghostscript_outlines(pfa);
    ASSERT_FALSE(reference.empty());
    TempDir dir;
    CompareCall call;
    call.listing = 1;
    std::string report = run_report(font, font, dir, call);
    // Three plus signs introduce a decoding error in a block, so none may appear for a font that
    // Ghostscript can read.
    EXPECT_EQ(report.find("+++"), std::string::npos);
    Outlines ours = listed_outlines(report);
    // Equal sizes, together with the lookup of each name below, mean that both sides hold exactly
    // the same glyphs.
    ASSERT_EQ(ours.size(), reference.size());
    // Counts the glyphs that differ, so that a general fault in a large font gives a few messages
    // and a total, not hundreds of failures.
    size_t wrong = 0;
    for (const auto &[name, points] : ours) {
        auto it = reference.find(name);
        ASSERT_NE(it, reference.end()) << name;
        const std::vector<Point> &expected = it->second;
        bool same = points.size() == expected.size();
        // Starting from the size check keeps the index inside both vectors, and the loop stops at
        // the first point that differs. Codes must match exactly; only positions have a tolerance.
        for (size_t i = 0; same && i < points.size(); ++i) {
            same = points[i].code == expected[i].code && std::fabs(points[i].x - expected[i].x) <= tolerance &&
                   std::fabs(points[i].y - expected[i].y) <= tolerance;
        }
        // The counter rises for each wrong glyph because the increment stands before the limit in
        // the condition. With five wrong glyphs three are named and the final check shows 5.
        if (!same && ++wrong <= 3)
            ADD_FAILURE() << name << ": " << points.size() << " points, Ghostscript " << expected.size();
    }
    EXPECT_EQ(wrong, 0u);
}

// t1disasm text of a font with one replacement made inside one glyph; assembled again with t1asm.
std::string edited_font(const std::string &font, const std::string &glyph, const std::string &from,
                        const std::string &to, const std::string &name, const TempDir &dir)
{
    // Returns an empty string if a tool fails or the text to replace is not found, so callers have
    // to check the result before they compare anything. The name serves both the text file and the
    // font, and two edits in one folder need different names.
    std::string text_file = dir.file(name + ".txt");
    if (run_command("t1disasm " + shell_quote(font) + " " + shell_quote(text_file)) != 0)
        return "";
    std::string text = read_file(text_file);
    // The newline, slash and brace around the name make the match exact: a search for "a" does not
    // stop at "/aacute {".
    size_t begin = text.find("\n/" + glyph + " {\n");
    // If the glyph was not found, begin is npos and both searches from there also give npos, which
    // the condition below catches.
    size_t end = text.find("}", begin);
    size_t at = text.find(from, begin);
    // A match behind the closing brace belongs to a later glyph and must not be edited. Only the
    // first match inside the glyph is replaced.
    if (begin == std::string::npos || at == std::string::npos || at > end)
        return "";
    text.replace(at, from.size(), to);
    return t1asm_font(text, name, dir);
}

// Returns a pointer into split, so the split report must outlive it, and null if no block has the
// name. With several blocks of one name the first is taken.
const ReportBlock *block_named(const SplitReport &split, const std::string &name)
{
    for (const ReportBlock &block : split.blocks) {
        if (block.name == name)
            return &block;
    }
    return nullptr;
}

std::vector<std::string> files_under(const std::string &directory)
{
    // Collects regular files at any depth with paths relative to the folder. Empty subfolders and
    // links that lead nowhere do not show up; entries_of is the one that shows links.
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), directory).string());
    }
    // Directory iteration has no fixed order, so sorting is what allows a comparison with a
    // written-out list.
    std::sort(files.begin(), files.end());
    return files;
}

// The names in one folder, links and temporary files included.
std::vector<std::string> entries_of(const std::string &directory)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Sorted for the same reason as in files_under. Names are taken without asking for the file
    // type, so a dangling link is listed too.
    std::sort(names.begin(), names.end());
    return names;
}

int renders_in_ghostscript(const std::string &file)
{
    // The nullpage device draws nothing, so the result tells only whether the interpreter got
    // through the file without an error. The output is thrown away, and callers expect 0.
    return run_command("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage " + shell_quote(file) + " > /dev/null 2>&1");
}

}  // namespace

// The table fixes how a glyph name becomes a file name. A leading capital gets "uc_", which keeps
// "A" and "a" apart where file names ignore case. Separators, control bytes, bytes above ASCII and
// the percent sign turn into %XX, so "100%" gives "100%25". Dots are escaped only if the name is
// just "." or "..", and an empty name leaves only the suffix.
TEST(CharCompare, PlotFileNames)
{
    struct Case {
        std::string name;
        bool svg;
        std::string file;
    } cases[] = {
        {"A", false, "dir/uc_A.ps"},
        {"a", false, "dir/a.ps"},
        {"Aacute", true, "dir/uc_Aacute.svg"},
        {"x/../../evil", false, "dir/x%2F..%2F..%2Fevil.ps"},
        {"back\\slash", false, "dir/back%5Cslash.ps"},
        {"tab\there\x01\x7f", false, "dir/tab%09here%01%7F.ps"},
        {"\xc3\xa9t\xc3\xa9", false, "dir/%C3%A9t%C3%A9.ps"},
        {"100%", false, "dir/100%25.ps"},
        {".", false, "dir/%2E.ps"},
        {"..", true, "dir/%2E%2E.svg"},
        {"a.b..c", false, "dir/a.b..c.ps"},
        {"", false, "dir/.ps"},
    };
    for (const Case &c : cases) {
        const t1_plot_format &format = c.svg ? t1_svg_plot_format() : t1_postscript_plot_format();
        EXPECT_EQ(t1_plot_file_name("dir/", c.name.c_str(), format), c.file) << c.name;
    }
    // The directory text is put in front as it is.
    EXPECT_EQ(t1_plot_file_name("C:\\plots\\", "Z", t1_postscript_plot_format()), "C:\\plots\\uc_Z.ps");
}

// The run's entry chooses the plot format from the caller's flag once: exactly 1 is SVG, any other
// value PostScript, for the file's name and its bytes alike.
TEST(CharCompare, OnlySvgFlagOneWritesSvgPlots)
{
    TempDir dir;
    const std::string font = built_font("zen_mini_a.pfb");
    const struct {
        int flag;
        std::string file;
        std::string start;
    } cases[] = {
        {0, "a.ps", "%!"},
        {1, "a.svg", "<?xml"},
        {2, "a.ps", "%!"},
        {-1, "a.ps", "%!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flag);
        // Each flag gets its own folder, so the list of files below holds the plots of that one
        // run.
        const std::string plots = dir.file("plots" + std::to_string(c.flag));
        fs::create_directory(plots);
        CompareCall call;
        call.plot = 1;
        call.svg = c.flag;
        call.names = {"a"};
        // The slash has to be added here, because the directory text is joined to the file name
        // without a separator.
        call.plot_directory = plots + "/";
        run_report(font, font, dir, call);
        EXPECT_EQ(files_under(plots), std::vector<std::string>{c.file});
        // A search backwards from position 0 can match only at the very start, so this checks the
        // first bytes of the plot, not just its name.
        EXPECT_EQ(read_file(plots + "/" + c.file).rfind(c.start, 0), 0u);
    }
}

TEST(CharCompare, OutlinesAgreeWithGhostscript)
{
    // Holds the text forms of the installed fonts, which are made on the fly; the hand-made fonts
    // come with theirs already built.
    TempDir dir;
    // Flex, hint replacement, div and seac in the hand-made font; real fonts of each package.
    expect_outlines_agree(built_font("zen_mini_a.pfb"), built_font("zen_mini_a.pfa"));
    // Contours whose fractional moves end exactly on their start: no closing point more.
    expect_outlines_agree(built_font("zen_fractions.pfb"), built_font("zen_fractions.pfa"), fraction_tolerance);
    for (const std::string &font : {urw_font("NimbusSans-Regular.pfb"), texgyre_font("qhvr.pfb"),
                                    lmodern_font("lmr10.pfb")}) {
        std::string pfa = make_pfa(font, dir);
        // An empty path means that the conversion failed. Stopping here names the font instead of
        // failing later in Ghostscript.
        ASSERT_FALSE(pfa.empty()) << font;
        expect_outlines_agree(font, pfa);
    }
}

// Fixes the exact points of one glyph, independent of Ghostscript. The flex runs from (480, 100)
// to (180, 150) and must come out as two curves that meet in the anchor at (330, 150), with the
// ordinary three points each.
TEST(CharCompare, FlexIsDecodedAsTwoCurves)
{
    TempDir dir;
    std::string font = built_font("zen_mini_a.pfb");
    CompareCall call;
    call.listing = 1;
    call.names = {"b"};
    Outlines listed = listed_outlines(run_report(font, font, dir, call));
    std::vector<Point> expected = {{12, 80, 0},    {13, 480, 0},   {13, 480, 100}, {14, 430, 150},
                                   {14, 380, 150}, {13, 330, 150}, {14, 280, 150}, {14, 230, 150},
                                   {13, 180, 150}, {13, 80, 150},  {13, 80, 0}};
    // Must stop the test on a mismatch, since the loop indexes the listed points by the expected
    // count. If "b" were missing, the lookup would give an empty vector and fail here.
    ASSERT_EQ(listed["b"].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Exact comparison of doubles is fine here, as the listing prints whole numbers and these
        // convert without rounding.
        EXPECT_EQ(listed["b"][i].code, expected[i].code) << i;
        EXPECT_EQ(listed["b"][i].x, expected[i].x) << i;
        EXPECT_EQ(listed["b"][i].y, expected[i].y) << i;
    }
}

// Pins down the order of the listing for one character: the hints of both fonts, the metrics, the
// two plain listings, then the listings made around the comparison.
TEST(CharCompare, ListingOrder)
{
    TempDir dir;
    std::string font = built_font("zen_mini_a.pfb");
    CompareCall call;
    call.listing = 1;
    call.names = {"B"};
    SplitReport split = split_report(run_report(font, font, dir, call));
    ASSERT_EQ(split.blocks.size(), 1u);
    std::vector<std::string> lines = lines_of(split.blocks[0].body);
    // Guards the fixed indices below, the highest of which is 8.
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], " t1 first: hinttype 1 hintabs 0 hintrel 60 istart 0 iend 15");
    EXPECT_EQ(lines[1], " t1 first: hinttype 1 hintabs 640 hintrel 60 istart -1 iend -1");
    EXPECT_EQ(lines[2], " t1 first: hinttype 2 hintabs 0 hintrel 80 istart -1 iend -1");
    EXPECT_EQ(lines[3].rfind(" t1 second: hinttype 1 hintabs 0 hintrel 60", 0), 0u);
    EXPECT_EQ(lines[6], "    Comparing Metrics ...... identical.");
    EXPECT_EQ(lines[7], "    Listing Digitizations first char...... ");
    EXPECT_EQ(lines[8], "            0 type <Start > x    45 y     0 ");
    std::string body = split.blocks[0].body;
    // The second set of listings has another heading without the indent and adds an ignore field
    // to each point. That field also keeps these lines from matching the pattern in
    // listed_outlines.
    EXPECT_NE(body.find("    End of Listing Digitizations\n    Comparing Digitizations...... \n"
                        "Listing of Digitizations first char...... \n"
                        "            0 type <Start > x    45 y     0 ignore 0\n"),
              std::string::npos);
    // With the listing on, the verdict on the digitizations stands on a line of its own after the
    // last list, not behind the heading.
    EXPECT_NE(body.find("    End of Listing remaining Digitizations\n identical.\n    Comparing Hints ...... identical.\n"),
              std::string::npos);
}

// Two small fonts with known differences: one anchor of "a" at x 320 or 330, and one stem of "B"
// 60 or 62 thick. The expected texts are complete blocks, so wording and spacing are covered along
// with the result.
TEST(CharCompare, HandMadeDifferences)
{
    TempDir dir;
    std::string first = built_font("zen_mini_a.pfb");
    std::string second = built_font("zen_mini_b.pfb");
    SplitReport split = split_report(run_report(first, second, dir));
    ASSERT_EQ(split.blocks.size(), 6u);
    EXPECT_EQ(split.blocks[0].body, identical_block);
    EXPECT_EQ(split.blocks[1].name, "a");
    // Both directions are reported, since a moved point is missing from each font as seen from the
    // other. 14 of the 15 points agree, and the one left over is listed once at 320 and once at
    // 330.
    EXPECT_EQ(split.blocks[1].body,
              "    Comparing Metrics ...... identical.\n"
              "    Comparing Digitizations...... \n"
              "        found 14 of 15 digs to be checked (total: 15) of char a from " + first + " in " + second + "\n"
              "        Digs unique in a from " + first + "\n"
              "        DigNum     1 type <Anchor> x   320 y     0 \n"
              "        found 14 of 15 digs to be checked (total: 15) of char a from " + second + " in " + first + "\n"
              "        Digs unique in a from " + second + "\n"
              "        DigNum     1 type <Anchor> x   330 y     0 \n"
              "    Comparing Hints ...... identical.\n");
    // The first list writes "thickness" and the second "Thickness". The expected text keeps that
    // difference, and expect_block_shape relies on it too.
    EXPECT_EQ(split.blocks[2].body,
              "    Comparing Metrics ...... identical.\n"
              "    Comparing Digitizations......  identical.\n"
              "    Comparing Hints ......\n"
              "        Differences in hints:\n"
              "        found 2 of 3 hints of char B from " + first + " in " + second + "\n"
              "        Hints unique in B from " + first + "\n"
              "        1 type HorizontalStem AbsVal 640 thickness 60 \n"
              "        found 2 of 3 hints of char B from " + second + " in " + first + "\n"
              "        Hints unique in B from " + second + "\n"
              "        1 type HorizontalStem AbsVal 640 Thickness 62 \n");
    EXPECT_EQ(split.blocks[5].name, "Aacute");
    EXPECT_EQ(split.blocks[5].body, identical_block);

    CompareCall summary;
    // In mode 3 the counts stay but the lists of unique points and hints are gone, so the same
    // fonts must give shorter blocks.
    summary.mode = 3;
    SplitReport brief = split_report(run_report(first, second, dir, summary));
    ASSERT_EQ(brief.blocks.size(), 6u);
    EXPECT_EQ(brief.blocks[1].body,
              "    Comparing Metrics ...... identical.\n"
              "    Comparing Digitizations...... \n"
              "        found 14 of 15 digs to be checked (total: 15) of char a from " + first + " in " + second + "\n"
              "        found 14 of 15 digs to be checked (total: 15) of char a from " + second + " in " + first + "\n"
              "    Comparing Hints ...... identical.\n");
    EXPECT_EQ(brief.blocks[2].body,
              "    Comparing Metrics ...... identical.\n"
              "    Comparing Digitizations......  identical.\n"
              "    Comparing Hints ......\n"
              "        Differences in hints:\n"
              "        found 2 of 3 hints of char B from " + first + " in " + second + "\n"
              "        found 2 of 3 hints of char B from " + second + " in " + first + "\n");
}

TEST(CharCompare, OneMovedPointOfARealFont)
{
    TempDir dir;
    std::string original = urw_font("NimbusSans-Regular.pfb");
    ASSERT_TRUE(file_exists(original)) << "missing font " << original;
    // Point 17 of "a" (149, 369) moves 6 units right; the next curve takes the difference back.
    std::string moved = edited_font(original, "a", "\t84 hlineto\n\t7 64 38 29 78 0 rrcurveto\n",
                                    "\t90 hlineto\n\t1 64 38 29 78 0 rrcurveto\n", "moved.pfb", dir);
    // Empty if the outline text was not found in this font. The edit keeps the sum of the two
    // horizontal steps, 84 + 7 = 90 + 1 = 91, so the points after the moved one stay where they
    // were.
    ASSERT_FALSE(moved.empty());
    fs::create_directory(dir.file("plots"));
    CompareCall call;
    call.plot = 1;
    call.marks = 1;
    call.plot_directory = dir.file("plots") + "/";
    std::string report = run_report(original, moved, dir, call);
    SplitReport split = split_report(report);
    // A lower bound shows that the run went through the whole font; without it the count of
    // differing blocks could be zero merely because few blocks were written.
    ASSERT_GT(split.blocks.size(), 800u);
    size_t differing = 0;
    for (const ReportBlock &block : split.blocks) {
        if (block.name == "a")
            continue;
        // Adds 1 for each block that is not identical. Counting keeps the output short if many
        // characters go wrong at once.
        differing += block.body != identical_block;
    }
    EXPECT_EQ(differing, 0u);
    const ReportBlock *a = block_named(split, "a");
    ASSERT_NE(a, nullptr);
    std::smatch m;
    // The number of points is read from the report itself, so the expected text holds for a font
    // whose "a" has another total. Only one point may be missing, hence total - 1 in both
    // directions.
    ASSERT_TRUE(std::regex_search(a->body, m, std::regex("total: (\\d+)\\)")));
    int total = std::stoi(m[1]);
    std::string n = std::to_string(total);
    std::string f = std::to_string(total - 1);
    EXPECT_EQ(a->body,
              "    Comparing Metrics ...... identical.\n"
              "    Comparing Digitizations...... \n"
              "        found " + f + " of " + n + " digs to be checked (total: " + n + ") of char a from " + original +
                  " in " + moved + "\n"
              "        Digs unique in a from " + original + "\n"
              "        DigNum    17 type <Anchor> x   149 y   369 \n"
              "        found " + f + " of " + n + " digs to be checked (total: " + n + ") of char a from " + moved +
                  " in " + original + "\n"
              "        Digs unique in a from " + moved + "\n"
              "        DigNum    17 type <Anchor> x   155 y   369 \n"
              "    Comparing Hints ...... identical.\n");

    // The plot of "a" holds both outlines (red first, black over it) and renders.
    std::string plot = dir.file("plots/a.ps");
    ASSERT_TRUE(file_exists(plot));
    std::string ps = read_file(plot);
    size_t red = ps.find("1 0 0 setrgbcolor\n");
    size_t black = ps.find("0 0 0 setrgbcolor\n");
    ASSERT_NE(red, std::string::npos);
    ASSERT_NE(black, std::string::npos);
    // PostScript paints later strokes over earlier ones, so with black second the red outline
    // shows only where the two fonts differ.
    EXPECT_LT(red, black);
    // The part between the two colour settings must hold the second font's point (155, 369), and
    // the part from black onwards the first font's (149, 369). Swapped colours would therefore
    // fail.
    EXPECT_NE(ps.substr(red, black - red).find("155 369 L S 155 369 M\n"), std::string::npos);
    EXPECT_NE(ps.substr(black).find("149 369 L S 149 369 M\n"), std::string::npos);
    EXPECT_EQ(count_of(ps, "\n535 49 M\n"), 2u);
    EXPECT_EQ(renders_in_ghostscript(plot), 0);
    // No names were selected, so an unchanged character gets a plot as well.
    EXPECT_TRUE(file_exists(dir.file("plots/uc_A.ps")));
}

TEST(CharCompare, WidthFromDiv)
{
    TempDir dir;
    std::string original = lmodern_font("lmr10.pfb");
    ASSERT_TRUE(file_exists(original)) << "missing font " << original;
    // Only the width changes; the first operand, 32, stays the same, so the outlines must still
    // compare as identical. A decoder that took a single operand in place of the quotient would
    // show the wrong first width.
    std::string changed = edited_font(original, "AE", "\t32 8125 9 div\n\thsbw\n", "\t32 900 hsbw\n",
                                      "ae900.pfb", dir);
    ASSERT_FALSE(changed.empty());
    CompareCall call;
    call.names = {"AE"};
    SplitReport split = split_report(run_report(original, changed, dir, call));
    ASSERT_EQ(split.blocks.size(), 1u);
    // 8125 / 9 = 902.8: the width is 903, not 32 or 8125.
    EXPECT_EQ(split.blocks[0].body, "    Comparing Metrics ......\n"
                                    "        TotalWidth 903 / 900\n"
                                    "    Comparing Digitizations......  identical.\n"
                                    "    Comparing Hints ...... identical.\n");
}

namespace {

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// Checks one character block against the report shape of a mode; counts what it saw.
struct ShapeCounts {
    // Totals over all blocks of one run. The caller uses them to make sure that the fonts really
    // differed and that the checks on lists were reached.
    size_t metrics_differ = 0;
    int unique_points = 0;
    int unique_hints = 0;
};

void expect_block_shape(const ReportBlock &block, int mode, ShapeCounts &counts)
{
    // Reads the block from top to bottom like a small parser: k stands on the next line not yet
    // accepted, and each step moves it past what it has recognised. A failed assertion leaves the
    // function, so the counts may then be incomplete.
    SCOPED_TRACE(block.name + ":\n" + block.body);
    std::vector<std::string> lines = lines_of(block.body);
    size_t k = 0;
    auto line = [&]() -> const std::string & {
        // Past the last line an empty string is returned, so a block that is cut short fails a
        // text comparison instead of reading outside the vector. It is static because the lambda
        // returns a reference.
        static const std::string none;
        return k < lines.size() ? lines[k] : none;
    };
    if (line() == "    Comparing Metrics ...... identical.") {
        ++k;
    } else if (mode == 3) {
        // The summary mode puts the verdict on the heading line and gives no figures, while the
        // other modes follow the heading with detail lines.
        ASSERT_EQ(line(), "    Comparing Metrics ......different.");
        ++k;
        ++counts.metrics_differ;
    } else {
        ASSERT_EQ(line(), "    Comparing Metrics ......");
        ++k;
        size_t details = 0;
        // Each detail line is optional, but those present must come in this order. One out of
        // order would not be consumed and would fail a later check.
        for (const char *prefix : {"        TotalWidth ", "        Width ", "        Xmin: "}) {
            if (starts_with(line(), prefix))
                ++k, ++details;
        }
        // A heading that announces a difference must be followed by at least one figure.
        ASSERT_GE(details, 1u);
        ++counts.metrics_differ;
    }
    if (line() == "    Comparing Digitizations......  identical.") {
        ++k;
    } else {
        ASSERT_EQ(line(), "    Comparing Digitizations...... ");
        ++k;
        // Side 0 looks for the first font's points in the second font, side 1 the other way round.
        // The two can have different counts.
        for (int side = 0; side < 2; ++side) {
            int found = 0, checked = 0, total = 0;
            // sscanf returns the number of converted fields, so 3 means that the text up to the
            // last number had the expected form.
            ASSERT_EQ(std::sscanf(line().c_str(), "        found %d of %d digs to be checked (total: %d)", &found,
                                  &checked, &total),
                      3);
            ++k;
            EXPECT_LE(found, checked);
            EXPECT_LE(checked, total);
            // Mode 0 compares control points too, so no point is left out of the count.
            if (mode == 0) {
                EXPECT_EQ(checked, total);
            }
            // No list follows in the summary mode or if all checked points were found. The line
            // with the counts has already been consumed, so the loop can go straight to the other
            // side.
            if (mode == 3 || found == checked)
                continue;
            ASSERT_TRUE(starts_with(line(), "        Digs unique in "));
            ++k;
            int listed = 0;
            for (; starts_with(line(), "        DigNum "); ++k, ++listed) {
                // Control points are never compared in modes 1 and 2.
                if (mode == 1 || mode == 2) {
                    EXPECT_EQ(line().find("<Cntrol>"), std::string::npos);
                }
            }
            // The list must hold exactly the points that were not found: 14 of 15 found means one
            // line.
            EXPECT_EQ(listed, checked - found);
            counts.unique_points += listed;
        }
    }
    if (line() == "    Comparing Hints ...... identical.") {
        ++k;
    } else {
        ASSERT_EQ(line(), "    Comparing Hints ......");
        ++k;
        ASSERT_EQ(line(), "        Differences in hints:");
        ++k;
        for (int side = 0; side < 2; ++side) {
            int found = 0, count = 0;
            // Hints have no separate total as points do, so two numbers are expected here.
            ASSERT_EQ(std::sscanf(line().c_str(), "        found %d of %d hints of char", &found, &count), 2);
            ++k;
            if (mode == 3 || found == count)
                continue;
            ASSERT_TRUE(starts_with(line(), "        Hints unique in "));
            ++k;
            int listed = 0;
            const char *word = side == 0 ? " thickness " : " Thickness ";
            // Stops at the first line that is not a hint of this side, and also at the end of the
            // block, where line() is empty and contains neither word.
            for (; line().find(" AbsVal ") != std::string::npos && line().find(word) != std::string::npos; ++k)
                ++listed;
            EXPECT_EQ(listed, count - found);
            counts.unique_hints += listed;
        }
    }
    // Any line that was not recognised, in the middle or at the end, leaves k short of the size
    // and fails here.
    EXPECT_EQ(k, lines.size());
}

}  // namespace

// Two fonts that differ in most characters exercise the parts of the report that identical fonts
// leave out. Exact texts would be too long, so each block is checked for its shape and the totals
// against lower bounds.
TEST(CharCompare, RegularAgainstBoldInEveryMode)
{
    TempDir dir;
    std::string regular = urw_font("NimbusSans-Regular.pfb");
    std::string bold = urw_font("NimbusSans-Bold.pfb");
    ASSERT_TRUE(file_exists(bold)) << "missing font " << bold;
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        CompareCall call;
        call.mode = mode;
        std::string report = run_report(regular, bold, dir, call);
        SplitReport split = split_report(report);
        ASSERT_GT(split.blocks.size(), 800u);
        EXPECT_EQ(report.find("+++"), std::string::npos);
        ShapeCounts counts;
        for (const ReportBlock &block : split.blocks)
            expect_block_shape(block, mode, counts);
        EXPECT_GT(counts.metrics_differ, 600u);
        if (mode == 3) {
            // Neither count can be negative, so a sum of 0 means that no list of either kind
            // appeared.
            EXPECT_EQ(counts.unique_points + counts.unique_hints, 0);
        } else {
            EXPECT_GT(counts.unique_points, 1000);
            EXPECT_GT(counts.unique_hints, 100);
        }
    }

    // Plot files of "A" and "a", PostScript with marks and SVG.
    for (int svg = 0; svg < 2; ++svg) {
        std::string plots = dir.file(svg ? "svg" : "ps");
        fs::create_directory(plots);
        CompareCall call;
        call.mode = 1;
        call.plot = 1;
        call.svg = svg;
        call.marks = 1;
        call.names = {"A", "a"};
        call.plot_directory = plots + "/";
        run_report(regular, bold, dir, call);
        std::string suffix = svg ? ".svg" : ".ps";
        // Only the two selected characters may have plots. files_under sorts by name, which puts
        // "a" before "uc_A".
        EXPECT_EQ(files_under(plots), (std::vector<std::string>{"a" + suffix, "uc_A" + suffix}));
        if (svg) {
            std::string text = read_file(plots + "/uc_A.svg");
            EXPECT_EQ(text.rfind("<?xml", 0), 0u);
            // Later elements of an SVG are painted over earlier ones, so the order of the paths
            // has the same meaning as the order of the colours in the PostScript plot.
            size_t red = text.find("<path stroke=\"red\" stroke-width=\"1\" fill=\"none\" d=\"M ");
            size_t black = text.find("<path stroke=\"black\" stroke-width=\"1\" fill=\"none\" d=\"M ");
            EXPECT_NE(red, std::string::npos);
            EXPECT_NE(black, std::string::npos);
            EXPECT_LT(red, black);
            // The closing tag and its newline are seven characters. Finding them at the very end
            // shows that the file was written to its end.
            EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
        } else {
            EXPECT_EQ(renders_in_ghostscript(plots + "/uc_A.ps"), 0);
            EXPECT_EQ(renders_in_ghostscript(plots + "/a.ps"), 0);
        }
    }
}

// Whole plots of a real font pair, byte for byte against the plots kept in tests/data/golden/plots:
// each format with and without marks, and marks at control points (mode 0) as well as without them.
// ZEN_WRITE_GOLDEN=1 writes each case's folder anew instead (writing_goldens).
TEST(CharCompare, PlotsOfARealFontKeepTheirBytes)
{
    const struct {
        const char *folder;
        int mode;
        int svg;
        int marks;
    } cases[] = {
        {"ps", 1, 0, 0},
        {"ps_marks_mode0", 0, 0, 1},
        {"svg", 1, 1, 0},
        {"svg_marks_mode1", 1, 1, 1},
    };
    const std::string first = urw_font("NimbusSans-Regular.pfb");
    const std::string second = texgyre_font("qhvr.pfb");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        TempDir dir;
        const std::string plots = dir.file("plots");
        fs::create_directory(plots);
        CompareCall call;
        call.mode = c.mode;
        call.plot = 1;
        call.svg = c.svg;
        call.marks = c.marks;
        call.names = {"A", "a"};
        call.plot_directory = plots + "/";
        run_report(first, second, dir, call);
        const std::string golden = data_file(std::string("golden/plots/") + c.folder);
        if (writing_goldens()) {
            // The old folder goes first, so that a plot no longer produced does not linger among
            // the expected files.
            fs::remove_all(golden);
            fs::create_directories(golden);
            for (const std::string &file : files_under(plots))
                fs::copy_file(plots + "/" + file, golden + "/" + file);
            // This case ends here without a comparison, since the files have just been copied from
            // the run's own output.
            report_golden_written(golden);
            continue;
        }
        const std::vector<std::string> expected = files_under(golden);
        // Two characters are selected, so two files must be there. Without this check an empty
        // folder on both sides would pass.
        ASSERT_EQ(expected.size(), 2u);
        ASSERT_EQ(files_under(plots), expected);
        for (const std::string &file : expected)
            EXPECT_EQ(read_file(plots + "/" + file), read_file(golden + "/" + file)) << file;
    }
}

TEST(CharCompare, PlotDirectoryThatCannotBeOpenedEndsTheRun)
{
    TempDir dir;
    std::string first = built_font("zen_mini_a.pfb");
    std::string second = built_font("zen_mini_b.pfb");
    CompareCall call;
    call.plot = 1;
    call.plot_directory = dir.file("missing") + "/";
    // The first character compared is "A", so its plot is the one named. The message has to be the
    // same on the error stream and in the report.
    std::string expected = "plot file " + dir.file("missing") + "/uc_A.ps could not be opened.\n";
    testing::internal::CaptureStderr();
    // The plots were not written: the run does not end as a success.
    EXPECT_EQ(compare(first, second, dir.file("report.txt"), call), ComparePlotsNotWritten);
    // The report is read before the checks because the run still writes it, up to the point where
    // it stopped.
    std::string report = read_file(dir.file("report.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    SplitReport split = split_report(report);
    // One block instead of six shows that the run stopped at the first plot it could not open. In
    // that block the message stands where the hints line would be.
    ASSERT_EQ(split.blocks.size(), 1u);
    EXPECT_EQ(split.blocks[0].body, "    Comparing Metrics ...... identical.\n"
                                    "    Comparing Digitizations......  identical.\n" +
                                        expected);
    EXPECT_EQ(split.tail, end_line);  // no second-font-only list after an ended run
}

// Plot files are output files like the report: a plot name that is a link writes the linked file in
// another folder and stays a link, an earlier plot keeps its mode, and nothing else is left behind.
TEST(CharCompare, PlotFilesGoWhereTheirNamesLead)
{
    TempDir dir;
    const std::string first = built_font("zen_mini_a.pfb");
    const std::string second = built_font("zen_mini_b.pfb");
    CompareCall call;
    call.plot = 1;
    call.marks = 1;
    call.names = {"A", "a", "B"};
    // The plots as a fresh folder gets them.
    const std::string fresh = dir.file("fresh");
    fs::create_directory(fresh);
    call.plot_directory = fresh + "/";
    run_report(first, second, dir, call);
    // These plots serve as the reference for the second run, so their names are checked before
    // anything is compared with them.
    ASSERT_EQ(files_under(fresh), (std::vector<std::string>{"a.ps", "uc_A.ps", "uc_B.ps"}));

    const std::string plots = dir.file("plots");
    const std::string kept = dir.file("kept");
    fs::create_directory(plots);
    fs::create_directory(kept);
    ASSERT_TRUE(write_file(kept + "/A.ps", "earlier plot of A"));
    // Link targets are resolved from the folder that holds the link, so "../kept" leads from plots
    // to its neighbour. The link for "A" leads to an existing file, the one for "B" to a file that
    // does not exist yet.
    fs::create_symlink("../kept/A.ps", plots + "/uc_A.ps");
    fs::create_symlink("../kept/B.ps", plots + "/uc_B.ps");
    ASSERT_TRUE(write_file(plots + "/a.ps", "earlier plot of a"));
    // Set with chmod, which the umask does not touch, so the mode is exactly 0640 before the run
    // and can be compared afterwards.
    ASSERT_EQ(::chmod((plots + "/a.ps").c_str(), 0640), 0);
    call.plot_directory = plots + "/";
    run_report(first, second, dir, call);

    EXPECT_TRUE(fs::is_symlink(plots + "/uc_A.ps"));
    EXPECT_TRUE(fs::is_symlink(plots + "/uc_B.ps"));
    // Reading the kept folder directly shows that the bytes went through the link to its target.
    EXPECT_EQ(read_file(kept + "/A.ps"), read_file(fresh + "/uc_A.ps"));
    EXPECT_EQ(read_file(kept + "/B.ps"), read_file(fresh + "/uc_B.ps"));
    EXPECT_EQ(read_file(plots + "/a.ps"), read_file(fresh + "/a.ps"));
    struct stat info {};
    ASSERT_EQ(::stat((plots + "/a.ps").c_str(), &info), 0);
    // The mask removes the file type, which shares st_mode with the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // entries_of lists names of every kind, so a temporary file left over in either folder would
    // make these lists differ.
    EXPECT_EQ(entries_of(plots), (std::vector<std::string>{"a.ps", "uc_A.ps", "uc_B.ps"}));
    EXPECT_EQ(entries_of(kept), (std::vector<std::string>{"A.ps", "B.ps"}));
}

// With every write failing (a full disk), each plot says so on the standard error stream and the
// earlier plots of those names go, so that none looks like this run's, and say that they went; the run goes on and its
// report fails the same way (an earlier report stays: it is not the run's either way).
TEST(CharCompare, PlotsThatCannotBeWrittenLeaveNoEarlierOnes)
{
    TempDir dir;
    const std::string first = built_font("zen_mini_a.pfb");
    const std::string second = built_font("zen_mini_b.pfb");
    const std::string plots = dir.file("plots");
    fs::create_directory(plots);
    // "A" and "a" have an earlier plot and "B" has none, which gives both forms of the message
    // below.
    ASSERT_TRUE(write_file(plots + "/uc_A.ps", "earlier plot of A"));
    ASSERT_TRUE(write_file(plots + "/a.ps", "earlier plot of a"));
    const std::string report = dir.file("report.txt");
    ASSERT_TRUE(write_file(report, "earlier report"));
    CompareCall call;
    call.plot = 1;
    call.names = {"A", "a", "B"};
    call.plot_directory = plots + "/";
    int result = 0;
    // googletest's own capture goes through a temporary file, which a limit on file sizes would
    // affect as well, so the messages are collected differently here.
    stderr_in_pipe messages;
    {
        // The limit lives only in this inner block, so the checks afterwards run without it. If it
        // did not take hold, the plots would be written and the test would prove nothing, hence
        // the assertion.
        file_size_limit limit(40);
        ASSERT_TRUE(limit.active());
        result = compare(first, second, report, call);
    }
    const std::string removed = " could not be written; the file of that name from an earlier run was removed.\n";
    // The messages come in the order of the work: the three plots first, then the report, which is
    // written last. Only plots that replaced an earlier file mention a removal.
    EXPECT_EQ(messages.take(), "plot file " + plots + "/uc_A.ps" + removed +
                                                      "plot file " + plots + "/a.ps" + removed +
                                                      "plot file " + plots + "/uc_B.ps could not be written.\n"
                                                      "logfile " + report + " could not be written.\n");
    EXPECT_EQ(result, CompareReportNotWritten);
    EXPECT_EQ(read_file(report), "earlier report");
    EXPECT_TRUE(entries_of(plots).empty());
}

// Runs a font with awkward glyph names and undecodable characters through both formats, and then
// looks at which files exist.
TEST(CharCompare, HostileGlyphsStayInsideThePlotDirectory)
{
    TempDir dir;
    std::string font = built_font("zen_hostile_glyphs.pfb");
    ASSERT_TRUE(file_exists(font)) << "missing font " << font;
    std::string plots = dir.file("plots");
    // Directories an unescaped name would reach into.
    fs::create_directories(plots + "/x");
    // With these folders present, an unescaped "sub/dir" or "x/../../zen_escape" would be a path
    // that can really be opened. Without them the open would fail and hide the mistake.
    fs::create_directories(plots + "/sub");
    for (int svg = 0; svg < 2; ++svg) {
        CompareCall call;
        call.plot = 1;
        call.svg = svg;
        call.marks = 1;
        call.plot_directory = plots + "/";
        // A steady clock is not moved by changes of the system time. The wide limit of ten seconds
        // catches decoding that grows out of hand, not small differences in speed.
        auto start = std::chrono::steady_clock::now();
        std::string report = run_report(font, font, dir, call);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        SplitReport split = split_report(report);
        // Broken characters keep their block, so all seven are counted, and the error line
        // replaces the whole comparison in two of them.
        ASSERT_EQ(split.blocks.size(), 7u);
        for (const char *broken : {"A", "bomb"}) {
            const ReportBlock *block = block_named(split, broken);
            ASSERT_NE(block, nullptr) << broken;
            EXPECT_EQ(block->body, "+++ error in character-decoding\n") << broken;
        }
        const ReportBlock *escape = block_named(split, "x/../../zen_escape");
        ASSERT_NE(escape, nullptr);
        EXPECT_EQ(escape->body, identical_block);
        // The report prints the name with its raw control byte; only the file name is escaped, as
        // "ctl%01name".
        EXPECT_NE(report.find("CharacterName \"ctl\x01name\""), std::string::npos);
        EXPECT_EQ(split.tail, end_line);
    }
    // The listing starts one level above plots, where "x/../../zen_escape" would land if it were
    // taken as a path. Seven characters less the two broken ones give five names, in two formats
    // ten plots, and the report is the only other file.
    EXPECT_EQ(files_under(dir.path()),
              (std::vector<std::string>{"plots/back%5Cslash.ps", "plots/back%5Cslash.svg", "plots/ctl%01name.ps",
                                        "plots/ctl%01name.svg", "plots/sub%2Fdir.ps", "plots/sub%2Fdir.svg", "plots/uc_Z.ps",
                                        "plots/uc_Z.svg", "plots/x%2F..%2F..%2Fzen_escape.ps",
                                        "plots/x%2F..%2F..%2Fzen_escape.svg", "report.txt"}));
    EXPECT_EQ(renders_in_ghostscript(plots + "/x%2F..%2F..%2Fzen_escape.ps"), 0);
}

TEST(CharCompare, TooManyPointsOrHintsFailOnlyThatCharacter)
{
    TempDir dir;
    std::string text = read_file(data_file("zen_mini_a.t1d"));
    std::string many_points = "/many {\n\t0 500 hsbw\n\t0 0 rmoveto\n";
    // Each curve adds three points, so 10001 of them make 30003, besides the start point.
    for (int i = 0; i < 10001; ++i)
        many_points += "\t1 1 1 1 1 1 rrcurveto\n";
    many_points += "\tclosepath\n\tendchar\n\t}ND\n";
    std::string many_hints = "/stems {\n\t0 500 hsbw\n";
    // Running up to and including the capacity gives one hint more than fits. Each has its own
    // position, so no two of them are equal.
    for (int i = 0; i <= t1_hint_capacity; ++i)
        many_hints += "\t" + std::to_string(i) + " 20 hstem\n";
    many_hints += "\t0 0 rmoveto\n\t100 hlineto\n\t100 vlineto\n\tclosepath\n\tendchar\n\t}ND\n";
    size_t at = text.find("/acute {");
    // Inserting at npos would throw, so a text without this glyph has to stop the test first.
    ASSERT_NE(at, std::string::npos);
    text.insert(at, many_points + many_hints);
    std::string font = t1asm_font(text, "large.pfb", dir);
    ASSERT_FALSE(font.empty());
    SplitReport split = split_report(run_report(font, font, dir));
    // The six characters of the font and the two inserted ones. Standing directly before "acute",
    // the new ones become blocks 4 and 5 and move it to 6.
    ASSERT_EQ(split.blocks.size(), 8u);
    EXPECT_EQ(split.blocks[4].name, "many");
    EXPECT_EQ(split.blocks[4].body, "+++ error in character-decoding\n");
    EXPECT_EQ(split.blocks[5].name, "stems");
    EXPECT_EQ(split.blocks[5].body, "+++ error in character-decoding\n");
    EXPECT_EQ(split.blocks[6].name, "acute");
    // The character right after the two failures must come out clean, which shows that no state of
    // a failed decoding is carried over to the next one.
    EXPECT_EQ(split.blocks[6].body, identical_block);
    EXPECT_EQ(split.tail, end_line);
}
