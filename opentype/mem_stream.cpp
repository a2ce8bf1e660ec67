// In-memory streams over the caller's bytes or an owned buffer; allocation failures set the error
// instead of throwing.
#include "opentype/mem_stream.h"

#include <algorithm>
#include <cstring>
#include <exception>

// Serves bytes from one of two places: the caller's memory, borrowed without copying, or a vector
// the stream owns. A stream starts as a borrowed view; the resize step moves it to its own buffer,
// and each write goes through that step first, so the caller's bytes are never modified. Seeking
// enforces the range 0 to length and turns a bad offset into a clamped position plus a sticky
// error. Initialising is also how a stream is freed and how it is emptied after its contents are
// taken.
void MemStreamInit(MemStream *stream, const uint8_t *source, std::size_t length)
{
    if (stream == nullptr)
        return;
    *stream = MemStream{};
    if (source != nullptr && length != 0) {
        stream->source = source;
        stream->length = length;
    }
}

int MemStreamResize(MemStream *stream, std::size_t size)
{
    if (stream == nullptr)
        return -1;
    try {
        // First resize of a borrowed view: 10 source bytes resized to 16 give those 10 bytes
        // followed by 6 zeros, and the source pointer is dropped.
        if (!stream->has_buffer) {
            std::vector<uint8_t> own(size, 0);
            const std::size_t kept = std::min(stream->length, size);
            if (stream->source != nullptr && kept > 0)
                std::memcpy(own.data(), stream->source, kept);
            stream->buffer = std::move(own);
            stream->has_buffer = size > 0;
            stream->source = nullptr;
            stream->length = size;
        } else if (size == 0) {
            // Assigning a new vector gives the storage back; resize(0) would keep the capacity.
            stream->buffer = std::vector<uint8_t>();
            stream->has_buffer = false;
            stream->length = 0;
        } else if (size != stream->length) {
            stream->buffer.resize(size, 0);
            stream->length = size;
        }
    } catch (const std::exception &) {
        // A stream that already owns a buffer keeps its bytes and length here, while a borrowed
        // view becomes empty.
        if (!stream->has_buffer) {
            stream->source = nullptr;
            stream->length = 0;
        }
        stream->error = -1;
        return -1;
    }
    // Shrinking may leave the position past the end: position 12 after a resize to 8 becomes 8.
    stream->position = std::min(stream->position, stream->length);
    return 0;
}

int MemStreamSeek(MemStream *stream, int64_t offset)
{
    if (stream == nullptr)
        return -1;
    if (offset < 0) {
        stream->position = 0;
        stream->error = -1;
        return -1;
    }
    // An offset equal to the length is valid, since appending starts there.
    if (static_cast<uint64_t>(offset) > stream->length) {
        stream->position = stream->length;
        stream->error = -1;
        return -1;
    }
    stream->position = static_cast<std::size_t>(offset);
    return 0;
}

int64_t MemStreamTell(MemStream *stream)
{
    if (stream == nullptr || MemStreamSeek(stream, static_cast<int64_t>(stream->position)) != 0)
        return -1;
    return static_cast<int64_t>(stream->position);
}

std::size_t MemStreamWrite(MemStream *stream, std::size_t count, const uint8_t *bytes)
{
    // The last test keeps position plus count from wrapping around.
    if (stream == nullptr || (bytes == nullptr && count > 0) || count > SIZE_MAX - stream->position)
        return 0;
    // Overwriting in the middle must not cut the tail: length 20, position 5 and count 4 still
    // need 20 bytes.
    const std::size_t needed = std::max(stream->position + count, stream->length);
    if (MemStreamResize(stream, needed) != 0)
        return 0;
    if (count > 0)
        std::memcpy(stream->buffer.data() + stream->position, bytes, count);
    stream->position += count;
    return count;
}

std::size_t MemStreamLength(const MemStream *stream) { return stream == nullptr ? 0 : stream->length; }

void MemStreamFree(MemStream *stream) { MemStreamInit(stream, nullptr, 0); }

void MemStreamTake(MemStream *stream, const uint8_t **source, std::vector<uint8_t> *buffer, std::size_t *length)
{
    if (stream == nullptr)
        return;
    if (source != nullptr)
        *source = stream->source;
    if (buffer != nullptr)
        *buffer = std::move(stream->buffer);
    if (length != nullptr)
        *length = stream->length;
    MemStreamInit(stream, nullptr, 0);
}
