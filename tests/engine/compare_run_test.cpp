// Whole comparison runs: the report frame (banner, font-wide values, counts, one block per selected
// character, second-font-only list, end line) and every way a run can end early.
#include "tests/engine/engine_test_support.h"
#include "tests/engine/hostile_type1_fonts.h"
#include "tests/support/charstring_assembler.h"

#include "engine/char_compare.h"
#include "engine/plot_writer.h"
#include "engine/t1diff.h"
#include "tests/support/output_checks.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

using namespace zen_test;

namespace {

const std::string end_line = "\nEnd of report. \n";

std::string run_report(const std::string &first, const std::string &second, const TempDir &dir,
                       const CompareCall &call = {})
{
    std::string report = dir.file("report.txt");
    EXPECT_EQ(compare(first, second, report, call), 0);
    return read_file(report);
}

std::string font_values_text(const std::string &report)
{
    size_t from = report.find("Comparing FontBBox");
    size_t to = report.find("\nNumber of characters");
    return from == std::string::npos ? "" : report.substr(from, to - from);
}

// zen_mini_a's text with one part from `from` up to and including `to` replaced.
std::string mini_font_text(const std::string &from, const std::string &to, const std::string &replacement)
{
    std::string text = read_file(data_file("zen_mini_a.t1d"));
    size_t begin = text.find(from);
    size_t end = text.find(to, begin);
    EXPECT_NE(end, std::string::npos) << from;
    if (end == std::string::npos)
        return "";
    return text.replace(begin, end + to.size() - begin, replacement);
}

// zen_mini_a with "/lenIV <value> def" at the top of its Private dictionary.
std::string mini_font_with_len_iv(const std::string &value)
{
    const std::string anchor = "/NP {noaccess put} executeonly def\n";
    return mini_font_text(anchor, anchor, anchor + "/lenIV " + value + " def\n");
}

// A font of one Subr and one character whose tables declare the counts written as given, also
// as no assembler takes them (signs, no number at all).
std::string font_declaring(const std::string &subrs_count, const std::string &charstrings_count)
{
    const std::string clear = "%!PS-AdobeFont-1.0: ZenCounts 001\n/FontName /ZenCounts def\n"
                              "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 0 600 600} readonly def\n";
    const std::string glyph = cs_number(0) + cs_number(600) + cs_op(13) + cs_op(14);
    const std::string head = "dup /Private 8 dict dup begin\n"
                             "/RD{string currentfile exch readstring pop}executeonly def\n"
                             "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n";
    return binary_pfa(clear, head + "/Subrs " + subrs_count + " array\n" + rd_entry("dup 0 ", cs_op(11), " NP\n") +
                                 "ND\n2 index /CharStrings " + charstrings_count + " dict dup begin\n" +
                                 rd_entry("/A ", glyph, " ND\n") +
                                 "end\nend\nreadonly put\nnoaccess put\nmark currentfile closefile\n");
}

}  // namespace

TEST(CompareRun, BannerAndFrame)
{
    TempDir dir;
    std::string font = built_font("zen_mini_a.pfb");
    ASSERT_TRUE(file_exists(font)) << "missing font " << font;
    std::string report_path = dir.file("report.txt");
    std::string report = run_report(font, font, dir);
    std::vector<std::string> lines = lines_of(report);
    ASSERT_GT(lines.size(), 16u);
    EXPECT_EQ(lines[0], "HVN_Zendiffo 2.0 Orvo - List differences in PostScript-T1 fonts");
    EXPECT_EQ(lines[1], std::string(69, '-'));
    EXPECT_EQ(lines[4], std::string(54, '-'));
    EXPECT_EQ(lines[5], "Comparing:");
    EXPECT_EQ(lines[6], font + " (\"first\" font) ");
    EXPECT_EQ(lines[7], font + " (\"second\" font) ");
    EXPECT_EQ(lines[8], "");
    EXPECT_TRUE(std::regex_match(lines[9], std::regex("Date \\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}")))
        << lines[9];
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[11], "This logfile's name is " + report_path);
    EXPECT_EQ(lines[12], "No plots files were created");
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], std::string(54, '-'));
    EXPECT_EQ(lines[15], "");
    EXPECT_EQ(lines[16].rfind("Comparing FontBBox ......", 0), 0u);
    expect_identical_self_report(report, font);
    EXPECT_EQ(split_report(report).blocks.size(), 6u);  // .notdef is not stored
}

TEST(CompareRun, PlotLineNamesTheDirectory)
{
    TempDir dir;
    std::string font = built_font("zen_mini_a.pfb");
    CompareCall call;
    call.plot = 1;
    call.plot_directory = dir.path() + "/";
    call.names = {"no-such-glyph"};
    std::string report = run_report(font, font, dir, call);
    EXPECT_NE(report.find("\nPlot files are stored in " + dir.path() + "/\n\n"), std::string::npos);
    EXPECT_EQ(report.find("No plots files were created"), std::string::npos);
}

TEST(CompareRun, EveryUrwFontAgainstItselfAsPfbAndPfa)
{
    std::vector<std::string> fonts = urw_base35_fonts();
    ASSERT_EQ(fonts.size(), 35u) << "fonts-urw-base35 not complete in " << urw_font("");
    // PFB against PFB in every mode is the self-comparison tests' part; here the hexadecimal form
    // made with t1ascii is read against the PFB and against itself.
    TempDir dir;
    CompareCall summary;
    summary.mode = 3;
    for (const std::string &pfb : fonts) {
        std::string pfa = make_pfa(pfb, dir);
        ASSERT_FALSE(pfa.empty()) << pfb;
        std::vector<std::string> empty_keys = empty_value_keys(pfb);
        expect_identical_self_report(run_report(pfa, pfb, dir), pfa, empty_keys);
        expect_identical_self_report(run_report(pfa, pfa, dir, summary), pfa + " summary", empty_keys);
    }
}

