// FDBL, FOHD, SCAL, FINF, FORT and FOGL of a chunked font: loading at open, writing back at flush,
// and the exchange of the font header with block-style header words.
#include "glyphlib/chunkfile/chunk_header.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "glyphlib/chunkfile/internal/chunk_internal.h"
#include "glyphlib/font_formats.h"
#include "glyphlib/font_header_words.h"

namespace {

using namespace chunk_detail;
namespace header = glyphlib::header;

// FOHD offsets of the font values.
constexpr size_t fohd_body_size = 92;
constexpr size_t fohd_cap_height = 96;
constexpr size_t fohd_x_height = 100;
constexpr size_t fohd_base_distance = 104;
constexpr size_t fohd_italic_angle = 108;
constexpr size_t fohd_italic_angle2 = 110;
constexpr size_t fohd_xmin = 112;
constexpr size_t fohd_name_length = 80;
constexpr int32_t default_body_size = 15000;
// SCAL offset 8 holds StrokeWidth; a SCAL shorter than this has none.
constexpr size_t scal_stroke_width = 8;
constexpr size_t scal_with_stroke_width = 10;
// A FINF entry length is 16-bit and written as a multiple of 4, so its data keeps at most this much.
constexpr size_t finf_max_data = 65528;

// The FOHD name is the header's FontName, byte for byte.
static_assert(fohd_name_length == static_cast<size_t>(header::font_name_chars));
// The block-style header words of a chunked font carry the short section 2; section 3 and the
// empty directory of a new block header follow it, and end the header: section 3's length, then
// the directory's length, its block and its end offset.
constexpr int16_t section2_length = static_cast<int16_t>(header::section2_words);
constexpr long long word_section3 = header::word_section2_end;
constexpr std::array<int16_t, 4> section3_and_directory = {1, 3, 1, 1024};
constexpr long long header_length = word_section3 + static_cast<long long>(section3_and_directory.size());
// Section 3 is written over no word of the header's table, and the header fits the words the
// exchange hands over.
static_assert(header::word_medium_width < word_section3);
static_assert(header_length <= CHUNK_BLOCK_WORDS);

int32_t load_signed32(const chunk_font &font, const std::vector<uint8_t> &image, size_t at)
{
    uint32_t v = 0;
    return load32(font, image, at, v) ? as_signed32(v) : 0;
}

int16_t load_signed16(const chunk_font &font, const std::vector<uint8_t> &image, size_t at)
{
    uint16_t v = 0;
    return load16(font, image, at, v) ? as_signed16(v) : 0;
}

// The directory entries up to the last one holding a byte that is not zero: behind them lies only
// reserved room, such as the empty entry of a new font.
uint64_t listed_entries(const chunk_font &font)
{
    const chunk_desc &dir = font.chunks[CHUNK_TVDR];
    size_t end = std::min<size_t>(dir.length, dir.image.size());
    while (end > 0 && dir.image[end - 1] == 0)
        --end;
    const uint64_t entry = uint64_t{font.key_width} + 8;
    return (end + entry - 1) / entry;
}

size_t padded_entry(size_t length)
{
    return 4 + (length + 3) / 4 * 4;
}

// The entries a pair table holds: its count, unless a vector is shorter.
size_t pairs_held(const pair_table &table)
{
    return std::min<size_t>({table.count, table.first.size(), table.second.size()});
}

uint32_t pair_key(int16_t first, int16_t second)
{
    return uint32_t{static_cast<uint16_t>(first)} << 16 | static_cast<uint16_t>(second);
}

// The index of every entry held, made anew: at a load, and when a lookup finds it out of step (a
// table not made through the functions here); never on a save of a table kept through them.
void pair_index_build(pair_table &table)
{
    pair_table_index &index = table.index;
    index.by_pair.clear();
    const size_t held = pairs_held(table);
    for (size_t i = 0; i < held; ++i)
        index.by_pair.emplace(pair_key(table.first[i], table.second[i]), static_cast<uint16_t>(i));
    index.visits += held;
}

// An index that counts every entry held is in step: the functions here change the entries and the
// index together, and a change they could not finish (memory short) leaves the counts apart.
bool pair_index_in_step(const pair_table &table)
{
    return table.index.by_pair.size() == pairs_held(table);
}

// The first entry holding the pair, by the index; checked against the entry, so that an index a
// table changed behind its back is built anew rather than believed.
[[nodiscard]] bool pair_index_find(pair_table &table, int16_t first, int16_t second, uint16_t &index)
{
    const uint32_t key = pair_key(first, second);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 || !pair_index_in_step(table))
            pair_index_build(table);
        ++table.index.visits;
        const auto found = table.index.by_pair.lower_bound({key, 0});
        if (found == table.index.by_pair.end() || found->first != key)
            return false;
        const uint16_t i = found->second;
        if (i < pairs_held(table) && table.first[i] == first && table.second[i] == second) {
            index = i;
            return true;
        }
    }
    return false;
}

