// Type 1 charstring decoder: one state record, one loop that reads numbers and operators, one switch
// that runs the operators that draw outlines and carry hints.
#include "engine/t1_charstring.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <new>

namespace {

// The font record publishes point and contour counts as 16-bit values.
constexpr int32_t max_published_count = std::numeric_limits<int16_t>::max();
// Group entries cleared to -1 at a time: one page of them.
constexpr int32_t group_clear_step = 1024;
// Slots of the counter-control argument arrays: the fill indices run below t1_othersubr_fill_start.
constexpr std::size_t counter_arg_slots = t1_othersubr_fill_start;
// Operands an operator may clear (the rest of the stack is left as it stands).
constexpr int cleared_operands = 6;
static_assert(cleared_operands <= t1_operand_capacity, "the cleared operands lie in the stack");

// Operator codes: bytes 0-31 as they are, escape n as 32 + n.
enum : int32_t {
    op_hstem = 1,
    op_vstem = 3,
    op_vmoveto = 4,
    op_rlineto = 5,
    op_hlineto = 6,
    op_vlineto = 7,
    op_rrcurveto = 8,
    op_closepath = 9,
    op_callsubr = 10,
    op_return = 11,
    op_escape = 12,
    op_hsbw = 13,
    op_endchar = 14,
    op_rmoveto = 21,
    op_hmoveto = 22,
    op_vhcurveto = 30,
    op_hvcurveto = 31,
    op_vstem3 = 32 + 1,
    op_hstem3 = 32 + 2,
    op_seac = 32 + 6,
    op_sbw = 32 + 7,
    op_div = 32 + 12,
    op_callothersubr = 32 + 16,
    op_first_unknown = 32 + 18,
    op_last_unknown = 32 + 32,
    op_setcurrentpoint = 32 + 33,
};

// Flex: the counter value at the last of the seven moves after "1 callsubr", and the value at which
// the closing "fh x y 0 callsubr" is expected.
constexpr uint16_t flex_last_move = 8;
constexpr uint16_t flex_closing = 9;

// The one token reader behind t1_read_token, kept here so that the decoder's loop inlines it.
inline int16_t next_token(t1_cursor &cursor, t1_token &token)
{
    token = t1_token{};
    if (cursor.data == nullptr || cursor.position < 1 || cursor.position > cursor.length)
        return t1_status_truncated;
    const int32_t v = cursor.data[cursor.position - 1];
    ++cursor.position;
    if (v >= 32) {
        token.is_number = true;
        if (v <= 246) {
            token.number = v - 139;
        } else if (v <= 254) {
            if (cursor.position > cursor.length)
                return t1_status_truncated;
            const int32_t w = cursor.data[cursor.position - 1];
            ++cursor.position;
            token.number = v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108;
        } else {
            if (cursor.length - cursor.position < 3)
                return t1_status_truncated;
            const uint8_t *b = cursor.data + (cursor.position - 1);
            const uint32_t bits = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
            cursor.position += 4;
            token.number = static_cast<int32_t>(bits);
        }
        return 0;
    }
    token.op = v;
    if (v == op_escape) {
        if (cursor.position > cursor.length)
            return t1_status_truncated;
        token.op = 32 + cursor.data[cursor.position - 1];
        ++cursor.position;
    }
    return 0;
}

int16_t wrap16(int64_t value)
{
    const auto low = static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu);
    return static_cast<int16_t>(low >= 0x8000u ? static_cast<int32_t>(low) - 0x10000 : static_cast<int32_t>(low));
}

// A coordinate kept in the 16-bit range as the format's integers are, fraction and all: for whole
// numbers this is exactly the low 16 bits.
double wrap16_exact(double value)
{
    constexpr double span = 65536.0;
    constexpr double half = 32768.0;
    // Nearly every coordinate is in range already, where the floor below is 0 and value comes back
    // as it is (the division by a power of two is exact); NaN takes the long way.
    const double shifted = value + half;
    if (shifted >= 0.0 && shifted < span) return value;
    // Only an operand handed in by a caller of t1_charstring_op can be NaN or infinite; it counts as 0.
    if (!std::isfinite(shifted)) return 0.0;
    return value - span * std::floor(shifted / span);
}

// A coordinate as it is stored: rounded to the nearest integer (halves upward), low 16 bits.
int16_t stored16(double value)
{
    // Whole numbers within 16 bits, nearly every coordinate, are stored as they are.
    if (value >= -32768.0 && value < 32768.0) {
        const auto whole = static_cast<int32_t>(value);
        if (whole == value) return static_cast<int16_t>(whole);
    }
    if (!std::isfinite(value)) return 0;
    // The remainder keeps the low 16 bits of any whole number, also of one beyond 64 bits.
    return wrap16(static_cast<int64_t>(std::fmod(glyphlib::round_half_up(value), 65536.0)));
}

