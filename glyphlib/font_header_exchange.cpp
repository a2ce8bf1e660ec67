// The font header exchange: fields to and from the block-style header words, with the defaults
// given when there is no open font.
#include "glyphlib/font_header_exchange.h"

#include <array>
#include <cstring>

#include "glyphlib/block_layer_internal.h"
#include "glyphlib/char_header.h"
#include "glyphlib/chunk_header.h"
#include "glyphlib/numeric.h"

using namespace glyphlib;
using namespace glyphlib::block;

namespace {

// Header words of the fields (from 0); texts are two characters a word in memory order.
constexpr long long kWordFontNumber = 2;
// Twelve characters at two a word fill words 3 to 8, so the font name starts at 9; its 80
// characters fill words 9 to 48 and the format code takes word 49.
constexpr long long kWordFileName = 3;
constexpr long long kWordFontName = 9;
constexpr long long kWordFormatId = 49;
constexpr long long kWordCreationDate = 50;
// Three words from here end at 55. Word 56 is section 2's length word, which the exchange neither
// reads nor writes, hence the gap before the font type at 57.
constexpr long long kWordChangeDate = 53;
constexpr long long kWordFontType = 57;
constexpr long long kWordNumChars = 58;
constexpr long long kWordCapHeight = 59;
constexpr long long kWordBodySize = 60;
constexpr long long kWordXHeight = 61;
constexpr long long kWordBaseDistance = 62;
constexpr long long kWordLineDistance = 63;
constexpr long long kWordStrokeWidth = 64;
constexpr long long kWordItalicAngle = 65;
constexpr long long kWordPointSize = 66;
constexpr long long kWordMediumWidth = 67;
// The header words the exchange touches.
constexpr long long kHeaderWords = kWordMediumWidth + 1;
constexpr int kFileNameChars = 12;
// The longest text: it also sizes the local buffers of get_text and set_text, so a longer text
// field would have to raise those as well.
constexpr int kFontNameChars = 80;
constexpr int kFormatIdChars = 2;
constexpr int kDateWords = 3;
// ItalicAngle is kept in tenths of a degree.
constexpr double kAngleScale = 10.0;
// The values given without a font.
constexpr int kDefaultFontType = 1;
constexpr int kDefaultCapHeight = 10000;
constexpr int kDefaultBodySize = 15000;
constexpr int kDefaultXHeight = 7500;
constexpr int kDefaultBaseDistance = 3750;
constexpr int kDefaultPointSize = 12;

// The caller's pointers, gathered so that reading, writing and defaults share one parameter. A
// null pointer leaves its field out of the exchange: rws_body_size, for one, passes body_size
// alone. The same pointers are targets on reading and sources on writing. Both entry points fill
// the struct by position, so the member order must match their initializer lists; swapping two int
// pointers would still compile.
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

// Reached only on reading without usable header words. It must cover the same fields as
// read_words, or a caller's variable would stay unset when there is no font.
void defaults(const header_fields &f)
{
    put(f.font_number, 0);
    for (char *text : {f.file_name, f.font_name, f.format_id}) {
        // Only the first byte is written: the text becomes empty and the rest of the caller's
        // buffer keeps its content.
        if (text != nullptr)
            text[0] = '\0';
    }
    for (int *date : {f.creation_date, f.change_date}) {
        // Each date pointer must lead to three ints, as get_date and set_date also assume.
        if (date != nullptr)
            std::fill(date, date + kDateWords, 0);
    }
    put(f.font_type, kDefaultFontType);
    put(f.num_chars, 0);
    put(f.cap_height, kDefaultCapHeight);
    put(f.body_size, kDefaultBodySize);
    put(f.x_height, kDefaultXHeight);
    put(f.base_distance, kDefaultBaseDistance);
    put(f.line_distance, 0);
    put(f.stroke_width, 0);
    if (f.italic_angle != nullptr)
        *f.italic_angle = 0.0;
    put(f.point_size, kDefaultPointSize);
    put(f.medium_width, 0);
}

// The text fields are bytes in memory order, never swapped: copied, not converted word by word.
void get_text(word_area w, long long first, int chars, char *target)
{
    if (target == nullptr)
        return;
    // The copy below is bounded by chars alone, so chars must not exceed kFontNameChars.
    std::array<char, kFontNameChars> field{};
    // The offset counts words and the length counts bytes: the file name is 12 bytes from word 3.
    // The copy has no bounds check of its own and relies on the one in exchange.
    std::memcpy(field.data(), w.data + first, static_cast<size_t>(chars));
    // The target needs one byte more than the field for the terminator: 13 for the file name, 81
    // for the font name, 3 for the format code.
    trim_blank(field.data(), target, chars);
}

// The text is first padded in a local buffer to the full field width, so a shorter new name leaves
// no tail of the old one. Just chars bytes are then copied, which keeps the neighbouring fields
// intact.
void set_text(word_area w, long long first, int chars, const char *source)
{
    if (source == nullptr)
        return;
    std::array<char, kFontNameChars> field{};
    pad_blank(field.data(), source, chars);
    std::memcpy(w.data + first, field.data(), static_cast<size_t>(chars));
}

void get_number(word_area w, long long at, int *field)
{
    put(field, w.get(at));
}

// The caller's int is narrowed to a 16-bit header word by wrap_to_word; a null pointer leaves the
// word as it was.
void set_number(word_area w, long long at, const int *field)
{
    if (field != nullptr)
        w.set(at, wrap_to_word(*field));
}

void get_date(word_area w, long long first, int *date)
{
    // The null test sits in the loop condition, so a missing date runs no iteration.
    for (int i = 0; date != nullptr && i < kDateWords; ++i)
        date[i] = w.get(first + i);
}

void set_date(word_area w, long long first, const int *date)
{
    for (int i = 0; date != nullptr && i < kDateWords; ++i)
        w.set(first + i, wrap_to_word(date[i]));
}

// Expects exchange to have checked that words 0 to 67 are there.
void read_words(word_area w, const header_fields &f)
{
    get_number(w, kWordFontNumber, f.font_number);
    get_text(w, kWordFileName, kFileNameChars, f.file_name);
    get_text(w, kWordFontName, kFontNameChars, f.font_name);
    get_text(w, kWordFormatId, kFormatIdChars, f.format_id);
    get_date(w, kWordCreationDate, f.creation_date);
    get_date(w, kWordChangeDate, f.change_date);
    get_number(w, kWordFontType, f.font_type);
    get_number(w, kWordNumChars, f.num_chars);
    get_number(w, kWordCapHeight, f.cap_height);
    get_number(w, kWordBodySize, f.body_size);
    get_number(w, kWordXHeight, f.x_height);
    get_number(w, kWordBaseDistance, f.base_distance);
    get_number(w, kWordLineDistance, f.line_distance);
    get_number(w, kWordStrokeWidth, f.stroke_width);
    // Dividing by a double keeps the tenth: a word of 125 gives 12.5 degrees.
    if (f.italic_angle != nullptr)
        *f.italic_angle = w.get(kWordItalicAngle) / kAngleScale;
    get_number(w, kWordPointSize, f.point_size);
    get_number(w, kWordMediumWidth, f.medium_width);
}

// The flag all adds the format code, the change date and the number of characters. Without it
// these three keep their present words even when the caller passes pointers for them.
void write_words(word_area w, const header_fields &f, bool all)
{
    set_number(w, kWordFontNumber, f.font_number);
    set_text(w, kWordFileName, kFileNameChars, f.file_name);
    set_text(w, kWordFontName, kFontNameChars, f.font_name);
    set_date(w, kWordCreationDate, f.creation_date);
    if (all) {
        set_text(w, kWordFormatId, kFormatIdChars, f.format_id);
        set_date(w, kWordChangeDate, f.change_date);
        set_number(w, kWordNumChars, f.num_chars);
    }
    set_number(w, kWordFontType, f.font_type);
    set_number(w, kWordCapHeight, f.cap_height);
    set_number(w, kWordBodySize, f.body_size);
    set_number(w, kWordXHeight, f.x_height);
    set_number(w, kWordBaseDistance, f.base_distance);
    set_number(w, kWordLineDistance, f.line_distance);
    set_number(w, kWordStrokeWidth, f.stroke_width);
    // The inverse of the reading: 12.5 degrees is stored as 125. The product is rounded and held
    // to the int range before wrap_to_word narrows it to the word.
    if (f.italic_angle != nullptr)
        w.set(kWordItalicAngle, wrap_to_word(round_clamped(*f.italic_angle * kAngleScale, INT32_MIN, INT32_MAX)));
    set_number(w, kWordPointSize, f.point_size);
    set_number(w, kWordMediumWidth, f.medium_width);
}

// The exchange on header words: none (no font, or a closed one) gives the defaults on reading.
void exchange(word_area w, int mode, const header_fields &f)
{
    // Words 0 to 67 must all be there, so a shorter area counts as no font too. A set then changes
    // nothing and reports nothing.
    if (!w.holds(0, kHeaderWords)) {
        if (mode == RWS_HEADER_GET)
            defaults(f);
        return;
    }
    // Any mode other than RWS_HEADER_GET writes; only RWS_HEADER_SET_ALL includes the three extra
    // fields.
    if (mode == RWS_HEADER_GET)
        read_words(w, f);
    else
        write_words(w, f, mode == RWS_HEADER_SET_ALL);
}

// A closed handle has given its word area back; it is no font.
word_area open_block_words(rws_font *font)
{
    // A chunked font has no block words of its own and gets the empty area as well, so
    // rws_block_header gives defaults for it.
    if (!rws_is_open(font) || font->chunk != nullptr || font->words.empty())
        return word_area();
    // The smaller of the noted capacity and the vector's real size, so the area cannot reach past
    // the vector.
    return word_area(font->words.data(),
                     std::min<long long>(font->word_capacity, static_cast<long long>(font->words.size())));
}

} // namespace