[[nodiscard]] int load_pair_table(chunk_font &font, chunk_index k, pair_table &table)
{
    chunk_desc &c = font.chunks[k];
    if (c.length < 4) {
        c.length = 0;
        return CHUNK_OK;
    }
    const uint32_t count = c.length / 4;
    if (count > PAIR_TABLE_MAX)
        return CHUNK_BAD_TABLE;
    table.first.assign(count, 0);
    table.second.assign(count, 0);
    table.count = static_cast<uint16_t>(count);
    table.capacity = static_cast<uint16_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        table.first[i] = load_signed16(font, c.image, size_t{4} * i);
        table.second[i] = load_signed16(font, c.image, size_t{4} * i + 2);
    }
    pair_index_build(table);
    return CHUNK_OK;
}

[[nodiscard]] int build_pair_table(chunk_font &font, chunk_index k, const pair_table &table)
{
    if (table.count == 0)
        return CHUNK_OK;
    chunk_desc &c = font.chunks[k];
    c.image.assign(size_t{4} * table.count, 0);
    for (size_t i = 0; i < table.count; ++i) {
        if (!store16(font, c.image, 4 * i, static_cast<uint16_t>(table.first[i])) ||
            !store16(font, c.image, 4 * i + 2, static_cast<uint16_t>(table.second[i])))
            return CHUNK_NO_MEMORY;
    }
    c.length = uint32_t{4} * table.count;
    return CHUNK_OK;
}

// Overwrites or adds entry index; entries the count passes on the way are held from then on.
void set_pair(pair_table &table, uint16_t index, int16_t first, int16_t second)
{
    const size_t held_before = pairs_held(table);
    const bool in_step = pair_index_in_step(table);
    if (in_step && index < held_before)
        table.index.by_pair.erase({pair_key(table.first[index], table.second[index]), index});
    if (table.first.size() <= index || table.second.size() <= index) {
        table.first.resize(std::max<size_t>(table.first.size(), size_t{index} + 1), 0);
        table.second.resize(std::max<size_t>(table.second.size(), size_t{index} + 1), 0);
    }
    table.first[index] = first;
    table.second[index] = second;
    table.capacity = std::max<uint16_t>(table.capacity, static_cast<uint16_t>(table.first.size()));
    table.count = std::max<uint16_t>(table.count, static_cast<uint16_t>(index + 1));
    if (!in_step)
        return; // the next lookup builds the index
    const size_t held_after = pairs_held(table);
    if (index < held_before)
        table.index.by_pair.emplace(pair_key(first, second), index);
    for (size_t i = held_before; i < held_after; ++i)
        table.index.by_pair.emplace(pair_key(table.first[i], table.second[i]), static_cast<uint16_t>(i));
    table.index.visits += 1 + (held_after - held_before);
}

// The FINF chunk the table makes: its entries in type order, each padded to a multiple of 4 (a
// value entry holds its 4 bytes), then the bytes kept as they stood. Empty for no entries.
[[nodiscard]] int finf_bytes(const chunk_font &font, std::vector<uint8_t> &out)
{
    out.clear();
    uint64_t total = 0;
    for (const finf_entry &e : font.finf)
        if (e.length != 0)
            total += padded_entry(std::min<size_t>(e.length, finf_max_data));
    total += font.finf_kept.size();
    if ((font.finf.empty() && font.finf_kept.empty()) || total <= 4)
        return CHUNK_OK;
    if (total > std::numeric_limits<uint32_t>::max())
        return CHUNK_NO_MEMORY;
    out.assign(static_cast<size_t>(total), 0);
    size_t at = 0;
    for (const finf_entry &e : font.finf) {
        if (e.length == 0)
            continue;
        const size_t data_length = std::min<size_t>(e.length, finf_max_data);
        const size_t entry_length = padded_entry(data_length);
        (void)store16(font, out, at, e.type);
        (void)store16(font, out, at + 2, static_cast<uint16_t>(entry_length));
        if (e.kind == 0) {
            (void)store32(font, out, at + 4, e.value);
        } else {
            const size_t n = std::min(data_length, e.data.size());
            std::copy_n(e.data.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(at + 4));
        }
        at += entry_length;
    }
    std::copy(font.finf_kept.begin(), font.finf_kept.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    return CHUNK_OK;
}

} // namespace

