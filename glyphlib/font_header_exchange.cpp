// The font header exchange: fields to and from the block-style header words, with the defaults
// given when there is no open font.
#include "glyphlib/font_header_exchange.h"

#include <array>
#include <cstring>

#include "glyphlib/internal/block_layer_internal.h"
#include "glyphlib/char_header.h"
#include "glyphlib/chunk_header.h"
#include "glyphlib/numeric.h"

using namespace glyphlib;
using namespace glyphlib::block;

namespace {

// Header words of the fields (from 0); texts are two characters a word in memory order.
constexpr long long word_font_number = 2;
constexpr long long word_file_name = 3;
constexpr long long word_font_name = 9;
constexpr long long word_format_id = 49;
constexpr long long word_creation_date = 50;
constexpr long long word_change_date = 53;
constexpr long long word_font_type = 57;
constexpr long long word_num_chars = 58;
constexpr long long word_cap_height = 59;
constexpr long long word_body_size = 60;
constexpr long long word_xheight = 61;
constexpr long long word_base_distance = 62;
constexpr long long word_line_distance = 63;
constexpr long long word_stroke_width = 64;
constexpr long long word_italic_angle = 65;
constexpr long long word_point_size = 66;
constexpr long long word_medium_width = 67;
// The header words the exchange touches.
constexpr long long header_words = word_medium_width + 1;
constexpr int file_name_chars = 12;
constexpr int font_name_chars = 80;
constexpr int format_id_chars = 2;
constexpr int date_words = 3;
// ItalicAngle is kept in tenths of a degree.
constexpr double angle_scale = 10.0;
// The values given without a font.
constexpr int default_font_type = 1;
constexpr int default_cap_height = 10000;
constexpr int default_body_size = 15000;
constexpr int default_xheight = 7500;
constexpr int default_base_distance = 3750;
constexpr int default_point_size = 12;

struct header_fields {
    int *font_number;
    char *file_name;
    char *font_name;
    char *format_id;
    int *creation_date;
    int *change_date;
    int *font_type;
    int *num_chars;
    int *cap_height;
    int *body_size;
    int *x_height;
    int *base_distance;
    int *line_distance;
    int *stroke_width;
    double *italic_angle;
    int *point_size;
    int *medium_width;
};

void put(int *field, int value)
{
    if (field != nullptr)
        *field = value;
}

void defaults(const header_fields &f)
{
    put(f.font_number, 0);
    for (char *text : {f.file_name, f.font_name, f.format_id}) {
        if (text != nullptr)
            text[0] = '\0';
    }
    for (int *date : {f.creation_date, f.change_date}) {
        if (date != nullptr)
            std::fill(date, date + date_words, 0);
    }
    put(f.font_type, default_font_type);
    put(f.num_chars, 0);
    put(f.cap_height, default_cap_height);
    put(f.body_size, default_body_size);
    put(f.x_height, default_xheight);
    put(f.base_distance, default_base_distance);
    put(f.line_distance, 0);
    put(f.stroke_width, 0);
    if (f.italic_angle != nullptr)
        *f.italic_angle = 0.0;
    put(f.point_size, default_point_size);
    put(f.medium_width, 0);
}

// The text fields are bytes in memory order, never swapped: copied, not converted word by word.
void get_text(word_area w, long long first, int chars, char *target)
{
    if (target == nullptr)
        return;
    std::array<char, font_name_chars> field{};
    std::memcpy(field.data(), w.data + first, static_cast<size_t>(chars));
    trim_blank(field.data(), target, chars);
}

void set_text(word_area w, long long first, int chars, const char *source)
{
    if (source == nullptr)
        return;
    std::array<char, font_name_chars> field{};
    pad_blank(field.data(), source, chars);
    std::memcpy(w.data + first, field.data(), static_cast<size_t>(chars));
}

void get_number(word_area w, long long at, int *field)
{
    put(field, w.get(at));
}

void set_number(word_area w, long long at, const int *field)
{
    if (field != nullptr)
        w.set(at, wrap_to_word(*field));
}

void get_date(word_area w, long long first, int *date)
{
    for (int i = 0; date != nullptr && i < date_words; ++i)
        date[i] = w.get(first + i);
}

void set_date(word_area w, long long first, const int *date)
{
    for (int i = 0; date != nullptr && i < date_words; ++i)
        w.set(first + i, wrap_to_word(date[i]));
}

void read_words(word_area w, const header_fields &f)
{
    get_number(w, word_font_number, f.font_number);
    get_text(w, word_file_name, file_name_chars, f.file_name);
    get_text(w, word_font_name, font_name_chars, f.font_name);
    get_text(w, word_format_id, format_id_chars, f.format_id);
    get_date(w, word_creation_date, f.creation_date);
    get_date(w, word_change_date, f.change_date);
    get_number(w, word_font_type, f.font_type);
    get_number(w, word_num_chars, f.num_chars);
    get_number(w, word_cap_height, f.cap_height);
    get_number(w, word_body_size, f.body_size);
    get_number(w, word_xheight, f.x_height);
    get_number(w, word_base_distance, f.base_distance);
    get_number(w, word_line_distance, f.line_distance);
    get_number(w, word_stroke_width, f.stroke_width);
    if (f.italic_angle != nullptr)
        *f.italic_angle = w.get(word_italic_angle) / angle_scale;
    get_number(w, word_point_size, f.point_size);
    get_number(w, word_medium_width, f.medium_width);
}

void write_words(word_area w, const header_fields &f, bool all)
{
    set_number(w, word_font_number, f.font_number);
    set_text(w, word_file_name, file_name_chars, f.file_name);
    set_text(w, word_font_name, font_name_chars, f.font_name);
    set_date(w, word_creation_date, f.creation_date);
    if (all) {
        set_text(w, word_format_id, format_id_chars, f.format_id);
        set_date(w, word_change_date, f.change_date);
        set_number(w, word_num_chars, f.num_chars);
    }
    set_number(w, word_font_type, f.font_type);
    set_number(w, word_cap_height, f.cap_height);
    set_number(w, word_body_size, f.body_size);
    set_number(w, word_xheight, f.x_height);
    set_number(w, word_base_distance, f.base_distance);
    set_number(w, word_line_distance, f.line_distance);
    set_number(w, word_stroke_width, f.stroke_width);
    if (f.italic_angle != nullptr)
        w.set(word_italic_angle, wrap_to_word(round_clamped(*f.italic_angle * angle_scale, INT32_MIN, INT32_MAX)));
    set_number(w, word_point_size, f.point_size);
    set_number(w, word_medium_width, f.medium_width);
}

// The exchange on header words: none (no font, or a closed one) gives the defaults on reading.
void exchange(word_area w, int mode, const header_fields &f)
{
    if (!w.holds(0, header_words)) {
        if (mode == RWS_HEADER_GET)
            defaults(f);
        return;
    }
    if (mode == RWS_HEADER_GET)
        read_words(w, f);
    else
        write_words(w, f, mode == RWS_HEADER_SET_ALL);
}

// A closed handle has given its word area back; it is no font.
word_area open_block_words(rws_font *font)
{
    if (!rws_is_open(font) || font->chunk != nullptr || font->words.empty())
        return word_area();
    return word_area(font->words.data(),
                     std::min<long long>(font->word_capacity, static_cast<long long>(font->words.size())));
}

} // namespace

