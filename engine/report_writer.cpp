// The comparison report's lines, written through one buffer. Reports of differing fonts run to
// hundreds of thousands of short lines: formatting each with fprintf took a quarter of the run.
#include "engine/report_writer.h"

#include "engine/t1_private_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A report of a few megabytes goes out in a few dozen writes; a larger buffer only costs page
// faults, which on the machines measured took longer than the writes it saved.
constexpr std::size_t report_buffer_bytes = std::size_t{1} << 16;
// Digits and sign of the longest 64-bit number.
constexpr std::size_t number_digits = 24;
// Widest field a number is right-aligned in: the blanks padded() has at hand.
constexpr std::size_t max_padding = 24;
// "%5d": coordinates and point indices in the listings.
constexpr std::size_t listing_width = 5;
// Numbers of dashes in the rules banner() draws: the long one stands once under the title line,
// the short one twice, above "Comparing:" and at the banner's end.
constexpr std::size_t banner_rule = 69;
constexpr std::size_t section_rule = 54;

// A role other than first reads as "second", so a third role would need a case of its own here.
std::string_view font_word(t1_font_role font) { return font == t1_font_role::first ? "first" : "second"; }

}  // namespace

// Dropped before its close (a run cut short), the report is not put in place: an earlier one stays.
t1_report_writer::~t1_report_writer() = default;

// When the output cannot be opened, open_ keeps its value and no buffer is made; on a fresh writer
// the line methods then drop their text instead of failing.
bool t1_report_writer::open(const std::string &path)
{
    if (!output_.open(path))
        return false;
    // Left uninitialised: only what is written into it is ever read.
    buffer_.reset(new char[report_buffer_bytes]);
    capacity_ = report_buffer_bytes;
    used_ = 0;
    // Set last: text() copies through buffer_ as soon as open_ is true, so the buffer and both
    // counts must be in place first. If the allocation throws on a fresh writer, it still counts
    // as closed.
    open_ = true;
    return true;
}

// Returns false for a writer that is not open, so a second close reports failure too. Write errors
// from the whole run surface only here, in what finish() returns, because the line methods return
// nothing.
bool t1_report_writer::close()
{
    if (!open_)
        return false;
    // Must come before open_ is cleared: flush() writes nothing for a closed writer, and the last
    // buffered lines would be lost.
    flush();
    open_ = false;
    const bool ok = output_.finish();
    buffer_.reset();
    capacity_ = 0;
    return ok;
}

// A failed write is kept by the output file, which then drops the rest and fails the close.
void t1_report_writer::flush()
{
    if (open_ && used_ > 0)
        (void)output_.write(buffer_.get(), used_);
    // Reset even when the write failed or the writer is closed. text() relies on used_ never
    // passing capacity_, since the unsigned difference of the two would wrap round to a huge
    // amount of free room.
    used_ = 0;
}

// The slow path of text(), taken when the writer is closed or the piece is larger than the room
// left. With 65530 of 65536 bytes used, a piece of 10 does not fit in the remaining 6: the 65530
// bytes go out, the piece is copied to the start of the buffer and used_ becomes 10.
void t1_report_writer::text_after_flush(std::string_view piece)
{
    if (!open_)
        return;
    // The older bytes go out first, also ahead of a piece written directly below; otherwise the
    // report's text would change order.
    flush();
    // A piece at least as large as the whole buffer bypasses it. used_ stays 0, so the next piece
    // starts in an empty buffer.
    if (piece.size() >= capacity_) {
        (void)output_.write(piece.data(), piece.size());
        return;
    }
    std::copy(piece.begin(), piece.end(), buffer_.get() + used_);
    used_ += piece.size();
}

// The three pieces are buffered one after the other, so a flush may fall between them without
// changing the text.
void t1_report_writer::framed(std::string_view before, std::string_view value, std::string_view after)
{
    text(before);
    text(value);
    text(after);
}

void t1_report_writer::number(int64_t value)
{
    // Width 0 means no blanks: the number takes just the characters it needs.
    padded(value, 0);
}

