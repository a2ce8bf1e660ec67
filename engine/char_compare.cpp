// Comparison of one character pair: decodes both characters, compares their metrics, points and
// hints, writes the listings and the plot file. The arrays are allocated here once per run and
// reused; nothing is allocated per character except what grows with the character's own hints.
#include "engine/char_compare.h"
#include "engine/internal/char_compare.h"

#include "engine/digitization_match.h"
#include "engine/plot_writer.h"
#include "engine/t1diff.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/geometry.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace {

// Room of the comparison arrays per font: as many points as the decoder's point store holds.
constexpr int32_t comparison_capacity = t1_point_store_size;

constexpr int32_t hint_horizontal = 1;
constexpr int32_t hint_vertical = 2;
// The FontMatrix maps 1000 units to one; the run works in the font's own units.
constexpr double matrix_scale = 1000.0;

// Both anchor codes print the same text, so a listing does not tell a soft anchor from a plain
// one. Each name is eight characters long, which keeps the columns after it aligned; an unknown
// code prints as an empty string.
const char *point_type_name(int32_t code)
{
    switch (code) {
    case RWB_START: return "<Start >";
    case RWB_ANCHOR: return "<Anchor>";
    case RWB_CONTROL: return "<Cntrol>";
    case RWB_SOFT_ANCHOR: return "<Anchor>";
    default: return "";
    }
}

// Hints of any other type get an empty name; the position and width are still printed beside it.
const char *hint_type_name(int32_t type)
{
    switch (type) {
    case hint_horizontal: return "HorizontalStem";
    case hint_vertical: return "VerticalStem";
    default: return "";
    }
}

