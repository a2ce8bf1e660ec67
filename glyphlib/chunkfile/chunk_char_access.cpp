// Reading and writing chunked font characters through a character buffer's arrays, with the
// bounding-box re-check of every read from a writable font.
#include "glyphlib/chunkfile/chunk_char_access.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/internal/chunk_internal.h"
#include "glyphlib/chunkfile/chunk_record.h"
#include "glyphlib/chunkfile/chunk_record_model.h"
#include "glyphlib/numeric.h"

namespace {

using namespace chunk_detail;

// Header floats used here.
enum : size_t {
    // Index into the caller's header array. The 17 entries here, 0 to 16, are why that array must
    // hold at least 17 floats; record_unit_from_header relies on h_twidth to h_ymax being
    // consecutive.
    h_length_hi = 0,
    h_length_lo = 1,
    h_section1 = 2,
    h_number = 3,
    h_next = 4,
    h_section2 = 5,
    h_char_type = 6,
    h_num_digs = 7,
    h_twidth = 8,
    h_lsb = 9,
    h_cwidth = 10,
    h_rsb = 11,
    h_xmin = 12,
    h_xmax = 13,
    h_ymin = 14,
    h_ymax = 15,
    h_unit = 16
};
// Two-word values of the contour table and the header are split at this base.
constexpr int64_t pair_base = 2048;
// Stored metrics and magnitudes are signed 16-bit values.
constexpr double max_stored = 32767.0;
// Starting values of the box the re-check forms from the points.
constexpr float box_start = 1000000.0f;
// The character number this interface hands over is an int: stored numbers from here up have no
// place in it.
constexpr uint32_t first_beyond_int = uint32_t{std::numeric_limits<int>::max()} + 1;

// Takes both words as unsigned, so a word with its top bit set still counts as positive. The words
// 1 and 5 give 1 * 2048 + 5 = 2053.
int64_t read_pair(const int16_t *words)
{
    return int64_t{static_cast<uint16_t>(words[0])} * pair_base + static_cast<uint16_t>(words[1]);
}

// Contours the table says it holds: (length - 2) / 6, none for a shorter length.
size_t table_contours(const int16_t *contours, int capacity)
{
    // With fewer than two words there is no length to read, so the table counts as empty instead
    // of being read out of bounds.
    if (contours == nullptr || capacity < 2)
        return 0;
    const int64_t words = read_pair(contours);
    // A length of 14 gives (14 - 2) / 6 = 2 contours. The result is what the table claims and is
    // not checked against the capacity, so a caller that goes on to read the entries has to do
    // that itself.
    return words < 2 ? 0 : static_cast<size_t>((words - 2) / 6);
}

// A position outside the part reads as 0, so a short part yields zeros rather than an error.
int16_t load_s16(const chunk_font &font, const std::vector<uint8_t> &part, size_t at)
{
    uint16_t v = 0;
    return load16(font, part, at, v) ? as_signed16(v) : 0;
}

// After a read from a writable font: a stored box that disagrees with the points is corrected, in
// the font and in the arrays, with a trace of the old and new values.
[[nodiscard]] int recheck_box(chunk_font &font, int number, float *header, int16_t *contours, int contour_capacity, float *x,
                float *y, int16_t *codes, int point_capacity)
{
    // Written as a negated comparison so that a NaN count leaves here as well as a count below 1:
    // without points there is no box to compare.
    const double p = glyphlib::round_half_away(header[h_num_digs]);
    if (!(p >= 1))
        return CHUNK_OK;
    // The arrays hold no more than point_capacity points, whatever the header says.
    const size_t n = static_cast<size_t>(std::min<double>(p, point_capacity));
    float min_x = box_start, max_x = -box_start, min_y = box_start, max_y = -box_start;
    for (size_t i = 0; i < n; ++i) {
        min_x = std::min(min_x, x[i]);
        max_x = std::max(max_x, x[i]);
        min_y = std::min(min_y, y[i]);
        max_y = std::max(max_y, y[i]);
    }
    // The stored side is rounded and the box of the points is not, so a fractional stored value
    // that rounds to the box counts as equal and causes no rewrite.
    auto same = [](float stored, float box) { return glyphlib::round_half_away(stored) == box; };
    if (same(header[h_xmin], min_x) && same(header[h_xmax], max_x) && same(header[h_ymin], min_y) &&
        same(header[h_ymax], max_y))
        return CHUNK_OK;

    const size_t c = table_contours(contours, contour_capacity);
    // The model is sized from the arrays TVtoII has just filled, then loaded from the record
    // itself, so everything except the four box values comes from the font and not from the
    // caller's floats.
    std::unique_ptr<char_record_model> model =
        char_record_model_new(static_cast<int>(std::min<size_t>(c, std::numeric_limits<int>::max())),
                              static_cast<int>(n));
    if (model == nullptr)
        return CHUNK_NO_MEMORY;
    if (const int st = model_from_record(font, *model); st != CHUNK_OK)
        return st;
    std::printf("Updating character header data of character %d:\n", number);
    std::printf("    Xmin old %f new %f\n", static_cast<double>(model->xmin), static_cast<double>(min_x));
    std::printf("    Xmax old %f new %f\n", static_cast<double>(model->xmax), static_cast<double>(max_x));
    std::printf("    Ymin old %f new %f\n", static_cast<double>(model->ymin), static_cast<double>(min_y));
    std::printf("    Ymax old %f new %f\n", static_cast<double>(model->ymax), static_cast<double>(max_y));
    model->xmin = min_x;
    model->xmax = max_x;
    model->ymin = min_y;
    model->ymax = max_y;
    // The order from here on matters: encode, save, look the character up again, read it back, and
    // refill the arrays. The arrays then show what the font now holds, and a failing step returns
    // its own status with the later ones left undone.
    const int encoded = record_from_model(*model, font);
    model.reset();
    if (encoded != CHUNK_OK)
        return encoded;
    uint32_t key = static_cast<uint32_t>(number);
    // Mode 3 replaces the character under the number it already has.
    if (const int st = SaveIIChar(font, 3, key); st != CHUNK_OK) {
        std::printf("    SaveIIChar failed\n");
        return st;
    }
    // The slot is looked up after the save, because a slot taken before it could still describe
    // the old record.
    dir_slot slot;
    if (const int st = GetActIIChar(font, key, slot); st != CHUNK_OK) {
        std::printf("    GetActIIChar failed\n");
        return st;
    }
    if (const int st = GetIIChar(font, slot); st != CHUNK_OK) {
        std::printf("    GetIIChar failed\n");
        return st;
    }
    if (const int st = TVtoII(font, header, contours, contour_capacity, x, y, codes, point_capacity);
        st != CHUNK_OK) {
        std::printf("    TVtoII failed\n");
        return st;
    }
    return CHUNK_OK;
}

// Points are stored relative to the box, so a box that misses one (a caller's stale header) would
// move it or fold its magnitude and lose its code: such a box gives way to the box of the points.
// A box that holds every point is kept as the caller gave it.
void hold_points_in_box(float *header, const float *x, const float *y, size_t n)
{
    // A NaN coordinate has no place in any box and is passed over.
    constexpr float none = std::numeric_limits<float>::infinity();
    // Starting from infinities leaves min above max when there are no points or when one axis has
    // nothing but NaN, and the test after the loop then keeps the caller's box.
    float min_x = none, max_x = -none, min_y = none, max_y = -none;
    for (size_t i = 0; i < n; ++i) {
        min_x = std::min(min_x, x[i]);
        max_x = std::max(max_x, x[i]);
        min_y = std::min(min_y, y[i]);
        max_y = std::max(max_y, y[i]);
    }
    if (min_x > max_x || min_y > max_y)
        return;
    // A NaN in a box field fails its comparison, so such a box is replaced too. All four sides are
    // replaced together, even when a point lies outside just one of them.
    if (min_x >= header[h_xmin] && max_x <= header[h_xmax] && min_y >= header[h_ymin] && max_y <= header[h_ymax])
        return;
    header[h_xmin] = min_x;
    header[h_xmax] = max_x;
    header[h_ymin] = min_y;
    header[h_ymax] = max_y;
}

// Carries out one mode for chunk_char_access. Reading modes go from the stored record through the
// read parts to the arrays; writing modes go from the arrays through the write parts to the font,
// with a comparison in between that can make the save unnecessary.
[[nodiscard]] int access(int mode, chunk_font &font, int &number, float *header, int16_t *contours, int contour_capacity,
           int16_t *codes, float *x, float *y, int point_capacity)
{
    // A negative number wraps to its unsigned counterpart, so -1 looks for key 4294967295. The
    // casts back to int further down reverse this.
    uint32_t key = static_cast<uint32_t>(number);
    const bool read_only = font.mode == CHUNK_MODE_READ_ONLY;
    switch (mode) {
    case 1:
    case 2:
    case 7: {
        // A walk gives back only numbers an int carries, so that each one, fed back, goes on from
        // where it stands: numbers from 2^31 up (a negative int) end a walk upwards, and a walk
        // downwards from a negative number starts below them.
        if (mode == 7)
            key = std::min(key, first_beyond_int);
        // For a walk, key goes in as the starting number and comes out as the number of the
        // character found.
        if (const int st = chunk_read_stored(font, mode, key); st != CHUNK_OK)
            return st;
        if (mode == 2 && key >= first_beyond_int)
            return CHUNK_NOT_FOUND;
        // Set before the conversion, so when the arrays turn out too small the caller still learns
        // which character was reached and can retry with larger ones.
        number = static_cast<int>(key);
        if (const int st = TVtoII(font, header, contours, contour_capacity, x, y, codes, point_capacity);
            st != CHUNK_OK)
            return st;
        if (read_only)
            return CHUNK_OK;
        // On a writable font a plain read can therefore write to the font and can return a save
        // error.
        return recheck_box(font, number, header, contours, contour_capacity, x, y, codes, point_capacity);
    }
    case 3:
    case 4:
    case 5:
    case 8: {
        dir_slot slot;
        // Tested ahead of the read-only check, so adding under a taken number reports CHUNK_EXISTS
        // even on a read-only font.
        if (mode == 4 && GetActIIChar(font, key, slot) == CHUNK_OK)
            return CHUNK_EXISTS;
        // Mode 8 is refused here as well, although it saves nothing.
        if (read_only)
            return CHUNK_READ_ONLY;
        // A character under a number no walk gives back (0, a negative int) could be found by
        // number only: none is added, but one the font brought along is replaced. An appended one
        // must come back as a positive int.
        if ((mode == 4 || (mode == 3 && GetActIIChar(font, key, slot) != CHUNK_OK)) && number <= 0)
            return CHUNK_NO_NUMBER;
        // The limit is 2147483647: a font whose highest number is 2147483646 can still take one
        // more character, and one that already uses 2147483647 cannot.
        if (mode == 5 && chunk_dir_highest(font) >= first_beyond_int - 1)
            return CHUNK_NO_NUMBER;
        // This changes the caller's header and x array even for mode 8, or when the save is later
        // skipped.
        if (const int st =
                chunk_record_from_tv(font, key, header, contours, x, y, codes, contour_capacity, point_capacity);
            st != CHUNK_OK)
            return st;
        // A number the font does not hold compares as different, so mode 8 answers CHUNK_DIFFERS
        // for it and mode 3 goes on to add it.
        if (mode == 8)
            return chunk_record_compare(font, key) != 0 ? CHUNK_DIFFERS : CHUNK_OK;
        // Replacing a character by an identical one leaves the font untouched.
        if (mode == 3 && chunk_record_compare(font, key) == 0)
            return CHUNK_OK;
        // In mode 5 the key passed in is provisional: SaveIIChar hands back the number given to
        // the character, and the caller's number changes only when the save succeeded.
        const int st = SaveIIChar(font, mode, key);
        if (st == CHUNK_OK && mode == 5)
            number = static_cast<int>(key);
        return st;
    }
    case 6:
        return chunk_char_delete(font, key);
    default:
        return CHUNK_OK;
    }
}

} // namespace