TEST(CompareRun, BlocksFollowTheFirstFontsFileOrder)
{
    TempDir dir;
    std::string font = urw_font("NimbusRoman-Italic.pfb");
    std::vector<std::string> names = t1disasm_glyph_names(font, dir);
    ASSERT_GT(names.size(), 800u);
    SplitReport split = split_report(run_report(font, font, dir));
    ASSERT_EQ(split.blocks.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(split.blocks[i].name, names[i]) << i;
}

TEST(CompareRun, TwoDifferentRealFonts)
{
    TempDir dir;
    std::string nimbus = urw_font("NimbusSans-Regular.pfb");
    std::string heros = texgyre_font("qhvr.pfb");
    ASSERT_TRUE(file_exists(heros)) << "missing font " << heros;
    std::vector<std::string> first_names = t1disasm_glyph_names(nimbus, dir);
    std::vector<std::string> second_names = t1disasm_glyph_names(heros, dir);
    std::string report = run_report(nimbus, heros, dir);

    // Font-wide values: every difference with both fonts' values, in key order.
    std::string values = font_values_text(report);
    EXPECT_NE(values.find("Comparing FontBBox ...... different: \nFontBBox first font -210\nFontBBox first font -299\n"
                          "FontBBox first font 1032\nFontBBox first font 1075\nFontBBox second font "),
              std::string::npos)
        << values;
    EXPECT_NE(values.find("BlueValues first font 723\n"), std::string::npos) << values;
    EXPECT_NE(values.find("Comparing StdHW ...... different: \nStdHW first font 81\nStdHW second font "),
              std::string::npos)
        << values;

    std::set<std::string> in_second(second_names.begin(), second_names.end());
    std::set<std::string> in_first(first_names.begin(), first_names.end());
    SplitReport split = split_report(report);
    ASSERT_EQ(split.blocks.size(), first_names.size());
    size_t missing = 0;
    for (size_t i = 0; i < first_names.size(); ++i) {
        const ReportBlock &block = split.blocks[i];
        EXPECT_EQ(block.name, first_names[i]);
        bool lacks = in_second.count(block.name) == 0;
        missing += lacks;
        if (lacks) {
            EXPECT_EQ(block.body, "Could not find char \"" + block.name + "\" in second font.\n");
        } else {
            EXPECT_EQ(block.body.find("Could not find char"), std::string::npos) << block.name;
        }
    }
    EXPECT_GT(missing, 0u);
    std::string expected_tail;
    for (const std::string &name : second_names) {
        if (in_first.count(name) == 0)
            expected_tail += "Character only in second font, not compared : " + name + "\n";
    }
    EXPECT_FALSE(expected_tail.empty());
    EXPECT_EQ(split.tail, expected_tail + end_line);
}

TEST(CompareRun, HandMadeFontsWithMissingValueAndCharacters)
{
    TempDir dir;
    std::string first = built_font("zen_mini_a.pfb");
    std::string second = built_font("zen_mini_b.pfa");
    std::string report = run_report(first, second, dir);
    EXPECT_EQ(font_values_text(report),
              "Comparing FontBBox ...... identical.\n"
              "Comparing BlueValues ...... different: \n"
              "BlueValues first font -10\nBlueValues first font 0\nBlueValues first font 500\n"
              "BlueValues first font 510\nBlueValues first font 700\nBlueValues first font 710\n"
              "BlueValues second font -12\nBlueValues second font 0\nBlueValues second font 500\n"
              "BlueValues second font 512\nBlueValues second font 700\nBlueValues second font 710\n"
              "Comparing StdHW ...... identical.\n"
              "Comparing StdVW ...... identical.\n"
              "Comparing StemSnapH ...... identical.\n"
              "Comparing StemSnapV ......Cannot find correct values for StemSnapV in second font.\n");
    EXPECT_NE(report.find("\nNumber of characters: \n6 chars in first font \n7 chars in second font\n"
                          "\nChecking characters ......\n"),
              std::string::npos);
    SplitReport split = split_report(report);
    ASSERT_EQ(split.blocks.size(), 6u);
    EXPECT_EQ(split.blocks[3].name, "b");
    EXPECT_EQ(split.blocks[3].body, "Could not find char \"b\" in second font.\n");
    EXPECT_EQ(split.tail, "Character only in second font, not compared : d\n"
                          "Character only in second font, not compared : c\n" +
                              end_line);

    CompareCall summary;
    summary.mode = 3;
    std::string short_report = run_report(first, second, dir, summary);
    EXPECT_NE(font_values_text(short_report).find("Comparing BlueValues ...... different. \nComparing StdHW"),
              std::string::npos);
    EXPECT_EQ(short_report.find("BlueValues first font"), std::string::npos);
}

TEST(CompareRun, NameList)
{
    TempDir dir;
    std::string first = built_font("zen_mini_a.pfb");
    std::string second = built_font("zen_mini_b.pfb");
    CompareCall call;
    call.names = {"b", "A", "Aacute", "a ", "AACUTE"};
    SplitReport split = split_report(run_report(first, second, dir, call));
    ASSERT_EQ(split.blocks.size(), 3u);
    EXPECT_EQ(split.blocks[0].index, 0);
    EXPECT_EQ(split.blocks[0].name, "A");
    EXPECT_EQ(split.blocks[1].index, 3);
    EXPECT_EQ(split.blocks[1].name, "b");
    EXPECT_EQ(split.blocks[2].index, 5);
    EXPECT_EQ(split.blocks[2].name, "Aacute");
    EXPECT_EQ(split.tail, end_line);  // no second-font-only list with a name list

    call.names = {"nothing"};
    std::string report = run_report(first, second, dir, call);
    size_t checking = report.find("\nChecking characters ......\n");
    ASSERT_NE(checking, std::string::npos);
    EXPECT_EQ(report.substr(checking), "\nChecking characters ......\n" + end_line);
}

// A font whose every glyph draws through one shared Subr holding a whole outline: every glyph runs
// the Subr's thousand tokens, and each must decode however many others ran before it.
TEST(CompareRun, GlyphsSharingOneLargeSubrAllDecode)
{
    constexpr int glyph_count = 600;
    std::string outline = "\t0 0 rmoveto\n";
    for (int k = 0; k < 160; ++k)
        outline += "\t" + std::to_string((k % 5) * 7 - 11) + " " + std::to_string((k % 3) * 13 - 12) + " rlineto\n";
    for (int k = 0; k < 70; ++k)
        outline += "\t" + std::to_string(k % 9 + 5) + " 20 30 " + std::to_string(k % 4 - 2) + " -25 -" +
                   std::to_string(k % 7 + 10) + " rrcurveto\n";
    outline += "\tclosepath\n\treturn\n";
    std::string glyphs = "2 index /CharStrings " + std::to_string(glyph_count + 1) +
                         " dict dup begin\n/.notdef {\n\t0 500 hsbw\n\tendchar\n\t}ND\n";
    for (int i = 0; i < glyph_count; ++i)
        glyphs += "/g" + std::to_string(i) + " {\n\t50 600 hsbw\n\t5 callsubr\n\tendchar\n\t}ND\n";
    std::string text = mini_font_text("dup 5 {\n", "}NP\n", "dup 5 {\n" + outline + "\t}NP\n");
    size_t begin = text.find("2 index /CharStrings");
    size_t end = text.find("end\nend\n", begin);
    ASSERT_NE(end, std::string::npos);
    text.replace(begin, end - begin, glyphs);

    TempDir dir;
    std::string font = t1asm_font(text, "shared_subr.pfb", dir);
    ASSERT_FALSE(font.empty());
    std::string report = run_report(font, font, dir);
    expect_identical_self_report(report, "shared Subr");
    EXPECT_EQ(split_report(report).blocks.size(), static_cast<size_t>(glyph_count));
}

// Hint replacement's complaint about a Subr without stems comes once per character and font on
// the standard output: a Subr tree that asked thousands of times wrote it thousands of times (a
// font of 41 KB compared with itself wrote 151 MB).
TEST(CompareRun, StemComplaintsOncePerCharacterOnTheStandardOutput)
{
    constexpr int characters = 100;
    TempDir dir;
    const std::string font = dir.file("complaints.pfa");
    ASSERT_TRUE(write_file(font, hostile_stem_complaint_font(characters)));
    testing::internal::CaptureStdout();
    const std::string report = run_report(font, font, dir);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string expected;
    for (int i = 0; i < 2 * characters; ++i) expected += "ERROR: helparray[0] > ssi->num_of_subroutines\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(split_report(report).blocks.size(), static_cast<size_t>(characters));
}

// Fonts of a family that every TeX installation carries write /lenIV 0; -1 leaves the charstrings
// unencrypted. Either compares as identical with the lenIV 4 font it was assembled from.
TEST(CompareRun, LenIVZeroAndMinusOneCompareAsTheirLenIV4Twin)
{
    TempDir dir;
    for (const std::string len_iv : {"0", "-1"}) {
        for (const std::string form : {".pfb", ".pfa"}) {
            std::string font = t1asm_font(mini_font_with_len_iv(len_iv), "leniv" + len_iv + form, dir);
            ASSERT_FALSE(font.empty()) << len_iv << form;
            expect_identical_self_report(run_report(font, built_font("zen_mini_a.pfb"), dir), font);
            expect_identical_self_report(run_report(built_font("zen_mini_a.pfa"), font, dir), font + " second");
        }
    }
}

// D050000L writes "/StemSnapH [] def" and "/StemSnapV [] def": no values, so the report cannot
// compare them, whichever font holds the empty array.
TEST(CompareRun, EmptyArraysCannotBeCompared)
{
    TempDir dir;
    std::string dingbats = urw_font("D050000L.pfb");
    std::string other = urw_font("NimbusSans-Regular.pfb");
    ASSERT_EQ(empty_value_keys(dingbats), (std::vector<std::string>{"StemSnapH", "StemSnapV"}));
    std::string report = font_values_text(run_report(dingbats, other, dir));
    EXPECT_NE(report.find("Comparing StemSnapH ......Cannot find correct values for StemSnapH in first font.\n"
                          "Comparing StemSnapV ......Cannot find correct values for StemSnapV in first font.\n"),
              std::string::npos)
        << report;
    report = font_values_text(run_report(other, dingbats, dir));
    EXPECT_NE(report.find("Comparing StemSnapH ......Cannot find correct values for StemSnapH in second font.\n"
                          "Comparing StemSnapV ......Cannot find correct values for StemSnapV in second font.\n"),
              std::string::npos)
        << report;
}

// A name defined twice in the second font (B's charstring written as a second A): the later
// definition replaces the earlier one, as in a PostScript dictionary, so the first font's A meets
// the second's last A; nothing is left over for the list of second-font-only characters.
TEST(CompareRun, LaterDefinitionOfANameIsCompared)
{
    TempDir dir;
    std::string twice = t1asm_font(mini_font_text("/B {\n", "/B {\n", "/A {\n"), "twice.pfb", dir);
    ASSERT_FALSE(twice.empty());
    const std::string report = run_report(built_font("zen_mini_a.pfb"), twice, dir);
    EXPECT_NE(report.find("6 chars in first font \n5 chars in second font\n"), std::string::npos) << report;
    SplitReport split = split_report(report);
    ASSERT_EQ(split.blocks.size(), 6u);
    EXPECT_EQ(split.blocks[0].name, "A");
    EXPECT_EQ(split.blocks[0].body.rfind("    Comparing Metrics ......\n        TotalWidth 600 / 694\n", 0), 0u)
        << split.blocks[0].body;
    EXPECT_EQ(split.blocks[2].name, "B");
    EXPECT_EQ(split.blocks[2].body, "Could not find char \"B\" in second font.\n");
    EXPECT_EQ(split.tail, end_line);
}

// The report is written beside its name and renamed onto it: an old report is replaced whole, and
// nothing else is left in its directory.
TEST(CompareRun, ReportReplacesTheOldOneWhole)
{
    TempDir dir;
    std::string report = dir.file("report.txt");
    ASSERT_TRUE(write_file(report, std::string(200000, 'x')));
    std::string font = built_font("zen_mini_a.pfb");
    ASSERT_EQ(compare(font, font, report), 0);
    std::string text = read_file(report);
    EXPECT_EQ(text.rfind("HVN_Zendiffo 2.0 Orvo", 0), 0u);
    EXPECT_EQ(text.find('x' + std::string(10, 'x')), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - end_line.size()), end_line);
    size_t entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        entries += entry.path().filename() != "report.txt";
    EXPECT_EQ(entries, 0u);
}

