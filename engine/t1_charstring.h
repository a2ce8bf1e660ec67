// Type 1 charstring decoder: runs one CharStrings entry (with its Subrs calls and accented-character
// composition) into the font's point store, its advance width and its stem hints grouped by hint replacement.
#pragma once

#include "engine/t1_font.h"
#include "engine/t1_status.h"
#include "engine/zeroed_array.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Values of the character header; the layout follows the character buffer's header values.
constexpr int t1_char_header_size = 19;
// Index of the advance width (TWidth); hsbw also stores it at t1_header_width_copy.
constexpr int t1_header_width = 8;
constexpr int t1_header_width_copy = 11;

struct t1_char_header {
    std::array<int32_t, t1_char_header_size> values{};
};

// Point store size the run allocates per font (the comparison arrays hold the same number of points).
constexpr int32_t t1_point_store_size = 30000;
// Hints and hint groups per character the run makes room for; its arrays hold one entry more. The
// costliest drawing of a full point store the format has must fit: hint replacement before every
// segment (othersubr 3 through Subr 4 and again through Subr 0, two groups a point) with stem sets
// of up to four stems, as fonts hold them (1 to 12 stems, five sets in six of 1 to 4), takes 60,000
// groups and 120,000 hints; flexes filling it take 45,000 groups (9 othersubr calls for 6 points).
// The arrays are mapped once per run and cleared only as far as characters reach them.
constexpr int32_t t1_hint_capacity = 131072;
// Numbers pushed before one operator; deeper stacks are not produced by any font tool.
constexpr int t1_operand_capacity = 256;
// Nested Subrs calls; the format allows 10, some fonts use a few more.
constexpr int t1_return_stack_size = 20;
// The work of decoding one character is bounded by what it reads and what it produces, so that
// decoding a whole font costs time linear in its bytes plus its characters times what one character
// may produce. A character may run t1_work_base tokens and t1_work_per_byte more for every byte of
// its own charstring; beyond that its outline earns t1_work_per_output for every point (the most it
// has held at once), every hint it states (and every stem of an hstem3 or vstem3, which it passes
// over) and every hint group it starts, and the base and accent of its seac, which run inside the
// composite as they run alone, earn t1_work_per_byte for each of their bytes, the two together up
// to t1_work_outline_cap. The credit per output covers the costliest way the format has of
// producing it, with every coordinate and stem a quotient of div: a call and return per segment
// costs at most 10 tokens a point, a flex in a Subr of its own (its seven moves through othersubr
// 2, the opening othersubr 1 and the closing othersubr 0) 116 tokens for 6 points and 9 hint
// groups, hint replacement through othersubr 3 and two stems before every segment 43 tokens for a
// point, two groups and two hints (7 tokens more for each more stem, which earns 16, and 19 for an
// hstem3 or vstem3, which earns 48); so a glyph that draws what it runs never reaches the bound, up
// to the point store's size. What is left is code that runs without drawing: a Subr that a
// character calls over and over, or that calls thousands of others, ends within t1_work_base tokens
// of its credit. A budget per character rather than per font keeps each character's decoding the
// same whatever else of the font was decoded before it. Every character of 198 installed fonts runs
// within its credit for bytes and outline alone, without t1_work_base.
constexpr int32_t t1_work_base = 16384;
constexpr int32_t t1_work_per_byte = 4;
constexpr int32_t t1_work_per_output = 16;
// Tokens a point may take in the costliest drawing that fills the point store: hint replacement
// before every segment, its stems and coordinates quotients of div and a call and return per
// segment, runs 29 tokens a point and 7 more for each stem (19 for an hstem3 or vstem3): 80 covers
// the four stems a point that the hint arrays hold at the full store, or an hstem3 and a vstem3
// before every segment.
constexpr int32_t t1_work_per_point_at_most = 80;
// The most an outline and a seac's parts earn together, so that no character runs more than
// t1_work_base, this and its own bytes' credit (a font of thousands of composites over one long
// base would otherwise cost its composites times the base): what the costliest drawing of a full
// point store needs, well below what a character filling the hint arrays would earn.
constexpr int64_t t1_work_outline_cap = int64_t{t1_work_per_point_at_most} * int64_t{t1_point_store_size};
// First fill index of the counter-control argument arrays; the arrays fill downward from it.
constexpr int32_t t1_othersubr_fill_start = 1000;

// Decoder options as the run passes them.
constexpr int t1_flex_off = 0;
constexpr int t1_flex_on = 1;
constexpr int t1_hint_replacement = 1;  // any other hint mode collects counter-control arguments

// Hint output of one character. Arrays are indexed by hint (type, group, position, width), by hint
// group (group_first, group_last: -1 until set) and by fill index (othersubr12, othersubr13).
// group_first and group_last are cleared to -1 a page at a time as decodings reach them: below
// prepared_groups, which after a decoding covers its groups, the one after and every hint index.
struct t1_hint_output {
    int32_t count = 0;          // hints stored
    int32_t group_counter = 0;  // current hint group
    int32_t capacity = 0;       // hints and groups usable in this decoding (set by t1_run_charstring)
    int32_t fill12 = t1_othersubr_fill_start;
    int32_t fill13 = t1_othersubr_fill_start;
    zeroed_array<int32_t> type;      // 1 horizontal stem, 2 vertical stem
    zeroed_array<int32_t> group;
    zeroed_array<int32_t> position;
    zeroed_array<int32_t> width;
    zeroed_array<int32_t> group_first;
    zeroed_array<int32_t> group_last;
    zeroed_array<int32_t> othersubr12;
    zeroed_array<int32_t> othersubr13;
    // Bookkeeping so that each decoding clears only what the previous one wrote.
    int32_t dirty_hints = 0;
    int32_t dirty_groups = 0;
    int32_t dirty_fill12 = t1_othersubr_fill_start;
    int32_t dirty_fill13 = t1_othersubr_fill_start;
    std::size_t prepared_size = 0;
    std::size_t prepared_counter_slots = 0;
    int32_t prepared_groups = 0;
};

