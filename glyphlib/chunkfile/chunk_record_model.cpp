// Decoding chunked font records into the record model and encoding the model back, with the typed
// fields' pair references carried over to another font's tables.
#include "glyphlib/chunkfile/chunk_record_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/chunkfile/internal/chunk_internal.h"
#include "glyphlib/numeric.h"

namespace {

using namespace chunk_detail;

// References with this value name no pair.
constexpr uint16_t no_reference = 65535;

// A word that lies beyond the end of the part reads as 0 instead of failing, so a cut-off contour
// or point yields zeros.
int16_t load_s16(const chunk_font &font, const std::vector<uint8_t> &part, size_t at)
{
    uint16_t v = 0;
    return load16(font, part, at, v) ? as_signed16(v) : 0;
}

// Halves away from zero, cut into 16 bits; NaN gives 0.
int16_t stored_word(double v)
{
    return glyphlib::round_to_word(v);
}

// Both the writer and the decoder take the head size from here, so a length word is read as it was
// written: 12 bytes of elements are stored as 16 from version 259 on and as 12 before.
uint16_t field_head(const chunk_font &font)
{
    return font.format_version >= TYPED_FIELD_HEAD_VERSION ? 4 : 0;
}

// Bytes a field table takes in part 3, its length word included.
uint64_t typed_fields_size(const typed_field_table &table)
{
    // Only fields with elements add their type and length words and data: three elements of 4
    // bytes give 4 + 4 + 12 = 20. A result of 4 therefore means that there are no elements, which
    // encode tests for.
    uint64_t size = 4;
    for (const typed_field &f : table)
        if (f.count != 0)
            size += 4 + uint64_t{f.width} * f.count;
    return size;
}

// Works on a copy of the table whose counts are first cut to what can be written, then sizes the
// part once and fills it. A table without elements still gives a part of 4 bytes holding its own
// length.
[[nodiscard]] int write_typed_fields(const chunk_font &font, const typed_field_table &table, std::vector<uint8_t> &part)
{
    // A field whose length word would not fit in 16 bits keeps the elements that do.
    typed_field_table kept = table;
    for (typed_field &f : kept) {
        if (f.count == 0)
            continue;
        // A width of 0 would divide by zero in the two limits below.
        const size_t width = std::max<size_t>(f.width, 1);
        // The elements the word list really holds; without this limit the copy loop could read
        // past the end of the words.
        const size_t by_words = f.words.size() * 2 / width;
        // With a 4-byte head and elements of 4 bytes this is 65531 / 4 = 16382 elements, whose
        // length word is 65528 + 4 = 65532.
        const size_t by_length = (65535u - field_head(font)) / width;
        f.count = static_cast<uint16_t>(std::min<size_t>({f.count, by_words, by_length}));
    }
    // Measured after the cut, since a field cut to no elements is left out by the size and by the
    // loop below alike.
    const uint64_t size = typed_fields_size(kept);
    part.assign(static_cast<size_t>(size), 0);
    (void)store32(font, part, 0, static_cast<uint32_t>(size));
    size_t at = 4;
    for (size_t i = 0; i < kept.size(); ++i) {
        // The type word written comes from the position in the table, not from the entry's own
        // type member.
        const typed_field &f = kept[i];
        if (f.count == 0)
            continue;
        const size_t bytes = size_t{f.width} * f.count;
        (void)store16(font, part, at, static_cast<uint16_t>(i + 1));
        (void)store16(font, part, at + 2, static_cast<uint16_t>(bytes + field_head(font)));
        for (size_t k = 0; k < bytes / 2; ++k)
            (void)store16(font, part, at + 4 + 2 * k, f.words[k]);
        at += 4 + bytes;
    }
    return CHUNK_OK;
}

// Fills only the entries whose types occur in the part, so the caller must have set the counts of
// the others to 0. If a type occurs twice, the later field replaces the earlier one.
[[nodiscard]] int decode_typed_fields(const chunk_font &font, const std::vector<uint8_t> &part, typed_field_table &table)
{
    const size_t length = part.size();
    size_t at = 4;
    // Starts behind the length word, whose value is not consulted: the size of the part sets the
    // end. A single byte left over is ignored.
    while (at + 2 <= length) {
        uint16_t type = 0;
        (void)load16(font, part, at, type);
        // A type word without a layout is passed over alone; the next word is taken as a type again.
        if (type == 0 || type > TYPED_FIELD_TYPES) {
            at += 2;
            continue;
        }
        uint16_t field_length = 0;
        // A known type as the last word of the part has no length word and makes the record bad.
        if (!load16(font, part, at + 2, field_length))
            return CHUNK_BAD_RECORD;
        const uint16_t head = field_head(font);
        // Must come before the subtraction, which would otherwise go negative and turn into a huge
        // size_t.
        if (field_length < head)
            return CHUNK_BAD_RECORD;
        const size_t bytes = field_length - head;
        if (at + 4 + bytes > length)
            return CHUNK_BAD_RECORD;
        typed_field &f = table[type - 1u];
        f.type = type;
        f.width = typed_field_width(type);
        // Only whole elements count: 10 bytes at width 4 give a count of 2, while all five words
        // are kept in the list.
        f.count = static_cast<uint16_t>(bytes / f.width);
        f.words.assign(bytes / 2, 0);
        for (size_t k = 0; k < f.words.size(); ++k)
            (void)load16(font, part, at + 4 + 2 * k, f.words[k]);
        // Steps by the stated length, not by count times width, so a partial last element does not
        // shift the next type word.
        at += 4 + bytes;
    }
    return CHUNK_OK;
}

// A FOGL reference of the model turned into one of the target's FOGL; false drops the element.
[[nodiscard]] int remap_fogl(const char_record_model &model, chunk_pair_tables &pairs, uint16_t &ref, bool &keep)
{
    // References below FOGL_FIXED_LINES are carried over by number, as is the value that names no
    // pair; neither needs a lookup. The caller has to make sure that model.pairs is set.
    keep = true;
    if (ref == no_reference || ref < FOGL_FIXED_LINES)
        return CHUNK_OK;
    const pair_table &from = model.pairs->fogl;
    // A reference outside the source table drops its element and is not reported as an error, so
    // the other elements still get through.
    if (ref >= from.count || ref >= from.first.size()) {
        keep = false;
        return CHUNK_OK;
    }
    return pair_table_find_or_add(pairs.fogl, from.first[ref], from.second[ref], ref);
}

// Works like remap_fogl for the FORT table, but without a range of fixed lines: each value except
// 65535 is looked up in the source table.
[[nodiscard]] int remap_fort(const char_record_model &model, chunk_pair_tables &pairs, uint16_t &ref, bool &keep)
{
    keep = true;
    if (ref == no_reference)
        return CHUNK_OK;
    const pair_table &from = model.pairs->fort;
    if (ref >= from.count || ref >= from.first.size()) {
        keep = false;
        return CHUNK_OK;
    }
    return pair_table_find_or_add(pairs.fort, from.first[ref], from.second[ref], ref);
}

// A failed read returns before the model is touched, so the model then still holds the previous
// character.
[[nodiscard]] int read_into_model(int mode, chunk_font &font, char_record_model &model, uint32_t &number)
{
    if (const int st = chunk_read_stored(font, mode, number); st != CHUNK_OK)
        return st;
    return model_from_record(font, model);
}

// Multiplies the stored units by Unit to get the model's values. The head and point count are
// checked before metrics, contours or points change, but typed fields come last: a bad field
// reports an error with the rest of the model already replaced.
[[nodiscard]] int decode(chunk_font &font, char_record_model &model)
{
    const auto &parts = font.read_parts.part;
    // Remembers by address which font's tables the typed fields refer to; encode compares this
    // address later. The font must outlive each use of the pointer.
    model.pairs = &font.pairs;
    record_head head;
    if (const int st = record_head_read(font, parts[0], head); st != CHUNK_OK)
        return st;
    uint32_t n = 0;
    if (const int st = record_point_count(font, head, n); st != CHUNK_OK)
        return st;
    // Held in 64 bits because an extent of up to 65535 times a unit of up to 65535 exceeds the
    // int32 range.
    const int64_t u = head.unit;
    model.number = record_key_number(font, head.key);
    model.char_type = 1;
    model.point_count = static_cast<int32_t>(n);
    model.twidth = static_cast<float>(head.twidth * u);
    model.lsb = static_cast<float>(head.lsb * u);
    model.xmin = 0;
    // The box runs from 0 to its width: a stored XMin of 50 and XMax of 550 at unit 2 give 1000.
    model.xmax = static_cast<float>((int64_t{head.xmax} - head.xmin) * u);
    model.cwidth = model.xmax;
    // What the total width leaves after the left bearing and the box: 1200 - 100 - 1000 = 100.
    model.rsb = model.twidth - model.lsb - model.cwidth;
    model.ymin = static_cast<float>(head.ymin * u);
    model.ymax = static_cast<float>(head.ymax * u);

    // The number of contours follows from the part's size behind its length word. The test for
    // fewer than 4 bytes keeps the unsigned subtraction from wrapping.
    const size_t contours = parts[1].size() < 4 ? 0 : (parts[1].size() - 4) / RECORD_CONTOUR_SIZE;
    model.contour_last.resize(contours);
    model.direction.resize(contours);
    model.order.resize(contours);
    model.color.resize(contours);
    for (size_t i = 0; i < contours; ++i) {
        const size_t at = 4 + RECORD_CONTOUR_SIZE * i;
        uint32_t first = 0;
        uint16_t points = 0;
        (void)load32(font, parts[1], at, first);
        (void)load16(font, parts[1], at + 10, points);
        model.direction[i] = load_s16(font, parts[1], at + 4);
        model.order[i] = load_s16(font, parts[1], at + 6);
        model.color[i] = load_s16(font, parts[1], at + 8);
        // First index 4 with 4 points gives last index 7. The sum is made in 64 bits and clamped
        // because the stored first index can be any 32-bit value.
        model.contour_last[i] = clamp32(int64_t{first} + points - 1);
    }

    model.codes.resize(n);
    model.x.resize(n);
    model.y.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const int16_t sx = load_s16(font, parts[2], 4 + RECORD_POINT_SIZE * i);
        const int16_t sy = load_s16(font, parts[2], 6 + RECORD_POINT_SIZE * i);
        model.codes[i] = record_point_code(sx, sy);
        model.x[i] = static_cast<float>((std::abs(int64_t{sx}) - 1 + head.xmin) * u);
        // Stored magnitudes start at 1, so that a coordinate at the minimum still has a sign to
        // carry its code. With unit 2 and YMin -50, a stored -101 gives (101 - 1 - 50) * 2 = 100.
        model.y[i] = static_cast<float>((std::abs(int64_t{sy}) - 1 + head.ymin) * u);
    }

