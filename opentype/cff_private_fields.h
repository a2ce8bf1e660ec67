// The Private DICT fields the reader fills and the writer puts back, each named once with its
// operator, so that both directions know the same fields.
#pragma once

#include "opentype/cff_font.h"
#include "opentype/cff_operators.h"

#include <cstdint>
#include <vector>

// One field, of one of three kinds: a delta-encoded array (absent when empty), a number that may be
// absent, or a width whose absence means 0. Exactly one member pointer is set.
struct cff_private_field {
    uint16_t op;
    std::vector<double> cff_private::*array;
    cff_number cff_private::*optional;
    double cff_private::*width;
};

constexpr cff_private_field cff_array_field(uint16_t op, std::vector<double> cff_private::*member)
{
    return {op, member, nullptr, nullptr};
}

constexpr cff_private_field cff_optional_field(uint16_t op, cff_number cff_private::*member)
{
    return {op, nullptr, member, nullptr};
}

constexpr cff_private_field cff_width_field(uint16_t op, double cff_private::*member)
{
    return {op, nullptr, nullptr, member};
}

// In the order the writer puts them. Subrs is not among them: its operand is an offset the
// writer lays out.
inline constexpr cff_private_field cff_private_fields[] = {
    cff_array_field(dict_blue_values, &cff_private::blue_values),
    cff_array_field(dict_other_blues, &cff_private::other_blues),
    cff_array_field(dict_family_blues, &cff_private::family_blues),
    cff_array_field(dict_family_other_blues, &cff_private::family_other_blues),
    cff_optional_field(dict_blue_scale, &cff_private::blue_scale),
    cff_optional_field(dict_blue_shift, &cff_private::blue_shift),
    cff_optional_field(dict_blue_fuzz, &cff_private::blue_fuzz),
    cff_optional_field(dict_std_hw, &cff_private::std_hw),
    cff_optional_field(dict_std_vw, &cff_private::std_vw),
    cff_array_field(dict_stem_snap_h, &cff_private::stem_snap_h),
    cff_array_field(dict_stem_snap_v, &cff_private::stem_snap_v),
    cff_optional_field(dict_force_bold, &cff_private::force_bold),
    cff_optional_field(dict_language_group, &cff_private::language_group),
    cff_optional_field(dict_expansion_factor, &cff_private::expansion_factor),
    cff_optional_field(dict_initial_random_seed, &cff_private::initial_random_seed),
    cff_width_field(dict_default_width_x, &cff_private::default_width_x),
    cff_width_field(dict_nominal_width_x, &cff_private::nominal_width_x),
};
