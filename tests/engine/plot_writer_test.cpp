// Plot writers: exact bytes of outlines, marks, prolog and trailer, and of each format's writer; a
// whole PostScript plot renders; a plot file that cannot be written says what became of an earlier
// file of its name.
#include "engine/plot_writer.h"

#include "tests/support/output_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compares the text the plot writers produce with exact expected strings, from single outlines up
// to whole documents. Most tests fill a glyph's parallel arrays, pass their pointers and count to
// a writer on the fixture's open handle, and read the file back through contents(), which closes
// the handle first so that buffered bytes reach the file. The closing functions set that same
// handle to null, which is how the fixture knows not to close it again. The tests at the end use
// no fixture: one writes plots under a file size limit and compares the result code with what is
// left on disk, the other checks the wording for the failure codes.
struct glyph {
    std::vector<int16_t> codes;
    std::vector<float> x;
    std::vector<float> y;
    std::vector<int16_t> ignore;
    // Appends to all four arrays at once. The writers get bare pointers and one count, so arrays
    // of unequal length would be read past their end. The default of 0 for ignored marks a
    // compared point, one that gets a mark.
    void add(int16_t code, float px, float py, int16_t ignored = 0)
    {
        codes.push_back(code);
        x.push_back(px);
        y.push_back(py);
        ignore.push_back(ignored);
    }
    int32_t count() const { return static_cast<int32_t>(codes.size()); }
};

// Returns to its start with an explicit last line, so the expected texts hold four segments and no
// closing operator.
glyph square()
{
    glyph g;
    g.add(12, 0, 0);
    g.add(13, 100, 0);
    g.add(13, 100, 100);
    g.add(13, 0, 100);
    g.add(13, 0, 0);
    return g;
}

// Both control points carry ignore 1, so the marks writers must skip them and mark just (10,20)
// and (70,80).
glyph curve()
{
    glyph g;
    g.add(12, 10, 20);
    g.add(14, 30, 40, 1);
    g.add(14, 50, 60, 1);
    g.add(15, 70, 80);
    return g;
}

// Gives each test a file of its own, open for writing. A null file_ means closed; contents() and
// TearDown() both test for that, because closing a handle twice is undefined.
class plot_file : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests of this fixture running at the same time
        // do not overwrite each other's file.
        path_ = testing::TempDir() + "plot_writer_test_" +
                testing::UnitTest::GetInstance()->current_test_info()->name() + ".out";
        file_ = std::fopen(path_.c_str(), "w");
        // A fatal failure here skips the test body but not TearDown(), which therefore has to cope
        // with a null handle.
        ASSERT_NE(file_, nullptr);
    }
    void TearDown() override
    {
        if (file_ != nullptr) std::fclose(file_);
        std::remove(path_.c_str());
    }
    // Ends the writing: a test that wants to write again afterwards must reopen file_ itself, as
    // the whole-plot test does for its second format.
    std::string contents()
    {
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string path_;
    FILE *file_ = nullptr;
};

// Expected start of a PostScript plot. The last two lines place the drawing: translation comes
// before scaling, so the point (100,100) lands at 100 + 60 = 160 and 200 + 60 = 260. "(atend)"
// defers the page count to the trailer.
const std::string ps_prolog = "%!\n%%Pages: (atend)\n%%BeginProcSet: KVT plot-procs 1.0\n/L {lineto} bind def\n"
                              "/M {moveto} bind def\n/S {stroke} bind def\n/C {curveto} bind def\n/T {show} bind def\n"
                              "%%EndProcSet: KVT plot-procs 1.0\n/Courier findfont 25.00 scalefont setfont\n"
                              "%%Page: 1 1\n0 setlinewidth\n100 200 translate\n0.6 0.6 scale\n";

TEST_F(plot_file, PostScriptSquareStrokesEachSegment)
{
    const glyph g = square();
    ps_path(file_, g.codes.data(), g.x.data(), g.y.data(), g.count());
    // stroke clears the current path, so the end point is set again with M after every S; without
    // it the next L would have no current point. The M after the last segment is part of the
    // expected bytes too.
    EXPECT_EQ(contents(), "0 0 M\n100 0 L S 100 0 M\n100 100 L S 100 100 M\n0 100 L S 0 100 M\n0 0 L S 0 0 M\n");
}