    std::vector<uint8_t> &part3 = font.read_parts.part[3];
    // A part holding no more than its length word counts as empty, and it is emptied in the font's
    // read parts too.
    if (part3.size() <= 4)
        part3.clear();
    if (model.fields != nullptr) {
        // An existing table is reused. Clearing the counts keeps fields of the previously decoded
        // character from showing up in this one.
        for (typed_field &f : *model.fields)
            f.count = 0;
    } else if (!part3.empty()) {
        model.fields = std::make_unique<typed_field_table>();
    }
    if (part3.empty())
        return CHUNK_OK;
    // The table exists here: it was there before, or it was made above because part 3 is not
    // empty.
    return decode_typed_fields(font, part3, *model.fields);
}

// Builds the parts in the order 3, 1, 0, 2. The total in part 0 needs the sizes of parts 1 and 3,
// and the unit needs the rounded and shifted box. A failure can leave some write parts filled and
// the model already rounded.
[[nodiscard]] int encode(char_record_model &model, chunk_font &font)
{
    auto &parts = font.write_parts.part;
    const size_t w = font.key_width;

    // Part 3: the model's own fields when they already refer to this font's tables.
    static const typed_field_table no_fields{};
    const typed_field_table &fields = model.fields != nullptr ? *model.fields : no_fields;
    // Size 4 means no elements, so nothing could need remapping. Otherwise the table addresses
    // decide: with another font's tables, the same reference numbers would name different pairs.
    if (typed_fields_size(fields) == 4 || model.pairs == &font.pairs) {
        if (const int st = write_typed_fields(font, fields, parts[3]); st != CHUNK_OK)
            return st;
    } else {
        typed_field_table remapped;
        // This can add pairs to the font's own tables, even if a later step of the encoding fails.
        if (const int st = typed_fields_remap(model, remapped, font.pairs); st != CHUNK_OK)
            return st;
        if (const int st = write_typed_fields(font, remapped, parts[3]); st != CHUNK_OK)
            return st;
    }

    // Part 1: contours from the last point indices.
    const size_t contours = std::min({model.contour_last.size(), model.direction.size(), model.order.size(),
                                      model.color.size()});
    parts[1].assign(4 + RECORD_CONTOUR_SIZE * contours, 0);
    (void)store32(font, parts[1], 0, static_cast<uint32_t>(parts[1].size()));
    // Each contour starts behind the last point of the one before: last indices 3 and 7 give first
    // 0 with 4 points, then first 4 with 4 points.
    int64_t first = 0;
    for (size_t i = 0; i < contours; ++i) {
        const size_t at = 4 + RECORD_CONTOUR_SIZE * i;
        (void)store32(font, parts[1], at, static_cast<uint32_t>(first));
        (void)store16(font, parts[1], at + 4, static_cast<uint16_t>(model.direction[i]));
        (void)store16(font, parts[1], at + 6, static_cast<uint16_t>(model.order[i]));
        (void)store16(font, parts[1], at + 8, static_cast<uint16_t>(model.color[i]));
        (void)store16(font, parts[1], at + 10, wrap16(int64_t{model.contour_last[i]} - first + 1));
        first = int64_t{model.contour_last[i]} + 1;
    }

    // Points rounded in the model, the box taken from them and x shifted so that XMin is 0.
    const size_t n = std::min({model.codes.size(), model.x.size(), model.y.size()});
    model.point_count = static_cast<int32_t>(n);
    // Begins with the old box turned inside out. For points that lie within the old box, the
    // result is exactly their own extent.
    float min_x = model.xmax, max_x = model.xmin, min_y = model.ymax, max_y = model.ymin;
    for (size_t i = 0; i < n; ++i) {
        // The rounded values go back into the model, so the box, the unit and the stored points
        // below all start from the same numbers.
        model.x[i] = static_cast<float>(glyphlib::round_half_away(model.x[i]));
        model.y[i] = static_cast<float>(glyphlib::round_half_away(model.y[i]));
        min_x = std::min(min_x, model.x[i]);
        max_x = std::max(max_x, model.x[i]);
        min_y = std::min(min_y, model.y[i]);
        max_y = std::max(max_y, model.y[i]);
    }
    // With no points the y extents stay as they were.
    if (n > 0) {
        model.xmin = min_x;
        model.xmax = max_x;
        model.ymin = min_y;
        model.ymax = max_y;
    }
    // Points from 30 to 530 become 0 to 500. XMax already holds the new maximum here and moves by
    // the same amount.
    if (min_x != 0) {
        model.xmin = 0;
        model.xmax -= min_x;
        for (size_t i = 0; i < n; ++i)
            model.x[i] -= min_x;
    }

    // Part 0.
    const int unit = model_unit(model);
    // Summed in 64 bits so that a total too large for the 32-bit length field is noticed and not
    // wrapped.
    const uint64_t total = uint64_t{font.record_header_length} + parts[1].size() + 4 + RECORD_POINT_SIZE * n +
                           parts[3].size();
    if (total > std::numeric_limits<uint32_t>::max())
        return CHUNK_SHORT_WRITE;
    // Sized for at least the key and the fixed head, so the fields fit even if the font states a
    // shorter record header.
    parts[0].assign(std::max<size_t>(font.record_header_length, w + RECORD_HEAD_FIXED), 0);
    record_head head;
    head.key = static_cast<uint32_t>(model.number);
    head.total = static_cast<uint32_t>(total);
    head.num_digs = static_cast<uint32_t>(n);
    // Metrics are stored in units: a width of 40000 gives unit 2 and is stored as 20000.
    head.twidth = stored_word(model.twidth / unit);
    head.lsb = stored_word(model.lsb / unit);
    head.xmin = stored_word(model.xmin / unit);
    head.xmax = stored_word(model.xmax / unit);
    head.ymin = stored_word(model.ymin / unit);
    head.ymax = stored_word(model.ymax / unit);
    head.unit = static_cast<uint16_t>(unit);
    if (!record_head_write(font, parts[0], head))
        return CHUNK_BAD_RECORD;

    // Part 2 (the points' codec).
    parts[2].assign(4 + RECORD_POINT_SIZE * n, 0);
    (void)store32(font, parts[2], 0, static_cast<uint32_t>(parts[2].size()));
    // The minimum in units is left unrounded; rounding happens once, on the whole difference. With
    // unit 2, YMin -100 and y 100 the magnitude is 50 + 50 + 1 = 101, which decode turns back into
    // 100.
    const double xmin_units = static_cast<double>(model.xmin) / unit;
    const double ymin_units = static_cast<double>(model.ymin) / unit;
    for (size_t i = 0; i < n; ++i) {
        const int32_t mx = record_magnitude(glyphlib::round_half_away(model.x[i] / unit - xmin_units + 1));
        const int32_t my = record_magnitude(glyphlib::round_half_away(model.y[i] / unit - ymin_units + 1));
        int16_t sx = 0, sy = 0;
        // The point code is stored in the signs of x and y only, which is why the magnitudes are
        // worked out first.
        record_point_signs(model.codes[i], mx, my, sx, sy);
        (void)store16(font, parts[2], 4 + RECORD_POINT_SIZE * i, static_cast<uint16_t>(sx));
        (void)store16(font, parts[2], 6 + RECORD_POINT_SIZE * i, static_cast<uint16_t>(sy));
    }
    return CHUNK_OK;
}

} // namespace

