// OpenType/CFF font handle: serves memory and in-memory streams to the CFF reader and writer,
// keeps its own copy of the Top dictionary and writes the font back as a bare CFF.
#include "opentype/otf_font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

// Writer option bits for a bare CFF without subroutinisation.
constexpr long writer_options = 112;
// Written CFF data are padded to this multiple.
constexpr std::size_t cff_padding = 4;

// Relies on open_handle having stored the handle's address as the direct context.
OTFHandle *handle_of(stream_callbacks *cb) { return static_cast<OTFHandle *>(cb->direct_ctx); }

int stream_seek(stream_callbacks *, MemStream *stream, int64_t offset) { return MemStreamSeek(stream, offset); }

int64_t stream_tell(stream_callbacks *, MemStream *stream) { return MemStreamTell(stream); }

// Hands out everything from the position to the end in one piece, without copying, and moves to
// the end, so a second read returns 0 until someone seeks back. The pointer goes straight into the
// source or the buffer, so it is good only until that memory is resized or released.
std::size_t stream_read(stream_callbacks *, MemStream *stream, const uint8_t **bytes)
{
    if (bytes != nullptr)
        *bytes = nullptr;
    if (stream == nullptr || stream->error != 0 || bytes == nullptr)
        return 0;
    const std::size_t count = stream->length - stream->position;
    const uint8_t *base = stream->has_buffer ? stream->buffer.data() : stream->source;
    if (count > 0)
        *bytes = base + stream->position;
    stream->position = stream->length;
    return count;
}

std::size_t stream_write(stream_callbacks *, MemStream *stream, std::size_t count, const uint8_t *bytes)
{
    return MemStreamWrite(stream, count, bytes);
}

// Gives 1 for a null or failed stream, 2 at the end and 0 while bytes remain. The error is tested
// first because it outlasts a later successful seek.
int stream_status(stream_callbacks *, MemStream *stream)
{
    if (stream == nullptr || stream->error != 0)
        return 1;
    return stream->position < stream->length ? 0 : 2;
}

// Closing only rewinds; the bytes stay in the handle, which is how OTFWriteCFF can still collect
// the destination afterwards.
int stream_close(stream_callbacks *, MemStream *stream) { return MemStreamSeek(stream, 0); }

// Copies the values in one assignment, then clears the name and copies it again through CopyString
// so that it is marked as owned and FreeString will release its text. A null source leaves the
// initialised defaults and counts as success.
[[nodiscard]] int copy_font_dict(cff_font_dict &target, const cff_font_dict *source)
{
    absfont_init_font_dict(target);
    if (source == nullptr)
        return 0;
    target = *source;
    target.font_name = cff_string{};
    return CopyString(&target.font_name, &source->font_name);
}

// The handle's own Top dictionary: values and arrays copied, texts duplicated.
[[nodiscard]] int copy_top_dict(OTFHandle &h)
{
    try {
        auto copy = std::make_unique<cff_top_dict>();
        absfont_init_top_dict(*copy);
        *copy = *h.font;
        // The assignment above also brought over the source's ownership flags; each text is reset
        // and copied anew so that the flag says owned.
        for (std::size_t i = 0; i < cff_top_string_count; ++i) {
            copy->strings[i] = cff_string{};
            if (CopyString(&copy->strings[i], &h.font->strings[i]) != 0)
                return 1;
        }
        copy->fd_array.assign(h.font->fd_array.size(), cff_font_dict{});
        for (std::size_t i = 0; i < copy->fd_array.size(); ++i)
            if (copy_font_dict(copy->fd_array[i], &h.font->fd_array[i]) != 0)
                return 1;
        // The handle receives the copy only when every text and font dictionary succeeded; an
        // early return destroys the partial copy.
        h.font_copy = std::move(copy);
        return 0;
    } catch (const std::exception &) {
        return 1;
    }
}

// Builds the handle in dependency order: callback tables and streams first, since the reader and
// writer are created from them, then the font, then the copy of its Top dictionary. Each failure
// returns its own code and leaves a half-built handle that OTFClose can take apart. The tables
// store the handle's address, so the handle must stay at one place in memory.
[[nodiscard]] int open_handle(OTFHandle &h, const uint8_t *data, std::size_t length)
{
    h.memory.ctx = &h;
    h.memory.manage = OTFMemManage;
    h.streams.direct_ctx = &h;
    h.streams.indirect_ctx = nullptr;
    h.streams.open = OTFStreamOpen;
    h.streams.seek = stream_seek;
    h.streams.tell = stream_tell;
    h.streams.read = stream_read;
    h.streams.write = stream_write;
    h.streams.status = stream_status;
    h.streams.close = stream_close;
    h.glyphs = glyph_callbacks{};
    h.selected = -1;
    // The font data are borrowed, not copied, so the caller has to keep them alive while the
    // handle reads from them.
    MemStreamInit(&h.source, data, length);
    MemStreamInit(&h.destination, nullptr, 0);
    MemStreamInit(&h.temporary, nullptr, 0);
    h.metrics = glyph_metrics{};

    h.reader = cffread_new(h.memory, h.streams);
    if (!h.reader)
        return otf_open_no_reader;
    h.writer = cffwrite_new(h.memory, h.streams);
    if (!h.writer)
        return otf_open_no_writer;
    if (cffread_begin_font(*h.reader, 0, 0, &h.font) != cff_ok)
        return otf_open_no_font;
    if (copy_top_dict(h) != 0)
        return otf_open_no_copy;
    return otf_open_ok;
}

}  // namespace