TEST_F(plot_file, PostScriptCurveRepeatsItsEndPoint)
{
    const glyph g = curve();
    ps_path(file_, g.codes.data(), g.x.data(), g.y.data(), g.count());
    // One C takes six numbers, the two control points and the end point. The ignore flags play no
    // part here, as ps_path is not given them.
    EXPECT_EQ(contents(), "10 20 M\n30 40 50 60 70 80 C S 70 80 M\n");
}

TEST_F(plot_file, CoordinatesAreTruncatedTowardZero)
{
    glyph g;
    g.add(12, 10.9f, -20.9f);
    g.add(13, -0.5f, 99.99f);
    ps_path(file_, g.codes.data(), g.x.data(), g.y.data(), g.count());
    // The values tell truncation from its neighbours: floor would give -21 and -1, rounding 11 and
    // 100. -0.5 must come out as "0", without a sign.
    EXPECT_EQ(contents(), "10 -20 M\n0 99 L S 0 99 M\n");
}

TEST_F(plot_file, ControlPointsWithoutAWholeCurveAreDrawnWithLines)
{
    // Ends after a lone control point, then after two: nothing is read past the list.
    glyph g;
    g.add(12, 0, 0);
    g.add(14, 1, 1);
    g.add(14, 2, 2);
    ps_path(file_, g.codes.data(), g.x.data(), g.y.data(), g.count());
    // A curve starting at index 1 would need its end point at index 3, one past the three entries.
    // Each code 14 is written as a line instead.
    EXPECT_EQ(contents(), "0 0 M\n1 1 L S 1 1 M\n2 2 L S 2 2 M\n");
}

TEST_F(plot_file, PostScriptMarksOnlyComparedPointsWithInnerSquareAtStart)
{
    const glyph g = curve();
    ps_marks(file_, g.codes.data(), g.x.data(), g.y.data(), g.count(), g.ignore.data());
    // A mark is a square reaching 3 units to each side: x 10 gives 7 and 13, y 20 gives 17 and 23.
    // The start point gets a second square of 2 units inside it, here 8 to 12 and 18 to 22.
    EXPECT_EQ(contents(), "7 23  M\n13 23  L\n13 17  L\n7 17  L\nclosepath stroke \n"
                          "8 22  M\n12 22  L\n12 18  L\n8 18  L\nclosepath stroke \n"
                          "67 83  M\n73 83  L\n73 77  L\n67 77  L\nclosepath stroke \n");
}

TEST_F(plot_file, SvgPathMirrorsY)
{
    glyph g;
    g.add(12, 100, 700);
    g.add(14, 0, 0);
    g.add(14, 10, 10);
    g.add(15, 20, 1200);
    g.add(13, 100, 700);
    svg_path(file_, g.codes.data(), g.x.data(), g.y.data(), g.count(), "red");
    // SVG's y axis points down, so y becomes 1000 - y: 700 gives 300 and 10 gives 990. Nothing is
    // clamped: 1200 gives -200. The outline is one path element, without the stroke after each
    // segment that PostScript has.
    EXPECT_EQ(contents(), "<path stroke=\"red\" stroke-width=\"1\" fill=\"none\" d=\"M 100 300 C 0 1000 10 990 20 -200 "
                          "L 100 300 \"/>\n");
}

TEST_F(plot_file, SvgMarksWidenTheStartPoint)
{
    const glyph g = curve();
    svg_marks(file_, g.codes.data(), g.x.data(), g.y.data(), g.count(), g.ignore.data(), "black");
    // The start point is told apart by stroke width 5 instead of an inner square. The corners are
    // mirrored as well: y 20 becomes 980, so its square spans 977 to 983. Each square is closed by
    // repeating its first corner.
    EXPECT_EQ(contents(),
              "<path stroke=\"black\" stroke-width=\"5\" fill=\"none\" d=\"M 7 983 L 13 983 L 13 977 L 7 977 L 7 983 \"/>\n"
              "<path stroke=\"black\" stroke-width=\"1\" fill=\"none\" d=\"M 67 923 L 73 923 L 73 917 L 67 917 L 67 923 \"/>\n");
}