// The one way to an operand. Operators count back from the top ("count - 2"), so a short stack
// asks for negative positions: a position outside the operands pushed, or outside the stack, gives
// nullptr. The count is within the stack (t1_charstring_op clamps a caller's count once), so
// counting back from it cannot overflow.
template <typename Decoder>
auto operand_at(Decoder &d, int32_t i) -> decltype(&d.operands[0])
{
    const int32_t pushed = std::min(d.operand_count, t1_operand_capacity);
    if (i < 0 || i >= pushed) return nullptr;
    return &d.operands[static_cast<std::size_t>(i)];
}

[[nodiscard]] bool push_operand(t1_decoder &d, double value)
{
    if (d.operand_count < 0 || d.operand_count >= t1_operand_capacity) return false;
    ++d.operand_count;
    double *slot = operand_at(d, d.operand_count - 1);
    if (slot == nullptr) return false;
    *slot = value;
    return true;
}

// An operand as operators take it: rounded to the nearest integer (halves upward), low 16 bits.
// Operands that were not pushed read as 0; operators count back from the top ("count - 2"), so
// a short stack asks for negative positions too.
int16_t arg(const t1_decoder &d, int32_t i)
{
    const double *value = operand_at(d, i);
    return value != nullptr ? stored16(*value) : 0;
}

// An operand that moves the current point: unrounded, so that the fractional moves of a contour
// add up to exactly where the font means to go (rounding each one drifts a unit off the start).
double coord(const t1_decoder &d, int32_t i)
{
    const double *value = operand_at(d, i);
    return value != nullptr ? wrap16_exact(*value) : 0.0;
}

void set_group_first(t1_hint_output &hints, int32_t index)
{
    const int32_t g = hints.group_counter;
    if (g < hints.capacity && hints.group_first[static_cast<std::size_t>(g)] == -1)
        hints.group_first[static_cast<std::size_t>(g)] = index;
}

void set_group_value(zeroed_array<int32_t> &array, const t1_hint_output &hints, int32_t value)
{
    if (hints.group_counter < hints.capacity) array[static_cast<std::size_t>(hints.group_counter)] = value;
}

[[nodiscard]] int16_t add_point(t1_decoder &d, double x, double y, int32_t code)
{
    if (d.point_count >= d.point_capacity) return t1_status_point_overflow;
    d.font.points[d.point_count] = t1_point{stored16(x), stored16(y), code};
    set_group_first(d.hints, d.point_count);
    ++d.point_count;
    ++d.contour_points;
    d.most_points = std::max(d.most_points, d.point_count);
    d.x = x;
    d.y = y;
    return 0;
}

[[nodiscard]] int16_t add_relative(t1_decoder &d, double dx, double dy, int32_t code)
{
    return add_point(d, wrap16_exact(d.x + dx), wrap16_exact(d.y + dy), code);
}

[[nodiscard]] int16_t add_curve(t1_decoder &d, double dx1, double dy1, double dx2, double dy2, double dx3,
                                double dy3)
{
    int16_t status = add_relative(d, dx1, dy1, RWB_CONTROL);
    if (status == 0) status = add_relative(d, dx2, dy2, RWB_CONTROL);
    if (status == 0) status = add_relative(d, dx3, dy3, RWB_SOFT_ANCHOR);
    return status;
}

void publish_counts(t1_font &font, int32_t point_count, int32_t contour_count)
{
    font.point_count = static_cast<int16_t>(std::min(point_count, max_published_count));
    font.contour_count = static_cast<int16_t>(std::min(contour_count, max_published_count));
}

void publish_counts(const t1_decoder &d)
{
    publish_counts(d.font, d.point_count, d.contour_count);
}

[[nodiscard]] int16_t close_contour(t1_decoder &d)
{
    // Before any point of the character there is nothing to compare the start point with.
    if (d.point_count > 0 && d.contour_start < d.point_count) {
        const t1_point last = d.font.points[d.point_count - 1];
        const t1_point start = d.font.points[d.contour_start];
        if (last.x != start.x || last.y != start.y) {
            // The closing point does not move the current point: in Type 1 the next moveto is
            // relative to the last point drawn (the dot of an "i" sits above its stem's end).
            const double x = d.x;
            const double y = d.y;
            const int16_t status = add_point(d, start.x, start.y, RWB_ANCHOR);
            if (status != 0) return status;
            d.x = x;
            d.y = y;
        }
    }
    d.contour_count = std::min(d.contour_count + 1, max_published_count);
    d.contour_points = 0;
    d.closed = 1;
    return 0;
}