namespace {

std::set<std::string> names_in(const std::string &directory)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t mode_of(const std::string &path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A whole report of zen_mini_a against itself, written under the name `name`.
void expect_mini_self_report(const std::string &text, const std::string &name)
{
    EXPECT_EQ(text.rfind("HVN_Zendiffo 2.0 Orvo", 0), 0u);
    EXPECT_NE(text.find("\nThis logfile's name is " + name + "\n"), std::string::npos);
    expect_identical_self_report(text, name);
    EXPECT_EQ(split_report(text).blocks.size(), 6u);
}

}  // namespace

// The report goes to the file its name leads to: a link stays a link and the file it points to, in
// another folder, gets the report (also when it does not exist yet), keeping its mode.
TEST(CompareRun, ReportThroughALinkLandsInTheLinkedFile)
{
    const std::string font = built_font("zen_mini_a.pfb");
    for (const bool target_exists : {true, false}) {
        SCOPED_TRACE(target_exists ? "existing report" : "new report");
        TempDir dir;
        std::filesystem::create_directories(dir.file("out"));
        std::filesystem::create_directories(dir.file("kept"));
        const std::string target = dir.file("kept/report.txt");
        if (target_exists) {
            ASSERT_TRUE(write_file(target, std::string(200000, 'x')));
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        }
        const std::string link = dir.file("out/report.txt");
        std::filesystem::create_symlink("../kept/report.txt", link);
        ASSERT_EQ(compare(font, font, link), CompareDone);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), "../kept/report.txt");
        expect_mini_self_report(read_file(target), link);
        if (target_exists) {
            EXPECT_EQ(mode_of(target), 0640u);
        }
        EXPECT_EQ(names_in(dir.file("out")), std::set<std::string>{"report.txt"});
        EXPECT_EQ(names_in(dir.file("kept")), std::set<std::string>{"report.txt"});
    }
}