TEST_F(plot_file, EmptyCharactersGivePrologColoursAndTrailerOnly)
{
    ps_open(file_);
    std::fputs("1 0 0 setrgbcolor\n", file_);
    // Null arrays are allowed as long as the count is 0. The colour lines around these calls come
    // from the test, since ps_path writes no colour itself.
    ps_path(file_, nullptr, nullptr, nullptr, 0);
    std::fputs("0 0 0 setrgbcolor\n", file_);
    ps_path(file_, nullptr, nullptr, nullptr, 0);
    // Takes the handle's address to set it to null after closing, which keeps contents() and
    // TearDown() from closing it again.
    ps_close(&file_, 1);
    EXPECT_EQ(file_, nullptr);
    EXPECT_EQ(contents(), ps_prolog + "1 0 0 setrgbcolor\n0 0 0 setrgbcolor\nshowpage\n%%Trailer\n%%Pages: 1\n");
}

TEST_F(plot_file, SvgDocumentOfAnEmptyCharacter)
{
    svg_open(file_);
    svg_path(file_, nullptr, nullptr, nullptr, 0, "red");
    svg_path(file_, nullptr, nullptr, nullptr, 0, "black");
    svg_close(&file_);
    EXPECT_EQ(file_, nullptr);
    // An empty outline still leaves a path element with an empty d, unlike PostScript, where it
    // leaves no text at all.
    EXPECT_EQ(contents(), "<?xml version=\"1.0\" standalone=\"no\" ?>\n"
                          "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20010904//EN\"\n"
                          "\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">\n"
                          "<svg width=\"1200\" height=\"1200\" xmlns=\"http://www.w3.org/2000/svg\"\n"
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
                          "<path stroke=\"red\" stroke-width=\"1\" fill=\"none\" d=\"\"/>\n"
                          "<path stroke=\"black\" stroke-width=\"1\" fill=\"none\" d=\"\"/>\n"
                          "</svg>\n");
}

TEST_F(plot_file, ClosingAnAlreadyClosedHandleDoesNothing)
{
    // The first call closes the file and nulls the handle; the next two must accept that null and
    // return 0.
    ps_close(&file_, 1);
    ASSERT_EQ(file_, nullptr);
    EXPECT_EQ(ps_close(&file_, 1), 0);
    EXPECT_EQ(svg_close(&file_), 0);
}

// Each format's writer: the file ending it names, and one outline in each colour, with and without
// marks, as the plain writers of that format put it.
TEST_F(plot_file, EachFormatWritesAnOutlineInItsColourWithItsMarks)
{
    const std::string ps_curve = "10 20 M\n30 40 50 60 70 80 C S 70 80 M\n";
    const std::string ps_curve_marks = "7 23  M\n13 23  L\n13 17  L\n7 17  L\nclosepath stroke \n"
                                       "8 22  M\n12 22  L\n12 18  L\n8 18  L\nclosepath stroke \n"
                                       "67 83  M\n73 83  L\n73 77  L\n67 77  L\nclosepath stroke \n";
    // The colour is a parameter because SVG carries it in each element, where PostScript sets it
    // once before the outline. The y values are mirrored: 20, 40, 60 and 80 become 980, 960, 940
    // and 920.
    const auto svg_curve = [](const std::string &colour) {
        return "<path stroke=\"" + colour + "\" stroke-width=\"1\" fill=\"none\" d=\"M 10 980 C 30 960 50 940 70 920 \"/>\n";
    };
    const auto svg_curve_marks = [](const std::string &colour) {
        return "<path stroke=\"" + colour +
               "\" stroke-width=\"5\" fill=\"none\" d=\"M 7 983 L 13 983 L 13 977 L 7 977 L 7 983 \"/>\n"
               "<path stroke=\"" + colour +
               "\" stroke-width=\"1\" fill=\"none\" d=\"M 67 923 L 73 923 L 73 917 L 67 917 L 67 923 \"/>\n";
    };
    // Four of the eight combinations, chosen so that each format meets both colours and both
    // settings of marks.
    const struct {
        bool svg;
        t1_plot_colour colour;
        bool marks;
        std::string written;
    } cases[] = {
        {false, t1_plot_colour::red, false, "1 0 0 setrgbcolor\n" + ps_curve},
        {false, t1_plot_colour::black, true, "0 0 0 setrgbcolor\n" + ps_curve + ps_curve_marks},
        {true, t1_plot_colour::red, true, svg_curve("red") + svg_curve_marks("red")},
        {true, t1_plot_colour::black, false, svg_curve("black")},
    };
    const glyph g = curve();
    // Passes the arrays' data pointers, so g has to outlive points and must not grow in the
    // meantime.
    const t1_plot_points points{g.codes.data(), g.x.data(), g.y.data(), g.ignore.data(), g.count()};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        const t1_plot_format &format = c.svg ? t1_svg_plot_format() : t1_postscript_plot_format();
        EXPECT_STREQ(format.file_ending(), c.svg ? ".svg" : ".ps");
        char *drawn = nullptr;
        size_t size = 0;
        // open_memstream sets drawn and size when the stream is flushed or closed, so both are
        // read after fclose. The buffer then belongs to the caller, who frees it.
        FILE *memory = open_memstream(&drawn, &size);
        ASSERT_NE(memory, nullptr);
        format.outline(memory, points, c.colour, c.marks);
        std::fclose(memory);
        EXPECT_EQ(std::string(drawn, size), c.written);
        std::free(drawn);
    }
}