[[nodiscard]] int16_t moveto(t1_decoder &d, double dx, double dy)
{
    if (d.flex_option != t1_flex_off && d.flex_counter > 0) {
        // Inside a flex the moves give the two curves' points; the first is only the reference point.
        const double x = wrap16_exact(d.x + dx);
        const double y = wrap16_exact(d.y + dy);
        d.x = x;
        d.y = y;
        switch (d.flex_counter) {
        case 1: return 0;
        case 2: case 3: case 5: case 6: return add_point(d, x, y, RWB_CONTROL);
        case 4: case 7: return add_point(d, x, y, RWB_SOFT_ANCHOR);
        // An eighth move where the closing call belongs: the flex has more points than its two curves.
        default: return t1_status_bad_flex;
        }
    }
    if (d.closed == 0) {
        if (d.contour_points < 3) {
            if (d.point_count > 0) --d.point_count;
            if (d.contour_points > 0) --d.contour_points;
        } else {
            const int16_t status = close_contour(d);
            if (status != 0) return status;
        }
    }
    d.closed = 0;
    const int16_t status = add_relative(d, dx, dy, RWB_START);
    if (status != 0) return status;
    d.contour_start = d.point_count - 1;
    return 0;
}

void set_width(t1_char_header &header, int16_t width)
{
    header.values[t1_header_width] = width;
    header.values[t1_header_width_copy] = width;
}

void side_bearing_and_width(t1_decoder &d, double sbx, double sby, int16_t width)
{
    if (!d.composite_running) {
        // The calls that led here stay: a Subr holding "hsbw return" goes back to the charstring
        // that called it, which then draws (a reset return stack left that return without a caller).
        d.x = sbx;
        d.y = sby;
        d.point_count = 0;
        d.contour_count = 0;
        d.contour_points = 0;
        set_group_value(d.hints.group_first, d.hints, 0);
        set_width(d.header, width);
    } else if (d.accent_pending) {
        // The base character of a composite: its width is the composite's.
        set_width(d.header, width);
        d.x = sbx;
        d.y = sby;
    } else {
        d.x = d.accent_x;
        d.y = d.accent_y;
    }
}

[[nodiscard]] bool subr_slot_usable(const t1_font &font, std::size_t slot, int32_t number)
{
    const t1_subr &subr = font.subrs[slot];
    return subr.data != nullptr && subr.number == number;
}

int32_t subr_slots(const t1_font &font)
{
    return static_cast<int32_t>(std::min<std::size_t>(font.subrs.size(),
                                                      static_cast<std::size_t>(std::max<int32_t>(font.subr_count, 0))));
}

// The first filled Subrs slot that holds number, or -1. In the ordered prefix that the parser found,
// slot n holds Subr n and no earlier slot can; other numbers are looked up in the font's index (a
// scan of every slot per call let a font of thousands of Subrs numbered out of order keep the
// decoder busy for minutes).
int32_t find_subr(const t1_font &font, int32_t number)
{
    const int32_t slots = subr_slots(font);
    if (number >= 0 && number < std::min(slots, font.ordered_subrs)) return number;
    if (!font.subr_index.empty()) {
        const auto hit = std::lower_bound(font.subr_index.begin(), font.subr_index.end(),
                                          std::pair<int32_t, int32_t>{number, std::numeric_limits<int32_t>::min()});
        return hit != font.subr_index.end() && hit->first == number ? hit->second : -1;
    }
    for (int32_t i = 0; i < slots; ++i)
        if (subr_slot_usable(font, static_cast<std::size_t>(i), number)) return i;
    return -1;
}

// The sorted {number, slot} pairs of the filled Subrs slots; the first slot of a number sorts first.
void build_subr_index(t1_font &font)
{
    font.subr_index.clear();
    try {
        const int32_t slots = subr_slots(font);
        for (int32_t i = 0; i < slots; ++i)
            if (font.subrs[static_cast<std::size_t>(i)].data != nullptr)
                font.subr_index.emplace_back(font.subrs[static_cast<std::size_t>(i)].number, i);
        std::sort(font.subr_index.begin(), font.subr_index.end());
    } catch (const std::exception &) {
        font.subr_index.clear();  // without memory the slots are searched one by one
    }
}