// Converts whatever record font.read_parts holds, so a successful GetIIChar or chunk_read_stored
// must come first. The arrays are filled step by step, and an error partway leaves the earlier
// ones already overwritten.
int TVtoII(chunk_font &font, float *header, int16_t *contours, int contour_capacity, float *x, float *y,
           int16_t *codes, int point_capacity)
{
    const auto &parts = font.read_parts.part;
    record_head head;
    if (const int st = record_head_read(font, parts[0], head); st != CHUNK_OK)
        return st;
    // The count follows from the size of the part, less its 4 leading length bytes, and not from
    // the length value stored in them.
    const size_t c = parts[1].size() < 4 ? 0 : (parts[1].size() - 4) / RECORD_CONTOUR_SIZE;
    const uint64_t table_words = 6 * uint64_t{c} + 2;
    if (contours == nullptr || contour_capacity < 0 || table_words > static_cast<uint64_t>(contour_capacity))
        return CHUNK_CAPACITY;
    // The table's own length goes first, split at 2048: 400 contours need 2402 words, stored as 1
    // and 354. table_contours inverts this.
    contours[0] = static_cast<int16_t>(wrap16(static_cast<int64_t>(table_words) / pair_base));
    contours[1] = static_cast<int16_t>(wrap16(static_cast<int64_t>(table_words) % pair_base));
    for (size_t i = 0; i < c; ++i) {
        const size_t at = 4 + RECORD_CONTOUR_SIZE * i;
        uint32_t first = 0;
        (void)load32(font, parts[1], at, first);
        // The record stores the index of a contour's first point, while the table wants a word
        // position: two words per point, starting at 3. Index 0 becomes 3, and index 1100 becomes
        // 2203, split into 1 and 155.
        const int64_t position = 2 * int64_t{first} + 3;
        int16_t *words = contours + 2 + 6 * i;
        words[0] = static_cast<int16_t>(wrap16(position / pair_base));
        words[1] = static_cast<int16_t>(wrap16(position % pair_base));
        for (size_t k = 0; k < 4; ++k)
            words[2 + k] = load_s16(font, parts[1], at + 4 + 2 * k);
    }
    uint32_t n = 0;
    if (const int st = record_point_count(font, head, n); st != CHUNK_OK)
        return st;
    // Checked before the first point is written, so a record too large for the arrays leaves
    // codes, x and y as they were.
    if (point_capacity < 0 || n > static_cast<uint32_t>(point_capacity) ||
        (n > 0 && (codes == nullptr || x == nullptr || y == nullptr)))
        return CHUNK_CAPACITY;
    // A stored value carries two things: its sign is part of the point code, and its magnitude is
    // the distance from the box edge plus 1. With sx = -6, xmin 0 and unit 2, x is (6 - 1 + 0) * 2
    // = 10. The 64-bit widening keeps abs valid for -32768.
    const int64_t u = head.unit;
    for (size_t i = 0; i < n; ++i) {
        const int16_t sx = load_s16(font, parts[2], 4 + RECORD_POINT_SIZE * i);
        const int16_t sy = load_s16(font, parts[2], 6 + RECORD_POINT_SIZE * i);
        codes[i] = record_point_code(sx, sy);
        x[i] = static_cast<float>((std::abs(int64_t{sx}) - 1 + head.xmin) * u);
        y[i] = static_cast<float>((std::abs(int64_t{sy}) - 1 + head.ymin) * u);
    }
    if (header == nullptr)
        return CHUNK_CAPACITY;
    // Counts the words of the whole character: 10 points and 1 contour give 22 + 8 + 17 = 47,
    // stored as 0 and 47.
    const int64_t size = (2 * int64_t{n} + 2) + static_cast<int64_t>(table_words) + 17;
    header[h_length_hi] = static_cast<float>(size / pair_base);
    header[h_length_lo] = static_cast<float>(size - pair_base * (size / pair_base));
    header[h_section1] = 3;
    header[h_number] = static_cast<float>(record_key_number(font, head.key));
    // With 4-byte keys the full key is used. A float holds whole numbers exactly up to 2^24, so
    // larger ones may come out rounded here; the int passed beside the header stays exact.
    if (font.key_width == 4)
        header[h_number] = static_cast<float>(head.key);
    header[h_next] = 0;
    header[h_section2] = 12;
    header[h_char_type] = 1;
    header[h_num_digs] = static_cast<float>(n);
    // Widths are formed in stored units and scaled afterwards. With twidth 500, lsb 20, a width of
    // 450 and unit 2, cwidth is 900 and rsb is (500 - 20 - 450) * 2 = 60.
    const int64_t width = int64_t{head.xmax} - head.xmin;
    header[h_twidth] = static_cast<float>(head.twidth * u);
    header[h_lsb] = static_cast<float>(head.lsb * u);
    header[h_cwidth] = static_cast<float>(width * u);
    header[h_rsb] = static_cast<float>((head.twidth - head.lsb - width) * u);
    header[h_xmin] = 0;
    header[h_xmax] = static_cast<float>(width * u);
    header[h_ymin] = static_cast<float>(head.ymin * u);
    header[h_ymax] = static_cast<float>(head.ymax * u);
    // The values above are already multiplied by the record's unit, so the arrays are in unit 1.
    header[h_unit] = 1;
    return CHUNK_OK;
}

