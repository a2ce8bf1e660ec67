// The record model: one character of a chunked font field by field, typed fields included, decoded
// from the read parts, encoded into the write parts, and moved between fonts with its pair references
// remapped to the target font's FORT and FOGL tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "glyphlib/chunkfile/chunk_font_file.h"
#include "glyphlib/chunkfile/chunk_record.h"

// One typed-field type (entry n holds type n + 1); the elements are kept as 16-bit words.
struct typed_field {
    uint16_t type = 0;
    uint16_t width = 0;
    uint16_t count = 0;
    std::vector<uint16_t> words;
};

using typed_field_table = std::array<typed_field, TYPED_FIELD_TYPES>;

struct char_record_model {
    int32_t number = 0;
    int32_t char_type = 0;
    int32_t point_count = 0;
    float twidth = 0, lsb = 0, cwidth = 0, rsb = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // Contours: index of the last point, Direction, Order, Color.
    std::vector<int32_t> contour_last;
    std::vector<int16_t> direction, order, color;
    // Points.
    std::vector<int16_t> codes;
    std::vector<float> x, y;
    // The typed fields; none until a record with typed fields is decoded.
    std::unique_ptr<typed_field_table> fields;
    // The pair tables the typed fields refer to (not owned; none before the first decode).
    const chunk_pair_tables *pairs = nullptr;

    bool has_typed_fields() const;
};

// A model with room for the given contours and points and an empty typed-field table; none when
// memory is short.
std::unique_ptr<char_record_model> char_record_model_new(int contours, int points);

// Decodes the read parts of the font into the model.
[[nodiscard]] int model_from_record(chunk_font &font, char_record_model &model);
// Encodes the model into the write parts of the font (rounding its coordinates and shifting x so
// that XMin is 0, in the model as well).
[[nodiscard]] int record_from_model(char_record_model &model, chunk_font &font);
// Unit that brings the model's metrics and extents into 16 bits.
int model_unit(const char_record_model &model);
// Copies the model's typed fields into target with references into the given pair tables.
[[nodiscard]] int typed_fields_remap(const char_record_model &model, typed_field_table &target,
                                     chunk_pair_tables &pairs);

// Mode 1 read, 2 next, 7 previous into the model; 3, 4, 5 write the model; 6 delete; other modes
// nothing. The number is in and out.
[[nodiscard]] int chunk_char_transfer(int mode, chunk_font &font, char_record_model &model, uint32_t &number);
// Modes 1, 2, 7 read the first font's character into the second font's model; 6 deletes from the
// first font; 3, 4, 5 write the first font's model into the second font.
[[nodiscard]] int chunk_transfer(int mode, uint32_t &number, chunk_font &first, chunk_font &second);
