// The Top DICT fields the reader fills and the writer puts back, each named once with its operator,
// where its value lives and the default of a font that leaves it out, so that both directions and
// a fresh record know the same fields and the same defaults.
#pragma once

#include "opentype/cff_font.h"
#include "opentype/cff_operators.h"

#include <array>
#include <cstdint>

enum class cff_top_kind : uint8_t {
    ros,            // Registry and Ordering (string ids) and Supplement; a font that has it is CID-keyed
    text,           // a string id, its text in the record's strings
    number,         // left out when it equals its default
    number_always,  // a number with a default, written all the same
    optional,       // a number without a default, written when the font gave it
    bbox,           // four numbers, written all the same
    matrix,         // six numbers, written when the font gave them
};

// One field. The member pointer of its kind is set: number for ros (the Supplement), number and
// number_always, optional, bbox, matrix with matrix_given; text names the string of a text field.
struct cff_top_field {
    uint16_t op;
    cff_top_kind kind;
    bool cid_only;  // read and written for a CID-keyed font only
    cff_top_string text;
    double cff_top_dict::*number;
    cff_number cff_top_dict::*optional;
    std::array<double, 4> cff_top_dict::*bbox;
    std::array<double, 6> cff_top_dict::*matrix;
    bool cff_top_dict::*matrix_given;
    double default_value;
};

constexpr cff_top_field cff_top_ros_field(uint16_t op, double cff_top_dict::*supplement)
{
    return {op, cff_top_kind::ros, false, cff_top_string_count, supplement, nullptr, nullptr, nullptr, nullptr, 0.0};
}

constexpr cff_top_field cff_top_text_field(uint16_t op, cff_top_string text)
{
    return {op, cff_top_kind::text, false, text, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0};
}

constexpr cff_top_field cff_top_number_field(uint16_t op, double cff_top_dict::*member, double default_value,
                                             bool cid_only = false)
{
    return {op, cff_top_kind::number, cid_only, cff_top_string_count, member, nullptr, nullptr, nullptr, nullptr,
            default_value};
}

constexpr cff_top_field cff_top_always_field(uint16_t op, double cff_top_dict::*member, double default_value,
                                            bool cid_only)
{
    return {op, cff_top_kind::number_always, cid_only, cff_top_string_count, member, nullptr, nullptr, nullptr, nullptr,
            default_value};
}

constexpr cff_top_field cff_top_optional_field(uint16_t op, cff_number cff_top_dict::*member, bool cid_only = false)
{
    return {op, cff_top_kind::optional, cid_only, cff_top_string_count, nullptr, member, nullptr, nullptr, nullptr,
            0.0};
}

constexpr cff_top_field cff_top_bbox_field(uint16_t op, std::array<double, 4> cff_top_dict::*member)
{
    return {op, cff_top_kind::bbox, false, cff_top_string_count, nullptr, nullptr, member, nullptr, nullptr, 0.0};
}

constexpr cff_top_field cff_top_matrix_field(uint16_t op, std::array<double, 6> cff_top_dict::*member,
                                             bool cff_top_dict::*given)
{
    return {op, cff_top_kind::matrix, false, cff_top_string_count, nullptr, nullptr, nullptr, member, given, 0.0};
}

constexpr bool cid_keyed_only = true;

// In the order the writer puts them: ROS first, as the format asks of a CID-keyed font, and the
// CID-keyed fields after it, so that the reader knows the kind of font when it reaches them. Not
// among them: CharstringType, which the reader only checks (every charstring written is Type 2),
// and the offsets (charset, CharStrings, Private, FDArray, FDSelect), which the writer lays out.
inline constexpr cff_top_field cff_top_fields[] = {
    cff_top_ros_field(dict_ros, &cff_top_dict::cid_supplement),
    cff_top_text_field(dict_version, cff_str_version),
    cff_top_text_field(dict_notice, cff_str_notice),
    cff_top_text_field(dict_copyright, cff_str_copyright),
    cff_top_text_field(dict_full_name, cff_str_full_name),
    cff_top_text_field(dict_family_name, cff_str_family_name),
    cff_top_text_field(dict_weight, cff_str_weight),
    cff_top_text_field(dict_postscript, cff_str_postscript),
    cff_top_text_field(dict_base_font_name, cff_str_base_font_name),
    cff_top_number_field(dict_is_fixed_pitch, &cff_top_dict::is_fixed_pitch, 0.0),
    cff_top_number_field(dict_italic_angle, &cff_top_dict::italic_angle, 0.0),
    cff_top_number_field(dict_underline_position, &cff_top_dict::underline_position, -100.0),
    cff_top_number_field(dict_underline_thickness, &cff_top_dict::underline_thickness, 50.0),
    cff_top_number_field(dict_paint_type, &cff_top_dict::paint_type, 0.0),
    cff_top_matrix_field(dict_font_matrix, &cff_top_dict::font_matrix, &cff_top_dict::has_font_matrix),
    cff_top_optional_field(dict_unique_id, &cff_top_dict::unique_id),
    cff_top_bbox_field(dict_font_bbox, &cff_top_dict::font_bbox),
    cff_top_number_field(dict_stroke_width, &cff_top_dict::stroke_width, 0.0),
    cff_top_number_field(dict_cid_font_version, &cff_top_dict::cid_font_version, 0.0, cid_keyed_only),
    cff_top_number_field(dict_cid_font_revision, &cff_top_dict::cid_font_revision, 0.0, cid_keyed_only),
    cff_top_always_field(dict_cid_count, &cff_top_dict::cid_count, 8720.0, cid_keyed_only),
    cff_top_optional_field(dict_uid_base, &cff_top_dict::uid_base, cid_keyed_only),
};