int rws_font_header(rws_font *font, int mode, int *font_number, char *file_name, char *font_name, char *format_id,
                    int *creation_date, int *change_date, int *font_type, int *num_chars, int *cap_height,
                    int *body_size, int *x_height, int *base_distance, int *line_distance, int *stroke_width,
                    double *italic_angle, int *point_size, int *medium_width)
{
    // Only an open chunked font takes the chunk path. A null or closed handle goes to the block
    // path, whose empty word area leads to the defaults.
    auto exchange_of = font != nullptr && rws_is_open(font) && font->chunk != nullptr ? rws_chunk_header
                                                                                       : rws_block_header;
    return exchange_of(font, mode, font_number, file_name, font_name, format_id, creation_date, change_date,
                       font_type, num_chars, cap_height, body_size, x_height, base_distance, line_distance,
                       stroke_width, italic_angle, point_size, medium_width);
}

// Writes go straight into the font's words in memory; rws_flush is what writes them back. The
// result is 0 with or without a font.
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

// Works on a temporary block-style copy of the chunk header, so both font kinds share one
// exchange. A set converts the changed copy back into the chunk.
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
    // Needed before a set too: the whole array is converted back afterwards, so fields the caller
    // left null must already hold their present values.
    chunk_header_to_block_words(*font->chunk, words.data());
    if (mode == RWS_HEADER_GET) {
        // The count reported is the one rws_num_chars finds, which drops unreadable entries at the
        // directory's end, and not the one from the converted header.
        w.set(kWordNumChars, wrap_to_word(rws_num_chars(font)));
        exchange(w, mode, f);
        return 0;
    }
    exchange(w, mode, f);
    // Reached only by the set modes; a read has returned above and leaves the chunk's header as it
    // was.
    chunk_header_from_block_words(words.data(), *font->chunk);
    return 0;
}