int rws_font_header(rws_font *font, int mode, int *font_number, char *file_name, char *font_name, char *format_id,
                    int *creation_date, int *change_date, int *font_type, int *num_chars, int *cap_height,
                    int *body_size, int *x_height, int *base_distance, int *line_distance, int *stroke_width,
                    double *italic_angle, int *point_size, int *medium_width)
{
    auto exchange_of = font != nullptr && rws_is_open(font) && font->chunk != nullptr ? rws_chunk_header
                                                                                       : rws_block_header;
    return exchange_of(font, mode, font_number, file_name, font_name, format_id, creation_date, change_date,
                       font_type, num_chars, cap_height, body_size, x_height, base_distance, line_distance,
                       stroke_width, italic_angle, point_size, medium_width);
}

int rws_block_header(rws_font *font, int mode, int *font_number, char *file_name, char *font_name, char *format_id,
                     int *creation_date, int *change_date, int *font_type, int *num_chars, int *cap_height,
                     int *body_size, int *x_height, int *base_distance, int *line_distance, int *stroke_width,
                     double *italic_angle, int *point_size, int *medium_width)
{
    const header_fields f{font_number, file_name,    font_name,     format_id,     creation_date, change_date,
                          font_type,   num_chars,    cap_height,    body_size,     x_height,      base_distance,
                          line_distance, stroke_width, italic_angle, point_size,   medium_width};
    exchange(open_block_words(font), mode, f);
    return 0;
}

int rws_chunk_header(rws_font *font, int mode, int *font_number, char *file_name, char *font_name, char *format_id,
                     int *creation_date, int *change_date, int *font_type, int *num_chars, int *cap_height,
                     int *body_size, int *x_height, int *base_distance, int *line_distance, int *stroke_width,
                     double *italic_angle, int *point_size, int *medium_width)
{
    const header_fields f{font_number, file_name,    font_name,     format_id,     creation_date, change_date,
                          font_type,   num_chars,    cap_height,    body_size,     x_height,      base_distance,
                          line_distance, stroke_width, italic_angle, point_size,   medium_width};
    if (font == nullptr || !rws_is_open(font) || font->chunk == nullptr) {
        exchange(word_area(), mode, f);
        return 0;
    }
    std::array<int16_t, CHUNK_BLOCK_WORDS> words{};
    const word_area w(words.data(), CHUNK_BLOCK_WORDS);
    chunk_header_to_block_words(*font->chunk, words.data());
    if (mode == RWS_HEADER_GET) {
        w.set(word_num_chars, wrap_to_word(rws_num_chars(font)));
        exchange(w, mode, f);
        return 0;
    }
    exchange(w, mode, f);
    chunk_header_from_block_words(words.data(), *font->chunk);
    return 0;
}
