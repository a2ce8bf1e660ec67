// Helpers shared by the chunked font file's source files: values in chunk images in the font's byte
// order, absolute file access, header updates and dates. Not part of the library's interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "glyphlib/chunkfile/chunk_font_file.h"
#include "glyphlib/numeric.h"

namespace chunk_detail {

// The in-file copy buffer: large enough that copying is fast, small enough to be had always.
constexpr size_t copy_buffer_max = size_t{1} << 20;
// Below this a copy buffer that cannot be had is an allocation failure.
constexpr size_t copy_buffer_min = 8192;
// The directory image grows in steps of this many bytes.
constexpr uint32_t directory_growth = 1200;

[[nodiscard]] bool load16(const chunk_font &font, const std::vector<uint8_t> &image, size_t at, uint16_t &value);
[[nodiscard]] bool load32(const chunk_font &font, const std::vector<uint8_t> &image, size_t at, uint32_t &value);
[[nodiscard]] bool store16(const chunk_font &font, std::vector<uint8_t> &image, size_t at, uint16_t value);
[[nodiscard]] bool store32(const chunk_font &font, std::vector<uint8_t> &image, size_t at, uint32_t value);
// Signed views of loaded values, and the low 16 bits of a wider number.
inline int16_t as_signed16(uint16_t v)
{
    return static_cast<int16_t>(v);
}
inline int32_t as_signed32(uint32_t v)
{
    return static_cast<int32_t>(v);
}
inline uint16_t wrap16(int64_t v)
{
    return static_cast<uint16_t>(glyphlib::wrap_to_word(v));
}
// A 64-bit integer cut into int32 range.
int32_t clamp32(int64_t v);

// Absolute file access: 23 when the seek fails, 3 or 4 on a short transfer.
[[nodiscard]] int read_at(std::FILE *file, uint64_t offset, uint8_t *bytes, size_t count);
[[nodiscard]] int write_at(std::FILE *file, uint64_t offset, const uint8_t *bytes, size_t count);
[[nodiscard]] int file_size(std::FILE *file, uint64_t &size);
// Copies count bytes within one file (overlapping ranges allowed) or from one file to another.
[[nodiscard]] int copy_within(std::FILE *file, uint64_t from, uint64_t to, uint64_t count);
[[nodiscard]] int copy_between(std::FILE *source, uint64_t from, std::FILE *target, uint64_t to, uint64_t count);

// The file the font's records are read from and written to: its working copy once it has one.
std::FILE *data_file(const chunk_font &font);

// A 32-bit value entered into the header image (data end, chunk offsets and lengths).
void enter_header(chunk_font &font, size_t at, uint32_t value);
// The 112-byte header image written at offset 0 of the file.
[[nodiscard]] int write_header(chunk_font &font, std::FILE *file);
// Today's date (day, month, year from 1900) into the FOHD image at the given offset (80 or 86).
void stamp_date(chunk_font &font, size_t at);
constexpr size_t fohd_creation_date = 80;
constexpr size_t fohd_change_date = 86;
constexpr size_t fohd_num_chars = 128;

} // namespace chunk_detail
