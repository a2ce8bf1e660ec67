// The comparison report: every line the run and the character comparison write, gathered in one
// large buffer with numbers formatted without printf, written as an output file of the glyph
// library: where the report's name leads, a regular file replaced only when the report is complete.
#pragma once

#include "engine/plot_writer.h"
#include "engine/t1_font.h"
#include "glyphlib/file_write_back.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Which of the two fonts a line speaks of.
enum class t1_font_role { first, second };

class t1_report_writer {
public:
    t1_report_writer() = default;
    ~t1_report_writer();
    t1_report_writer(const t1_report_writer &) = delete;
    t1_report_writer &operator=(const t1_report_writer &) = delete;

    // Opens the report where path leads; false when nothing can be written there.
    [[nodiscard]] bool open(const std::string &path);
    // Writes what is buffered and puts the report in its place; false when a write, the close or the
    // rename failed (a report that was to replace an earlier one is dropped then, the earlier stays).
    bool close();
    // After a close that failed: the report was written in place and the earlier report could not
    // be written back either.
    bool earlier_report_lost() const { return output_.earlier_lost(); }

    // Run frame.
    void banner(std::string_view first_path, std::string_view second_path, std::string_view report_path,
                const char *date, bool plot, std::string_view plot_directory);
    void font_value_key(std::string_view key);
    void font_value_missing(std::string_view key, t1_font_role font);
    void font_values_identical();
    void font_values_differ(bool summary_only);
    void font_value(std::string_view key, t1_font_role font, int32_t value);
    void font_not_read(std::string_view path);
    // With a table refused for its count, a second line says which table, its count as the font
    // writes it (or that it has none, or one beyond 64 bits) and the limit.
    void font_not_decrypted(std::string_view path, const t1_refused_table &refused = {});
    void allocation_error();
    void font_matrix_missing();
    void character_counts(int32_t first, int32_t second);
    void processing_character(int32_t index, std::string_view name);
    void character_not_found(std::string_view name);
    void only_in_second_font(std::string_view name);
    void end_of_report();

    // One character pair.
    void hint_listing(t1_font_role font, int32_t type, int32_t position, int32_t width, int32_t first_point,
                      int32_t last_point);
    void decoding_error();
    void data_overflow();
    void metrics_header();
    void section_identical();
    void metrics_differ(bool summary_only);
    void total_widths(int32_t first, int32_t second);
    void widths(int32_t first, int32_t second);
    void bounding_boxes(const int32_t (&first)[4], const int32_t (&second)[4]);
    void digitization_listing_header(t1_font_role font);
    void digitization_listing_end();
    void digitization_point(int32_t index, std::string_view type, int32_t x, int32_t y);
    void digitizations_header();
    void ignore_listing_header(t1_font_role font);
    void ignore_listing_end();
    void ignore_point(int32_t index, std::string_view type, int32_t x, int32_t y, int32_t ignore);
    void line_break();
    void digs_found(int32_t found, int32_t checked, int32_t total, std::string_view name, std::string_view path,
                    std::string_view other_path);
    void digs_unique_header(std::string_view name, std::string_view path);
    void unique_dig(int32_t index, std::string_view type, int32_t x, int32_t y);
    void plot_not_opened(std::string_view file);
    // A plot file that was opened but not written whole, with what became of a file of that name
    // from an earlier run (result is one of the not_written kinds).
    void plot_not_written(std::string_view file, t1_plot_file_result result);
    void hints_header();
    void hints_differ();
    void hints_found(int32_t found, int32_t count, std::string_view name, std::string_view path,
                     std::string_view other_path);
    void hints_unique_header(std::string_view name, std::string_view path);
    void unique_hint(t1_font_role font, int32_t index, std::string_view type, int32_t position, int32_t width);

private:
    // Most pieces fit what is left of the buffer: that path is a copy, inlined into every line.
    void text(std::string_view piece)
    {
        if (open_ && piece.size() <= capacity_ - used_) {
            std::memcpy(buffer_.get() + used_, piece.data(), piece.size());
            used_ += piece.size();
            return;
        }
        text_after_flush(piece);
    }
    void text_after_flush(std::string_view piece);
    // A line, or the start of one, that says one value between two fixed texts.
    void framed(std::string_view before, std::string_view value, std::string_view after);
    void number(int64_t value);
    // A number right-aligned in a field of width characters, as "%5d" writes it.
    void padded(int64_t value, std::size_t width);
    void flush();

    glyphlib::output_file output_;
    bool open_ = false;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};
