// Plot files of one compared character as PostScript or SVG: the outline walk shared by both formats,
// the marks at compared points, each format's prolog and trailer, and the one writer per format that
// the character comparison draws with.
#include "engine/plot_writer.h"

#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/file_write_back.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <limits>

namespace {

// The SVG canvas puts y = 0 at the top; the plot mirrors the glyph at this height.
constexpr long long svg_mirror = 1000;
// Stroke width of a start point's mark in SVG (other marks use 1).
constexpr int svg_start_mark_width = 5;

// Coordinates are written as integers, truncated toward zero.
long long coordinate(float value)
{
    // NaN is tested first because it fails both range checks below and would reach the integer
    // cast, where its conversion is undefined.
    if (std::isnan(value)) return 0;
    // Both limits are exact in a double. Clamping to them keeps the cast defined for floats as
    // large as 1e38 and leaves the later sums, such as svg_mirror - y or x + half, far inside long
    // long.
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    const double v = static_cast<double>(value);
    if (v <= low) return static_cast<long long>(low);
    if (v >= high) return static_cast<long long>(high);
    return static_cast<long long>(v);
}

// What walk_outline needs from a format. Coordinates arrive as clamped integers in glyph space
// with y upward, so a format that needs another orientation converts them itself.
struct outline_items {
    virtual ~outline_items() = default;
    virtual void move(long long x, long long y) = 0;
    virtual void line(long long x, long long y) = 0;
    virtual void curve(long long x1, long long y1, long long x2, long long y2, long long x3, long long y3) = 0;
};

// One pass over the points, where a curve uses up three of them and anything else one. The codes
// start, anchor, control, control, anchor give move, line, curve, with i going 0, 1, 2, 5. No
// closing segment is added: a contour looks closed only if its points lead back to the start. A
// count of 0 draws nothing.
void walk_outline(const int16_t *codes, const float *x, const float *y, int32_t count, outline_items &out)
{
    if (codes == nullptr || x == nullptr || y == nullptr) return;
    const int32_t last = count - 1;
    int32_t i = 0;
    while (i <= last) {
        const int16_t code = codes[i];
        if (code == RWB_START) {
            out.move(coordinate(x[i]), coordinate(y[i]));
            i += 1;
        } else if (code == RWB_ANCHOR || code == RWB_SOFT_ANCHOR || i + 2 > last) {
            // A control point too near the end for a whole curve is drawn to with a line.
            out.line(coordinate(x[i]), coordinate(y[i]));
            // Only this point is used up, so the next is judged by its own code. With count 6 and
            // a control point at index 4, 4 + 2 > 5 holds, and index 5 gets its own turn.
            i += 1;
        } else {
            // The branch above has made sure that i + 2 is still inside the list. The codes of the
            // two following points are not looked at: a control point here must be followed by the
            // second control point and the end anchor.
            out.curve(coordinate(x[i]), coordinate(y[i]), coordinate(x[i + 1]), coordinate(y[i + 1]),
                      coordinate(x[i + 2]), coordinate(y[i + 2]));
            i += 3;
        }
    }
}

// Each segment is stroked on its own. Stroking empties the current path, so the end point is set
// again with M; without it the next L or C would have no current point. The one-letter operators
// exist only after ps_open has written its definitions.
struct ps_items final : outline_items {
    explicit ps_items(FILE *f) : file(f) {}
    void move(long long x, long long y) override { std::fprintf(file, "%lld %lld M\n", x, y); }
    void line(long long x, long long y) override { std::fprintf(file, "%lld %lld L S %lld %lld M\n", x, y, x, y); }
    void curve(long long x1, long long y1, long long x2, long long y2, long long x3, long long y3) override
    {
        std::fprintf(file, "%lld %lld %lld %lld %lld %lld C S %lld %lld M\n", x1, y1, x2, y2, x3, y3, x3, y3);
    }
    // Borrowed: the caller opens and closes it.
    FILE *file;
};

// Writes only the contents of a path's d attribute, which svg_path opens and closes around the
// walk. Mirroring takes y = 700 to 300 and y = -200 to 1200, the lower edge of the canvas svg_open
// declares.
struct svg_items final : outline_items {
    explicit svg_items(FILE *f) : file(f) {}
    void move(long long x, long long y) override { std::fprintf(file, "M %lld %lld ", x, svg_mirror - y); }
    void line(long long x, long long y) override { std::fprintf(file, "L %lld %lld ", x, svg_mirror - y); }
    void curve(long long x1, long long y1, long long x2, long long y2, long long x3, long long y3) override
    {
        std::fprintf(file, "C %lld %lld %lld %lld %lld %lld ", x1, svg_mirror - y1, x2, svg_mirror - y2, x3,
                     svg_mirror - y3);
    }
    FILE *file;
};

// Centred on the point: x = 100, y = 50, half = 10 gives the corners (90,60), (110,60), (110,40),
// (90,40), and closepath draws the left side.
void ps_square(FILE *file, long long x, long long y, long long half)
{
    std::fprintf(file, "%lld %lld  M\n", x - half, y + half);
    std::fprintf(file, "%lld %lld  L\n", x + half, y + half);
    std::fprintf(file, "%lld %lld  L\n", x + half, y - half);
    std::fprintf(file, "%lld %lld  L\n", x - half, y - half);
    std::fputs("closepath stroke \n", file);
}

// What a plot that was not written leaves under its name: the regular file the name leads to goes.
t1_plot_file_result remove_earlier_plot(const std::string &name)
{
    const std::string target = glyphlib::real_path_of(name);
    struct stat info {};
    // lstat does not follow links, so only a target that is itself a regular file gets past here;
    // a device, pipe or directory under the name is never unlinked.
    if (target.empty() || ::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return t1_plot_file_result::not_written;
    if (::unlink(target.c_str()) == 0)
        return t1_plot_file_result::not_written_earlier_removed;
    // ENOENT means the file vanished between lstat and unlink, so no earlier plot is left to
    // report.
    return errno == ENOENT ? t1_plot_file_result::not_written : t1_plot_file_result::not_written_earlier_left;
}

// Takes the address of the caller's pointer so that it can be cleared: a second close then does
// nothing instead of using a closed stream.
int close_file(FILE **file)
{
    if (file != nullptr && *file != nullptr) {
        std::fclose(*file);
        *file = nullptr;
    }
    return 0;
}

}  // namespace

int ps_open(FILE *file)
{
    if (file == nullptr) return 0;
    // fputs knows no format, so each %% goes out as two percent signs, as the structuring comments
    // need. The page count is deferred to the trailer ps_close writes. Translating before scaling
    // keeps the offset in unscaled units: glyph point (0,0) lands at (100,200) and (1000,1000) at
    // (700,800).
    std::fputs("%!\n"
               "%%Pages: (atend)\n"
               "%%BeginProcSet: KVT plot-procs 1.0\n"
               "/L {lineto} bind def\n"
               "/M {moveto} bind def\n"
               "/S {stroke} bind def\n"
               "/C {curveto} bind def\n"
               "/T {show} bind def\n"
               "%%EndProcSet: KVT plot-procs 1.0\n"
               "/Courier findfont 25.00 scalefont setfont\n"
               "%%Page: 1 1\n"
               "0 setlinewidth\n"
               "100 200 translate\n"
               "0.6 0.6 scale\n",
               file);
    return 0;
}

// Sets no colour: the outline takes whichever one is current in the file.
int ps_path(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count)
{
    if (file == nullptr) return 0;
    ps_items items(file);
    walk_outline(codes, x, y, count, items);
    return 0;
}

int ps_marks(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count,
             const int16_t *ignore)
{
    // Without the ignore array no mark is drawn at all, rather than one at every point.
    if (file == nullptr || codes == nullptr || x == nullptr || y == nullptr || ignore == nullptr) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (ignore[i] != 0) continue;
        const long long px = coordinate(x[i]);
        const long long py = coordinate(y[i]);
        ps_square(file, px, py, t1_plot_mark);
        // A start point is told apart by a second square around the same centre; svg_marks uses a
        // thicker stroke instead.
        if (codes[i] == RWB_START) ps_square(file, px, py, t1_plot_inner_mark);
    }
    return 0;
}

