// The character record of a chunked font: the head with metrics and box, contours, points with their
// codes in the signs, and typed fields; the rules both record codecs share.
#pragma once

#include <cstdint>
#include <vector>

#include "glyphlib/chunkfile/chunk_font_file.h"

// Offsets in part 0 behind the key of w bytes.
constexpr size_t RECORD_AT_TOTAL = 0;      // total record length
constexpr size_t RECORD_AT_ZERO = 4;
constexpr size_t RECORD_AT_NUM_DIGS = 6;   // the bytes compared from here on
constexpr size_t RECORD_AT_TWIDTH = 10;
constexpr size_t RECORD_AT_LSB = 12;
constexpr size_t RECORD_AT_XMIN = 14;
constexpr size_t RECORD_AT_XMAX = 16;
constexpr size_t RECORD_AT_YMIN = 18;
constexpr size_t RECORD_AT_YMAX = 20;
constexpr size_t RECORD_AT_UNIT = 22;
constexpr size_t RECORD_HEAD_FIXED = 24;   // part 0 is w + this many bytes as written
constexpr size_t RECORD_CONTOUR_SIZE = 12;
constexpr size_t RECORD_POINT_SIZE = 4;
// Typed-field types run from 1 to this.
constexpr int TYPED_FIELD_TYPES = 26;
// From this FDBL format version on, a typed field's length counts its 4-byte head.
constexpr uint16_t TYPED_FIELD_HEAD_VERSION = 259;

// The head as stored.
struct record_head {
    uint32_t key = 0;
    uint32_t total = 0;
    uint32_t num_digs = 0;
    int16_t twidth = 0;
    int16_t lsb = 0;
    int16_t xmin = 0;
    int16_t xmax = 0;
    int16_t ymin = 0;
    int16_t ymax = 0;
    uint16_t unit = 0;
};

// The head of part 0 (61 when part 0 is too short).
[[nodiscard]] int record_head_read(const chunk_font &font, const std::vector<uint8_t> &part0, record_head &head);
// The number a key stands for: a 2-byte key is read back as a signed 16-bit number.
int32_t record_key_number(const chunk_font &font, uint32_t key);
// Number of points of the read parts: NumDigs, which must agree with the length of part 2 (61).
[[nodiscard]] int record_point_count(const chunk_font &font, const record_head &head, uint32_t &count);

// Point code from the signs of a stored point, and the signed stored values from a code and magnitudes.
int16_t record_point_code(int16_t x, int16_t y);
void record_point_signs(int16_t code, int32_t x_magnitude, int32_t y_magnitude, int16_t &x, int16_t &y);
// A stored point's magnitude from a rounded value: |v|, at most 32767.
int32_t record_magnitude(double rounded);

// Element width in bytes of a typed-field type (1 for types without a layout).
uint16_t typed_field_width(int type);

// Writes the w + 24 head fields into part 0 (already sized) at the font's byte order.
[[nodiscard]] bool record_head_write(const chunk_font &font, std::vector<uint8_t> &part0, const record_head &head);
