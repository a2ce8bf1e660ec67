// Where the fields of a font header stand among its 16-bit words, and how long its texts are: one
// table for the block font file, the block-style header words of a chunked font, the header
// exchange and the font-header node.
#pragma once

namespace glyphlib::header {

// Word positions are indices into the header words, counted from 0: word 0 is the header length.
constexpr long long word_header_length = 0;
// Section 1 runs from its length word to the change date.
constexpr long long word_section1 = 1;
constexpr long long word_font_number = 2;
constexpr long long word_file_name = 3;
constexpr long long word_font_name = 9;
constexpr long long word_format_id = 49;
// Dates are day, month and year, one word each.
constexpr long long word_creation_date = 50;
constexpr long long word_change_date = 53;
// Section 2 starts with its length word; the metrics follow.
constexpr long long word_section2 = 56;
constexpr long long word_font_type = 57;
constexpr long long word_num_chars = 58;
constexpr long long word_cap_height = 59;
constexpr long long word_body_size = 60;
constexpr long long word_x_height = 61;
constexpr long long word_base_distance = 62;
constexpr long long word_line_distance = 63;
constexpr long long word_stroke_width = 64;
constexpr long long word_italic_angle = 65;
constexpr long long word_point_size = 66;
constexpr long long word_medium_width = 67;

constexpr int date_words = 3;

// Section 1 counts its own length word and ends where section 2's length word stands.
constexpr long long section1_words = word_section2 - word_section1;
// Section 2 as the library writes it (the short one), its own length word counted, ends behind
// MediumWidth, its last word: a word added behind it moves this end, and with it what follows
// section 2 in a new header (section 3 and the directory of the chunked font's header words).
constexpr long long word_section2_end = word_medium_width + 1;
constexpr long long section2_words = word_section2_end - word_section2;

// Text fields in characters, two a word; a buffer that receives one holds one more for its end.
constexpr int file_name_chars = 12;
constexpr int font_name_chars = 80;
constexpr int format_id_chars = 2;

// The texts lie end to end: file name, font name, format code.
static_assert(word_file_name + file_name_chars / 2 == word_font_name);
static_assert(word_font_name + font_name_chars / 2 == word_format_id);
static_assert(word_format_id + format_id_chars / 2 == word_creation_date);
static_assert(word_creation_date + date_words == word_change_date);
static_assert(word_change_date + date_words == word_section2);
// The metrics follow section 2's length word one word after another, so that none is left outside
// the section's end.
static_assert(word_font_type == word_section2 + 1 && word_num_chars == word_font_type + 1);
static_assert(word_cap_height == word_num_chars + 1 && word_body_size == word_cap_height + 1);
static_assert(word_x_height == word_body_size + 1 && word_base_distance == word_x_height + 1);
static_assert(word_line_distance == word_base_distance + 1 && word_stroke_width == word_line_distance + 1);
static_assert(word_italic_angle == word_stroke_width + 1 && word_point_size == word_italic_angle + 1);
static_assert(word_medium_width == word_point_size + 1);

} // namespace glyphlib::header