int chunk_load_fdbl(chunk_font &font)
{
    const std::vector<uint8_t> &fdbl = font.chunks[CHUNK_FDBL].image;
    uint16_t v[4] = {};
    for (size_t i = 0; i < 4; ++i)
        if (!load16(font, fdbl, 2 * i, v[i]))
            return CHUNK_BAD_TABLE;
    font.format_version = v[0];
    font.key_width = v[1];
    font.fdbl_reserved = v[2];
    font.record_header_length = v[3];
    if (font.key_width != 2 && font.key_width != 4)
        return CHUNK_KEY_WIDTH;
    // Part 0 of every record holds the key, the lengths, the metrics and Unit in w + 24 bytes.
    if (font.record_header_length < font.key_width + 24u)
        return CHUNK_BAD_TABLE;
    return CHUNK_OK;
}

void chunk_store_fdbl(chunk_font &font)
{
    std::vector<uint8_t> &fdbl = font.chunks[CHUNK_FDBL].image;
    const uint16_t v[4] = {font.format_version, font.key_width, font.fdbl_reserved, font.record_header_length};
    for (size_t i = 0; i < 4; ++i)
        (void)store16(font, fdbl, 2 * i, v[i]);
}

int chunk_load_font_values(chunk_font &font)
{
    std::vector<uint8_t> &fohd = font.chunks[CHUNK_FOHD].image;
    uint32_t count = 0;
    if (!load32(font, fohd, fohd_num_chars, count))
        return CHUNK_BAD_TABLE;
    chunk_desc &dir = font.chunks[CHUNK_TVDR];
    const uint64_t entry = uint64_t{font.key_width} + 8;
    const uint64_t listed = listed_entries(font);
    // NumChars and the directory must agree: a count beyond the directory reads entries that are
    // not there, one short of it hides the last character and lets the next save write over its
    // entry. A font that may be saved is refused; read-only, the directory's own entries are read.
    if (uint64_t{count} * entry > dir.length || listed > count) {
        if (font.mode != CHUNK_MODE_READ_ONLY)
            return CHUNK_BAD_TABLE;
        count = static_cast<uint32_t>(std::min<uint64_t>(listed, dir.length / entry));
    }
    if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return CHUNK_BAD_TABLE;
    font.char_count = static_cast<int32_t>(count);
    // Zero bytes behind the entries are the room a new font reserves, not entries.
    dir.length = static_cast<uint32_t>(count * entry);
    font_values &v = font.values;
    v.body_size = load_signed32(font, fohd, fohd_body_size);
    if (v.body_size <= 0) {
        v.body_size = default_body_size;
        (void)store32(font, fohd, fohd_body_size, static_cast<uint32_t>(v.body_size));
    }
    v.cap_height = load_signed32(font, fohd, fohd_cap_height);
    v.x_height = load_signed32(font, fohd, fohd_x_height);
    v.base_distance = load_signed32(font, fohd, fohd_base_distance);
    v.italic_angle = load_signed16(font, fohd, fohd_italic_angle);
    v.italic_angle2 = load_signed16(font, fohd, fohd_italic_angle2);
    v.xmin = load_signed32(font, fohd, fohd_xmin);
    v.xmax = load_signed32(font, fohd, fohd_xmin + 4);
    v.ymin = load_signed32(font, fohd, fohd_xmin + 8);
    v.ymax = load_signed32(font, fohd, fohd_xmin + 12);
    fogl_fixed_lines(font);
    return CHUNK_OK;
}

void chunk_put_font_values(chunk_font &font)
{
    std::vector<uint8_t> &fohd = font.chunks[CHUNK_FOHD].image;
    const font_values &v = font.values;
    const int32_t words32[] = {v.body_size, v.cap_height, v.x_height, v.base_distance};
    for (size_t i = 0; i < 4; ++i)
        (void)store32(font, fohd, fohd_body_size + 4 * i, static_cast<uint32_t>(words32[i]));
    (void)store16(font, fohd, fohd_italic_angle, static_cast<uint16_t>(v.italic_angle));
    (void)store16(font, fohd, fohd_italic_angle2, static_cast<uint16_t>(v.italic_angle2));
    const int32_t box[] = {v.xmin, v.xmax, v.ymin, v.ymax};
    for (size_t i = 0; i < 4; ++i)
        (void)store32(font, fohd, fohd_xmin + 4 * i, static_cast<uint32_t>(box[i]));
}