// An allocated table is not enough: decode keeps the table and only zeroes its counts, so the
// counts have to be looked at.
bool char_record_model::has_typed_fields() const
{
    if (fields == nullptr)
        return false;
    return std::any_of(fields->begin(), fields->end(), [](const typed_field &f) { return f.count != 0; });
}

// Only reserves room: the lists stay empty, and encode sees no points or contours until they are
// filled. Negative numbers are taken as 0.
std::unique_ptr<char_record_model> char_record_model_new(int contours, int points)
{
    try {
        auto model = std::make_unique<char_record_model>();
        const size_t c = static_cast<size_t>(std::max(contours, 0));
        const size_t p = static_cast<size_t>(std::max(points, 0));
        model->contour_last.reserve(c);
        model->direction.reserve(c);
        model->order.reserve(c);
        model->color.reserve(c);
        model->codes.reserve(p);
        model->x.reserve(p);
        model->y.reserve(p);
        model->fields = std::make_unique<typed_field_table>();
        return model;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// Turns an allocation failure within decode into an error code; the model may then be partly
// replaced.
int model_from_record(chunk_font &font, char_record_model &model)
{
    try {
        return decode(font, model);
    } catch (const std::bad_alloc &) {
        return CHUNK_NO_MEMORY;
    }
}

// Turns an allocation failure within encode into an error code; the model may by then have been
// rounded and shifted.
int record_from_model(char_record_model &model, chunk_font &font)
{
    try {
        return encode(model, font);
    } catch (const std::bad_alloc &) {
        return CHUNK_NO_MEMORY;
    }
}

// Finds the smallest whole divisor that brings the largest value below 32768 after rounding: 1000
// gives 1, 40000 gives 2. The result is at least 1, so encode can divide by it.
int model_unit(const char_record_model &model)
{
    // The stored 16-bit values hold at most 32767 units; Unit itself is a 16-bit word.
    constexpr double unit_span = 32768.0;
    constexpr double max_unit = 65535.0;
    const double values[] = {model.twidth,
                             std::fabs(model.lsb),
                             std::fabs(model.xmin),
                             std::fabs(model.xmax),
                             std::fabs(model.ymin),
                             std::fabs(model.ymax),
                             std::fabs(static_cast<double>(model.xmax) - model.xmin + 2),
                             std::fabs(static_cast<double>(model.ymax) - model.ymin + 2)};
    double m = 0;
    // NaN values are passed over; if nothing else is left, m stays 0 and the unit is 1.
    for (double v : values)
        if (!std::isnan(v))
            m = std::max(m, v);
    // The cap is applied before the conversion, so an infinite or huge value does not overflow the
    // int.
    return static_cast<int>(std::min(1.0 + std::floor((m + 0.5) / unit_span), max_unit));
}

// Copies element by element, leaving out those whose references cannot be carried over. The target
// must not be the model's own table, because each entry is cleared before its source is read. If
// the model has no fields, the target is left as it was.
int typed_fields_remap(const char_record_model &model, typed_field_table &target, chunk_pair_tables &pairs)
{
    try {
        if (model.fields == nullptr)
            return CHUNK_OK;
        for (size_t i = 0; i < model.fields->size(); ++i) {
            const typed_field &from = (*model.fields)[i];
            typed_field &to = target[i];
            to = typed_field();
            if (from.count == 0)
                continue;
            const int type = static_cast<int>(i) + 1;
            to.type = static_cast<uint16_t>(type);
            to.width = typed_field_width(type);
            const size_t per = to.width / 2;
            // Limited to the elements whose words are really there, so the iterators below stay
            // within the list.
            const size_t count = std::min<size_t>(from.count, from.words.size() / std::max<size_t>(per, 1));
            to.words.reserve(count * per);
            // The groups tell where an element keeps its references: plain types have none to
            // remap, fogl_only types have one in word 1, fort_only types have one in word 2, and
            // type 15 has a FORT reference in word 2 and a FOGL reference in word 3.
            const bool plain = type <= 2 || type == 6 || type == 7 || type == 13 || type >= 20;
            const bool triple = type == 18 || type == 19;
            const bool fogl_only = type == 3 || type == 8 || type == 14;
            const bool fort_only = type == 4 || type == 5 || (type >= 9 && type <= 12) || type == 16 || type == 17;
            for (size_t e = 0; e < count; ++e) {
                // A copy, because the references are rewritten in place and the model must stay
                // unchanged.
                std::vector<uint16_t> element(from.words.begin() + static_cast<std::ptrdiff_t>(e * per),
                                              from.words.begin() + static_cast<std::ptrdiff_t>((e + 1) * per));
                // Without pair tables only the plain types get through, as the references of the
                // others could not be resolved.
                bool keep = plain || (triple && model.pairs != nullptr);
                if (model.pairs != nullptr && (fogl_only || fort_only || type == 15)) {
                    keep = true;
                    if (fort_only || type == 15)
                        if (const int st = remap_fort(model, pairs, element[2], keep); st != CHUNK_OK)
                            return st;
                    if (keep && fogl_only)
                        if (const int st = remap_fogl(model, pairs, element[1], keep); st != CHUNK_OK)
                            return st;
                    // Asks keep first: remap_fogl sets it to true at its start and would bring
                    // back an element whose FORT reference had just failed.
                    if (keep && type == 15)
                        if (const int st = remap_fogl(model, pairs, element[3], keep); st != CHUNK_OK)
                            return st;
                }
                if (!keep)
                    continue;
                to.words.insert(to.words.end(), element.begin(), element.end());
                // Counts kept elements only, so count and words stay in step when some are
                // dropped.
                ++to.count;
            }
        }
        return CHUNK_OK;
    } catch (const std::bad_alloc &) {
        return CHUNK_NO_MEMORY;
    }
}

// Reading goes from the stored record through the read parts into the model, writing from the
// model through the write parts to the record. Modes it does not know succeed without touching
// anything.
int chunk_char_transfer(int mode, chunk_font &font, char_record_model &model, uint32_t &number)
{
    try {
        switch (mode) {
        case 1:
        case 2:
        case 7:
            return read_into_model(mode, font, model, number);
        case 3:
        case 4:
        case 5:
            // Tested before encoding, which would already round the model and could add pairs to
            // this font's tables.
            if (font.mode == CHUNK_MODE_READ_ONLY)
                return CHUNK_READ_ONLY;
            if (const int st = record_from_model(model, font); st != CHUNK_OK)
                return st;
            return SaveIIChar(font, mode, number);
        case 6:
            return chunk_char_delete(font, number);
        default:
            return CHUNK_OK;
        }
    } catch (const std::bad_alloc &) {
        return CHUNK_NO_MEMORY;
    }
}

// The model stays in a font between calls, which makes a copy two steps. Mode 1 with fonts A and B
// puts A's character into B's model; mode 3 with B as both fonts then writes it, and encode remaps
// the references because the model still points to A's tables. A must therefore still exist at the
// second step.
int chunk_transfer(int mode, uint32_t &number, chunk_font &first, chunk_font &second)
{
    // Makes the font's model at its first use and keeps it for later calls; null means that memory
    // was short.
    auto model_of = [](chunk_font &font) -> char_record_model * {
        if (font.model == nullptr)
            font.model = char_record_model_new(0, 0);
        return font.model.get();
    };
    switch (mode) {
    case 1:
    case 2:
    case 7: {
        char_record_model *model = model_of(second);
        return model == nullptr ? CHUNK_NO_MEMORY : chunk_char_transfer(mode, first, *model, number);
    }
    case 6:
        return chunk_char_delete(first, number);
    case 3:
    case 4:
    case 5: {
        char_record_model *model = model_of(first);
        return model == nullptr ? CHUNK_NO_MEMORY : chunk_char_transfer(mode, second, *model, number);
    }
    default:
        return CHUNK_OK;
    }
}