// A report that replaces an earlier one keeps that file's mode (and, for the superuser, its owner
// and group) instead of taking the umask's.
TEST(CompareRun, ReportKeepsTheModeOwnerAndGroupOfTheEarlierOne)
{
    const std::string font = built_font("zen_mini_a.pfb");
    for (const mode_t mode : {0640, 0600, 0664}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string report = dir.file("report.txt");
        ASSERT_TRUE(write_file(report, "earlier report"));
        ASSERT_EQ(::chmod(report.c_str(), mode), 0);
        const unprivileged_user user = nobody();
        if (running_as_root()) {
            ASSERT_EQ(::chown(report.c_str(), user.uid, user.gid), 0);
        }
        ASSERT_EQ(compare(font, font, report), CompareDone);
        expect_mini_self_report(read_file(report), report);
        struct stat info {};
        ASSERT_EQ(::stat(report.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        if (running_as_root()) {
            EXPECT_EQ(info.st_uid, user.uid);
            EXPECT_EQ(info.st_gid, user.gid);
        }
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.txt"});
    }
}

// A named pipe is no file to replace: its reader gets the report and the pipe stays.
TEST(CompareRun, ReportInANamedPipeReachesItsReader)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("out"));
    const std::string pipe = dir.file("out/report.pipe");
    fifo_reader reader(pipe, dir.path());
    ASSERT_TRUE(reader.made());
    // A real font's report is longer than a pipe holds: the run waits for its reader on the way.
    const std::string font = urw_font("NimbusSans-Regular.pfb");
    ASSERT_EQ(compare(font, font, pipe), CompareDone);
    const std::string text = reader.take();
    EXPECT_GT(text.size(), 65536u);
    EXPECT_EQ(text.rfind("HVN_Zendiffo 2.0 Orvo", 0), 0u);
    expect_identical_self_report(text, pipe);
    struct stat info {};
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(names_in(dir.file("out")), std::set<std::string>{"report.pipe"});
}

// Every write failing past a file size: the run says the report could not be written (not that it
// could not be opened), and an earlier report stays as it was; a new one leaves nothing.
TEST(CompareRun, ReportThatCannotBeWrittenLeavesTheEarlierOne)
{
    const std::string font = urw_font("NimbusSans-Regular.pfb");
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "earlier report" : "new report");
        TempDir dir;
        const std::string report = dir.file("report.txt");
        const std::string old_text = "earlier report\n" + std::string(10000, 'x');
        if (earlier) {
            ASSERT_TRUE(write_file(report, old_text));
        }
        int result = 0;
        testing::internal::CaptureStderr();
        {
            file_size_limit limit(4096);
            ASSERT_TRUE(limit.active());
            result = compare(font, font, report);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "logfile " + report + " could not be written.\n");
        EXPECT_EQ(result, CompareReportNotWritten);
        if (earlier) {
            EXPECT_EQ(read_file(report), old_text);
            EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.txt"});
        } else {
            EXPECT_TRUE(names_in(dir.path()).empty());
        }
    }
}

// Permission bits do not bind the superuser: run as an unprivileged user.
TEST(CompareRun, ReadOnlyReportIsNotOpenedAndStays)
{
    TempDir dir;
    const std::string font = built_font("zen_mini_a.pfb");
    const std::string report = dir.file("report.txt");
    ASSERT_TRUE(write_file(report, "read only"));
    ASSERT_EQ(::chmod(report.c_str(), 0444), 0);
    run_unprivileged({dir.path()}, [&] {
        ASSERT_NE(::access(report.c_str(), W_OK), 0) << "the report is writable after all";
        testing::internal::CaptureStderr();
        const int result = compare(font, font, report);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "logfile " + report + " could not be opened.\n");
        EXPECT_EQ(result, CompareReportNotOpened);
        EXPECT_EQ(read_file(report), "read only");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.txt"});
    });
}

TEST(CompareRun, HiresFontKeepsItsSecondDictionary)
{
    TempDir dir;
    std::string font = built_font("zen_hires.pfb");
    SplitReport split = split_report(run_report(font, font, dir));
    ASSERT_EQ(split.blocks.size(), 3u);
    EXPECT_EQ(split.blocks[0].name, "A");
    EXPECT_EQ(split.blocks[1].name, "C");
    EXPECT_EQ(split.blocks[2].name, "D");
}

TEST(CompareRun, ReportThatCannotBeOpened)
{
    TempDir dir;
    std::string font = built_font("zen_mini_a.pfb");
    std::string report = dir.file("missing/report.txt");
    testing::internal::CaptureStderr();
    int result = compare(font, font, report);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "logfile " + report + " could not be opened.\n");
    EXPECT_EQ(result, CompareReportNotOpened);
    EXPECT_FALSE(file_exists(report));
}