void fogl_fixed_lines(chunk_font &font)
{
    pair_table &fogl = font.pairs.fogl;
    const font_values &v = font.values;
    const int16_t lines[FOGL_FIXED_LINES] = {as_signed16(wrap16(v.cap_height)), as_signed16(wrap16(v.x_height)), 0,
                                             as_signed16(wrap16(-int64_t{v.base_distance}))};
    for (uint16_t i = 0; i < FOGL_FIXED_LINES; ++i)
        set_pair(fogl, i, lines[i], 0);
}

int finf_kind(int type)
{
    struct range {
        int from, to;
    };
    static constexpr range kind0[] = {{16, 16},   {24, 25},   {28, 31},   {33, 34},   {64, 64},   {67, 71},
                                      {129, 129}, {131, 145}, {256, 257}, {260, 267}, {277, 281}, {283, 283},
                                      {286, 294}, {296, 297}, {299, 308}};
    static constexpr range kind1[] = {{17, 23},   {26, 27},   {32, 32},   {65, 66},   {128, 128}, {130, 130},
                                      {258, 259}, {268, 276}, {282, 282}, {284, 284}, {295, 295}, {298, 298}};
    for (const range &r : kind0)
        if (type >= r.from && type <= r.to)
            return 0;
    for (const range &r : kind1)
        if (type >= r.from && type <= r.to)
            return 1;
    return type == 285 ? 2 : 3;
}

int chunk_finf_parse(chunk_font &font)
{
    const chunk_desc &c = font.chunks[CHUNK_FINF];
    const size_t length = std::min<size_t>(c.length, c.image.size());
    // The table grows to the largest type once, not entry by entry: types run up to 65535.
    size_t largest = FINF_TYPES;
    for (size_t at = 0; at + 4 <= length;) {
        uint16_t type = 0;
        uint16_t entry_length = 0;
        if (!load16(font, c.image, at, type) || !load16(font, c.image, at + 2, entry_length) || entry_length < 4 ||
            at + entry_length > length)
            break;
        largest = std::max<size_t>(largest, type);
        at += entry_length;
    }
    if (font.finf.size() < largest)
        font.finf.resize(largest);
    font.finf_kept.clear();
    const auto byte_at = [&c](size_t at) { return c.image.begin() + static_cast<std::ptrdiff_t>(at); };
    size_t at = 0;
    while (at + 4 <= length) {
        uint16_t type = 0;
        uint16_t entry_length = 0;
        if (!load16(font, c.image, at, type) || !load16(font, c.image, at + 2, entry_length))
            break;
        // An entry too short for its head or reaching past the chunk ends what can be read.
        if (entry_length < 4 || at + entry_length > length)
            break;
        if (type == 0) {
            // Type 0 has no place in the table; its entry is kept as it stands.
            font.finf_kept.insert(font.finf_kept.end(), byte_at(at), byte_at(at + entry_length));
        } else {
            if (font.finf.size() < type)
                font.finf.resize(type);
            finf_entry &e = font.finf[type - 1u];
            e.type = type;
            e.kind = static_cast<uint16_t>(finf_kind(type));
            e.length = 0;
            const uint16_t data_length = static_cast<uint16_t>(entry_length - 4);
            if (data_length != 0) {
                if (e.kind == 0) {
                    uint32_t value = 0;
                    e.value = data_length >= 4 && load32(font, c.image, at + 4, value) ? value : 0;
                } else {
                    e.data.assign(c.image.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                  c.image.begin() + static_cast<std::ptrdiff_t>(at + entry_length));
                }
            }
            e.length = data_length;
        }
        // Every entry, of whatever kind, is followed by the next one at its full length.
        at += entry_length;
    }
    // A damaged entry leaves the rest of the chunk unreadable, not worthless: the rest is kept as
    // it stands, so that writing the table back drops nothing, and the next open stops at the same
    // entry again.
    font.finf_kept.insert(font.finf_kept.end(), byte_at(std::min(at, length)), byte_at(length));
    font.finf_read.assign(byte_at(0), byte_at(length));
    return finf_bytes(font, font.finf_as_parsed);
}

int chunk_finf_build(chunk_font &font)
{
    chunk_desc &c = font.chunks[CHUNK_FINF];
    std::vector<uint8_t>().swap(c.image);
    c.length = 0;
    std::vector<uint8_t> bytes;
    if (const int st = finf_bytes(font, bytes); st != CHUNK_OK)
        return st;
    if (!font.finf_read.empty() && bytes == font.finf_as_parsed)
        bytes = font.finf_read;
    if (bytes.size() <= 4)
        return CHUNK_OK;
    c.length = static_cast<uint32_t>(bytes.size());
    c.image.swap(bytes);
    return CHUNK_OK;
}