// With width 5, 42 becomes three blanks and "42", while 123456 is written whole, since the width
// is a minimum and never cuts digits. The longest value, -9223372036854775808, has 20 characters,
// so to_chars always has room in number_digits and its error code needs no check. Both paths below
// give the same characters.
void t1_report_writer::padded(int64_t value, std::size_t width)
{
    // Keeps the width within the blanks constant used by the slower path; a wider request is
    // narrowed to 24.
    width = std::min(width, max_padding);
    // Asks for more room than the result can need: for width 5 that is 29 free bytes. to_chars may
    // then use its full 24, and the field fits wherever the digits end up.
    if (open_ && capacity_ - used_ >= width + number_digits) {
        // Straight into the buffer, then moved to the right end of its field.
        char *field = buffer_.get() + used_;
        char *end = std::to_chars(field, field + number_digits, value).ptr;
        auto length = static_cast<std::size_t>(end - field);
        if (length < width) {
            // The ranges can overlap: 1234 in a field of 5 moves by one byte. The blanks are
            // filled in only after the move, as they would otherwise overwrite the leading digits.
            std::memmove(field + (width - length), field, length);
            std::memset(field, ' ', width - length);
            length = width;
        }
        used_ += length;
        return;
    }
    // Near the buffer's end, or on a closed writer, the digits are made aside and passed to
    // text(), which flushes or drops them as needed.
    char digits[number_digits];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    auto length = static_cast<std::size_t>(result.ptr - digits);
    static constexpr std::string_view blanks = "                        ";
    if (length < width)
        text(blanks.substr(0, width - length));
    text(std::string_view(digits, length));
}

void t1_report_writer::banner(std::string_view first_path, std::string_view second_path,
                              std::string_view report_path, const char *date, bool plot,
                              std::string_view plot_directory)
{
    const std::string long_rule(banner_rule, '-');
    const std::string short_rule(section_rule, '-');
    text("HVN_Zendiffo 2.0 Orvo - List differences in PostScript-T1 fonts\n");
    text(long_rule);
    text("\nMade for HVN by the Zendiffo Orvo developers\nAll rights reserved by the authors\n");
    text(short_rule);
    text("\nComparing:\n");
    text(first_path);
    text(" (\"first\" font) \n");
    text(second_path);
    text(" (\"second\" font) \n\nDate ");
    // The runtime's date text ends in its own line break.
    text(date != nullptr ? date : "\n");
    text("\nThis logfile's name is ");
    text(report_path);
    if (plot) {
        text("\nPlot files are stored in ");
        text(plot_directory);
        text("\n");
    } else {
        text("\nNo plots files were created\n");
    }
    text("\n");
    text(short_rule);
    text("\n\n");
}

// Leaves the line open; font_values_identical() or font_values_differ() supplies its ending.
void t1_report_writer::font_value_key(std::string_view key)
{
    framed("Comparing ", key, " ......");
}

void t1_report_writer::font_value_missing(std::string_view key, t1_font_role font)
{
    text("Cannot find correct values for ");
    text(key);
    text(" in ");
    text(font_word(font));
    text(" font.\n");
}

void t1_report_writer::font_values_identical() { text(" identical.\n"); }

void t1_report_writer::font_values_differ(bool summary_only)
{
    // The colon announces the font_value() lines that can follow; the summary form ends the
    // statement with a full stop.
    text(summary_only ? " different. \n" : " different: \n");
}

void t1_report_writer::font_value(std::string_view key, t1_font_role font, int32_t value)
{
    text(key);
    text(" ");
    text(font_word(font));
    text(" font ");
    number(value);
    text("\n");
}

void t1_report_writer::font_not_read(std::string_view path)
{
    framed("+++ error reading type1-font ", path, "\n");
}