TEST(CompareRun, FailuresEndTheReport)
{
    TempDir dir;
    std::string good = built_font("zen_mini_a.pfb");
    std::string text = read_file(data_file("zen_mini_a.t1d"));
    auto variant = [&](const std::string &from, const std::string &to, const std::string &name) {
        std::string changed = text;
        size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        changed.replace(at, from.size(), to);
        return t1asm_font(changed, name, dir);
    };
    auto declared = [&](const std::string &subrs, const std::string &charstrings, const std::string &name) {
        EXPECT_TRUE(write_file(dir.file(name), font_declaring(subrs, charstrings)));
        return dir.file(name);
    };
    std::string no_end = dir.file("no_end.pfb");
    std::string pfb = read_file(good);
    ASSERT_TRUE(write_file(no_end, pfb.substr(0, pfb.size() - 2)));
    std::string short_trailer = dir.file("short_trailer.pfa");
    std::string pfa = read_file(built_font("zen_mini_a.pfa"));
    size_t zeros = pfa.find(std::string(64, '0'));
    ASSERT_NE(zeros, std::string::npos);
    ASSERT_TRUE(write_file(short_trailer, pfa.substr(0, zeros) + std::string(256, '0') + "\ncleartomark\n"));

    // Each also tells its caller where the run stopped, before any character was counted.
    struct Case {
        const char *what;
        std::string first;
        std::string second;
        std::string line;
        bool after_values;
        CompareRunEnd end;
    } cases[] = {
        {"PFB without end segment", no_end, good, "+++ error reading type1-font " + no_end + "\n", false,
         CompareFirstFontNotRead},
        {"second font missing", good, dir.file("none.pfb"), "+++ error reading type1-font " + dir.file("none.pfb") + "\n",
         false, CompareSecondFontNotRead},
        {"256 zeros", short_trailer, good, "+++ error decrypting type1-font " + short_trailer + "\n", false,
         CompareFirstFontNotDecrypted},
        {"CharStrings 0", good, variant("/CharStrings 8 dict", "/CharStrings 0 dict", "cs0.pfb"),
         "+++ error decrypting type1-font " + dir.file("cs0.pfb") + "\n+++ CharStrings declares 0 entries, fewer than one\n",
         false, CompareSecondFontNotDecrypted},
        {"Subrs 20001", variant("/Subrs 6 array", "/Subrs 20001 array", "subrs.pfb"), good,
         "+++ error decrypting type1-font " + dir.file("subrs.pfb") +
             "\n+++ Subrs declares 20001 entries, more than the limit of 20000\n",
         false, CompareFirstFontNotDecrypted},
        // An autohinted FreeSerif with 23,158 Subrs, a CJK font of 49,382 characters.
        {"Subrs 23158", good, variant("/Subrs 6 array", "/Subrs 23158 array", "subrs_many.pfb"),
         "+++ error decrypting type1-font " + dir.file("subrs_many.pfb") +
             "\n+++ Subrs declares 23158 entries, more than the limit of 20000\n",
         false, CompareSecondFontNotDecrypted},
        {"CharStrings 49382", variant("/CharStrings 8 dict", "/CharStrings 49382 dict", "cs_many.pfb"), good,
         "+++ error decrypting type1-font " + dir.file("cs_many.pfb") +
             "\n+++ CharStrings declares 49382 entries, more than the limit of 20000\n",
         false, CompareFirstFontNotDecrypted},
        // The count as the font writes it: the reader's 32-bit clamp said 2147483647 for each.
        {"Subrs 2^31", declared("2147483648", "1", "subrs_2_31.pfa"), good,
         "+++ error decrypting type1-font " + dir.file("subrs_2_31.pfa") +
             "\n+++ Subrs declares 2147483648 entries, more than the limit of 20000\n",
         false, CompareFirstFontNotDecrypted},
        {"Subrs 2^32", good, declared("+004294967296", "1", "subrs_2_32.pfa"),
         "+++ error decrypting type1-font " + dir.file("subrs_2_32.pfa") +
             "\n+++ Subrs declares 4294967296 entries, more than the limit of 20000\n",
         false, CompareSecondFontNotDecrypted},
        {"Subrs 2^63 - 2", declared("9223372036854775806", "1", "subrs_2_63.pfa"), good,
         "+++ error decrypting type1-font " + dir.file("subrs_2_63.pfa") +
             "\n+++ Subrs declares 9223372036854775806 entries, more than the limit of 20000\n",
         false, CompareFirstFontNotDecrypted},
        {"Subrs -2^32", declared("-4294967296", "1", "subrs_minus.pfa"), good,
         "+++ error decrypting type1-font " + dir.file("subrs_minus.pfa") +
             "\n+++ Subrs declares -4294967296 entries, fewer than one\n",
         false, CompareFirstFontNotDecrypted},
        {"CharStrings of twenty digits", good, declared("1", "99999999999999999999", "cs_20_digits.pfa"),
         "+++ error decrypting type1-font " + dir.file("cs_20_digits.pfa") +
             "\n+++ CharStrings declares a number of entries too large to read, more than the limit of 20000\n",
         false, CompareSecondFontNotDecrypted},
        {"Subrs of minus twenty digits", declared("-99999999999999999999", "1", "subrs_m20.pfa"), good,
         "+++ error decrypting type1-font " + dir.file("subrs_m20.pfa") +
             "\n+++ Subrs declares a negative number of entries too large to read, fewer than one\n",
         false, CompareFirstFontNotDecrypted},
        // No count at all: before, the decrypting line stood alone.
        {"Subrs abc", declared("abc", "1", "subrs_abc.pfa"), good,
         "+++ error decrypting type1-font " + dir.file("subrs_abc.pfa") +
             "\n+++ Subrs declares no number of entries\n",
         false, CompareFirstFontNotDecrypted},
        {"Subrs without a count", good, declared("", "1", "subrs_none.pfa"),
         "+++ error decrypting type1-font " + dir.file("subrs_none.pfa") +
             "\n+++ Subrs declares no number of entries\n",
         false, CompareSecondFontNotDecrypted},
        {"CharStrings abc", declared("1", "abc", "cs_abc.pfa"), good,
         "+++ error decrypting type1-font " + dir.file("cs_abc.pfa") +
             "\n+++ CharStrings declares no number of entries\n",
         false, CompareFirstFontNotDecrypted},
        {"no FontMatrix", good, variant("/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n", "", "nomatrix.pfb"),
         "+++ error finding FontMatrix\n", true, CompareFontMatrixMissing},
        {"RD length past the end", built_font("zen_hostile_length.pfb"), good,
         "+++ error decrypting type1-font " + built_font("zen_hostile_length.pfb") + "\n", false,
         CompareFirstFontNotDecrypted},
        {"lenIV -2", good, t1asm_font(mini_font_with_len_iv("-2"), "leniv-2.pfb", dir),
         "+++ error decrypting type1-font " + dir.file("leniv-2.pfb") + "\n", false, CompareSecondFontNotDecrypted},
    };
    for (const Case &c : cases) {
        std::string report = run_report(c.first, c.second, dir);
        int end = -1;
        int taken = -1;
        int selected = -1;
        CompareT1FontsRunEnd(&end, &taken, &selected);
        EXPECT_EQ(end, c.end) << c.what;
        EXPECT_EQ(taken, 0) << c.what;
        EXPECT_EQ(selected, 0) << c.what;
        size_t banner_end = report.find(std::string(54, '-') + "\n\n", report.find("This logfile's name"));
        ASSERT_NE(banner_end, std::string::npos) << c.what;
        std::string rest = report.substr(banner_end + 56);
        if (c.after_values) {
            EXPECT_EQ(rest.substr(0, 18), "Comparing FontBBox") << c.what;
            EXPECT_EQ(rest.substr(rest.size() - c.line.size() - end_line.size()), c.line + end_line) << c.what;
        } else {
            EXPECT_EQ(rest, c.line + end_line) << c.what;
        }
    }
}