// One function covers allocate, resize and free, chosen by its arguments: size 0 frees, a null
// block allocates zeroed memory, anything else reallocates. Bytes added by a reallocation are not
// zeroed, and when it fails the old block is still valid and still belongs to the caller.
void *OTFMemManage(mem_callbacks *, void *block, std::size_t size)
{
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    if (block != nullptr)
        return std::realloc(block, size);
    return std::calloc(1, size);
}

// Maps a stream id to one of the three streams inside the handle, so nothing is allocated and the
// result lives as long as the handle. The source is just rewound, whereas the destination and
// temporary streams are emptied on each opening so that an earlier font leaves no bytes behind. An
// unknown id gives null.
MemStream *OTFStreamOpen(stream_callbacks *cb, int id, std::size_t)
{
    if (cb == nullptr || cb->direct_ctx == nullptr)
        return nullptr;
    OTFHandle *h = handle_of(cb);
    MemStream *stream = nullptr;
    switch (id) {
    case stream_id_source:
        stream = &h->source;
        break;
    case stream_id_destination:
        stream = &h->destination;
        (void)MemStreamResize(stream, 0);
        break;
    case stream_id_temporary:
        stream = &h->temporary;
        (void)MemStreamResize(stream, 0);
        break;
    default:
        return nullptr;
    }
    stream->position = 0;
    return stream;
}

// Builds the new handle in a local pointer and passes it on only after full success, so a failed
// open leaves the caller with null. A handle already held by the caller is destroyed first, even
// if the open then fails.
int OTFOpen(const uint8_t *data, std::size_t length, std::unique_ptr<OTFHandle> *handle)
{
    if (handle == nullptr)
        return 0;
    handle->reset();
    std::unique_ptr<OTFHandle> h;
    try {
        h = std::make_unique<OTFHandle>();
    } catch (const std::exception &) {
        return otf_open_no_memory;
    }
    int result = otf_open_no_memory;
    // Exceptions from the setup become the out-of-memory code, so they do not leave this function.
    try {
        result = open_handle(*h, data, length);
    } catch (const std::exception &) {
        result = otf_open_no_memory;
    }
    if (result != otf_open_ok) {
        // OTFClose checks each part before releasing it and therefore copes with a setup that
        // stopped at any stage.
        OTFClose(&h);
        return result;
    }
    *handle = std::move(h);
    return otf_open_ok;
}

// Releases the reader and writer before the streams, because both were given callbacks that lead
// into this handle. A font that was begun is ended before its reader is freed. The Top dictionary
// in font belongs to the reader and is not freed separately.
void OTFClose(std::unique_ptr<OTFHandle> *handle)
{
    if (handle == nullptr || !*handle)
        return;
    OTFHandle &h = **handle;
    FreeTopDictCopy(&h.font_copy);
    if (h.reader) {
        if (h.reader->begun)
            (void)cffread_end_font(*h.reader);
        cffread_free(h.reader);
    }
    cffwrite_free(h.writer);
    MemStreamFree(&h.source);
    MemStreamFree(&h.destination);
    MemStreamFree(&h.temporary);
    handle->reset();
}