int ps_close(FILE **file, int32_t pages)
{
    if (file == nullptr || *file == nullptr) return 0;
    // Here fprintf halves the percent signs, so four are needed for two in the file.
    std::fprintf(*file, "showpage\n%%%%Trailer\n%%%%Pages: %" PRId32 "\n", pages);
    return close_file(file);
}

// Leaves the svg element open; svg_close must end it after the last path.
int svg_open(FILE *file)
{
    if (file == nullptr) return 0;
    std::fputs("<?xml version=\"1.0\" standalone=\"no\" ?>\n"
               "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20010904//EN\"\n"
               "\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">\n"
               "<svg width=\"1200\" height=\"1200\" xmlns=\"http://www.w3.org/2000/svg\"\n"
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n",
               file);
    return 0;
}

int svg_path(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count, const char *colour)
{
    if (file == nullptr) return 0;
    // The colour goes into the attribute as given, so it must hold no quotes or markup characters.
    std::fprintf(file, "<path stroke=\"%s\" stroke-width=\"1\" fill=\"none\" d=\"", colour != nullptr ? colour : "");
    svg_items items(file);
    walk_outline(codes, x, y, count, items);
    std::fputs("\"/>\n", file);
    return 0;
}

int svg_marks(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count,
              const int16_t *ignore, const char *colour)
{
    if (file == nullptr || codes == nullptr || x == nullptr || y == nullptr || ignore == nullptr) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (ignore[i] != 0) continue;
        const long long px = coordinate(x[i]);
        const long long py = coordinate(y[i]);
        // SVG y grows downward, so top is the larger value and the lower edge on screen. For py =
        // 700 the two are 300 plus and 300 minus t1_plot_mark, centred on the mirrored point.
        const long long top = svg_mirror + t1_plot_mark - py;
        const long long bottom = svg_mirror - t1_plot_mark - py;
        const long long left = px - t1_plot_mark;
        const long long right = px + t1_plot_mark;
        std::fprintf(file,
                     "<path stroke=\"%s\" stroke-width=\"%d\" fill=\"none\" d=\"M %lld %lld L %lld %lld L %lld %lld "
                     "L %lld %lld L %lld %lld \"/>\n",
                     colour != nullptr ? colour : "", codes[i] == RWB_START ? svg_start_mark_width : 1, left, top,
                     right, top, right, bottom, left, bottom, left, top);
    }
    return 0;
}