std::size_t stored_entries(const t1_font &font)
{
    return std::min(font.charstrings.size(), static_cast<std::size_t>(std::max<int16_t>(font.stored_count, 0)));
}

// The first stored entry of each StandardEncoding code: a walk of all entries per seac made fonts
// with many accented characters quadratic in their size.
void build_code_index(t1_font &font)
{
    font.entry_by_code.fill(-1);
    const std::size_t stored = stored_entries(font);
    for (std::size_t i = stored; i-- > 0;) {
        const int16_t code = font.charstrings[i].standard_code;
        if (code >= 0 && static_cast<std::size_t>(code) < font.entry_by_code.size())
            font.entry_by_code[static_cast<std::size_t>(code)] = static_cast<int32_t>(i);
    }
}

const t1_charstring_entry *entry_with_code(const t1_font &font, int32_t code)
{
    if (code < 0 || static_cast<std::size_t>(code) >= font.entry_by_code.size()) return nullptr;
    const int32_t index = font.entry_by_code[static_cast<std::size_t>(code)];
    if (index < 0 || static_cast<std::size_t>(index) >= stored_entries(font)) return nullptr;
    return &font.charstrings[static_cast<std::size_t>(index)];
}

[[nodiscard]] int16_t callsubr(t1_decoder &d)
{
    int32_t number = arg(d, 0);
    if (d.flex_option != t1_flex_off) {
        if (d.flex_counter == flex_closing) {
            // After the seventh move the next call is "fh x y 0 callsubr", which ends the flex: the
            // Subr number is the fourth operand. It closes whatever fh is; a height of 1 or 2 once
            // counted on as a move, and every moveto after it was swallowed.
            d.flex_counter = 0;
            d.flex_flag = 0;
            number = arg(d, 3);
        } else {
            if (number == 1) {
                d.flex_flag = 1;
                ++d.flex_counter;
            } else if (number == 2) {
                ++d.flex_counter;
            }
            if (d.flex_counter == flex_last_move) d.flex_counter = flex_closing;
        }
    }
    if (d.depth >= t1_return_stack_size) return t1_status_subr_depth;
    const int32_t slot = find_subr(d.font, number);
    if (slot < 0) return t1_status_no_subr;
    d.returns[static_cast<std::size_t>(d.depth)] = d.cursor;
    ++d.depth;
    const t1_subr &subr = d.font.subrs[static_cast<std::size_t>(slot)];
    d.cursor = t1_cursor{subr.data, 1, subr.length, true};
    return 0;
}

[[nodiscard]] int16_t append_hint(t1_hint_output &hints, int32_t type, int32_t position, int32_t width)
{
    if (hints.count >= hints.capacity) return t1_status_hint_overflow;
    const auto k = static_cast<std::size_t>(hints.count);
    hints.type[k] = type;
    hints.group[k] = hints.group_counter;
    hints.position[k] = position;
    hints.width[k] = width;
    ++hints.count;
    return 0;
}

void fill_range(zeroed_array<int32_t> &array, int32_t from, int32_t to, int32_t value)
{
    const auto size = static_cast<int32_t>(std::min<std::size_t>(array.size(), std::numeric_limits<int32_t>::max()));
    from = std::clamp(from, 0, size);
    to = std::clamp(to, from, size);
    std::fill(array.begin() + from, array.begin() + to, value);
}

// Clears the group arrays to -1 up to index needed (exclusive), at least a page ahead: a run makes
// room for t1_hint_capacity groups per font, and clearing them all at once touched 256 pages per
// character that most fonts never reach. Kept out of line: inlined into the operator switch, it
// made every operator dearer.
[[gnu::noinline]] void clear_group_pages(t1_hint_output &hints, int32_t needed)
{
    const auto size = static_cast<int32_t>(std::min<std::size_t>(
        std::min(hints.group_first.size(), hints.group_last.size()), std::numeric_limits<int32_t>::max()));
    needed = std::min(needed, size);
    if (needed <= hints.prepared_groups) return;
    const int32_t to = std::min(size, std::max(needed, hints.prepared_groups + group_clear_step));
    fill_range(hints.group_first, hints.prepared_groups, to, -1);
    fill_range(hints.group_last, hints.prepared_groups, to, -1);
    hints.prepared_groups = to;
}

void prepare_groups(t1_hint_output &hints, int32_t needed)
{
    if (needed > hints.prepared_groups) clear_group_pages(hints, needed);
}

[[nodiscard]] int16_t next_hint_group(t1_decoder &d)
{
    t1_hint_output &hints = d.hints;
    set_group_value(hints.group_last, hints, d.point_count - 1);
    if (hints.group_counter + 1 >= hints.capacity) return t1_status_hint_overflow;
    ++hints.group_counter;
    prepare_groups(hints, hints.group_counter + 1);
    return 0;
}