// Makes room for capacity hints and hint groups (arrays of capacity + 1; the counter-control
// arrays hold the t1_othersubr_fill_start entries below their first fill index) in their cleared
// state.
// Returns 0, or t1_status_hint_alloc when memory runs out.
[[nodiscard]] int16_t t1_allocate_hints(t1_hint_output &hints, int32_t capacity);

// Where the decoder reads: data, the 1-based position of the next byte, the length, and what it
// runs: a charstring of the character (its own, or the base or accent of a seac) or a Subr.
struct t1_cursor {
    const uint8_t *data = nullptr;
    int32_t position = 1;
    int32_t length = 0;
    bool subr = false;  // a Subr goes back to its caller at its end; a charstring ends there
};

// One charstring token: a number, or an operator code (0-31, or 32 + the byte after an escape).
struct t1_token {
    bool is_number = false;
    int32_t number = 0;
    int32_t op = 0;
};

// Reads the token at the cursor (which must have a byte left) and moves past it. Returns 0, or
// t1_status_truncated when a number or an escape runs past the end. The decoder and the stem
// collector read charstrings through this one reader.
[[nodiscard]] int16_t t1_read_token(t1_cursor &cursor, t1_token &token);

// Collects the hstem and vstem pairs a Subr states, in order, with the two numbers before each
// operator; stops at the first truncated token.
void CollectStems(const uint8_t *bytes, int32_t length, t1_subr_stems &stems);

// Operands pushed since the last operator, a0 first. Values are kept whole (a 5-byte number, a
// quotient of div); operators take them rounded to the nearest integer, as 16-bit values.
using t1_operands = std::array<double, t1_operand_capacity>;

// Resets the character header: all 0 except value 2 = 3, value 5 = 12, value 16 = 1. Returns 0.
int t1_init_char_header(t1_char_header &header);

// Everything the decoder keeps while it runs one character: what it runs on, where it reads, the
// operands, the current point and counts, the Subrs calls, the flex state and the phases of an
// accented character. t1_run_charstring makes one per character and hands it to every operator, so
// nothing of one character reaches the next.
struct t1_decoder {
    // Takes the point store's capacity from font and builds font's Subrs and StandardEncoding lookups
    // if they are not built yet; cursor is left empty.
    t1_decoder(t1_font &font, t1_char_header &header, t1_hint_output &hints,
               const std::vector<t1_subr_stems> &stems, int flex_option, int hint_mode);

    // What the character runs on and writes to.
    t1_font &font;
    t1_char_header &header;
    t1_hint_output &hints;  // cleared and given its capacity before the run
    const std::vector<t1_subr_stems> &stems;  // the run's stem table, one entry per Subrs slot
    int flex_option;
    int hint_mode;

    // Where the decoder reads; operators that call, return or compose replace it.
    t1_cursor cursor;
    t1_operands operands{};
    int32_t operand_count = 0;  // operands pushed since the last operator
    std::array<t1_cursor, t1_return_stack_size> returns{};
    int32_t depth = 0;
    // endchar has ended the character (wherever it stood: in its charstring, in a Subr, in the
    // accent of a seac).
    bool ended = false;
    // The two complaints of hint replacement about the stem table, each said once per character:
    // a Subr tree that runs callothersubr over and over repeated them by the million.
    bool said_stem_slot = false;
    bool said_stem_number = false;
    // Work: tokens run, the bound they may reach before the credit is counted again, the credit of
    // the bytes of the character's own charstring and of its seac's parts, and the most points its
    // outline has held.
    int64_t tokens = 0;
    int64_t work_limit = 0;
    int64_t byte_credit = 0;
    int64_t part_credit = 0;
    int32_t most_points = 0;
    // Stems of hstem3 and vstem3, which state no hints here but earn as hints do.
    int64_t passed_stems = 0;

    // The current point, exact: quotients of div keep their fractions until a point is stored.
    double x = 0;
    double y = 0;
    int32_t point_count = 0;
    int32_t point_capacity = 0;
    int32_t contour_points = 0;
    int32_t contour_count = 0;
    int32_t contour_start = 0;
    int16_t closed = 1;
    uint16_t flex_counter = 0;
    int16_t flex_flag = 0;

    // Accented character: base and accent run with the return stack as the seac found it; the
    // accent's endchar ends the character.
    bool composite_running = false;
    int32_t composite_depth = 0;
    bool accent_pending = false;
    t1_cursor accent;
    double accent_x = 0;
    double accent_y = 0;
};

// Decodes stored CharStrings entry entry_index of font into font.points, publishing point and
// contour counts in font; hints go into hints (cleared first, at most hint_capacity of them).
// stems is the run's stem table, one entry per Subrs slot. Returns 0 or the first failing status.
int16_t t1_run_charstring(int32_t entry_index, t1_char_header &header, t1_font &font, int flex_option,
                          int hint_mode, const std::vector<t1_subr_stems> &stems, t1_hint_output &hints,
                          int32_t hint_capacity);

// Executes the operator with code op (0-31, or 32 + escape byte) on the decoder's operands; may
// replace its cursor (Subrs call and return, accented character). The operand count is first
// clamped to the stack (0 to t1_operand_capacity). div leaves its quotient as the top operand; the
// caller clears the operands after any other operator. Returns 0 or a status.
int16_t t1_charstring_op(t1_decoder &decoder, int32_t op);

// Clears the first six operands.
void t1_clear_args(t1_operands &operands);