// A whole plot through a format's writer: prolog, the outlines, trailer, and the handle closed.
TEST_F(plot_file, EachFormatFramesAWholePlotAndClosesIt)
{
    const glyph g = square();
    const t1_plot_points points{g.codes.data(), g.x.data(), g.y.data(), g.ignore.data(), g.count()};
    const std::string ps_square = "0 0 M\n100 0 L S 100 0 M\n100 100 L S 100 100 M\n0 100 L S 0 100 M\n0 0 L S 0 0 M\n";
    const t1_plot_format &ps = t1_postscript_plot_format();
    ps.open(file_);
    // An empty outline with marks switched on must add its colour line and nothing else.
    ps.outline(file_, t1_plot_points{}, t1_plot_colour::red, true);
    ps.outline(file_, points, t1_plot_colour::black, false);
    ps.close(&file_);
    EXPECT_EQ(file_, nullptr);
    EXPECT_EQ(contents(), ps_prolog + "1 0 0 setrgbcolor\n0 0 0 setrgbcolor\n" + ps_square +
                              "showpage\n%%Trailer\n%%Pages: 1\n");

    // Opening with "w" empties the file, so the PostScript plot just checked cannot leak into the
    // SVG text.
    file_ = std::fopen(path_.c_str(), "w");
    ASSERT_NE(file_, nullptr);
    const t1_plot_format &svg = t1_svg_plot_format();
    svg.open(file_);
    svg.outline(file_, t1_plot_points{}, t1_plot_colour::red, true);
    svg.outline(file_, points, t1_plot_colour::black, false);
    svg.close(&file_);
    EXPECT_EQ(file_, nullptr);
    const std::string text = contents();
    // rfind with position 0 can match at the very start alone, which makes this a starts-with
    // test.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" standalone=\"no\" ?>\n", 0), 0u);
    // Searched as one piece, so nothing may stand between the header's end, the two outlines and
    // the closing tag.
    EXPECT_NE(text.find("xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
                        "<path stroke=\"red\" stroke-width=\"1\" fill=\"none\" d=\"\"/>\n"
                        "<path stroke=\"black\" stroke-width=\"1\" fill=\"none\" d=\"M 0 1000 L 100 1000 L 100 900 "
                        "L 0 900 L 0 1000 \"/>\n</svg>\n"),
              std::string::npos);
}