[[nodiscard]] int16_t collect_counter_args(zeroed_array<int32_t> &array, int32_t &fill, const t1_decoder &d)
{
    const int32_t n = arg(d, d.operand_count - 2);
    for (int32_t k = 0, i = d.operand_count - 3; k < n && i >= 0; ++k, --i) {
        if (fill <= 0 || fill - 1 >= static_cast<int32_t>(array.size())) return t1_status_hint_overflow;
        --fill;
        array[static_cast<std::size_t>(fill)] = arg(d, i);
    }
    return 0;
}

// Out of line, as seac below: inlined into the operator switch, their frames made every operator
// dearer.
[[nodiscard, gnu::noinline]] int16_t callothersubr(t1_decoder &d)
{
    t1_hint_output &hints = d.hints;
    const std::vector<t1_subr_stems> &stems = d.stems;
    const int32_t count = d.operand_count;
    const int32_t a0 = arg(d, 0);
    if (d.hint_mode == t1_hint_replacement) {
        // Every othersubr call, flex ones included, starts a new hint group.
        int16_t status = next_hint_group(d);
        if (status != 0) return status;
        if (a0 < 0 || a0 >= static_cast<int32_t>(stems.size())) {
            if (!d.said_stem_slot) std::fputs("ERROR: helparray[0] > ssi->num_of_subroutines\n", stdout);
            d.said_stem_slot = true;
            return 0;
        }
        const t1_subr_stems &entry = stems[static_cast<std::size_t>(a0)];
        if (entry.number != a0) {
            if (!d.said_stem_number) std::fputs("ERROR: pss->subroutine_number != helparray[0]\n", stdout);
            d.said_stem_number = true;
            return 0;
        }
        for (const auto &stem : entry.hstems)
            if ((status = append_hint(hints, 1, stem[0], stem[1])) != 0) return status;
        for (const auto &stem : entry.vstems)
            if ((status = append_hint(hints, 2, stem[0], stem[1])) != 0) return status;
        return 0;
    }
    if (a0 == 3 && arg(d, 1) == 1 && arg(d, 2) == 3) {
        const int16_t status = next_hint_group(d);
        if (status != 0) return status;
    }
    if (count < 1) return 0;
    const int32_t other = arg(d, count - 1);
    if (other == 12) return collect_counter_args(hints.othersubr12, hints.fill12, d);
    if (other == 13) return collect_counter_args(hints.othersubr13, hints.fill13, d);
    return 0;
}

// What the bytes of a seac's base or accent earn inside the composite.
int64_t part_credit(const t1_charstring_entry &part)
{
    return part.data != nullptr ? int64_t{t1_work_per_byte} * std::max(part.length, 0) : 0;
}

[[nodiscard, gnu::noinline]] int16_t seac(t1_decoder &d)
{
    // The base and accent run inside the composite; a second seac there has no place to go.
    if (d.composite_running) return t1_status_seac;
    const double adx = coord(d, 1);
    const double ady = coord(d, 2);
    const int32_t base_code = arg(d, 3);
    const int32_t accent_code = arg(d, 4);
    const t1_charstring_entry *base = entry_with_code(d.font, base_code);
    const t1_charstring_entry *accent = entry_with_code(d.font, accent_code);
    if (base == nullptr || accent == nullptr) return t1_status_seac;
    d.composite_running = true;
    d.composite_depth = d.depth;
    d.cursor = t1_cursor{base->data, 1, base->data != nullptr ? base->length : 0};
    d.accent = t1_cursor{accent->data, 1, accent->data != nullptr ? accent->length : 0};
    d.accent_pending = true;
    // The parts run inside the composite as they run alone, and earn for their bytes there too.
    d.part_credit = part_credit(*base) + part_credit(*accent);
    // The accent is placed at adx from the composite's current point; its own asb is not used.
    d.accent_x = wrap16_exact(adx + d.x);
    d.accent_y = ady;
    return 0;
}