namespace {

// The temporary files a writer makes beside its target start with this.
bool temporary_left(const std::string &directory)
{
    for (const std::string &name : names_in(directory)) {
        if (name.rfind(".zen-tmp-", 0) == 0)
            return true;
    }
    return false;
}

}  // namespace

// A report named after a pipe whose reader takes its first bytes and goes away, as `head -c 1000`
// does: the run says the report could not be written and returns 2; SIGPIPE, at its default action,
// does not end the process.
TEST(CompareRun, ReportInAPipeWhoseReaderLeavesFailsWithoutEndingTheProcess)
{
    TempDir dir;
    const std::string pipe = dir.file("report.pipe");
    leaving_pipe_reader reader(pipe, 1000);
    ASSERT_TRUE(reader.made());
    // A real font's report is longer than a pipe holds.
    const std::string font = urw_font("NimbusSans-Regular.pfb");
    int result = 0;
    stderr_in_pipe messages;
    {
        signals_at_default fatal;
        result = compare(font, font, pipe);
    }
    EXPECT_EQ(messages.take(), "logfile " + pipe + " could not be written.\n");
    EXPECT_EQ(result, CompareReportNotWritten);
    EXPECT_EQ(reader.taken().rfind("HVN_Zendiffo 2.0 Orvo", 0), 0u);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.pipe"});
}

// A file size limit as `ulimit -f` sets it, with SIGXFSZ at its default action: the run returns 2,
// the earlier report stays under every name it has, and no temporary file is left. A report that
// must be written in place (a second name, a folder closed to new files) fails once the new report
// is complete, before the earlier one is touched.
TEST(CompareRun, FileSizeLimitFailsTheReportAndKeepsTheEarlierOne)
{
    const std::string urw = urw_font("NimbusSans-Regular.pfb");
    const struct {
        const char *what;
        bool earlier;
        bool second_name;
        bool closed_folder;
    } cases[] = {
        {"new report", false, false, false},
        {"earlier report", true, false, false},
        {"earlier report with a second name", true, true, false},
        {"earlier report in a closed folder", true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // In the folder handed to the unprivileged user, who may not reach the font's own folder.
        const std::string font = dir.file("font.pfb");
        std::filesystem::copy_file(urw, font);
        std::filesystem::create_directories(dir.file("out"));
        const std::string report = dir.file("out/report.txt");
        const std::string old_text = "earlier report\n" + std::string(3000, 'x');
        std::set<std::string> names;
        if (c.earlier) {
            ASSERT_TRUE(write_file(report, old_text));
            names.insert("report.txt");
        }
        if (c.second_name) {
            ASSERT_EQ(::link(report.c_str(), dir.file("out/second.txt").c_str()), 0);
            names.insert("second.txt");
        }
        const auto run = [&] {
            if (c.closed_folder) {
                ASSERT_EQ(::chmod(dir.file("out").c_str(), 0555), 0);
            }
            int result = 0;
            stderr_in_pipe messages;
            {
                signals_at_default fatal;
                raw_file_size_limit limit(8192);
                ASSERT_TRUE(limit.active());
                result = compare(font, font, report);
            }
            EXPECT_EQ(messages.take(), "logfile " + report + " could not be written.\n");
            EXPECT_EQ(result, CompareReportNotWritten);
            EXPECT_EQ(names_in(dir.file("out")), names);
            for (const std::string &name : names)
                EXPECT_EQ(read_file(dir.file("out/" + name)), old_text) << name;
            EXPECT_FALSE(temporary_left(dir.file("out")));
            ::chmod(dir.file("out").c_str(), 0755);
        };
        if (c.closed_folder)
            run_unprivileged({dir.path()}, run);
        else
            run();
    }
}

// Written in place (a second name, a folder closed to new files) past the file size limit, with an
// earlier report longer than the limit now allows: the new report is refused before the earlier one
// is touched, so the run returns 2 and every name holds the earlier report byte for byte, also one
// the run may write but not read, which could not have been written back.
TEST(CompareRun, ReportWrittenInPlacePastTheSizeLimitLeavesTheEarlierOne)
{
    const std::string urw = urw_font("NimbusSans-Regular.pfb");
    const std::string earlier_text = std::string(20000, 'x');
    const struct {
        const char *what;
        bool second_name;
        bool closed_folder;
        bool readable;
    } cases[] = {
        {"second name", true, false, true},
        {"closed folder", false, true, true},
        {"second name, closed folder", true, true, true},
        {"second name, write-only report", true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string font = dir.file("font.pfb");
        std::filesystem::copy_file(urw, font);
        std::filesystem::create_directories(dir.file("out"));
        const std::string report = dir.file("out/report.txt");
        ASSERT_TRUE(write_file(report, earlier_text));
        std::set<std::string> names{"report.txt"};
        if (c.second_name) {
            ASSERT_EQ(::link(report.c_str(), dir.file("out/second.txt").c_str()), 0);
            names.insert("second.txt");
        }
        const auto run = [&] {
            if (c.closed_folder) {
                ASSERT_EQ(::chmod(dir.file("out").c_str(), 0555), 0);
            }
            if (!c.readable) {
                ASSERT_EQ(::chmod(report.c_str(), 0200), 0);
            }
            int result = 0;
            stderr_in_pipe messages;
            {
                signals_at_default fatal;
                raw_file_size_limit limit(8192);
                ASSERT_TRUE(limit.active());
                result = compare(font, font, report);
            }
            EXPECT_EQ(messages.take(), "logfile " + report + " could not be written.\n");
            EXPECT_EQ(result, CompareReportNotWritten);
            ::chmod(dir.file("out").c_str(), 0755);
        };
        if (c.closed_folder || !c.readable)
            run_unprivileged({dir.path()}, run);
        else
            run();
        ::chmod(report.c_str(), 0644);
        EXPECT_EQ(names_in(dir.file("out")), names);
        for (const std::string &name : names)
            EXPECT_EQ(read_file(dir.file("out/" + name)), earlier_text) << name;
        EXPECT_FALSE(temporary_left(dir.file("out")));
    }
}

// A report with a second name (`ln r1.txt r2.txt`) is one file: both names see the new report, and
// the file keeps both names.
TEST(CompareRun, HardLinkedReportIsNewUnderEveryName)
{
    const std::string font = built_font("zen_mini_a.pfb");
    TempDir dir;
    const std::string r1 = dir.file("r1.txt");
    const std::string r2 = dir.file("r2.txt");
    ASSERT_TRUE(write_file(r1, std::string(200000, 'x')));
    ASSERT_EQ(::link(r1.c_str(), r2.c_str()), 0);
    ASSERT_EQ(compare(font, font, r1), CompareDone);
    const std::string text = read_file(r1);
    expect_mini_self_report(text, r1);
    EXPECT_EQ(read_file(r2), text);
    struct stat one {};
    struct stat two {};
    ASSERT_EQ(::stat(r1.c_str(), &one), 0);
    ASSERT_EQ(::stat(r2.c_str(), &two), 0);
    EXPECT_EQ(one.st_ino, two.st_ino);
    EXPECT_EQ(one.st_nlink, 2u);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"r1.txt", "r2.txt"}));
}