int record_unit_from_header(const float *header)
{
    constexpr double max_unit = 65535.0;
    if (header == nullptr)
        return 1;
    double values[10];
    for (size_t i = 0; i < 8; ++i)
        values[i] = header[h_twidth + i];
    // The points are stored relative to the box, so its extents must fit as well as its corners.
    values[8] = static_cast<double>(header[h_xmax]) - header[h_xmin] + 1;
    // The extra 1 matches the magnitudes, which start at 1 on the box edge: an extent of 32767
    // would need magnitude 32768 and so already calls for unit 2.
    values[9] = static_cast<double>(header[h_ymax]) - header[h_ymin] + 1;
    double unit = 1;
    // The largest value decides. For 40000, floor(40000 / 32767) + 1 = 2, which stores it as
    // 20000. NaN values are passed over.
    for (double v : values) {
        const double m = std::fabs(v);
        if (!std::isnan(m) && m > max_stored)
            unit = std::max(unit, std::floor(m / max_stored) + 1);
    }
    // The unit is stored in an unsigned 16-bit field, hence the cap, which also catches infinite
    // values.
    return static_cast<int>(std::min(unit, max_unit));
}

int chunk_record_from_tv(chunk_font &font, uint32_t number, float *header, const int16_t *contours, float *x,
                         const float *y, const int16_t *codes, int contour_capacity, int point_capacity)
{
    try {
        if (header == nullptr)
            return CHUNK_CAPACITY;
        auto &parts = font.write_parts.part;
        const double digs = header[h_num_digs];
        // Rules out counts whose conversion to an integer would be undefined. A fractional count
        // is cut down, so 3.7 means 3 points.
        if (std::isnan(digs) || digs < 0 || digs >= double{std::numeric_limits<int>::max()})
            return CHUNK_CAPACITY;
        const size_t n = static_cast<size_t>(digs);
        if (n > static_cast<size_t>(std::max(point_capacity, 0)) ||
            (n > 0 && (x == nullptr || y == nullptr || codes == nullptr)))
            return CHUNK_CAPACITY;
        // Has to precede the choice of the unit, which depends on the box, and the shift of x,
        // which starts from its XMin.
        hold_points_in_box(header, x, y, n);
        const int unit = record_unit_from_header(header);

        const size_t c = table_contours(contours, contour_capacity);
        // Stops a table that claims more words than the caller's array has, before its entries are
        // read. An empty table passes even with no capacity at all.
        if (6 * uint64_t{c} + 2 > static_cast<uint64_t>(std::max(contour_capacity, 0)) && c > 0)
            return CHUNK_CAPACITY;
        parts[1].assign(4 + RECORD_CONTOUR_SIZE * c, 0);
        (void)store32(font, parts[1], 0, static_cast<uint32_t>(parts[1].size()));
        // First-point indexes are rebuilt as a running sum of each entry's last word, and the
        // positions in the caller's table are ignored. Contours of 10 and 7 points get 0 and 10,
        // which TVtoII turns back into 3 and 23.
        uint64_t first = 0;
        for (size_t i = 0; i < c; ++i) {
            const int16_t *words = contours + 2 + 6 * i;
            const size_t at = 4 + RECORD_CONTOUR_SIZE * i;
            (void)store32(font, parts[1], at, static_cast<uint32_t>(first));
            for (size_t k = 0; k < 4; ++k)
                (void)store16(font, parts[1], at + 4 + 2 * k, static_cast<uint16_t>(words[2 + k]));
            first += static_cast<uint16_t>(words[5]);
        }

        // Copied first, because the header field is set to 0 below while the loop still needs the
        // old value.
        const float xmin = header[h_xmin];
        for (size_t i = 0; i < n; ++i)
            x[i] -= xmin;
        header[h_xmax] -= std::trunc(xmin);
        header[h_xmin] = 0;
        // Unlike x, the y array is left alone: YMin is kept in the record and subtracted while
        // encoding.
        const double ymin = header[h_ymin];
        parts[2].assign(4 + RECORD_POINT_SIZE * n, 0);
        (void)store32(font, parts[2], 0, static_cast<uint32_t>(parts[2].size()));
        // The inverse of the decoding in TVtoII. With y = 30, ymin = -10 and unit 2 the magnitude
        // is 40 / 2 + 1 = 21, read back as (21 - 1 - 5) * 2 = 30. Adding 1 keeps a point on the
        // edge from becoming 0, which could not carry a sign.
        for (size_t i = 0; i < n; ++i) {
            const int32_t mx = record_magnitude(glyphlib::round_half_away(static_cast<double>(x[i]) / unit + 1));
            const int32_t my = record_magnitude(glyphlib::round_half_away((y[i] - ymin) / unit + 1));
            int16_t sx = 0, sy = 0;
            record_point_signs(codes[i], mx, my, sx, sy);
            (void)store16(font, parts[2], 4 + RECORD_POINT_SIZE * i, static_cast<uint16_t>(sx));
            (void)store16(font, parts[2], 6 + RECORD_POINT_SIZE * i, static_cast<uint16_t>(sy));
        }

        // This part has no content beyond its own length of 4.
        parts[3].assign(4, 0);
        (void)store32(font, parts[3], 0, 4);

        // Part 0 takes the record head length the file declares, so that every reader finds part 1.
        const size_t head_length =
            std::max<size_t>(font.record_header_length, size_t{font.key_width} + RECORD_HEAD_FIXED);
        // Summed in 64 bits so that a total beyond the 32-bit field is noticed instead of
        // wrapping.
        const uint64_t total = head_length + parts[1].size() + parts[2].size() + parts[3].size();
        if (total > std::numeric_limits<uint32_t>::max())
            return CHUNK_SHORT_WRITE;
        // Zeroed first, so that any bytes of a longer declared head that are not written stay 0.
        parts[0].assign(head_length, 0);
        record_head head;
        head.key = number;
        head.total = static_cast<uint32_t>(total);
        head.num_digs = static_cast<uint32_t>(n);
        // Metrics are divided by the same unit as the points; a different divisor would pull the
        // box away from them on reading.
        auto stored = [unit](float v) { return glyphlib::round_to_word(static_cast<double>(v) / unit); };
        head.twidth = stored(header[h_twidth]);
        head.lsb = stored(header[h_lsb]);
        head.xmin = stored(header[h_xmin]);
        head.xmax = stored(header[h_xmax]);
        head.ymin = stored(header[h_ymin]);
        head.ymax = stored(header[h_ymax]);
        head.unit = static_cast<uint16_t>(unit);
        return record_head_write(font, parts[0], head) ? CHUNK_OK : CHUNK_BAD_RECORD;
    } catch (const std::bad_alloc &) {
        return CHUNK_NO_MEMORY;
    }
}