// Call it with a table only when its count was refused: the sign alone picks the closing words, so
// every positive count is said to exceed the limit. A count of 0 for Subrs gives "+++ Subrs
// declares 0 entries, fewer than one".
void t1_report_writer::font_not_decrypted(std::string_view path, const t1_refused_table &refused)
{
    framed("+++ error decrypting type1-font ", path, "\n");
    if (refused.table == t1_table::none)
        return;
    text(refused.table == t1_table::subrs ? "+++ Subrs declares " : "+++ CharStrings declares ");
    // Without a count there is nothing to compare with the limit, so the line ends here.
    if (refused.declared == t1_count_missing) {
        text("no number of entries\n");
        return;
    }
    // These two values are markers that carry only the sign of the count, so words are written
    // instead of a number.
    if (refused.declared == t1_count_beyond_range || refused.declared == -t1_count_beyond_range) {
        text(refused.declared > 0 ? "a number of entries too large to read"
                                  : "a negative number of entries too large to read");
    } else {
        number(refused.declared);
        text(" entries");
    }
    if (refused.declared > 0) {
        text(", more than the limit of ");
        number(t1_max_table_count);
        text("\n");
    } else {
        text(", fewer than one\n");
    }
}

void t1_report_writer::allocation_error() { text("+++ allocation error\n"); }

void t1_report_writer::font_matrix_missing() { text("+++ error finding FontMatrix\n"); }

void t1_report_writer::character_counts(int32_t first, int32_t second)
{
    text("\nNumber of characters: \n");
    number(first);
    text(" chars in first font \n");
    number(second);
    text(" chars in second font\n\nChecking characters ......\n");
}

void t1_report_writer::processing_character(int32_t index, std::string_view name)
{
    text("\n\nProcessing character ");
    number(index);
    text(",  CharacterName \"");
    text(name);
    text("\"\n");
}

void t1_report_writer::character_not_found(std::string_view name)
{
    framed("Could not find char \"", name, "\" in second font.\n");
}

void t1_report_writer::only_in_second_font(std::string_view name)
{
    framed("Character only in second font, not compared : ", name, "\n");
}

void t1_report_writer::end_of_report() { text("\nEnd of report. \n"); }

// The type is printed as a bare number; the decoder's hint arrays use 1 for hstem and 2 for vstem.
void t1_report_writer::hint_listing(t1_font_role font, int32_t type, int32_t position, int32_t width,
                                    int32_t first_point, int32_t last_point)
{
    text(" t1 ");
    text(font_word(font));
    text(": hinttype ");
    number(type);
    text(" hintabs ");
    number(position);
    text(" hintrel ");
    number(width);
    text(" istart ");
    number(first_point);
    text(" iend ");
    number(last_point);
    text("\n");
}

void t1_report_writer::decoding_error() { text("+++ error in character-decoding\n"); }

void t1_report_writer::data_overflow() { text("+++ data overflow\n"); }

// Leaves the line open for section_identical() or metrics_differ(), whose long form is just the
// line break before the detail lines.
void t1_report_writer::metrics_header() { text("    Comparing Metrics ......"); }

void t1_report_writer::section_identical() { text(" identical.\n"); }

void t1_report_writer::metrics_differ(bool summary_only) { text(summary_only ? "different.\n" : "\n"); }

void t1_report_writer::total_widths(int32_t first, int32_t second)
{
    text("        TotalWidth ");
    number(first);
    text(" / ");
    number(second);
    text("\n");
}

void t1_report_writer::widths(int32_t first, int32_t second)
{
    text("        Width ");
    number(first);
    text(" / ");
    number(second);
    text("\n");
}

// Both arrays must be ordered Xmin, Xmax, Ymin, Ymax, as the labels are paired by index. For {0,
// 500, -10, 700} and {0, 510, -10, 700} the line reads "Xmin: 0 0 Xmax 500 510 Ymin -10 -10 Ymax
// 700 700", the first font's value leading each pair.
void t1_report_writer::bounding_boxes(const int32_t (&first)[4], const int32_t (&second)[4])
{
    static constexpr std::string_view labels[4] = {"        Xmin: ", " Xmax ", " Ymin ", " Ymax "};
    for (std::size_t i = 0; i < 4; ++i) {
        text(labels[i]);
        number(first[i]);
        text(" ");
        number(second[i]);
    }
    text("\n");
}

void t1_report_writer::digitization_listing_header(t1_font_role font)
{
    text(font == t1_font_role::first ? "    Listing Digitizations first char...... \n"
                                     : "    Listing Digitizations second char...... \n");
}