// The report prints coordinates truncated toward zero. A huge FontMatrix drives them to the
// 32-bit limit, whose float (2^31) no int holds: such values saturate, as in the plot files.
int trunc_int(float v)
{
    // NaN has to be turned away before the range tests: it fails both of them and would reach the
    // cast, which is undefined for it. Ordinary values just lose their fraction, so 3.9 gives 3
    // and -3.9 gives -3.
    constexpr float int_range = 2147483648.0f;  // 2^31, exact as a float
    if (std::isnan(v))
        return 0;
    // The upper test includes the limit and the lower one does not, because 2^31 is one more than
    // the largest int while -2^31 is itself a valid int.
    if (v >= int_range)
        return std::numeric_limits<int>::max();
    if (v < -int_range)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// One font's view of the current pair. It holds references, so the font side must outlive it, and
// a const side_view still lets the comparison steps write flags into the arrays. The four box
// fields stay 0 until take_points fills them, so compare_metrics must run after it.
struct side_view {
    t1_font_side &side;
    const t1_charstring_entry &entry;
    t1_char_arrays &a;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Runs the charstring at index into this side's header, hints and the font's point store, then
// sorts the hints. The points stay in the store, untransformed, until take_points copies them. A
// nonzero status makes the caller drop the pair.
[[nodiscard]] int16_t decode(t1_char_comparison &comparison, t1_font_side &side, int32_t index, bool first_font)
{
    t1_char_arrays &a = side.arrays;
    t1_init_char_header(a.header);
    // Flex decoded into its curves, not the format's fallback line: plots and matching need the curves.
    int16_t status = t1_run_charstring(index, a.header, side.font, t1_flex_on, t1_hint_replacement, side.stems,
                                       a.hints, t1_hint_capacity);
    (void)SortHints(a.hints.count, a.hints.type.data(), a.hints.position.data(), a.hints.width.data());
    // The hints are listed before the status is looked at, so the report also shows whatever hints
    // a failed charstring had delivered. The order is the sorted one.
    if (comparison.options.listing) {
        for (int32_t k = 0; k < a.hints.count; ++k) {
            auto i = static_cast<size_t>(k);
            comparison.report.hint_listing(first_font ? t1_font_role::first : t1_font_role::second, a.hints.type[i],
                                    a.hints.position[i], a.hints.width[i], a.hints.group_first[i],
                                    a.hints.group_last[i]);
        }
    }
    return status;
}

// Transforms and copies the decoded points; false when they do not fit the comparison arrays.
[[nodiscard]] bool take_points(side_view &v)
{
    t1_font_side &side = v.side;
    t1_char_arrays &a = v.a;
    // Scaling makes the usual matrix neutral: an entry of 0.001 becomes 1, so the coordinates keep
    // their values. The two offsets m[4] and m[5] are scaled by the same factor.
    const std::array<double, 6> &m = side.matrix;
    t1_transform_points(side.font.points, m[0] * matrix_scale, m[1] * matrix_scale, m[2] * matrix_scale,
                        m[3] * matrix_scale, m[4] * matrix_scale, m[5] * matrix_scale, side.font.point_count);
    int16_t overflow = 0;
    t1_glyph_points(side.font.points, side.font, a.header, comparison_capacity, a.count, a.codes.data(),
                    a.x.data(), a.y.data(), a.advance_width, overflow);
    if (overflow != 0)
        return false;
    // The arrays still hold the previous character's flags. Only the first count entries are
    // cleared, as later steps read no further.
    std::fill_n(a.ignore.begin(), a.count, int16_t{0});
    int n = a.count;
    coord_min_max(a.codes.data(), a.x.data(), n, v.xmin, v.xmax);
    coord_min_max(a.codes.data(), a.y.data(), n, v.ymin, v.ymax);
    return true;
}

// Compares the header widths, the widths of the outlines and the bounding boxes. If all agree, one
// line says so; otherwise each differing group is printed, except in SummaryOnly mode, which stops
// after the line that says they differ.
void compare_metrics(t1_report_writer &report, int mode, const side_view &f, const side_view &s)
{
    // The right edge is truncated before the subtraction and the result once more after it. With
    // xmin 10.6 and xmax 100.9 this is 100 - 10.6 = 89.4, reported as 89.
    int width1 = trunc_int(static_cast<float>(trunc_int(f.xmax)) - f.xmin);
    int width2 = trunc_int(static_cast<float>(trunc_int(s.xmax)) - s.xmin);
    int total1 = f.a.header.values[t1_header_width];
    int total2 = s.a.header.values[t1_header_width];
    // The boxes are compared as exact floats but printed truncated, so 100.2 against 100.7 counts
    // as a difference although both print as 100.
    bool box_equal = f.xmin == s.xmin && f.xmax == s.xmax && f.ymin == s.ymin && f.ymax == s.ymax;
    report.metrics_header();
    if (total1 == total2 && width1 == width2 && box_equal) {
        report.section_identical();
        return;
    }
    report.metrics_differ(mode == SummaryOnly);
    if (mode == SummaryOnly)
        return;
    if (total1 != total2)
        report.total_widths(total1, total2);
    if (width1 != width2)
        report.widths(width1, width2);
    if (!box_equal) {
        const int32_t first[4] = {trunc_int(f.xmin), trunc_int(f.xmax), trunc_int(f.ymin), trunc_int(f.ymax)};
        const int32_t second[4] = {trunc_int(s.xmin), trunc_int(s.xmax), trunc_int(s.ymin), trunc_int(s.ymax)};
        report.bounding_boxes(first, second);
    }
}

void list_points(t1_report_writer &report, const t1_char_arrays &a, bool with_ignore)
{
    for (int32_t i = 0; i < a.count; ++i) {
        auto k = static_cast<size_t>(i);
        if (with_ignore)
            report.ignore_point(i, point_type_name(a.codes[k]), trunc_int(a.x[k]), trunc_int(a.y[k]), a.ignore[k]);
        else
            report.digitization_point(i, point_type_name(a.codes[k]), trunc_int(a.x[k]), trunc_int(a.y[k]));
    }
}

// Counts the points still taking part after MarkIgnoredDigs. This, not a.count, is the number that
// the matches are measured against.
int32_t compared_points(const t1_char_arrays &a)
{
    int32_t n = 0;
    for (int32_t i = 0; i < a.count; ++i)
        n += a.ignore[static_cast<size_t>(i)] == 0;
    return n;
}

// Reports one direction of the match: how many of this font's compared points the other font has,
// then those it lacks. Ignored points are left out of that list, and the printed index is the
// position in the full array, so it agrees with the listings.
void report_digs(t1_report_writer &report, int mode, int32_t found, int32_t checked, const t1_char_arrays &a,
                 const char *name, const char *path, const char *other_path)
{
    report.digs_found(found, checked, a.count, name, path, other_path);
    if (mode == SummaryOnly || found == checked)
        return;
    report.digs_unique_header(name, path);
    for (int32_t i = 0; i < a.count; ++i) {
        auto k = static_cast<size_t>(i);
        if (a.ignore[k] == 0 && a.found[k] == 0)
            report.unique_dig(i, point_type_name(a.codes[k]), trunc_int(a.x[k]), trunc_int(a.y[k]));
    }
}

void compare_digitizations(t1_char_comparison &comparison, const side_view &f, const side_view &s)
{
    t1_report_writer &report = comparison.report;
    int mode = comparison.options.mode;
    t1_char_arrays &a1 = f.a;
    t1_char_arrays &a2 = s.a;
    report.digitizations_header();
    // Both fonts are marked before either match, because each MatchDigs call reads the ignore
    // flags of both sides.
    for (t1_char_arrays *a : {&a1, &a2})
        MarkIgnoredDigs(mode, a->count, a->codes.data(), a->x.data(), a->y.data(), a->ignore.data(),
                        a->contour_table.data(), t1_contour_table_words);
    if (comparison.options.listing) {
        report.ignore_listing_header(t1_font_role::first);
        list_points(report, a1, true);
        report.ignore_listing_header(t1_font_role::second);
        list_points(report, a2, true);
        report.ignore_listing_end();
    }
    int32_t n1 = compared_points(a1);
    int32_t n2 = compared_points(a2);
    // Matching runs once in each direction, since each call fills the found flags of its first
    // font only, and report_digs needs them for both.
    int32_t f1 = MatchDigs(a1.count, a1.codes.data(), a1.x.data(), a1.y.data(), a1.ignore.data(), a1.found.data(),
                           a2.count, a2.codes.data(), a2.x.data(), a2.y.data(), a2.ignore.data());
    int32_t f2 = MatchDigs(a2.count, a2.codes.data(), a2.x.data(), a2.y.data(), a2.ignore.data(), a2.found.data(),
                           a1.count, a1.codes.data(), a1.x.data(), a1.y.data(), a1.ignore.data());
    // Equal counts are required as well: if all 10 points of the first font are found but the
    // second compares 12, the characters differ. The first font then gets just its count line, and
    // the second can list its extra points.
    if (n1 == f1 && n1 == n2) {
        report.section_identical();
        return;
    }
    report.line_break();
    report_digs(report, mode, f1, n1, a1, f.entry.name, f.side.path, s.side.path);
    report_digs(report, mode, f2, n2, a2, s.entry.name, s.side.path, f.side.path);
}

// The plot file name of t1_plot_file_name, ending as the format of the run ends its files.
std::string plot_file_name(const std::string &directory, const char *name, const char *ending)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string glyph = name != nullptr ? name : "";
    std::string safe;
    // Dots are escaped only when they are the whole name, so ".notdef" stays readable while ".."
    // becomes "%2E%2E".
    bool dots_only = glyph == "." || glyph == "..";
    for (char ch : glyph) {
        // A plain char may be signed; a byte such as 0xE9 would then be negative and c >> 4 would
        // index before the hex digits. As unsigned it gives "%E9".
        auto c = static_cast<unsigned char>(ch);
        // Escaping '%' too keeps the names distinct: "a/b" becomes "a%2Fb", while a glyph really
        // called "a%2Fb" becomes "a%252Fb".
        if (c < 0x20 || c >= 0x7F || c == '/' || c == '\\' || c == '%' || (dots_only && c == '.')) {
            safe += '%';
            safe += hex[c >> 4];
            safe += hex[c & 0x0F];
        } else {
            safe += ch;
        }
    }
    // The prefix keeps "A" and "a" in separate files on a file system that ignores case. It is
    // decided from the original name, before escaping.
    bool upper = !glyph.empty() && glyph[0] >= 'A' && glyph[0] <= 'Z';
    return directory + (upper ? "uc_" : "") + safe + ending;
}

// Lends the arrays to the plot writer without copying; the result is valid only while they are
// neither reallocated nor refilled.
t1_plot_points plot_points(const t1_char_arrays &a)
{
    return t1_plot_points{a.codes.data(), a.x.data(), a.y.data(), a.ignore.data(), a.count};
}

// Draws the plot with the format's writer, which closes the stream it is given: into memory, so that
// the plot file gets the whole drawing in one checked write. Empty when memory ran out.
std::string draw_plot(const t1_plot_format &format, bool marks, const t1_char_arrays &a1,
                      const t1_char_arrays &a2)
{
    char *drawn = nullptr;
    std::size_t size = 0;
    std::FILE *plot = open_memstream(&drawn, &size);
    if (plot == nullptr)
        return std::string();
    format.open(plot);
    // The second font is drawn first, so the first font's black lies over it and red stays visible
    // only where the outlines part.
    format.outline(plot, plot_points(a2), t1_plot_colour::red, marks);
    format.outline(plot, plot_points(a1), t1_plot_colour::black, marks);
    // The memory stream sets drawn and size reliably only on a flush or close, so neither may be
    // read before this call. The buffer then belongs to the caller and must be freed, which the
    // owner below does even if copying it into the string throws.
    format.close(&plot);
    const std::unique_ptr<char, decltype(&std::free)> owned(drawn, &std::free);
    return drawn != nullptr ? std::string(drawn, size) : std::string();
}

// Writes the plot file where its name leads; false when it cannot be opened (the run then ends). A
// plot that cannot be written is said on the standard error stream and in the report, and counted.
[[nodiscard]] bool write_plot(t1_char_comparison &comparison, const side_view &f, const side_view &s)
{
    const t1_compare_options &o = comparison.options;
    const t1_plot_format &format = o.plot_format;
    // The file is named after the first font's glyph.
    const std::string name = plot_file_name(o.plot_directory, f.entry.name, format.file_ending());
    const t1_plot_file_result result = t1_write_plot_file(name, draw_plot(format, o.marks, f.a, s.a));
    switch (result) {
    case t1_plot_file_result::written:
        ++comparison.plots_written;
        return true;
    case t1_plot_file_result::not_opened:
        ++comparison.plots_not_written;
        std::fprintf(stderr, "plot file %s could not be opened.\n", name.c_str());
        comparison.report.plot_not_opened(name);
        return false;
    case t1_plot_file_result::not_written:
    case t1_plot_file_result::not_written_earlier_left:
    case t1_plot_file_result::not_written_earlier_removed:
        break;
    }
    ++comparison.plots_not_written;
    std::fprintf(stderr, "plot file %s%s\n", name.c_str(), t1_plot_not_written_reason(result));
    comparison.report.plot_not_written(name, result);
    // Unlike a file that cannot be opened, a failed write does not stop the run: it is counted,
    // and the run's final status reports it.
    return true;
}

// The hint counterpart of report_digs. No hint is ever ignored, so the total is the full hint
// count, and the index printed is that of the sorted order.
void report_hints(t1_report_writer &report, int mode, int32_t found, const t1_char_arrays &a, const char *name,
                  const char *path, const char *other_path, t1_font_role font)
{
    report.hints_found(found, a.hints.count, name, path, other_path);
    if (mode == SummaryOnly || found == a.hints.count)
        return;
    report.hints_unique_header(name, path);
    for (int32_t k = 0; k < a.hints.count; ++k) {
        auto i = static_cast<size_t>(k);
        if (a.hint_found[i] == 0)
            report.unique_hint(font, k, hint_type_name(a.hints.type[i]), a.hints.position[i], a.hints.width[i]);
    }
}

void compare_hints(t1_char_comparison &comparison, const side_view &f, const side_view &s)
{
    t1_report_writer &report = comparison.report;
    t1_char_arrays &a1 = f.a;
    t1_char_arrays &a2 = s.a;
    // Assigning clears the flags of the previous character and fits the vector to this one's
    // hints. The extra element keeps data() pointing at real storage when a character has no
    // hints.
    a1.hint_found.assign(static_cast<size_t>(a1.hints.count) + 1, 0);
    a2.hint_found.assign(static_cast<size_t>(a2.hints.count) + 1, 0);
    report.hints_header();
    int32_t h1 = MatchHints(a1.hints.count, a1.hints.type.data(), a1.hints.position.data(), a1.hints.width.data(),
                            a1.hint_found.data(), a2.hints.count, a2.hints.type.data(), a2.hints.position.data(),
                            a2.hints.width.data());
    int32_t h2 = MatchHints(a2.hints.count, a2.hints.type.data(), a2.hints.position.data(), a2.hints.width.data(),
                            a2.hint_found.data(), a1.hints.count, a1.hints.type.data(), a1.hints.position.data(),
                            a1.hints.width.data());
    // Both totals must equal the matches: 4 found of 4 against a second font with 5 hints is still
    // a difference.
    if (h1 == a1.hints.count && h1 == a2.hints.count) {
        report.section_identical();
        return;
    }
    report.hints_differ();
    int mode = comparison.options.mode;
    report_hints(report, mode, h1, a1, f.entry.name, f.side.path, s.side.path, t1_font_role::first);
    report_hints(report, mode, h2, a2, s.entry.name, s.side.path, f.side.path, t1_font_role::second);
}

}  // namespace

