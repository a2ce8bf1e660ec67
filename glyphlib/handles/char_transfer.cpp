// Character transfers between font handles and character buffers: the file layer is chosen by the
// font, the buffer's arrays are handed to it, and the buffer's kind, number and metrics follow.
#include "glyphlib/handles/char_transfer.h"

#include <string>
#include <string_view>

#include "glyphlib/blockfile/block_record_access.h"
#include "glyphlib/blockfile/block_font_file.h"
#include "glyphlib/chunkfile/chunk_char_access.h"
#include "glyphlib/chunkfile/chunk_record.h"
#include "glyphlib/font_formats.h"
#include "glyphlib/font_header_words.h"
#include "glyphlib/numeric.h"
#include "glyphlib/blockfile/record_header_view.h"

using namespace glyphlib;

namespace {

// Modes of the chunked layer's character access.
constexpr int transfer_chunk_read = 1;
constexpr int chunk_next = 2;

// The row of the handle's format; null for a code no handle opens.
const format::format_row *format_of(const rws_font *font)
{
    return font != nullptr ? format::find_handle_format(std::string_view(font->format, format::code_chars)) : nullptr;
}

// The block layer's outline codecs rebuild the contour table and can tell a record's point count;
// the run codec has neither.
bool has_outline_codec(const rws_font *font)
{
    const format::format_row *row = format_of(font);
    return row != nullptr && row->layer == format::file_layer::block && row->kind != format::characters::runs;
}

int outline_kind_of(format::characters kind)
{
    switch (kind) {
    case format::characters::bezier_outline:
        return RWB_KIND_BE;
    case format::characters::digitization:
        return RWB_KIND_TV;
    case format::characters::runs:
        return RWB_KIND_SC;
    }
    return 0;
}

// 0 when the font can be handed to a layer: an open handle of a known format. A handle that was
// closed keeps its format code but has given back its data.
[[nodiscard]] int usable(const rws_font *font)
{
    if (format_of(font) == nullptr)
        return RWB_BAD_FORMAT;
    return rws_is_open(font) ? RWB_OK : RWB_NO_FONT;
}

// What a read and a write check before the font is asked: a font and a buffer to work with, the
// buffer's status cleared and its arrays in place. Returns the status the call gives back at once.
[[nodiscard]] int start_transfer(const rws_font *font, rwb_buffer *buffer)
{
    if (font == nullptr)
        return RWB_NO_FONT;
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    buffer->status = RWB_OK;
    return rwb_alloc(buffer);
}

void mark_failed_read(rwb_buffer *buffer)
{
    buffer->number = -1;
    buffer->count = 0;
    buffer->width = 0.0;
    buffer->lsb = 0.0;
}

// One record operation of the block layer on the buffer's arrays, by the font's format.
[[nodiscard]] int block_access(rws_font *font, rwb_buffer *buffer, const char *keyword, int &number)
{
    int status = RWB_BAD_FORMAT;
    const format::format_row *row = format_of(font);
    switch (row != nullptr ? row->codec : format::record_codec::chunked) {
    case format::record_codec::be:
        be_record_access(keyword, font->unit, number, font->letter, font->words.data(), font->word_capacity,
                         buffer->header.data(), buffer->contours.data(), buffer->contour_capacity, font->work.data(),
                         font->work_capacity, buffer->codes.data(), buffer->x.data(), buffer->y.data(),
                         buffer->capacity, status);
        break;
    case format::record_codec::tv:
    case format::record_codec::ro:
    case format::record_codec::sb:
        // The row's own lower-case code: the codec is chosen by the code in either case, mixed ones
        // ("Tv") included.
        tv_record_access(keyword, font->unit, number, font->letter, row->code, font->words.data(),
                         font->word_capacity, buffer->header.data(), buffer->contours.data(),
                         buffer->contour_capacity, font->work.data(), font->work_capacity, buffer->codes.data(),
                         buffer->x.data(), buffer->y.data(), buffer->capacity, status);
        break;
    case format::record_codec::sc: {
        std::string field(keyword);
        sc_record_access(field, font->unit, number, font->letter, font->words.data(), font->word_capacity,
                         buffer->header.data(), buffer->contours.data(), buffer->contour_capacity, font->work.data(),
                         font->work_capacity, buffer->run_words, buffer->run_word_capacity, buffer->row_table, status);
        break;
    }
    case format::record_codec::chunked:
        break;
    }
    return status;
}

// A record with more points than the buffer holds: the count its decoding found, when growing the
// buffer to it is possible; 0 otherwise.
int block_points_needed(const rws_font *font, rwb_buffer *buffer)
{
    if (!has_outline_codec(font))
        return 0;
    block::header_view h(buffer->header.data());
    if (!h.read_sections())
        return 0;
    const long long need = h.whole(h.at(block::off_num_digs));
    return need > buffer->capacity && need <= RWB_MAX_POINTS ? static_cast<int>(need) : 0;
}

int chunk_points_needed(const rws_font *font, rwb_buffer *buffer)
{
    record_head head;
    uint32_t need = 0;
    if (record_head_read(*font->chunk, font->chunk->read_parts.part[0], head) != CHUNK_OK ||
        record_point_count(*font->chunk, head, need) != CHUNK_OK)
        return 0;
    return need > static_cast<uint32_t>(buffer->capacity) && need <= static_cast<uint32_t>(RWB_MAX_POINTS)
               ? static_cast<int>(need)
               : 0;
}

[[nodiscard]] int chunk_access(rws_font *font, rwb_buffer *buffer, int mode, int &number)
{
    int status = 0;
    int contour_capacity = buffer->contour_capacity;
    int point_capacity = buffer->capacity;
    chunk_char_access(mode, font->chunk.get(), number, buffer->header.data(), buffer->contours.data(),
                      contour_capacity, buffer->codes.data(), buffer->x.data(), buffer->y.data(), point_capacity,
                      status);
    return status;
}

} // namespace