// Drives the reader and writer as a pipeline: the reader walks the glyphs and calls the table in
// glyphs, whose handlers collect them in the writer, which then lays out the font and sends it to
// the destination stream. Returns 0 on success; a failure prints its text, empties the caller's
// outputs and returns the code. A null handle returns 0 with the outputs untouched.
int OTFWriteCFF(OTFHandle *handle, std::vector<uint8_t> *data, std::size_t *length, const glyph_callbacks *callbacks)
{
    if (handle == nullptr)
        return 0;
    OTFHandle &h = *handle;
    auto fail = [&](int code, const char *text) {
        std::printf("[ERROR] %s\n", text);
        if (data != nullptr)
            data->clear();
        if (length != nullptr)
            *length = 0;
        return code;
    };
    // The callback table is about to be replaced, so the cached glyph selection can no longer be
    // relied on.
    h.selected = -1;
    h.glyphs = callbacks != nullptr ? *callbacks : cffwrite_glyph_callbacks(*h.writer);
    // Set even for a table passed in by the caller, whose handlers thus receive the writer as
    // their direct context.
    h.glyphs.direct_ctx = h.writer.get();
    int code = cffread_reset_glyphs(*h.reader);
    if (code != cff_ok)
        return fail(code, cffread_error_text(code));
    if ((code = cffwrite_begin_set(*h.writer, writer_options)) != cff_ok ||
        (code = cffwrite_begin_font(*h.writer, nullptr)) != cff_ok)
        return fail(code, cffwrite_error_text(code));
    if ((code = cffread_iterate_glyphs(*h.reader, &h.glyphs)) != cff_ok)
        return fail(code, cffread_error_text(code));
    // The writer gets the handle's own dictionary copy, not the reader's dictionary.
    if ((code = cffwrite_end_font(*h.writer, h.font_copy.get())) != cff_ok ||
        (code = cffwrite_end_set(*h.writer)) != cff_ok)
        return fail(code, cffwrite_error_text(code));

    const std::size_t written = MemStreamLength(&h.destination);
    // The outer remainder turns a full step into none: 10 bytes need 2 more, while 12 give 4 % 4 =
    // 0.
    const std::size_t padding = (cff_padding - written % cff_padding) % cff_padding;
    if (padding > 0) {
        static constexpr uint8_t zeros[cff_padding] = {0, 0, 0, 0};
        // Seeks to the end first, so the zeros are appended wherever the position was left.
        if (MemStreamSeek(&h.destination, static_cast<int64_t>(written)) != 0 ||
            MemStreamWrite(&h.destination, padding, zeros) != padding) {
            std::printf("[ERROR] Failed to add CFF padding bytes.\n");
            if (data != nullptr)
                data->clear();
            if (length != nullptr)
                *length = 0;
            return 1;
        }
    }
    std::vector<uint8_t> buffer;
    std::size_t taken = 0;
    // Moves the bytes out and leaves the destination empty; if the caller passed no data pointer,
    // they are discarded when this function returns.
    MemStreamTake(&h.destination, nullptr, &buffer, &taken);
    if (data != nullptr)
        *data = std::move(buffer);
    if (length != nullptr)
        *length = taken;
    return 0;
}

cffread_ctx *OTFReader(OTFHandle *handle) { return handle == nullptr ? nullptr : handle->reader.get(); }
cffwrite_ctx *OTFWriter(OTFHandle *handle) { return handle == nullptr ? nullptr : handle->writer.get(); }
// Returns the handle's copy rather than the reader's dictionary; the pointer is good until
// OTFClose.
const cff_top_dict *OTFTopDict(const OTFHandle *handle)
{
    return handle == nullptr ? nullptr : handle->font_copy.get();
}
MemStream *OTFSourceStream(OTFHandle *handle) { return handle == nullptr ? nullptr : &handle->source; }
MemStream *OTFDestStream(OTFHandle *handle) { return handle == nullptr ? nullptr : &handle->destination; }
glyph_callbacks *OTFGlyphCallbacks(OTFHandle *handle) { return handle == nullptr ? nullptr : &handle->glyphs; }

bool OTFSetGlyphCallbacks(OTFHandle *handle, const glyph_callbacks *table)
{
    if (handle == nullptr)
        return false;
    if (table != nullptr)
        handle->glyphs = *table;
    return true;
}

// Forces the next OTFSelectGlyph to run the glyph again instead of trusting the held metrics.
void OTFResetGlyph(OTFHandle *handle)
{
    if (handle != nullptr)
        handle->selected = -1;
}

// Marks the target as owned even when the source text is absent; the present flag carries that
// difference. Null on either side is a failure.
int CopyString(cff_string *target, const cff_string *source)
{
    if (target == nullptr || source == nullptr)
        return 1;
    try {
        target->text = source->text;
        target->present = source->present;
        target->owned = true;
        return 0;
    } catch (const std::exception &) {
        return 1;
    }
}

// Clears the text only if this string owns it, but drops both flags in either case, so a second
// call changes nothing.
void FreeString(cff_string *string)
{
    if (string == nullptr)
        return;
    if (string->owned)
        string->text = std::string();
    string->present = false;
    string->owned = false;
}

void FreeFontDictCopy(cff_font_dict *fd)
{
    if (fd != nullptr)
        FreeString(&fd->font_name);
}

void FreeTopDictCopy(std::unique_ptr<cff_top_dict> *copy)
{
    if (copy == nullptr || !*copy)
        return;
    for (cff_string &s : (*copy)->strings)
        FreeString(&s);
    for (cff_font_dict &fd : (*copy)->fd_array)
        FreeFontDictCopy(&fd);
    copy->reset();
}

// Replaces the block with 32 zeroed bytes, or with none when not wanted, which also counts as
// success. The non-throwing new turns a failed allocation into the result 1.
int AllocScratch32(std::unique_ptr<uint8_t[]> *block, bool wanted)
{
    if (block == nullptr)
        return 0;
    block->reset();
    if (!wanted)
        return 0;
    block->reset(new (std::nothrow) uint8_t[32]());
    return *block ? 0 : 1;
}
