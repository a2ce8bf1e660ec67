// Font handles: opening, creating, writing back and closing fonts through the block and chunked
// font file layers, the unit each font occupies, and the questions asked of an open font.
#include "glyphlib/handles/font_handle.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "glyphlib/blockfile/block_font_file.h"
#include "glyphlib/blockfile/internal/block_layer_internal.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/font_formats.h"
#include "glyphlib/font_header_words.h"
#include "glyphlib/font_units.h"
#include "glyphlib/handles/font_header_exchange.h"

using namespace glyphlib;
using namespace glyphlib::block;

namespace {

// Modes of the chunked layer's dispatcher.
constexpr int chunk_open_write = 1;
constexpr int chunk_create = 2;
constexpr int chunk_flush = 3;
constexpr int chunk_open_read_only = 4;
constexpr int chunk_close = 6;

// The metrics of a new font, and the body size an existing font without one gets.
constexpr int new_body_size = 1000;
constexpr int new_cap_height = 2 * new_body_size / 3;
constexpr int new_xheight = new_body_size / 2;
constexpr int new_base_distance = new_body_size / 4;
// A new block font's name field holds at most this much of the file's base name.
constexpr size_t base_name_chars = 10;
// Without handle the body size is the default of the font header.
constexpr int no_font_body_size = 15000;

bool format_is(const rws_font *font, std::string_view code)
{
    return font != nullptr && format::is_code_any_case(std::string_view(font->format, format::code_chars), code);
}

// The layer a handle of the font's format opens it with; none for a code no handle opens.
bool opens_with(const rws_font *font, format::file_layer layer)
{
    const format::format_row *row =
        font != nullptr ? format::find_handle_format(std::string_view(font->format, format::code_chars)) : nullptr;
    return row != nullptr && row->layer == layer;
}

void set_format(rws_font *font, std::string_view code)
{
    for (size_t i = 0; i < format::code_chars; ++i)
        font->format[i] = i < code.size() ? code[i] : ' ';
    font->format[format::code_chars] = '\0';
}

// The file name part of a path: the extension and the base name come from it, never from a folder.
std::string_view file_name_of(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Creating is for a path that does not exist: a file that exists but cannot be opened is never
// replaced by an empty font.
bool path_missing(const std::string &path)
{
    return ::access(path.c_str(), F_OK) != 0 && errno == ENOENT;
}

bool creates(int mode)
{
    return mode == RWS_OPEN_READ_WRITE_CREATE || mode == RWS_OPEN_READ_ONLY_CREATE;
}

bool writes(int mode)
{
    return mode == RWS_OPEN_READ_WRITE || mode == RWS_OPEN_READ_WRITE_CREATE;
}

word_area font_words(rws_font *font)
{
    return word_area(font->words.empty() ? nullptr : font->words.data(),
                     std::min<long long>(font->word_capacity, static_cast<long long>(font->words.size())));
}

void free_words(rws_font *font)
{
    std::vector<int16_t>().swap(font->words);
    std::vector<int16_t>().swap(font->work);
    font->word_capacity = 0;
    font->work_capacity = 0;
}

// Text metrics an existing font may lack, filled in memory only.
void fill_metrics(word_area w)
{
    int body = w.get(header::word_body_size);
    if (body <= 0) {
        body = new_body_size;
        w.set(header::word_body_size, wrap_to_word(body));
    }
    if (w.get(header::word_cap_height) == 0)
        w.set(header::word_cap_height, wrap_to_word(2 * body / 3));
    if (w.get(header::word_x_height) == 0)
        w.set(header::word_x_height, wrap_to_word(body / 2));
    if (w.get(header::word_base_distance) == 0)
        w.set(header::word_base_distance, wrap_to_word(body / 4));
}

[[nodiscard]] int new_block_header(rws_font *font)
{
    std::string_view base = file_name_of(*font->path);
    if (const size_t dot = base.rfind('.'); dot != std::string_view::npos)
        base = base.substr(0, dot);
    std::string name(base.substr(0, std::min(base.size(), base_name_chars)));
    name.resize(base_name_chars, ' ');
    const word_area w = font_words(font);
    const std::string_view code(font->format, format::code_chars);
    if (const int s = rws_block_new_header(w.data, font->word_capacity, name, code); s != 0)
        return s;
    w.set(header::word_body_size, new_body_size);
    w.set(header::word_cap_height, new_cap_height);
    w.set(header::word_x_height, new_xheight);
    w.set(header::word_base_distance, new_base_distance);
    return RWS_BLOCK_OK;
}

// One call of the block layer on the font's words, under its unit and path.
[[nodiscard]] int block_call(rws_font *font, int mode)
{
    int status = 0;
    rws_block_file(mode, font->unit, *font->path, font->words.data(), font->word_capacity, font->letter, status);
    return status;
}

// One call of the chunked layer's dispatcher on the font's record. The layer takes the mode and the
// capacity by reference; it gets copies, so the font keeps its own.
[[nodiscard]] int chunk_call(rws_font *font, int mode, const char *path)
{
    int status = 0;
    uint32_t capacity = font->chunk_capacity;
    rws_chunk_file(mode, font->chunk, path, capacity, status);
    return status;
}

[[nodiscard]] int rws_open_block(rws_font *font, int mode)
{
    if (const int s = rws_alloc_words(font); s != 0)
        return s;
    int status = block_call(font, writes(mode) ? RWS_BLOCK_MODE_OPEN : RWS_BLOCK_MODE_READ_ONLY);
    if (status == RWS_BLOCK_NO_FILE && creates(mode) && path_missing(*font->path)) {
        status = block_call(font, RWS_BLOCK_MODE_CREATE);
        if (status == 0)
            status = new_block_header(font);
        // The new font reaches the disk whole at once, as a created chunked font does: a later
        // open finds a font, never an empty file.
        if (status == 0)
            status = block_call(font, RWS_BLOCK_MODE_WRITE_BACK);
    } else if (status == 0) {
        fill_metrics(font_words(font));
    }
    if (status != 0)
        return status;
    font->num_chars = font_words(font).get(header::word_num_chars);
    return RWS_BLOCK_OK;
}

[[nodiscard]] int rws_open_chunked(rws_font *font, int mode)
{
    font->chunk_capacity = RWS_CHUNK_CAPACITY;
    const std::string &path = *font->path;
    int status = chunk_call(font, writes(mode) ? chunk_open_write : chunk_open_read_only, path.c_str());
    if (status == CHUNK_OPEN_FAILED && creates(mode) && path_missing(path))
        status = chunk_call(font, chunk_create, path.c_str());
    if (status != 0)
        return status;
    font->num_chars = rws_num_chars(font);
    return CHUNK_OK;
}

// What a failed open leaves behind is closed through its layer, so no file stays open and no
// unit stays taken.
void undo_open(rws_font *font, int requested_unit)
{
    // A failed open has no status left to give; the open's own is the one reported.
    if (font->chunk != nullptr)
        (void)chunk_call(font, chunk_close, nullptr);
    font->chunk.reset();
    font->chunk_capacity = 0;
    free_words(font);
    if (rws_unit_valid(font->unit))
        rws_unit_release(font->unit);
    font->unit = requested_unit;
    font->path.reset();
    font->num_chars = 0;
}

} // namespace

rws_font *rws_new(int unit)
{
    rws_font *font = new (std::nothrow) rws_font();
    rws_init(font, unit);
    return font;
}

void rws_init(rws_font *font, int unit)
{
    if (font == nullptr)
        return;
    *font = rws_font();
    font->unit = unit;
}

void rws_delete(rws_font **font)
{
    if (font == nullptr || *font == nullptr)
        return;
    (void)rws_close_status(*font);
    delete *font;
    *font = nullptr;
}

void rws_format_from_extension(rws_font *font)
{
    if (font == nullptr)
        return;
    const std::string_view name = file_name_of(font->path ? std::string_view(*font->path) : std::string_view());
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) {
        set_format(font, format::block_bezier);
        return;
    }
    set_format(font, name.substr(dot + 1, format::code_chars));
}