int rwbs_read_block(rws_font *font, rwb_buffer *buffer, int number, int next)
{
    int found = number;
    int status = block_access(font, buffer, next != 0 ? "next " : "read ", found);
    // The record was found but holds more points than the buffer: grow it and read that record again.
    if (status == RWS_BLOCK_CAPACITY) {
        if (const int need = block_points_needed(font, buffer); need > 0 && rwb_resize(buffer, 1, need) == RWB_OK)
            status = block_access(font, buffer, "read ", found);
    }
    const format::format_row *row = format_of(font);
    (void)rwb_set_outline_kind(buffer, row != nullptr ? outline_kind_of(row->kind) : 0);
    if (font->words.size() > static_cast<size_t>(header::word_body_size))
        buffer->body_size = font->words[header::word_body_size];
    buffer->number = status == 0 ? found : -1;
    buffer->status = status;
    return status;
}

int rwbs_read_chunked(rws_font *font, rwb_buffer *buffer, int number, int next)
{
    int found = next != 0 && number < 0 ? 0 : number;
    int status = chunk_access(font, buffer, next != 0 ? chunk_next : transfer_chunk_read, found);
    if (status == CHUNK_CAPACITY) {
        if (const int need = chunk_points_needed(font, buffer); need > 0 && rwb_resize(buffer, 1, need) == RWB_OK)
            status = chunk_access(font, buffer, transfer_chunk_read, found);
    }
    const format::format_row *row = format_of(font);
    (void)rwb_set_outline_kind(buffer, row != nullptr ? outline_kind_of(row->kind) : 0);
    buffer->body_size = rws_body_size(font);
    buffer->number = status == 0 ? found : -1;
    buffer->status = status;
    return status;
}

int rwbs_read(rws_font *font, rwb_buffer *buffer, int number, int next)
{
    if (const int s = start_transfer(font, buffer); s != RWB_OK)
        return s;
    if (const int s = usable(font); s != RWB_OK) {
        (void)rwb_set_outline_kind(buffer, 0);
        buffer->status = s;
    } else if (font->chunk != nullptr) {
        (void)rwbs_read_chunked(font, buffer, number, next);
    } else {
        (void)rwbs_read_block(font, buffer, number, next);
    }
    if (buffer->status == RWB_OK) {
        // The count comes from the file: it must describe points the arrays hold.
        const long long count = trunc_clamped(buffer->header[RWB_H_NUMDIGS], -1, INT32_MAX);
        if (count < 0 || count > buffer->capacity)
            buffer->status = RWS_BLOCK_READ_FAILED;
        else
            buffer->count = static_cast<int>(count);
    }
    if (buffer->status == RWB_OK) {
        buffer->width = buffer->header[RWB_H_TWIDTH];
        buffer->lsb = buffer->header[RWB_H_LSB];
    } else {
        mark_failed_read(buffer);
    }
    return buffer->status;
}

int rwbs_write_block(rws_font *font, rwb_buffer *buffer)
{
    const bool rebuild = has_outline_codec(font);
    if (const int s = rwb_update_header(buffer, 1, rebuild ? 1 : 0); s != RWB_OK) {
        buffer->status = s;
        return s;
    }
    int number = buffer->number;
    buffer->status = block_access(font, buffer, "write", number);
    return buffer->status;
}

int rwbs_write_chunked(rws_font *, rwb_buffer *buffer)
{
    buffer->status = RWB_NOT_AVAILABLE;
    return buffer->status;
}

int rwbs_write(rws_font *font, rwb_buffer *buffer)
{
    if (const int s = start_transfer(font, buffer); s != RWB_OK)
        return s;
    if (const int s = usable(font); s != RWB_OK) {
        buffer->status = s;
        return s;
    }
    if (font->chunk != nullptr)
        return rwbs_write_chunked(font, buffer);
    return rwbs_write_block(font, buffer);
}

int rwbs_delete_block(rws_font *font, int number)
{
    // The record layer needs no arrays to delete: an empty buffer record stands in for them.
    rwb_buffer scratch;
    scratch.number = number;
    int status = 0;
    be_record_access("del", font->unit, scratch.number, font->letter, font->words.data(), font->word_capacity,
                     scratch.header.data(), scratch.contours.data(), scratch.contour_capacity, font->work.data(),
                     font->work_capacity, scratch.codes.data(), scratch.x.data(), scratch.y.data(), scratch.capacity,
                     status);
    font->status = status;
    return status;
}

int rwbs_delete_chunked(rws_font *font, int)
{
    font->status = RWB_NOT_AVAILABLE;
    return font->status;
}

int rwbs_delete(rws_font *font, int number)
{
    if (font == nullptr)
        return RWB_NO_MEMORY;
    font->status = RWB_OK;
    if (const int s = usable(font); s != RWB_OK) {
        font->status = s;
        return s;
    }
    if (font->chunk != nullptr)
        return rwbs_delete_chunked(font, number);
    return rwbs_delete_block(font, number);
}
