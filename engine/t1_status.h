// Every status code the engine's functions return, in one place and one type. 0 is success for all
// of them; the thousands tell the stage: 1xxx decoding, 2xxx reading the font's tables and values,
// 3xxx memory, 5xxx the encrypted section. The loader's small codes predate that scheme.
#pragma once

#include <cstdint>

using t1_status = int16_t;

constexpr t1_status t1_ok = 0;

// Loading the font file (t1_load_file, t1_pfb_to_pfa).
constexpr t1_status t1_load_ok = 0;
constexpr t1_status t1_load_not_opened = 1;  // file not opened, broken PFB segment chain, or too short to tell
constexpr t1_status t1_load_no_memory = 2;
constexpr t1_status t1_load_blocks_short = 3;
constexpr t1_status t1_load_rest_short = 4;
constexpr t1_status t1_load_close_failed = 5;

// Font-wide values: GetVals finds no usable numbers behind its key.
constexpr t1_status t1_values_not_found = 1;

// Decoding a charstring; any of them ends the character's decoding.
constexpr t1_status t1_status_no_subr = 1007;           // callsubr names a number no filled slot holds
constexpr t1_status t1_status_seac = 1008;              // seac: base or accent not found, or seac inside seac
constexpr t1_status t1_status_unknown_op = 1009;        // escape 18-32 or above 33
constexpr t1_status t1_status_operand_overflow = 1010;  // more numbers than the operand stack holds
constexpr t1_status t1_status_subr_depth = 1011;        // Subrs nested deeper than the return stack
constexpr t1_status t1_status_return_underflow = 1012;  // return with an empty return stack
constexpr t1_status t1_status_truncated = 1013;         // a number or escape runs past the charstring's end
constexpr t1_status t1_status_hint_overflow = 1014;     // more hints or hint groups than the capacity
constexpr t1_status t1_status_work_budget = 1015;       // a character ran past its work bound (its own bytes, points and hints)
constexpr t1_status t1_status_bad_div = 1016;           // div with a missing operand, by zero, or out of range
constexpr t1_status t1_status_no_entry = 1017;          // entry index outside the stored CharStrings
constexpr t1_status t1_status_bad_flex = 1018;          // a flex move where its closing call belongs

// Reading the private dictionary's tables.
constexpr t1_status t1_parse_bad_length = 2002;     // charstring token without a usable length
constexpr t1_status t1_parse_no_subrs = 2004;       // no Subrs count, or no number behind "/Subrs "
constexpr t1_status t1_parse_subrs_count = 2005;    // Subrs count 0 or above the table limit
constexpr t1_status t1_parse_no_charstrings = 2006; // no CharStrings count found
constexpr t1_status t1_parse_charstrings_count = 2007;

// Reading the FontMatrix.
constexpr t1_status t1_matrix_no_key = 2015;
constexpr t1_status t1_matrix_no_bracket = 2016;
constexpr t1_status t1_matrix_short = 2017;

// Memory.
constexpr t1_status t1_parse_subrs_memory = 3001;
constexpr t1_status t1_parse_charstrings_memory = 3002;
constexpr t1_status t1_status_point_overflow = 3013;  // a point beyond the point store's capacity
constexpr t1_status t1_status_hint_alloc = 3014;      // hint arrays could not be allocated

// The encrypted section.
constexpr t1_status t1_parse_bad_hex = 5208;  // hexadecimal section invalid or without its trailer
