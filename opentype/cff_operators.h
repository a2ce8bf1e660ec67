// The CFF vocabulary shared by the reader, the writer and the Type 2 interpreter: DICT operators,
// Type 2 charstring operators and the bytes that open a number, each named once.
#pragma once

#include <cstdint>

// Escape byte that opens a two-byte operator in DICT data and in charstrings alike.
constexpr uint8_t cff_escape = 12;

// DICT operators: bytes 0-21 as they are, escape n as dict_escaped + n.
constexpr uint16_t dict_escaped = 1200;
enum : uint16_t {
    dict_version = 0,
    dict_notice = 1,
    dict_full_name = 2,
    dict_family_name = 3,
    dict_weight = 4,
    dict_font_bbox = 5,
    dict_blue_values = 6,
    dict_other_blues = 7,
    dict_family_blues = 8,
    dict_family_other_blues = 9,
    dict_std_hw = 10,
    dict_std_vw = 11,
    dict_unique_id = 13,
    dict_charset = 15,
    dict_charstrings = 17,
    dict_private = 18,
    dict_subrs = 19,
    dict_default_width_x = 20,
    dict_nominal_width_x = 21,
    dict_copyright = dict_escaped + 0,
    dict_is_fixed_pitch = dict_escaped + 1,
    dict_italic_angle = dict_escaped + 2,
    dict_underline_position = dict_escaped + 3,
    dict_underline_thickness = dict_escaped + 4,
    dict_paint_type = dict_escaped + 5,
    dict_charstring_type = dict_escaped + 6,
    dict_font_matrix = dict_escaped + 7,
    dict_stroke_width = dict_escaped + 8,
    dict_blue_scale = dict_escaped + 9,
    dict_blue_shift = dict_escaped + 10,
    dict_blue_fuzz = dict_escaped + 11,
    dict_stem_snap_h = dict_escaped + 12,
    dict_stem_snap_v = dict_escaped + 13,
    dict_force_bold = dict_escaped + 14,
    dict_language_group = dict_escaped + 17,
    dict_expansion_factor = dict_escaped + 18,
    dict_initial_random_seed = dict_escaped + 19,
    dict_postscript = dict_escaped + 21,
    dict_base_font_name = dict_escaped + 22,
    dict_ros = dict_escaped + 30,
    dict_cid_font_version = dict_escaped + 31,
    dict_cid_font_revision = dict_escaped + 32,
    dict_cid_count = dict_escaped + 34,
    dict_uid_base = dict_escaped + 35,
    dict_fd_array = dict_escaped + 36,
    dict_fd_select = dict_escaped + 37,
    dict_font_name = dict_escaped + 38,
};
// The last byte that is a DICT operator; 22-27 are reserved, 28-30 and 32-254 open numbers.
constexpr uint8_t dict_last_operator = 21;

// Bytes that open a DICT number beyond the one-byte and two-byte forms.
constexpr uint8_t dict_shortint = 28;  // 16-bit integer follows
constexpr uint8_t dict_longint = 29;   // 32-bit integer follows
constexpr uint8_t dict_real = 30;      // nibble-coded real follows

// Type 2 charstring operators: bytes 0-31 as they are, escape n as t2_escaped + n.
constexpr int t2_escaped = 32;
enum : int {
    t2_hstem = 1,
    t2_vstem = 3,
    t2_vmoveto = 4,
    t2_rlineto = 5,
    t2_hlineto = 6,
    t2_vlineto = 7,
    t2_rrcurveto = 8,
    t2_callsubr = 10,
    t2_return = 11,
    t2_endchar = 14,
    t2_hstemhm = 18,
    t2_hintmask = 19,
    t2_cntrmask = 20,
    t2_rmoveto = 21,
    t2_hmoveto = 22,
    t2_vstemhm = 23,
    t2_rcurveline = 24,
    t2_rlinecurve = 25,
    t2_vvcurveto = 26,
    t2_hhcurveto = 27,
    t2_callgsubr = 29,
    t2_vhcurveto = 30,
    t2_hvcurveto = 31,
    t2_dotsection = t2_escaped + 0,
    t2_and = t2_escaped + 3,
    t2_or = t2_escaped + 4,
    t2_not = t2_escaped + 5,
    t2_abs = t2_escaped + 9,
    t2_add = t2_escaped + 10,
    t2_sub = t2_escaped + 11,
    t2_div = t2_escaped + 12,
    t2_neg = t2_escaped + 14,
    t2_eq = t2_escaped + 15,
    t2_drop = t2_escaped + 18,
    t2_put = t2_escaped + 20,
    t2_get = t2_escaped + 21,
    t2_ifelse = t2_escaped + 22,
    t2_random = t2_escaped + 23,
    t2_mul = t2_escaped + 24,
    t2_sqrt = t2_escaped + 26,
    t2_dup = t2_escaped + 27,
    t2_exch = t2_escaped + 28,
    t2_index = t2_escaped + 29,
    t2_roll = t2_escaped + 30,
    t2_hflex = t2_escaped + 34,
    t2_flex = t2_escaped + 35,
    t2_hflex1 = t2_escaped + 36,
    t2_flex1 = t2_escaped + 37,
};

// Bytes that open a Type 2 number beyond the one-byte and two-byte forms.
constexpr uint8_t t2_shortint = 28;  // 16-bit integer follows
constexpr uint8_t t2_fixed = 255;    // 16.16 fixed-point number follows