// A whole plot as the character comparison writes it must be valid PostScript.
TEST_F(plot_file, GhostscriptRendersAPlotWithMarks)
{
    // The shell also returns a nonzero status when it cannot find gs, so a missing program skips
    // the test instead of failing it.
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    const glyph first = square();
    const glyph second = curve();
    ps_open(file_);
    std::fputs("1 0 0 setrgbcolor\n", file_);
    ps_path(file_, second.codes.data(), second.x.data(), second.y.data(), second.count());
    ps_marks(file_, second.codes.data(), second.x.data(), second.y.data(), second.count(), second.ignore.data());
    std::fputs("0 0 0 setrgbcolor\n", file_);
    ps_path(file_, first.codes.data(), first.x.data(), first.y.data(), first.count());
    ps_marks(file_, first.codes.data(), first.x.data(), first.y.data(), first.count(), first.ignore.data());
    ps_close(&file_, 1);
    // The nullpage device interprets the whole file without producing pages, and a PostScript
    // error shows in the exit status.
    const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + path_ + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// A plot that does not fit under a file size limit (SIGXFSZ at its default action) is not written, and
// no earlier plot of its name stays to look like this run's: the result says whether there was one
// and whether it was removed. A second name of the earlier plot keeps it; a folder closed to the
// writer keeps it under its own name too.
TEST(plot_file_result, PlotThatCannotBeWrittenSaysWhatBecameOfTheEarlierOne)
{
    // Lies between the two sizes used below. A drawing is three bytes longer than its size, so
    // 1003 bytes fit and 5003 do not.
    constexpr rlim_t limit_bytes = 2000;
    const std::string earlier = "earlier plot";
    enum class before { nothing, plot, plot_with_second_name, plot_in_closed_folder };
    const struct {
        const char *what;
        before there;
        size_t size;
        t1_plot_file_result result;
    } cases[] = {
        {"fits, new name", before::nothing, 1000, t1_plot_file_result::written},
        {"fits, earlier plot", before::plot, 1000, t1_plot_file_result::written},
        {"too large, new name", before::nothing, 5000, t1_plot_file_result::not_written},
        {"too large, earlier plot", before::plot, 5000, t1_plot_file_result::not_written_earlier_removed},
        {"too large, earlier plot with a second name", before::plot_with_second_name, 5000,
         t1_plot_file_result::not_written_earlier_removed},
        {"too large, earlier plot in a closed folder", before::plot_in_closed_folder, 5000,
         t1_plot_file_result::not_written_earlier_left},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zen_test::TempDir dir;
        // A folder inside the temporary one, so that it can be closed to writing while kept.ps
        // stays outside it.
        const std::string plots = dir.file("plots");
        ASSERT_EQ(::mkdir(plots.c_str(), 0755), 0);
        const std::string name = plots + "/uc_A.ps";
        if (c.there != before::nothing) {
            ASSERT_TRUE(zen_test::write_file(name, earlier));
            // Lets another user write the file itself. In the closed folder it is then the
            // folder's mode, not the file's, that prevents removal.
            ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
        }
        if (c.there == before::plot_with_second_name) {
            // A hard link shares the earlier plot's data. Removing the first name leaves that data
            // intact, while writing into the old file in place would show up here.
            ASSERT_EQ(::link(name.c_str(), dir.file("kept.ps").c_str()), 0);
        }
        const std::string drawing = "%!\n" + std::string(c.size, 'p');
        const auto attempt = [&] {
            if (c.there == before::plot_in_closed_folder) {
                ASSERT_EQ(::chmod(plots.c_str(), 0555), 0);
            }
            // No row expects not_opened, so a call that never happened cannot pass as a success.
            t1_plot_file_result result = t1_plot_file_result::not_opened;
            {
                // This inner block ends the signal and limit objects before the comparison, so
                // that reporting a mismatch is not done inside their scope.
                zen_test::signals_at_default fatal;
                zen_test::raw_file_size_limit limit(limit_bytes);
                ASSERT_TRUE(limit.active());
                result = t1_write_plot_file(name, drawing);
            }
            EXPECT_EQ(static_cast<int>(result), static_cast<int>(c.result));
            ::chmod(plots.c_str(), 0755);
        };
        // Root passes over folder permissions, so the closed folder works as intended only for an
        // ordinary user.
        if (c.there == before::plot_in_closed_folder)
            zen_test::run_unprivileged({dir.path()}, attempt);
        else
            attempt();
        switch (c.result) {
        case t1_plot_file_result::written:
            EXPECT_EQ(zen_test::read_file(name), drawing);
            break;
        case t1_plot_file_result::not_written_earlier_left:
            EXPECT_EQ(zen_test::read_file(name), earlier);
            break;
        // Covers both results that leave no file: the name must be gone, with no partial plot
        // under it.
        default:
            EXPECT_FALSE(zen_test::file_exists(name));
            break;
        }
        if (c.there == before::plot_with_second_name) {
            // Checked whatever the result, because the second name must still show the old text,
            // not a truncated or half-written plot.
            EXPECT_EQ(zen_test::read_file(dir.file("kept.ps")), earlier);
        }
    }
}

TEST(plot_file_result, EachWayOfNotWritingEndsItsLineSo)
{
    // The endings start with a blank because they follow other text on the line. written has no
    // row, being no failure.
    const struct {
        t1_plot_file_result result;
        const char *ending;
    } cases[] = {
        {t1_plot_file_result::not_written, " could not be written."},
        {t1_plot_file_result::not_written_earlier_left,
         " could not be written; the file of that name is from an earlier run."},
        {t1_plot_file_result::not_written_earlier_removed,
         " could not be written; the file of that name from an earlier run was removed."},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(t1_plot_not_written_reason(c.result), c.ending) << static_cast<int>(c.result);
}

}  // namespace