// A report that replaces an earlier one keeps its extended attributes.
TEST(CompareRun, ReportKeepsTheExtendedAttributesOfTheEarlierOne)
{
    const std::string font = built_font("zen_mini_a.pfb");
    TempDir dir;
    const std::string report = dir.file("report.txt");
    ASSERT_TRUE(write_file(report, "earlier report"));
    const std::string note = "reviewed";
    if (::setxattr(report.c_str(), "user.zen.note", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "the temporary folder keeps no user attributes";
    ASSERT_EQ(compare(font, font, report), CompareDone);
    expect_mini_self_report(read_file(report), report);
    char value[64] = {};
    const ssize_t size = ::getxattr(report.c_str(), "user.zen.note", value, sizeof value);
    EXPECT_EQ(std::string(value, size < 0 ? 0 : static_cast<size_t>(size)), note);
}

// Plots on a full disk (a file size limit between the sizes of the plots; the report goes to a pipe,
// which no such limit reaches): the run returns 3 and counts the plots written and not written; each
// one not written is said on the standard error stream and in the report, and no plot of an earlier
// run stays under its name: the line says it was removed, or, where it cannot be removed (a folder
// closed to the writer), that the file is from an earlier run.
TEST(CompareRun, PlotsOnAFullDiskAreCountedAndLeaveNoEarlierPlotLookingCurrent)
{
    const std::string first_built = built_font("zen_mini_a.pfb");
    const std::string second_built = built_font("zen_mini_b.pfb");
    // With marks, the plots of "acute" and "A" stay under 2000 bytes; those of "Aacute", "a" and "B"
    // do not.
    const std::vector<std::string> plot_names = {"acute.ps", "uc_A.ps", "uc_Aacute.ps", "a.ps", "uc_B.ps"};
    const std::set<std::string> fitting = {"acute.ps", "uc_A.ps"};
    for (const bool closed_folder : {false, true}) {
        SCOPED_TRACE(closed_folder ? "closed plot folder" : "plot folder");
        TempDir dir;
        // The fonts go into the folder handed to the unprivileged user, who may not reach the build
        // tree (a checkout in a folder closed to others).
        const std::string first = dir.file("first.pfb");
        const std::string second = dir.file("second.pfb");
        std::filesystem::copy_file(first_built, first);
        std::filesystem::copy_file(second_built, second);
        const std::string plots = dir.file("plots");
        std::filesystem::create_directories(plots);
        for (const std::string &name : plot_names) {
            ASSERT_TRUE(write_file(plots + "/" + name, "earlier plot"));
            ASSERT_EQ(::chmod((plots + "/" + name).c_str(), 0666), 0);
        }
        std::filesystem::create_directories(dir.file("out"));
        const std::string pipe = dir.file("out/report.pipe");
        fifo_reader reader(pipe, dir.path());
        ASSERT_TRUE(reader.made());
        CompareCall call;
        call.plot = 1;
        call.marks = 1;
        call.plot_directory = plots + "/";
        const std::string reason = closed_folder ? "; the file of that name is from an earlier run."
                                                 : "; the file of that name from an earlier run was removed.";
        const auto run = [&] {
            if (closed_folder) {
                ASSERT_EQ(::chmod(plots.c_str(), 0555), 0);
            }
            int result = 0;
            int written = -1;
            int not_written = -1;
            stderr_in_pipe messages;
            {
                signals_at_default fatal;
                raw_file_size_limit limit(2000);
                ASSERT_TRUE(limit.active());
                result = compare(first, second, pipe, call);
                CompareT1FontsPlotCounts(&written, &not_written);
            }
            const std::string said = messages.take();
            EXPECT_EQ(result, ComparePlotsNotWritten);
            EXPECT_EQ(written, 2);
            EXPECT_EQ(not_written, 3);
            for (const std::string &name : plot_names) {
                const std::string line = "plot file " + plots + "/" + name + " could not be written" + reason + "\n";
                const bool fits = fitting.count(name) > 0;
                EXPECT_EQ(count_of(said, line), fits ? 0u : 1u) << name;
                const std::string text = file_exists(plots + "/" + name) ? read_file(plots + "/" + name) : "";
                if (fits) {
                    EXPECT_EQ(text.rfind("%!", 0), 0u) << name;
                } else if (closed_folder) {
                    EXPECT_EQ(text, "earlier plot") << name;
                } else {
                    EXPECT_FALSE(file_exists(plots + "/" + name)) << name;
                }
            }
            ::chmod(plots.c_str(), 0755);
        };
        if (closed_folder)
            run_unprivileged({dir.path()}, run);
        else
            run();
        const std::string report = reader.take();
        EXPECT_EQ(report.substr(report.size() - end_line.size()), end_line);
        for (const std::string &name : plot_names) {
            const std::string line = "plot file " + plots + "/" + name + " could not be written" + reason + "\n";
            EXPECT_EQ(count_of(report, line), fitting.count(name) > 0 ? 0u : 1u) << name;
        }
    }
}

namespace {

struct RunEnd {
    int end = -1;
    int taken = -1;
    int selected = -1;
};

RunEnd latest_run_end()
{
    RunEnd e;
    CompareT1FontsRunEnd(&e.end, &e.taken, &e.selected);
    return e;
}

}  // namespace

// A run tells its caller where it stopped and how many of the selected characters it took: all of
// them when it reached its end, up to and with the character whose plot file could not be opened
// when that stopped it. Characters missing from the second font count as taken.
TEST(CompareRun, RunEndTellsHowManySelectedCharactersWereTaken)
{
    TempDir dir;
    const std::string first = built_font("zen_mini_a.pfb");
    const std::string second = built_font("zen_mini_b.pfb");
    const std::string report = dir.file("report.txt");
    // The characters the second font has too, in the order the run takes them.
    ASSERT_EQ(compare(first, second, report), CompareDone);
    std::vector<std::string> compared;
    int stored = 0;
    for (const ReportBlock &block : split_report(read_file(report)).blocks) {
        ++stored;
        if (block.body.find("Could not find char") == std::string::npos)
            compared.push_back(block.name);
    }
    ASSERT_GE(compared.size(), 3u);
    const RunEnd complete = latest_run_end();
    EXPECT_EQ(complete.end, CompareRunComplete);
    EXPECT_EQ(complete.taken, stored);
    EXPECT_EQ(complete.selected, stored);

    CompareCall listed;
    listed.names = {compared[1], "no-such-glyph", compared[0]};
    ASSERT_EQ(compare(first, second, report, listed), CompareDone);
    const RunEnd named = latest_run_end();
    EXPECT_EQ(named.end, CompareRunComplete);
    EXPECT_EQ(named.taken, 2);
    EXPECT_EQ(named.selected, 2);

    // The plot of the third compared character cannot be opened: a folder has its name.
    const std::string plots = dir.file("plots");
    std::filesystem::create_directories(
        t1_plot_file_name(plots + "/", compared[2].c_str(), t1_postscript_plot_format()));
    CompareCall plotted;
    plotted.plot = 1;
    plotted.plot_directory = plots + "/";
    {
        stderr_in_pipe messages;
        EXPECT_EQ(compare(first, second, report, plotted), ComparePlotsNotWritten);
    }
    // The report's last block is the character the run stopped at.
    const SplitReport stopped = split_report(read_file(report));
    ASSERT_FALSE(stopped.blocks.empty());
    EXPECT_EQ(stopped.blocks.back().name, compared[2]);
    const RunEnd plot_end = latest_run_end();
    EXPECT_EQ(plot_end.end, ComparePlotNotOpened);
    EXPECT_EQ(plot_end.taken, static_cast<int>(stopped.blocks.size()));
    EXPECT_EQ(plot_end.selected, stored);

    // A plot folder that is missing stops the run at the first compared character.
    plotted.plot_directory = dir.file("missing") + "/";
    {
        stderr_in_pipe messages;
        EXPECT_EQ(compare(first, second, report, plotted), ComparePlotsNotWritten);
    }
    const RunEnd first_plot = latest_run_end();
    EXPECT_EQ(first_plot.end, ComparePlotNotOpened);
    EXPECT_EQ(first_plot.taken, static_cast<int>(split_report(read_file(report)).blocks.size()));
    EXPECT_EQ(split_report(read_file(report)).blocks.back().name, compared[0]);

    // A report that cannot be opened runs nothing.
    {
        stderr_in_pipe messages;
        EXPECT_EQ(compare(first, second, dir.file("missing/report.txt"), plotted), CompareReportNotOpened);
    }
    const RunEnd none = latest_run_end();
    EXPECT_EQ(none.end, CompareRunComplete);
    EXPECT_EQ(none.taken, 0);
    EXPECT_EQ(none.selected, 0);
}

namespace {

enum class stderr_kind { file_at_size_limit, pipe_without_reader };

// Runs one comparison in a child process whose standard error stream is a file already at the file
// size limit (`ulimit -f`), or a pipe whose reader has left, with SIGXFSZ and SIGPIPE at their
// default action, as a library caller may have them; returns the child's wait status.
int status_of_run_with_stderr(stderr_kind kind, const std::string &stderr_file, rlim_t limit, const std::string &first,
                              const std::string &second, const std::string &report, const CompareCall &call)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int target = -1;
        if (kind == stderr_kind::file_at_size_limit) {
            target = ::open(stderr_file.c_str(), O_WRONLY | O_APPEND);
        } else {
            int ends[2] = {-1, -1};
            if (::pipe(ends) == 0) {
                ::close(ends[0]);
                target = ends[1];
            }
        }
        if (target < 0 || ::dup2(target, 2) < 0)
            ::_exit(100);
        ::signal(SIGXFSZ, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        rlimit limited{};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = limit;
        if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
            ::_exit(101);
        ::_exit(compare(first, second, report, call));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

// Every line the run writes on the standard error stream (a report that cannot be opened or written,
// a plot file that cannot be opened) is held off from the two signals as its file writes are: a
// caller whose standard error stream is a file at the size limit, or a pipe without reader, gets
// the run's result instead of dying.
TEST(CompareRun, LinesOnAStandardErrorStreamThatTakesNothingNeverEndTheCaller)
{
    constexpr rlim_t limit = 65536;
    const std::string mini = built_font("zen_mini_a.pfb");
    const std::string urw = urw_font("NimbusSans-Regular.pfb");
    TempDir dir;
    CompareCall plots_missing;
    plots_missing.plot = 1;
    plots_missing.plot_directory = dir.file("missing") + "/";
    const struct {
        const char *what;
        std::string font;
        std::string report;
        CompareCall call;
        int result;
    } cases[] = {
        {"report not opened", mini, dir.file("missing/report.txt"), {}, CompareReportNotOpened},
        {"report past the size limit", urw, dir.file("report.txt"), {}, CompareReportNotWritten},
        {"plot file not opened", mini, dir.file("mini-report.txt"), plots_missing, ComparePlotsNotWritten},
    };
    for (const stderr_kind kind : {stderr_kind::file_at_size_limit, stderr_kind::pipe_without_reader}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (kind == stderr_kind::file_at_size_limit ? ", full stderr file" : ", stderr pipe"));
            const std::string stderr_file = dir.file("stderr.txt");
            ASSERT_TRUE(write_file(stderr_file, std::string(limit, 'e')));
            const int status = status_of_run_with_stderr(kind, stderr_file, limit, c.font, c.font, c.report, c.call);
            EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.result);
            EXPECT_EQ(std::filesystem::file_size(stderr_file), limit);
        }
    }
}