int rws_open(rws_font *font, const char *path, const char *format, int mode)
{
    if (font == nullptr)
        return RWB_NO_MEMORY;
    // An open font keeps its unit, file and data: opening over it would lose them all, and the
    // unit would stay taken with nothing left to close it.
    if (rws_is_open(font)) {
        font->status = RWB_NO_UNIT;
        return font->status;
    }
    try {
        font->path = std::string(path != nullptr ? path : "");
    } catch (const std::bad_alloc &) {
        font->status = RWB_NO_MEMORY;
        return font->status;
    }
    if (format != nullptr)
        set_format(font, std::string_view(format, strnlen(format, format::code_chars)));
    else
        rws_format_from_extension(font);

    const int requested = font->unit;
    font->unit = rws_find_unit(requested);
    if (font->unit == 0) {
        font->status = RWB_NO_UNIT;
    } else if (opens_with(font, format::file_layer::block)) {
        font->status = rws_open_block(font, mode);
    } else if (opens_with(font, format::file_layer::chunked)) {
        font->status = rws_open_chunked(font, mode);
        if (font->status == 0)
            rws_unit_mark_chunked(font->unit);
    } else {
        font->status = RWB_BAD_FORMAT;
    }
    if (font->status != 0)
        undo_open(font, requested);
    return font->status;
}

int rws_flush(rws_font *font)
{
    if (font == nullptr)
        return RWB_NO_MEMORY;
    if (!rws_is_open(font))
        return RWB_OK;
    const int status = font->chunk != nullptr ? chunk_call(font, chunk_flush, font->path->c_str())
                                              : block_call(font, RWS_BLOCK_MODE_WRITE_BACK);
    font->status = status;
    return status;
}

int rws_close(rws_font *font)
{
    if (font == nullptr)
        return RWB_NO_MEMORY;
    if (!rws_is_open(font))
        return RWB_OK;
    const bool chunked = font->chunk != nullptr;
    const int status = chunked ? chunk_call(font, chunk_close, font->path->c_str())
                               : block_call(font, RWS_BLOCK_MODE_CLOSE);
    if (chunked) {
        font->chunk.reset();
        font->chunk_capacity = 0;
    } else {
        free_words(font);
    }
    rws_unit_release(font->unit);
    font->unit = 0;
    font->path.reset();
    font->num_chars = 0;
    font->status = status;
    return status;
}