void t1_report_writer::digitization_listing_end() { text("    End of Listing Digitizations\n"); }

// Columns line up while index and coordinates fit five characters, sign included; -12345 takes six
// and pushes the rest of its line right by one.
void t1_report_writer::digitization_point(int32_t index, std::string_view type, int32_t x, int32_t y)
{
    text("        ");
    padded(index, listing_width);
    text(" type ");
    text(type);
    text(" x ");
    padded(x, listing_width);
    text(" y ");
    padded(y, listing_width);
    text(" \n");
}

void t1_report_writer::digitizations_header() { text("    Comparing Digitizations...... "); }

void t1_report_writer::ignore_listing_header(t1_font_role font)
{
    // The leading line break ends a line left open by digitizations_header().
    text(font == t1_font_role::first ? "\nListing of Digitizations first char...... \n"
                                     : "\nListing of Digitizations second char...... \n");
}

void t1_report_writer::ignore_listing_end() { text("    End of Listing remaining Digitizations\n"); }

void t1_report_writer::ignore_point(int32_t index, std::string_view type, int32_t x, int32_t y, int32_t ignore)
{
    text("        ");
    padded(index, listing_width);
    text(" type ");
    text(type);
    text(" x ");
    padded(x, listing_width);
    text(" y ");
    padded(y, listing_width);
    text(" ignore ");
    number(ignore);
    text("\n");
}

void t1_report_writer::line_break() { text("\n"); }

// The direction matters: path names the font the character's points come from, other_path the one
// they were looked for in.
void t1_report_writer::digs_found(int32_t found, int32_t checked, int32_t total, std::string_view name,
                                  std::string_view path, std::string_view other_path)
{
    text("        found ");
    number(found);
    text(" of ");
    number(checked);
    text(" digs to be checked (total: ");
    number(total);
    text(") of char ");
    text(name);
    text(" from ");
    text(path);
    text(" in ");
    text(other_path);
    text("\n");
}

void t1_report_writer::digs_unique_header(std::string_view name, std::string_view path)
{
    text("        Digs unique in ");
    text(name);
    text(" from ");
    text(path);
    text("\n");
}

void t1_report_writer::unique_dig(int32_t index, std::string_view type, int32_t x, int32_t y)
{
    text("        DigNum ");
    padded(index, listing_width);
    text(" type ");
    text(type);
    text(" x ");
    padded(x, listing_width);
    text(" y ");
    padded(y, listing_width);
    text(" \n");
}

void t1_report_writer::plot_not_opened(std::string_view file)
{
    framed("plot file ", file, " could not be opened.\n");
}

void t1_report_writer::plot_not_written(std::string_view file, t1_plot_file_result result)
{
    // The reason brings its own full stop, so only the line break is added after it.
    framed("plot file ", file, t1_plot_not_written_reason(result));
    text("\n");
}

void t1_report_writer::hints_header() { text("    Comparing Hints ......"); }

// Starts with a line break because hints_header() leaves its line open.
void t1_report_writer::hints_differ() { text("\n        Differences in hints:\n"); }

void t1_report_writer::hints_found(int32_t found, int32_t count, std::string_view name, std::string_view path,
                                   std::string_view other_path)
{
    text("        found ");
    number(found);
    text(" of ");
    number(count);
    text(" hints of char ");
    text(name);
    text(" from ");
    text(path);
    text(" in ");
    text(other_path);
    text("\n");
}

void t1_report_writer::hints_unique_header(std::string_view name, std::string_view path)
{
    text("        Hints unique in ");
    text(name);
    text(" from ");
    text(path);
    text("\n");
}

void t1_report_writer::unique_hint(t1_font_role font, int32_t index, std::string_view type, int32_t position,
                                   int32_t width)
{
    text("        ");
    // Unlike the index in unique_dig(), this one is not padded, so the columns shift between hints
    // 9 and 10.
    number(index);
    text(" type ");
    text(type);
    text(" AbsVal ");
    number(position);
    // The second font's line has always been written with a capital T.
    text(font == t1_font_role::first ? " thickness " : " Thickness ");
    number(width);
    text(" \n");
}