int chunk_pairs_load(chunk_font &font)
{
    if (const int st = load_pair_table(font, CHUNK_FORT, font.pairs.fort); st != CHUNK_OK)
        return st;
    if (const int st = load_pair_table(font, CHUNK_FOGL, font.pairs.fogl); st != CHUNK_OK)
        return st;
    // The tables are the master copies until the next flush rebuilds the images.
    for (size_t k : {CHUNK_FORT, CHUNK_FOGL}) {
        std::vector<uint8_t>().swap(font.chunks[k].image);
        font.chunks[k].length = 0;
    }
    return CHUNK_OK;
}

int chunk_pairs_build(chunk_font &font)
{
    if (const int st = build_pair_table(font, CHUNK_FORT, font.pairs.fort); st != CHUNK_OK)
        return st;
    return build_pair_table(font, CHUNK_FOGL, font.pairs.fogl);
}

int pair_table_find_or_add(pair_table &table, int16_t first, int16_t second, uint16_t &index)
{
    if (pair_index_find(table, first, second, index))
        return CHUNK_OK;
    const size_t count = pairs_held(table);
    if (count >= PAIR_TABLE_MAX)
        return CHUNK_NO_MEMORY;
    if (table.count >= table.capacity) {
        const uint32_t grown = std::min<uint32_t>(uint32_t{table.capacity} + PAIR_TABLE_GROWTH, PAIR_TABLE_MAX);
        table.capacity = static_cast<uint16_t>(grown);
    }
    table.first.resize(std::max<size_t>(table.capacity, count + 1), 0);
    table.second.resize(table.first.size(), 0);
    table.first[count] = first;
    table.second[count] = second;
    table.count = static_cast<uint16_t>(count + 1);
    index = static_cast<uint16_t>(count);
    table.index.by_pair.emplace(pair_key(first, second), index);
    return CHUNK_OK;
}

void chunk_header_to_block_words(const chunk_font &font, int16_t *words)
{
    if (words == nullptr)
        return;
    const std::vector<uint8_t> &fohd = font.chunks[CHUNK_FOHD].image;
    words[header::word_header_length] = static_cast<int16_t>(header_length);
    words[header::word_section1] = static_cast<int16_t>(header::section1_words);
    if (fohd.size() >= fohd_name_length)
        std::memcpy(words + header::word_font_name, fohd.data(), fohd_name_length);
    std::memcpy(words + header::word_format_id, glyphlib::format::chunked_header_code.data(), header::format_id_chars);
    words[header::word_section2] = section2_length;
    words[header::word_font_type] = 1;
    const font_values &v = font.values;
    words[header::word_cap_height] = as_signed16(wrap16(v.cap_height));
    words[header::word_body_size] = as_signed16(wrap16(v.body_size > 0 ? v.body_size : default_body_size));
    words[header::word_x_height] = as_signed16(wrap16(v.x_height));
    words[header::word_base_distance] = as_signed16(wrap16(v.base_distance));
    const chunk_desc &scal = font.chunks[CHUNK_SCAL];
    if (scal.length != 0 && scal.length >= scal_with_stroke_width && scal.image.size() >= scal_with_stroke_width)
        words[header::word_stroke_width] = load_signed16(font, scal.image, scal_stroke_width);
    words[header::word_italic_angle] = v.italic_angle;
    std::copy(section3_and_directory.begin(), section3_and_directory.end(), words + word_section3);
}

void chunk_header_from_block_words(const int16_t *words, chunk_font &font)
{
    if (words == nullptr)
        return;
    std::vector<uint8_t> &fohd = font.chunks[CHUNK_FOHD].image;
    if (fohd.size() >= fohd_name_length)
        std::memcpy(fohd.data(), words + header::word_font_name, fohd_name_length);
    font_values &v = font.values;
    v.cap_height = words[header::word_cap_height];
    v.body_size = words[header::word_body_size] > 0 ? words[header::word_body_size] : default_body_size;
    v.x_height = words[header::word_x_height];
    v.base_distance = std::abs(static_cast<int32_t>(words[header::word_base_distance]));
    chunk_desc &scal = font.chunks[CHUNK_SCAL];
    if (scal.length >= scal_with_stroke_width && scal.image.size() >= scal_with_stroke_width)
        (void)store16(font, scal.image, scal_stroke_width, static_cast<uint16_t>(words[header::word_stroke_width]));
    v.italic_angle = words[header::word_italic_angle];
    v.italic_angle2 = words[header::word_italic_angle];
    fogl_fixed_lines(font);
    font.unsaved = true;
}