// endchar ends the character wherever it stands, also in a Subr (a character held whole in a Subr)
// whatever calls are left behind it; only the base of a seac hands on to the accent, and the
// accent's endchar ends the composite, which a seac finishes in the format.
void endchar(t1_decoder &d)
{
    t1_hint_output &hints = d.hints;
    if (d.composite_running && d.accent_pending) {
        // The base may have ended inside its own Subrs: the accent starts from the seac's calls.
        d.cursor = d.accent;
        d.accent_pending = false;
        d.depth = d.composite_depth;
    } else {
        d.composite_running = false;
        d.accent_x = 0;
        d.accent_y = 0;
        publish_counts(d);
        d.closed = 1;
        d.ended = true;
    }
    if (hints.group_counter < hints.capacity &&
        hints.group_last[static_cast<std::size_t>(hints.group_counter)] == -1)
        hints.group_last[static_cast<std::size_t>(hints.group_counter)] = d.point_count - 1;
}

// The quotient takes the numerator's place and stays for the next operator.
[[nodiscard]] int16_t divide(t1_decoder &d)
{
    const int32_t count = d.operand_count;
    double *numerator = operand_at(d, count - 2);
    double *denominator = operand_at(d, count - 1);
    if (numerator == nullptr || denominator == nullptr || *denominator == 0.0) return t1_status_bad_div;
    const double quotient = *numerator / *denominator;
    // Kept within 32 bits so that every later rounding of an operand is well defined.
    if (!(std::fabs(quotient) <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        return t1_status_bad_div;
    *numerator = quotient;
    *denominator = 0.0;
    --d.operand_count;
    return 0;
}

void clear_hints(t1_hint_output &hints, int32_t hint_capacity)
{
    const std::size_t smallest =
        std::min({hints.type.size(), hints.group.size(), hints.position.size(), hints.width.size(),
                  hints.group_first.size(), hints.group_last.size()});
    const std::size_t counter_slots = std::min(hints.othersubr12.size(), hints.othersubr13.size());
    if (smallest != hints.prepared_size || counter_slots != hints.prepared_counter_slots) {
        std::fill(hints.type.begin(), hints.type.end(), 0);
        std::fill(hints.group.begin(), hints.group.end(), 0);
        std::fill(hints.position.begin(), hints.position.end(), 0);
        std::fill(hints.width.begin(), hints.width.end(), 0);
        hints.prepared_groups = 0;
        std::fill(hints.othersubr12.begin(), hints.othersubr12.end(), 0);
        std::fill(hints.othersubr13.begin(), hints.othersubr13.end(), 0);
        hints.prepared_size = smallest;
        hints.prepared_counter_slots = counter_slots;
    } else {
        // Only what the previous decoding wrote needs clearing; the rest is still clear.
        fill_range(hints.type, 0, hints.dirty_hints, 0);
        fill_range(hints.group, 0, hints.dirty_hints, 0);
        fill_range(hints.position, 0, hints.dirty_hints, 0);
        fill_range(hints.width, 0, hints.dirty_hints, 0);
        fill_range(hints.group_first, 0, hints.dirty_groups, -1);
        fill_range(hints.group_last, 0, hints.dirty_groups, -1);
        fill_range(hints.othersubr12, hints.dirty_fill12, t1_othersubr_fill_start, 0);
        fill_range(hints.othersubr13, hints.dirty_fill13, t1_othersubr_fill_start, 0);
    }
    hints.capacity = static_cast<int32_t>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max(hint_capacity, 0)),
                              std::min({hints.type.size(), hints.group.size(), hints.position.size(),
                                        hints.width.size(), hints.group_first.size(), hints.group_last.size()})));
    hints.count = 0;
    hints.group_counter = 0;
    hints.fill12 = t1_othersubr_fill_start;
    hints.fill13 = t1_othersubr_fill_start;
    prepare_groups(hints, 1);
}

void note_written_hints(t1_hint_output &hints)
{
    // What a reader of this decoding may look at: its groups, the one after, and (as the hint
    // listing does) every hint index.
    prepare_groups(hints, std::max(hints.group_counter + 2, hints.count + 1));
    hints.dirty_hints = hints.count;
    hints.dirty_groups = std::min(hints.group_counter + 1, hints.capacity);
    hints.dirty_fill12 = hints.fill12;
    hints.dirty_fill13 = hints.fill13;
}

[[nodiscard]] int16_t return_to_caller(t1_decoder &d)
{
    // Only a Subr has a caller: a base or accent that returns would resume the Subr that holds
    // its seac in the middle of the composite.
    if (d.depth <= 0 || !d.cursor.subr) return t1_status_return_underflow;
    --d.depth;
    d.cursor = d.returns[static_cast<std::size_t>(d.depth)];
    return 0;
}