int rws_close_status(rws_font *font)
{
    if (font == nullptr)
        return RWB_NO_MEMORY;
    (void)rws_close(font);
    return font->status;
}

int rws_alloc_words(rws_font *font)
{
    if (font == nullptr)
        return RWB_NO_MEMORY;
    font->status = RWB_OK;
    if (!font->words.empty())
        return RWB_OK;
    try {
        font->words.assign(RWS_FONT_WORDS, 0);
        font->work.assign(RWS_FONT_WORDS, 0);
    } catch (const std::bad_alloc &) {
        free_words(font);
        (void)rws_close_status(font);
        font->status = RWB_NO_MEMORY;
        return font->status;
    }
    font->word_capacity = RWS_FONT_WORDS;
    font->work_capacity = RWS_FONT_WORDS;
    return RWB_OK;
}

bool rws_is_open(const rws_font *font)
{
    return font != nullptr && font->path.has_value();
}

bool rws_is_be(const rws_font *font)
{
    return format_is(font, format::block_bezier);
}

bool rws_is_tv(const rws_font *font)
{
    return format_is(font, format::block_torvek);
}

bool rws_is_sc(const rws_font *font)
{
    return format_is(font, format::block_sc);
}

bool rws_is_ib(const rws_font *font)
{
    return format_is(font, format::chunked_bezier);
}

bool rws_is_ii(const rws_font *font)
{
    return format_is(font, format::chunked_torvek);
}

const int16_t *rws_block_index(rws_font *font, int *count)
{
    if (count != nullptr)
        *count = 0;
    if (font == nullptr || font->words.empty())
        return nullptr;
    const word_area w = font_words(font);
    long long d = 0;
    if (!find_directory(w, static_cast<long long>(w.size), d))
        return nullptr;
    const long long entries = w.uget(d) / static_cast<long long>(entry_words) - 1;
    const long long first = d + static_cast<long long>(directory_head);
    if (entries <= 0 || !w.holds(first, entries * static_cast<long long>(entry_words)))
        return nullptr;
    if (count != nullptr)
        *count = static_cast<int>(entries);
    return w.data + first;
}

int rws_num_chars(rws_font *font)
{
    if (!rws_is_open(font))
        return 0;
    if (font->chunk != nullptr) {
        auto n = static_cast<uint32_t>(std::max(font->chunk->char_count, 0));
        uint32_t key = 0;
        dir_slot slot;
        while (n > 0 && !chunk_dir_entry(*font->chunk, n - 1, key, slot))
            --n;
        return static_cast<int>(n);
    }
    int count = 0;
    (void)rws_block_index(font, &count);
    return count;
}

int rws_chunk_char_index(rws_font *font, int number)
{
    if (!rws_is_open(font) || font->chunk == nullptr || number <= 0)
        return -1;
    dir_slot slot;
    if (GetActIIChar(*font->chunk, static_cast<uint32_t>(number), slot) != CHUNK_OK)
        return -1;
    return static_cast<int>(slot.index);
}

int rws_chunk_char_number(rws_font *font, int index)
{
    if (!rws_is_open(font) || font->chunk == nullptr || index < 0)
        return -1;
    uint32_t key = 0;
    dir_slot slot;
    // A stored number from 2^31 up has no int: the entry has no number here, as walks pass it over.
    if (!chunk_dir_entry(*font->chunk, static_cast<uint32_t>(index), key, slot) ||
        key > static_cast<uint32_t>(std::numeric_limits<int>::max()))
        return -1;
    return static_cast<int>(key);
}

int rws_char_index(rws_font *font, int number)
{
    if (!rws_is_open(font) || number <= 0)
        return -1;
    if (font->chunk != nullptr)
        return rws_chunk_char_index(font, number);
    int count = 0;
    const int16_t *entries = rws_block_index(font, &count);
    for (int k = 0; k < count; ++k) {
        if (readable_number(entries[entry_words * static_cast<size_t>(k)]) == number)
            return k;
    }
    return -1;
}

int rws_char_number(rws_font *font, int index)
{
    if (!rws_is_open(font) || index < 0)
        return -1;
    if (font->chunk != nullptr)
        return rws_chunk_char_number(font, index);
    int count = 0;
    const int16_t *entries = rws_block_index(font, &count);
    if (index >= count)
        return -1;
    return readable_number(entries[entry_words * static_cast<size_t>(index)]);
}

int rws_body_size(rws_font *font)
{
    if (font == nullptr)
        return no_font_body_size;
    int body_size = no_font_body_size;
    (void)rws_font_header(font, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &body_size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return body_size;
}

const char *rws_path(const rws_font *font)
{
    return rws_is_open(font) ? font->path->c_str() : nullptr;
}

int rws_last_error(const rws_font *font)
{
    return font == nullptr ? -1 : font->status;
}
