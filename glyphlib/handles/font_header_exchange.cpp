// The font header exchange: fields to and from the block-style header words, with the defaults
// given when there is no open font.
#include "glyphlib/handles/font_header_exchange.h"

#include <array>
#include <cstring>

#include "glyphlib/blockfile/internal/block_layer_internal.h"
#include "glyphlib/buffer/char_header.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/font_header_words.h"
#include "glyphlib/numeric.h"

using namespace glyphlib;
using namespace glyphlib::block;

namespace {

using namespace glyphlib::header;

// The header words the exchange touches: sections 1 and 2, which end behind MediumWidth.
constexpr long long header_words = header::word_section2_end;
// ItalicAngle is kept in tenths of a degree.
constexpr double angle_scale = 10.0;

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

// Which setting modes write a field: FormatId, the change date and NumChars only with "set all".
enum class written_by { set, set_all };

bool writes(written_by writer, bool all)
{
    return all || writer == written_by::set;
}

// One table per kind of field, read by getting, setting and the defaults alike, so a field's word
// cannot differ between the directions.
struct number_field {
    int *header_fields::*field;
    long long word;
    written_by writer;
    // The value given without a font.
    int fallback;
};

constexpr number_field number_fields[] = {
    {&header_fields::font_number, word_font_number, written_by::set, 0},
    {&header_fields::font_type, word_font_type, written_by::set, 1},
    {&header_fields::num_chars, word_num_chars, written_by::set_all, 0},
    {&header_fields::cap_height, word_cap_height, written_by::set, 10000},
    {&header_fields::body_size, word_body_size, written_by::set, 15000},
    {&header_fields::x_height, word_x_height, written_by::set, 7500},
    {&header_fields::base_distance, word_base_distance, written_by::set, 3750},
    {&header_fields::line_distance, word_line_distance, written_by::set, 0},
    {&header_fields::stroke_width, word_stroke_width, written_by::set, 0},
    {&header_fields::point_size, word_point_size, written_by::set, 12},
    {&header_fields::medium_width, word_medium_width, written_by::set, 0},
};

// Texts are two characters a word in memory order; without a font they are empty.
struct text_field {
    char *header_fields::*field;
    long long word;
    int chars;
    written_by writer;
};

constexpr text_field text_fields[] = {
    {&header_fields::file_name, word_file_name, file_name_chars, written_by::set},
    {&header_fields::font_name, word_font_name, font_name_chars, written_by::set},
    {&header_fields::format_id, word_format_id, format_id_chars, written_by::set_all},
};

// Dates are day, month and year, one word each; without a font they are zeros.
struct date_field {
    int *header_fields::*field;
    long long word;
    written_by writer;
};

constexpr date_field date_fields[] = {
    {&header_fields::creation_date, word_creation_date, written_by::set},
    {&header_fields::change_date, word_change_date, written_by::set_all},
};

// Every field lies inside the words the exchange checks for, and every text fits the copy buffer.
constexpr bool fields_fit()
{
    for (const number_field &n : number_fields) {
        if (n.word >= header_words)
            return false;
    }
    for (const text_field &t : text_fields) {
        if (t.chars > font_name_chars || t.word + (t.chars + 1) / 2 > header_words)
            return false;
    }
    for (const date_field &d : date_fields) {
        if (d.word + date_words > header_words)
            return false;
    }
    return word_italic_angle < header_words;
}
static_assert(fields_fit(), "the header fields lie inside the exchanged words");

void defaults(const header_fields &f)
{
    for (const number_field &n : number_fields) {
        if (int *target = f.*n.field)
            *target = n.fallback;
    }
    for (const text_field &t : text_fields) {
        if (char *target = f.*t.field)
            target[0] = '\0';
    }
    for (const date_field &d : date_fields) {
        if (int *target = f.*d.field)
            std::fill(target, target + date_words, 0);
    }
    if (f.italic_angle != nullptr)
        *f.italic_angle = 0.0;
}

// The text fields are bytes in memory order, never swapped: copied, not converted word by word.
void get_text(word_area w, long long first, int chars, char *target)
{
    std::array<char, font_name_chars> field{};
    std::memcpy(field.data(), w.data + first, static_cast<size_t>(chars));
    trim_blank(field.data(), target, chars);
}

void set_text(word_area w, long long first, int chars, const char *source)
{
    std::array<char, font_name_chars> field{};
    pad_blank(field.data(), source, chars);
    std::memcpy(w.data + first, field.data(), static_cast<size_t>(chars));
}

void read_words(word_area w, const header_fields &f)
{
    for (const number_field &n : number_fields) {
        if (int *target = f.*n.field)
            *target = w.get(n.word);
    }
    for (const text_field &t : text_fields) {
        if (char *target = f.*t.field)
            get_text(w, t.word, t.chars, target);
    }
    for (const date_field &d : date_fields) {
        if (int *target = f.*d.field) {
            for (int i = 0; i < date_words; ++i)
                target[i] = w.get(d.word + i);
        }
    }
    if (f.italic_angle != nullptr)
        *f.italic_angle = w.get(word_italic_angle) / angle_scale;
}

void write_words(word_area w, const header_fields &f, bool all)
{
    for (const number_field &n : number_fields) {
        if (const int *source = f.*n.field; source != nullptr && writes(n.writer, all))
            w.set(n.word, wrap_to_word(*source));
    }
    for (const text_field &t : text_fields) {
        if (const char *source = f.*t.field; source != nullptr && writes(t.writer, all))
            set_text(w, t.word, t.chars, source);
    }
    for (const date_field &d : date_fields) {
        if (const int *source = f.*d.field; source != nullptr && writes(d.writer, all)) {
            for (int i = 0; i < date_words; ++i)
                w.set(d.word + i, wrap_to_word(source[i]));
        }
    }
    if (f.italic_angle != nullptr)
        w.set(word_italic_angle, wrap_to_word(round_clamped(*f.italic_angle * angle_scale, INT32_MIN, INT32_MAX)));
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
    const word_area w = open_block_words(font);
    // NumChars is the directory's count whatever was set: a count given with the header written
    // whole is not taken, so that a caller reads the count of the characters there are, before the
    // write-back as after it.
    header_geometry g;
    const bool counted = w.size > 0 && read_geometry(w, g);
    if (counted && mode == RWS_HEADER_GET)
        mend_num_chars(w, g);
    exchange(w, mode, f);
    if (counted && mode != RWS_HEADER_GET)
        mend_num_chars(w, g);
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
