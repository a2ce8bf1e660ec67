// Record head, point signs and typed-field widths of chunked font records.
#include "glyphlib/chunkfile/chunk_record.h"

#include <cmath>
#include <cstdlib>

#include "glyphlib/chunkfile/internal/chunk_internal.h"

using namespace chunk_detail;

// Field offsets count from the end of the key, so one set serves both key widths. On failure head
// may already hold a new key, total or num_digs, so use it only after CHUNK_OK.
int record_head_read(const chunk_font &font, const std::vector<uint8_t> &part0, record_head &head)
{
    const size_t w = font.key_width;
    if (part0.size() < w + RECORD_HEAD_FIXED)
        return CHUNK_BAD_RECORD;
    uint16_t key16 = 0;
    uint16_t v[7] = {};
    // A 2-byte key is zero-extended: bytes holding 0xFFFE give 65534 here, and record_key_number
    // turns that into -2.
    bool ok = w == 4 ? load32(font, part0, 0, head.key) : load16(font, part0, 0, key16);
    if (w != 4)
        head.key = key16;
    ok = ok && load32(font, part0, w + RECORD_AT_TOTAL, head.total) &&
         load32(font, part0, w + RECORD_AT_NUM_DIGS, head.num_digs);
    for (size_t i = 0; i < 7; ++i)
        ok = ok && load16(font, part0, w + RECORD_AT_TWIDTH + 2 * i, v[i]);
    if (!ok)
        return CHUNK_BAD_RECORD;
    head.twidth = as_signed16(v[0]);
    head.lsb = as_signed16(v[1]);
    head.xmin = as_signed16(v[2]);
    head.xmax = as_signed16(v[3]);
    head.ymin = as_signed16(v[4]);
    head.ymax = as_signed16(v[5]);
    head.unit = v[6];
    return CHUNK_OK;
}

// Mirrors record_head_read. With a 2-byte key only the low 16 bits of head.key are stored. The
// first store that fails stops the rest, leaving the earlier fields already changed in part0.
bool record_head_write(const chunk_font &font, std::vector<uint8_t> &part0, const record_head &head)
{
    const size_t w = font.key_width;
    bool ok = w == 4 ? store32(font, part0, 0, head.key) : store16(font, part0, 0, wrap16(head.key));
    // The field at RECORD_AT_ZERO is reset on every write; record_head_read does not look at it.
    ok = ok && store32(font, part0, w + RECORD_AT_TOTAL, head.total) && store16(font, part0, w + RECORD_AT_ZERO, 0) &&
         store32(font, part0, w + RECORD_AT_NUM_DIGS, head.num_digs);
    const int16_t v[6] = {head.twidth, head.lsb, head.xmin, head.xmax, head.ymin, head.ymax};
    for (size_t i = 0; i < 6; ++i)
        ok = ok && store16(font, part0, w + RECORD_AT_TWIDTH + 2 * i, static_cast<uint16_t>(v[i]));
    return ok && store16(font, part0, w + RECORD_AT_UNIT, head.unit);
}

int32_t record_key_number(const chunk_font &font, uint32_t key)
{
    return font.key_width == 4 ? as_signed32(key) : as_signed16(wrap16(key));
}

int record_point_count(const chunk_font &font, const record_head &head, uint32_t &count)
{
    // Part 2 of the record must already be in read_parts. The 64-bit product keeps a huge num_digs
    // from wrapping round to a size that happens to match.
    const uint64_t part2 = font.read_parts.part[2].size();
    if (part2 != 4 + uint64_t{RECORD_POINT_SIZE} * head.num_digs)
        return CHUNK_BAD_RECORD;
    count = head.num_digs;
    return CHUNK_OK;
}

// Zero counts as positive: (-5, 0) gives 12 and (5, -1) gives 15. record_point_signs reverses
// this.
int16_t record_point_code(int16_t x, int16_t y)
{
    if (x < 0)
        return y < 0 ? 13 : 12;
    return y < 0 ? 15 : 14;
}

// A code outside 12 to 15 leaves both values positive, as 14 does. Magnitudes up to 32767 fit the
// 16-bit results with either sign.
void record_point_signs(int16_t code, int32_t x_magnitude, int32_t y_magnitude, int16_t &x, int16_t &y)
{
    const bool x_negative = code == 12 || code == 13;
    const bool y_negative = code == 13 || code == 15;
    x = static_cast<int16_t>(x_negative ? -x_magnitude : x_magnitude);
    y = static_cast<int16_t>(y_negative ? -y_magnitude : y_magnitude);
}

int32_t record_magnitude(double rounded)
{
    // Stored magnitudes are 16-bit; a NaN or a point far outside the box cannot be kept anyway.
    constexpr double max_magnitude = 32767.0;
    if (std::isnan(rounded))
        return 0;
    // The limit applies before the cast, because converting a double beyond the int32_t range is
    // undefined; -40000.0 gives 32767.
    const double m = std::fabs(rounded);
    return static_cast<int32_t>(m > max_magnitude ? max_magnitude : m);
}

uint16_t typed_field_width(int type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: case 13: case 20: case 21:
        return 2;
    case 3: case 8: case 14:
        return 4;
    case 4: case 5: case 9: case 10: case 11: case 12: case 16: case 17: case 18: case 19:
        return 6;
    case 15: case 22: case 23: case 24: case 25: case 26:
        return 8;
    // Types not listed, such as 0 or 27, count as one byte wide, so the width is never zero.
    default:
        return 1;
    }
}