// The operator switch behind t1_charstring_op, inlined into the decoder's loop.
inline int16_t run_operator(t1_decoder &d, int32_t op)
{
    const auto a = [&d](int32_t i) { return arg(d, i); };
    const auto c = [&d](int32_t i) { return coord(d, i); };
    switch (op) {
    case op_hstem: return append_hint(d.hints, 1, a(0), a(1));
    case op_vstem: return append_hint(d.hints, 2, a(0), a(1));
    case op_vmoveto: return moveto(d, 0, c(0));
    case op_rmoveto: return moveto(d, c(0), c(1));
    case op_hmoveto: return moveto(d, c(0), 0);
    case op_rlineto: return add_relative(d, c(0), c(1), RWB_ANCHOR);
    case op_hlineto: return add_relative(d, c(0), 0, RWB_ANCHOR);
    case op_vlineto: return add_relative(d, 0, c(0), RWB_ANCHOR);
    case op_rrcurveto: return add_curve(d, c(0), c(1), c(2), c(3), c(4), c(5));
    case op_vhcurveto: return add_curve(d, 0, c(0), c(1), c(2), c(3), 0);
    case op_hvcurveto: return add_curve(d, c(0), 0, c(1), c(2), 0, c(3));
    case op_closepath: return close_contour(d);
    case op_callsubr: return callsubr(d);
    case op_return: return return_to_caller(d);
    case op_hsbw: side_bearing_and_width(d, c(0), 0, a(1)); return 0;
    case op_sbw: side_bearing_and_width(d, c(0), c(1), a(2)); return 0;
    case op_endchar: endchar(d); return 0;
    case op_seac: return seac(d);
    case op_div: return divide(d);
    case op_callothersubr: return callothersubr(d);
    case op_vstem3:
    case op_hstem3:
        // Three stems each, passed over as hints but counted in the outline's credit.
        d.passed_stems += 3;
        return 0;
    default:
        if ((op >= op_first_unknown && op <= op_last_unknown) || op > op_setcurrentpoint)
            return t1_status_unknown_op;
        // dotsection, pop, setcurrentpoint and the reserved codes draw nothing.
        return 0;
    }
}

// The bound the character's tokens may reach now, from its credit for its own bytes, for its
// outline (the points it has held at most, its hints, the stems of its hstem3 and vstem3 and its
// hint groups) and for its seac's parts.
int64_t work_allowed(const t1_decoder &d)
{
    const int64_t outputs = int64_t{d.most_points} + int64_t{std::max(d.hints.count, 0)} + d.passed_stems +
                            int64_t{std::max(d.hints.group_counter, 0)};
    return t1_work_base + d.byte_credit +
           std::min(d.part_credit + int64_t{t1_work_per_output} * outputs, t1_work_outline_cap);
}

// Reads numbers and runs operators from the decoder's cursor until the character ends (endchar, or
// the end of its charstring) or an operator fails; returns 0 or that status.
[[nodiscard]] int16_t run(t1_decoder &d)
{
    int16_t status = 0;
    while (status == 0 && !d.ended) {
        if (d.cursor.position > d.cursor.length) {
            // A Subr that runs off its end goes back to its caller as if it ended in return:
            // ending the whole character there lost its outline without a word. The character's
            // own charstring, and the base or accent of a composite, end the decoding by ending.
            // What the cursor runs decides, not the depth: the base or accent of a seac held in a
            // Subr runs with that Subr's call still on the return stack.
            if (!d.cursor.subr) break;
            status = return_to_caller(d);
            continue;
        }
        // The credit only grows, so it is counted again only when the tokens reach the last count.
        if (++d.tokens > d.work_limit) {
            d.work_limit = work_allowed(d);
            if (d.tokens > d.work_limit) {
                status = t1_status_work_budget;
                break;
            }
        }
        t1_token token;
        status = next_token(d.cursor, token);
        if (status != 0)
            break;
        if (token.is_number) {
            // Kept whole so that a large numerator of div keeps its value; operators take the low 16 bits.
            if (!push_operand(d, token.number)) {
                status = t1_status_operand_overflow;
                break;
            }
            continue;
        }
        status = run_operator(d, token.op);
        if (token.op != op_div) {
            t1_clear_args(d.operands);
            d.operand_count = 0;
        }
    }
    return status;
}

}  // namespace