int svg_close(FILE **file)
{
    if (file == nullptr || *file == nullptr) return 0;
    std::fputs("</svg>\n", *file);
    return close_file(file);
}

namespace {

// Each format spells a colour its own way; the compiler warns here of a colour one of them lacks.
const char *ps_colour_line(t1_plot_colour colour)
{
    switch (colour) {
    case t1_plot_colour::red: return "1 0 0 setrgbcolor\n";
    // Black leaves the switch for the shared return, so a value outside the enumerators still
    // yields a valid colour line.
    case t1_plot_colour::black: break;
    }
    return "0 0 0 setrgbcolor\n";
}

const char *svg_colour_name(t1_plot_colour colour)
{
    switch (colour) {
    case t1_plot_colour::red: return "red";
    case t1_plot_colour::black: break;
    }
    return "black";
}

// PostScript strokes in the colour set before each outline, its marks included; one page.
class ps_format final : public t1_plot_format {
public:
    const char *file_ending() const override { return ".ps"; }
    void open(FILE *file) const override { ps_open(file); }
    void outline(FILE *file, const t1_plot_points &p, t1_plot_colour colour, bool marks) const override
    {
        // Needed for the fputs below; the ps_ functions check the stream themselves, as do the
        // svg_ ones, which is why the SVG outline has no such test.
        if (file == nullptr) return;
        // The colour stays in force until changed, so black is written out too; otherwise an
        // outline after a red one would also be red.
        std::fputs(ps_colour_line(colour), file);
        ps_path(file, p.codes, p.x, p.y, p.count);
        if (marks) ps_marks(file, p.codes, p.x, p.y, p.count, p.ignore);
    }
    void close(FILE **file) const override { ps_close(file, 1); }
};

// SVG names the colour on each path element, the outline's and every mark's.
class svg_format final : public t1_plot_format {
public:
    const char *file_ending() const override { return ".svg"; }
    void open(FILE *file) const override { svg_open(file); }
    void outline(FILE *file, const t1_plot_points &p, t1_plot_colour colour, bool marks) const override
    {
        const char *name = svg_colour_name(colour);
        svg_path(file, p.codes, p.x, p.y, p.count, name);
        if (marks) svg_marks(file, p.codes, p.x, p.y, p.count, p.ignore, name);
    }
    void close(FILE **file) const override { svg_close(file); }
};

// The formats hold no state, so one constant of each serves every plot, and the references handed
// out below stay valid throughout the run.
constexpr ps_format ps_plot;
constexpr svg_format svg_plot;

}  // namespace

const t1_plot_format &t1_postscript_plot_format() { return ps_plot; }

const t1_plot_format &t1_svg_plot_format() { return svg_plot; }

// Takes the finished drawing as text. When the file cannot be opened, the function returns before
// any removal is tried, so that result says nothing about an earlier plot.
t1_plot_file_result t1_write_plot_file(const std::string &name, const std::string &drawing)
{
    glyphlib::output_file plot;
    if (!plot.open(name))
        return t1_plot_file_result::not_opened;
    // The order matters: a failed write skips finish, and only a successful finish counts as
    // written. An empty drawing is treated as a failure.
    if (!drawing.empty() && plot.write(drawing.data(), drawing.size()) && plot.finish())
        return t1_plot_file_result::written;
    // The unfinished output is given up first; only then is the name examined for an earlier plot.
    plot.discard();
    return remove_earlier_plot(name);
}

// The texts start with a space so that they can follow a file name directly. A written plot gets
// the general failure text too, so ask only after a failure.
const char *t1_plot_not_written_reason(t1_plot_file_result result)
{
    switch (result) {
    case t1_plot_file_result::not_written_earlier_left:
        return " could not be written; the file of that name is from an earlier run.";
    case t1_plot_file_result::not_written_earlier_removed:
        return " could not be written; the file of that name from an earlier run was removed.";
    case t1_plot_file_result::written:
    case t1_plot_file_result::not_opened:
    case t1_plot_file_result::not_written:
        break;
    }
    return " could not be written.";
}