// Must succeed before the first CompareCharacterPair call. On failure the arrays already made stay
// with comparison and are released with it.
bool t1_allocate_char_arrays(t1_char_comparison &comparison)
{
    try {
        for (t1_font_side *side : {&comparison.first, &comparison.second}) {
            t1_char_arrays &a = side->arrays;
            if (t1_allocate_hints(a.hints, t1_hint_capacity) != 0)
                return false;
            a.codes = zeroed_array<int16_t>(comparison_capacity);
            a.x = zeroed_array<float>(comparison_capacity);
            a.y = zeroed_array<float>(comparison_capacity);
            a.ignore = zeroed_array<int16_t>(comparison_capacity);
            a.found = zeroed_array<uint8_t>(comparison_capacity);
            a.contour_table = zeroed_array<int16_t>(t1_contour_table_words);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

std::string t1_plot_file_name(const std::string &directory, const char *name, const t1_plot_format &format)
{
    return plot_file_name(directory, name, format.file_ending());
}

// Both indexes must be valid entries, as they are not checked here, and the arrays and both font
// matrices must be ready. Points are decoded, transformed and copied before anything is compared.
t1_pair_outcome CompareCharacterPair(t1_char_comparison &comparison, int32_t first_index, int32_t second_index)
{
    t1_font_side &first = comparison.first;
    t1_font_side &second = comparison.second;
    t1_report_writer &report = comparison.report;
    side_view f{first, first.font.charstrings[static_cast<size_t>(first_index)], first.arrays};
    side_view s{second, second.font.charstrings[static_cast<size_t>(second_index)], second.arrays};

    // Both characters are decoded before either status is tested, so a listing shows the hints of
    // both even if the first one fails.
    int16_t first_status = decode(comparison, first, first_index, true);
    int16_t second_status = decode(comparison, second, second_index, false);
    if (first_status != 0 || second_status != 0) {
        report.decoding_error();
        return t1_pair_outcome::next_character;
    }
    // Too many points in either font skips this character only; the arrays are refilled for the
    // next.
    if (!take_points(f) || !take_points(s)) {
        report.data_overflow();
        return t1_pair_outcome::next_character;
    }

    const t1_compare_options &options = comparison.options;
    compare_metrics(report, options.mode, f, s);
    if (options.listing) {
        report.digitization_listing_header(t1_font_role::first);
        list_points(report, f.a, false);
        report.digitization_listing_header(t1_font_role::second);
        list_points(report, s.a, false);
        report.digitization_listing_end();
    }
    compare_digitizations(comparison, f, s);
    // The plot has to follow compare_digitizations, which sets the ignore flags handed to the
    // writer. If the file cannot be opened, this character's hints are not compared either.
    if (options.plot && !write_plot(comparison, f, s))
        return t1_pair_outcome::end_run;
    compare_hints(comparison, f, s);
    return t1_pair_outcome::next_character;
}