int16_t t1_allocate_hints(t1_hint_output &hints, int32_t capacity)
{
    const auto size = static_cast<std::size_t>(std::max(capacity, 0)) + 1;
    try {
        for (auto *array : {&hints.type, &hints.group, &hints.position, &hints.width, &hints.group_first,
                            &hints.group_last})
            *array = zeroed_array<int32_t>(size);
        // The counter-control arguments fill downward from t1_othersubr_fill_start, whatever the
        // capacity: arrays of the capacity's size only cost the run their mapping.
        for (auto *array : {&hints.othersubr12, &hints.othersubr13})
            *array = zeroed_array<int32_t>(counter_arg_slots);
    } catch (const std::exception &) {
        return t1_status_hint_alloc;
    }
    // In their cleared state already (the group arrays as far as prepared): nothing is left for a
    // decoding to clear.
    hints.prepared_size = size;
    hints.prepared_counter_slots = counter_arg_slots;
    hints.prepared_groups = 0;
    hints.dirty_hints = 0;
    hints.dirty_groups = 0;
    hints.dirty_fill12 = t1_othersubr_fill_start;
    hints.dirty_fill13 = t1_othersubr_fill_start;
    clear_hints(hints, capacity);
    note_written_hints(hints);
    return 0;
}

int t1_init_char_header(t1_char_header &header)
{
    header.values.fill(0);
    header.values[2] = 3;
    header.values[5] = 12;
    header.values[16] = 1;
    return 0;
}

void t1_clear_args(t1_operands &operands)
{
    std::fill(operands.begin(), operands.begin() + cleared_operands, 0.0);
}

t1_decoder::t1_decoder(t1_font &font, t1_char_header &header, t1_hint_output &hints,
                       const std::vector<t1_subr_stems> &stems, int flex_option, int hint_mode)
    : font(font), header(header), hints(hints), stems(stems), flex_option(flex_option), hint_mode(hint_mode)
{
    point_capacity = font.points != nullptr ? std::clamp(font.point_capacity, 0, max_published_count) : 0;
    if (!font.lookups_ready) {
        build_subr_index(font);
        build_code_index(font);
        font.lookups_ready = true;
    }
}

int16_t t1_charstring_op(t1_decoder &decoder, int32_t op)
{
    // A caller sets the count itself: one beyond the stack is the full stack, one below zero none.
    decoder.operand_count = std::clamp(decoder.operand_count, 0, t1_operand_capacity);
    return run_operator(decoder, op);
}

int16_t t1_run_charstring(int32_t entry_index, t1_char_header &header, t1_font &font, int flex_option,
                          int hint_mode, const std::vector<t1_subr_stems> &stems, t1_hint_output &hints,
                          int32_t hint_capacity)
{
    clear_hints(hints, hint_capacity);
    if (entry_index < 0 || static_cast<std::size_t>(entry_index) >= stored_entries(font)) {
        publish_counts(font, 0, 0);
        note_written_hints(hints);
        return t1_status_no_entry;
    }
    // A record of its own for each character: nothing of the previous one (a failure inside a
    // composite, a missing endchar) may leak into it.
    t1_decoder decoder(font, header, hints, stems, flex_option, hint_mode);
    const t1_charstring_entry &entry = font.charstrings[static_cast<std::size_t>(entry_index)];
    decoder.cursor = t1_cursor{entry.data, 1, entry.data != nullptr ? entry.length : 0};
    decoder.byte_credit = int64_t{t1_work_per_byte} * std::max(decoder.cursor.length, 0);
    decoder.work_limit = work_allowed(decoder);
    const int16_t status = run(decoder);
    font.tokens_run += decoder.tokens;
    publish_counts(decoder);
    note_written_hints(hints);
    return status;
}

int16_t t1_read_token(t1_cursor &cursor, t1_token &token)
{
    return next_token(cursor, token);
}

void CollectStems(const uint8_t *bytes, int32_t length, t1_subr_stems &stems)
{
    if (bytes == nullptr || length <= 0)
        return;
    // Counted first, so that each list is allocated once at its size: grown stem by stem, the
    // lists of a font's thousand Subrs took thousands of allocations and a good part of the heap.
    std::size_t hstems = 0;
    std::size_t vstems = 0;
    t1_token token;
    for (t1_cursor counter{bytes, 1, length};
         counter.position <= counter.length && next_token(counter, token) == 0;) {
        hstems += !token.is_number && token.op == op_hstem;
        vstems += !token.is_number && token.op == op_vstem;
    }
    stems.hstems.reserve(stems.hstems.size() + hstems);
    stems.vstems.reserve(stems.vstems.size() + vstems);
    t1_cursor cursor{bytes, 1, length};
    int32_t older = 0;
    int32_t newer = 0;
    while (cursor.position <= cursor.length && next_token(cursor, token) == 0) {
        if (token.is_number) {
            older = newer;
            newer = token.number;
        } else if (token.op == op_hstem) {
            stems.hstems.push_back({older, newer});
        } else if (token.op == op_vstem) {
            stems.vstems.push_back({older, newer});
        }
    }
}