// Loads the stored record into font.read_parts, replacing what was there, and needs the write
// parts already built by chunk_record_from_tv. A character that cannot be found or read counts as
// different.
int chunk_record_compare(chunk_font &font, uint32_t number)
{
    dir_slot slot;
    if (GetActIIChar(font, number, slot) != CHUNK_OK || GetIIChar(font, slot) != CHUNK_OK)
        return 1;
    const auto &stored = font.read_parts.part;
    const auto &built = font.write_parts.part;
    // Starts behind the key, so the number itself takes no part in the comparison. The size tests
    // below come first because std::equal takes the length of the built range on trust.
    const size_t from = size_t{font.key_width} + RECORD_AT_NUM_DIGS;
    if (stored[0].size() != built[0].size() || stored[0].size() < from ||
        !std::equal(stored[0].begin() + static_cast<std::ptrdiff_t>(from), stored[0].end(),
                    built[0].begin() + static_cast<std::ptrdiff_t>(from)))
        return 1;
    return stored[1] == built[1] && stored[2] == built[2] ? 0 : 1;
}

int chunk_char_access(int &mode, chunk_font *font, int &number, float *header, int16_t *contours,
                      int &contour_capacity, int16_t *codes, float *x, float *y, int &point_capacity, int &status)
{
    // Returns the status passed in, so a caller using such a mode gets its previous result back.
    if (mode < 1 || mode > 8)
        return status;
    if (font == nullptr) {
        status = CHUNK_NO_FONT;
        return status;
    }
    // Running out of memory anywhere below, in reading as well as in writing, becomes a status and
    // does not reach the caller as an exception.
    try {
        status = access(mode, *font, number, header, contours, contour_capacity, codes, x, y, point_capacity);
    } catch (const std::bad_alloc &) {
        status = CHUNK_NO_MEMORY;
    }
    return status;
}
