// In-memory streams: a read-only view of the caller's bytes that turns into an owned, growable
// buffer on the first write or resize. The error flag stays set until the stream is initialised again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MemStream {
    const uint8_t *source = nullptr;  // the caller's bytes, not owned; none once the buffer is used
    std::vector<uint8_t> buffer;      // the stream's own bytes
    bool has_buffer = false;
    std::size_t length = 0;           // valid bytes of the source or the buffer
    std::size_t position = 0;         // 0 to length
    int error = 0;                    // 0, or -1 after a failed seek or allocation
};

void MemStreamInit(MemStream *stream, const uint8_t *source, std::size_t length);
[[nodiscard]] int MemStreamResize(MemStream *stream, std::size_t size);
int MemStreamSeek(MemStream *stream, int64_t offset);
int64_t MemStreamTell(MemStream *stream);
std::size_t MemStreamWrite(MemStream *stream, std::size_t count, const uint8_t *bytes);
std::size_t MemStreamLength(const MemStream *stream);
void MemStreamFree(MemStream *stream);
// Hands the source, the own buffer and the length to the caller and initialises the stream.
void MemStreamTake(MemStream *stream, const uint8_t **source, std::vector<uint8_t> *buffer, std::size_t *length);
