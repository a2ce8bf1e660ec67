// CFF writer: glyph collection through the callbacks, Type 2 and DICT number encoding, and the
// layout of a bare CFF with every offset in the fixed five-byte form, so that DICT sizes do not
// depend on the offsets they hold.
#include "opentype/cff_writer.h"
#include "opentype/cff_operators.h"
#include "opentype/cff_private_fields.h"
#include "opentype/cff_standard_strings.h"
#include "opentype/cff_top_fields.h"
#include "opentype/mem_stream.h"
#include "opentype/type2_charstring.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <new>
#include <string_view>

namespace {

using bytes_t = std::vector<uint8_t>;

// Stem pairs per stem operator: with a width in front they stay below the argument stack limit.
constexpr int stem_pairs_per_op = (type2_max_args - 1) / 2;
// Glyphs a CFF can hold: CharStrings count and glyph ids are 16-bit.
constexpr std::size_t max_glyphs = 65535;
// Strings a CFF can name: string ids are 16-bit, the first 391 predefined.
constexpr std::size_t max_custom_strings = 65535 - cff_standard_string_count;
// Fixed-point scale of Type 2 operands that are not integers (16.16).
constexpr double fixed_scale = 65536.0;

// The context comes from direct_ctx, which cffwrite_new sets on the writer's own table. A caller
// that copies the table has to keep that pointer, or the callbacks lose their writer.
cffwrite_ctx *writer_of(glyph_callbacks *cb) { return static_cast<cffwrite_ctx *>(cb->direct_ctx); }

// Appends one operation to the glyph being collected. These callbacks return nothing to the
// caller, so a failure is kept in error; from then on operations are dropped, and
// cffwrite_end_font reports the code.
void record(glyph_callbacks *cb, const cffwrite_op &op)
{
    cffwrite_ctx *w = writer_of(cb);
    if (w->error != 0)
        return;
    try {
        w->current.ops.push_back(op);
    } catch (const std::exception &) {
        w->error = cff_err_no_memory;
    }
}

int glyph_beg(glyph_callbacks *cb, glyph_info *info)
{
    cb->info = info;
    cffwrite_ctx *w = writer_of(cb);
    // Starting from a fresh glyph discards whatever is left of one that was begun but not ended.
    w->current = cffwrite_glyph{};
    // Without glyph info the name, cid and fd keep the defaults of a new cffwrite_glyph.
    if (info != nullptr) {
        if (info->name != nullptr) {
            w->current.name = info->name;
            w->current.has_name = true;
        }
        w->current.cid = info->cid;
        w->current.fd = info->fd;
    }
    return glyph_continue;
}

// Only stores the advance. Whether it is written depends on the private dictionary's default and
// nominal widths, which encode_glyph consults once the font ends.
void glyph_width(glyph_callbacks *cb, float advance)
{
    cffwrite_ctx *w = writer_of(cb);
    w->current.has_width = true;
    w->current.width = advance;
}

void glyph_point(glyph_callbacks *cb, cffwrite_op::kind_t kind, float x, float y)
{
    cffwrite_op op;
    op.kind = kind;
    op.args[0] = x;
    op.args[1] = y;
    record(cb, op);
}

void glyph_move(glyph_callbacks *cb, float x, float y) { glyph_point(cb, cffwrite_op::move, x, y); }
void glyph_line(glyph_callbacks *cb, float x, float y) { glyph_point(cb, cffwrite_op::line, x, y); }

// The points are kept absolute, as they come in; the relative steps of a charstring are computed
// in encode_glyph, where rounding can be taken into account.
void glyph_curve(glyph_callbacks *cb, float x1, float y1, float x2, float y2, float x3, float y3)
{
    cffwrite_op op;
    op.kind = cffwrite_op::curve;
    op.args = {x1, y1, x2, y2, x3, y3};
    record(cb, op);
}

void glyph_stem(glyph_callbacks *cb, int flags, float edge0, float edge1)
{
    // Restated stems of a mask are written by the mask itself.
    if ((flags & (glyph_stem_hintmask | glyph_stem_cntrmask)) != 0)
        return;
    cffwrite_op op;
    op.kind = cffwrite_op::stem;
    // The whole flag word is stored; encode_glyph later tests its vertical bit to choose between
    // the horizontal and vertical stem operators.
    op.code = flags;
    op.args[0] = edge0;
    op.args[1] = edge1;
    record(cb, op);
}

void glyph_flex(glyph_callbacks *cb, float depth, float x1, float y1, float x2, float y2, float x3, float y3,
                float x4, float y4, float x5, float y5, float x6, float y6)
{
    cffwrite_op op;
    op.kind = cffwrite_op::flex;
    // The depth sits in args[0] and the six points in args[1] to args[12]. encode_glyph relies on
    // this order, because the operator wants the depth after the points.
    op.args = {depth, x1, y1, x2, y2, x3, y3, x4, y4, x5, y5, x6, y6};
    record(cb, op);
}

// Records hintmask and cntrmask and ignores other operators. The mask bytes arrive one per float,
// and args[0] of the recorded operation holds their count, so byte i is found at args[i + 1].
void glyph_genop(glyph_callbacks *cb, int count, const float *args, int op_code)
{
    // A mask holds one bit per declared stem.
    constexpr int max_mask_bytes = type2_max_stems / 8;
    if ((op_code != t2_hintmask && op_code != t2_cntrmask) || count < 0 || count > max_mask_bytes || args == nullptr)
        return;
    cffwrite_op op;
    op.kind = cffwrite_op::mask;
    op.code = op_code;
    op.args[0] = static_cast<float>(count);
    for (int i = 0; i < count; ++i)
        op.args[static_cast<std::size_t>(i + 1)] = args[i];
    record(cb, op);
}

// Closes the glyph and moves it into the font's list; its position there is its glyph id. After an
// earlier error the glyph is not added, so a glyph with lost operations does not reach the list.
void glyph_end(glyph_callbacks *cb)
{
    cb->info = nullptr;
    cffwrite_ctx *w = writer_of(cb);
    if (w->error != 0)
        return;
    try {
        // The count is checked before adding, which keeps glyph ids and the INDEX count within 16
        // bits further on.
        if (w->glyphs.size() >= max_glyphs) {
            w->error = cff_err_limit;
            return;
        }
        w->glyphs.push_back(std::move(w->current));
        w->current = cffwrite_glyph{};
    } catch (const std::exception &) {
        w->error = cff_err_no_memory;
    }
}

glyph_callbacks make_writer_callbacks()
{
    glyph_callbacks cb;
    cb.beg = glyph_beg;
    cb.width = glyph_width;
    cb.move = glyph_move;
    cb.line = glyph_line;
    cb.curve = glyph_curve;
    cb.stem = glyph_stem;
    cb.flex = glyph_flex;
    cb.genop = glyph_genop;
    cb.end = glyph_end;
    return cb;
}

// ---------------------------------------------------------------------------------------------
// Number encodings.

bool is_integer(double v) { return v == std::floor(v) && std::fabs(v) < 2147483648.0; }

// Picks the shortest integer form that fits. One byte covers -107 to 107, so 100 becomes 239. Two
// bytes reach 1131 either way: 1000 gives 892 after subtracting 108, hence 250 and 124, and -1000
// gives 254 and 124. Larger values take three or five bytes.
void put_dict_int(bytes_t &out, int32_t i)
{
    if (i >= -107 && i <= 107) {
        out.push_back(static_cast<uint8_t>(i + 139));
    } else if (i >= 108 && i <= 1131) {
        out.push_back(static_cast<uint8_t>((i - 108) / 256 + 247));
        out.push_back(static_cast<uint8_t>((i - 108) % 256));
    } else if (i >= -1131 && i <= -108) {
        out.push_back(static_cast<uint8_t>((-i - 108) / 256 + 251));
        out.push_back(static_cast<uint8_t>((-i - 108) % 256));
    } else if (i >= -32768 && i <= 32767) {
        out.push_back(dict_shortint);
        // High byte first; masking the two's complement value keeps the sign, so -2000 is written
        // as F8 30.
        out.push_back(static_cast<uint8_t>((i >> 8) & 0xFF));
        out.push_back(static_cast<uint8_t>(i & 0xFF));
    } else {
        const auto u = static_cast<uint32_t>(i);
        out.push_back(dict_longint);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
    }
}

// A Type 2 operand; returns the value as a reader will decode it, so positions do not drift.
double put_t2_number(bytes_t &out, double v)
{
    if (is_integer(v) && v >= -32768.0 && v <= 32767.0) {
        // In the 16-bit range a charstring integer is coded as a DICT integer is.
        const auto i = static_cast<int32_t>(v);
        put_dict_int(out, i);
        return i;
    }
    // The fraction is rounded to 1/65536: 0.1 becomes 6554, which is read back as about 0.100006.
    // That value is returned instead of 0.1.
    const double scaled = std::round(v * fixed_scale);
    // Clamping before the cast keeps it within int32_t; a step of 40000 is written as just under
    // 32768, and the returned value tells the caller how far the position really moved.
    const auto fixed = static_cast<int32_t>(std::fmax(std::fmin(scaled, 2147483647.0), -2147483648.0));
    const auto u = static_cast<uint32_t>(fixed);
    out.push_back(t2_fixed);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
    return fixed / fixed_scale;
}

// Offsets always take five bytes, so a DICT's size is known before the offsets are.
void put_dict_offset(bytes_t &out, std::size_t value)
{
    // Written in the five-byte form even when a shorter one would fit: an offset of 0 in the first
    // pass takes as much room as the real one in the second.
    const auto u = static_cast<uint32_t>(value);
    out.push_back(dict_longint);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
}

// A real operand in the nibble form: the shortest decimal text that reads back as the value.
void put_dict_real(bytes_t &out, double v)
{
    char text[40] = {0};
    // Seventeen significant digits are enough to restore any finite double, so the loop ends with
    // an exact text by then. The longest such text has 24 characters and fits the buffer.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, v);
        if (std::strtod(text, nullptr) == v)
            break;
    }
    std::vector<uint8_t> nibbles;
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c >= '0' && *c <= '9')
            nibbles.push_back(static_cast<uint8_t>(*c - '0'));
        else if (*c == '.')
            nibbles.push_back(0xa);
        else if (*c == '-')
            nibbles.push_back(0xe);
        else if (*c == 'e' || *c == 'E') {
            // An exponent with its minus sign is a single nibble, so the sign is skipped here.
            // 0.00005 prints as 5e-05 and gives the nibbles 5 c 0 5 f.
            if (c[1] == '-') {
                nibbles.push_back(0xc);
                ++c;
            } else {
                nibbles.push_back(0xb);
                // The format has no nibble for a plus sign, so it is dropped.
                if (c[1] == '+')
                    ++c;
            }
        }
    }
    // The end nibble is required; a second one fills the last byte when the count is odd. 0.001
    // gives 0 a 0 0 1 f and needs no filler, while 5e-05 ends in ff.
    nibbles.push_back(0xf);
    if (nibbles.size() % 2 != 0)
        nibbles.push_back(0xf);
    out.push_back(dict_real);
    for (std::size_t i = 0; i < nibbles.size(); i += 2)
        out.push_back(static_cast<uint8_t>((nibbles[i] << 4) | nibbles[i + 1]));
}

void put_dict_number(bytes_t &out, double v)
{
    // Integers of magnitude 2147483648 and above fail is_integer and go out as reals, so the cast
    // stays in range.
    if (is_integer(v))
        put_dict_int(out, static_cast<int32_t>(v));
    else
        put_dict_real(out, v);
}

// Operators from dict_escaped upwards take two bytes, the escape and then the remainder. The
// operands must already be in the buffer, since a DICT puts them before their operator.
void put_dict_op(bytes_t &out, uint16_t op)
{
    if (op >= dict_escaped) {
        out.push_back(cff_escape);
        out.push_back(static_cast<uint8_t>(op - dict_escaped));
    } else {
        out.push_back(static_cast<uint8_t>(op));
    }
}

// Builds an INDEX: count, offset size, one more offset than there are items, then the data. Items
// of 3 and 4 bytes give the offsets 1, 4 and 8 of one byte each, 13 bytes in all. The item count
// has to fit 16 bits.
bytes_t make_index(const std::vector<bytes_t> &items)
{
    bytes_t out;
    out.push_back(static_cast<uint8_t>(items.size() >> 8));
    out.push_back(static_cast<uint8_t>(items.size() & 0xFF));
    // An empty INDEX is the two-byte count alone, with no offset size or offsets after it.
    if (items.empty())
        return out;
    // Offsets count from the byte before the data, so the first is 1 and total ends up as the last
    // and largest offset.
    std::size_t total = 1;
    for (const bytes_t &item : items)
        total += item.size();
    uint8_t off_size = 1;
    // Takes the fewest bytes that hold the last offset: 255 still fits one byte, 256 needs two.
    while (off_size < 4 && total >= (std::size_t{1} << (8 * off_size)))
        ++off_size;
    out.push_back(off_size);
    std::size_t offset = 1;
    auto put_offset = [&](std::size_t v) {
        for (int k = off_size - 1; k >= 0; --k)
            out.push_back(static_cast<uint8_t>((v >> (8 * k)) & 0xFF));
    };
    put_offset(offset);
    for (const bytes_t &item : items) {
        offset += item.size();
        put_offset(offset);
    }
    for (const bytes_t &item : items)
        out.insert(out.end(), item.begin(), item.end());
    return out;
}

// ---------------------------------------------------------------------------------------------
// Charstrings.

struct t2_encoder {
    bytes_t out;
    // The current point as a reader will have computed it, including the rounding of the steps
    // written so far.
    double x = 0.0;
    double y = 0.0;

    void op(int code)
    {
        if (code >= t2_escaped) {
            out.push_back(cff_escape);
            code -= t2_escaped;
        }
        out.push_back(static_cast<uint8_t>(code));
    }
    // Pushes the step from the current point to (to_x, to_y) and moves there.
    void step(double to_x, double to_y)
    {
        // Adding the decoded step instead of setting x to to_x lets the next step make up for the
        // rounding error, so errors do not pile up along the outline.
        x += put_t2_number(out, to_x - x);
        y += put_t2_number(out, to_y - y);
    }
};

// Turns a recorded glyph into a Type 2 charstring in two sweeps: first all stems, wherever they
// were recorded, then masks and drawing operations in order. The private dictionary must be the
// one the glyph's font dictionary is written with, as the width is coded against it.
bytes_t encode_glyph(const cffwrite_glyph &glyph, const cff_private &priv)
{
    t2_encoder e;
    // A width equal to the default is left out, which is how a reader recognises it. With default
    // 500 and nominal 550, a width of 600 is written as 50 and a width of 500 not at all.
    bool width_pending = glyph.has_width && glyph.width != priv.default_width_x;
    auto put_width = [&] {
        if (width_pending)
            (void)put_t2_number(e.out, glyph.width - priv.nominal_width_x);
        width_pending = false;
    };
    // Both values need a full pass before anything is written: a mask anywhere in the glyph
    // changes the stem operators, and the number of stems sets the length of each mask.
    bool has_mask = false;
    int stems = 0;
    for (const cffwrite_op &op : glyph.ops) {
        has_mask = has_mask || op.kind == cffwrite_op::mask;
        stems += op.kind == cffwrite_op::stem ? 1 : 0;
    }
    // Stems in their declared order, one operator per run of one direction.
    for (std::size_t i = 0; i < glyph.ops.size();) {
        if (glyph.ops[i].kind != cffwrite_op::stem) {
            ++i;
            continue;
        }
        const bool vertical = (glyph.ops[i].code & glyph_stem_vertical) != 0;
        // The width has to be the first number in the charstring, ahead of the first operator's
        // own arguments. put_width clears its flag, so later calls add nothing.
        put_width();
        // Each stem operator measures its first edge from 0 again, so the running edge restarts
        // for every run, also when a long run is split at stem_pairs_per_op.
        double edge = 0.0;
        int pairs = 0;
        for (; i < glyph.ops.size() && glyph.ops[i].kind == cffwrite_op::stem &&
               ((glyph.ops[i].code & glyph_stem_vertical) != 0) == vertical && pairs < stem_pairs_per_op;
             ++i, ++pairs) {
            // Edges become differences from the previous edge: 10, 30, 50, 70 is written as 10 20
            // 20 20. As with points, the decoded value is added, so rounding does not build up.
            edge += put_t2_number(e.out, glyph.ops[i].args[0] - edge);
            edge += put_t2_number(e.out, glyph.ops[i].args[1] - edge);
        }
        // The hm operators announce that masks follow. Both directions switch together when the
        // glyph has any mask.
        e.op(vertical ? (has_mask ? t2_vstemhm : t2_vstem) : (has_mask ? t2_hstemhm : t2_hstem));
    }
    for (const cffwrite_op &op : glyph.ops) {
        switch (op.kind) {
        case cffwrite_op::stem:
            break;
        case cffwrite_op::mask: {
            // A mask without stems selects nothing; its byte count would be 0 anyway.
            if (stems == 0)
                break;
            // No width is needed here: a mask is written only when stems exist, and the sweep
            // above has then already put the width in front of them.
            e.op(op.code);
            const int count = std::min(static_cast<int>(op.args[0]), (stems + 7) / 8);
            // The mask bytes carry no length of their own, so a reader takes exactly as many as
            // the stem count demands. Nine stems need two bytes: a one-byte mask is filled up with
            // 0, and bytes beyond the second are dropped.
            for (int k = 0; k < (stems + 7) / 8; ++k)
                e.out.push_back(k < count ? static_cast<uint8_t>(op.args[static_cast<std::size_t>(k + 1)]) : 0);
            break;
        }
        case cffwrite_op::move:
            // In a glyph without stems the first move carries the width.
            put_width();
            e.step(op.args[0], op.args[1]);
            e.op(t2_rmoveto);
            break;
        case cffwrite_op::line:
            e.step(op.args[0], op.args[1]);
            e.op(t2_rlineto);
            break;
        case cffwrite_op::curve:
            for (std::size_t k = 0; k < 6; k += 2)
                e.step(op.args[k], op.args[k + 1]);
            e.op(t2_rrcurveto);
            break;
        case cffwrite_op::flex:
            for (std::size_t k = 1; k < 13; k += 2)
                e.step(op.args[k], op.args[k + 1]);
            (void)put_t2_number(e.out, op.args[0]);
            e.op(t2_flex);
            break;
        }
    }
    // A glyph without stems or moves, such as a space, still has its width pending; it then goes
    // in front of endchar.
    put_width();
    e.op(t2_endchar);
    // The buffer is a member of a local object, so without the explicit move it would be copied.
    return std::move(e.out);
}

// ---------------------------------------------------------------------------------------------
// Dictionaries and layout.

struct string_table {
    std::map<std::string, uint16_t> ids;
    std::vector<bytes_t> custom;

    // Finds or assigns the id of a string: predefined strings first, then those already added,
    // then a new entry. The first custom string gets 391, the next 392. The same text keeps its id
    // on later calls, which the second dictionary pass depends on. False means the ids have run
    // out.
    [[nodiscard]] bool sid(const std::string &text, uint16_t &id)
    {
        const int32_t standard = cff_standard_sid(text);
        if (standard >= 0) {
            id = static_cast<uint16_t>(standard);
            return true;
        }
        auto hit = ids.find(text);
        if (hit != ids.end()) {
            id = hit->second;
            return true;
        }
        if (custom.size() >= max_custom_strings)
            return false;
        // The id follows from the position in custom, so entries must not be reordered or removed
        // once an id has been handed out.
        id = static_cast<uint16_t>(cff_standard_string_count + custom.size());
        ids.emplace(text, id);
        custom.emplace_back(text.begin(), text.end());
        return true;
    }
};

// Writes each value as the difference from the one before: 10, 20, 35 becomes 10 10 15. An empty
// array leaves out the operator as well.
void put_delta_array(bytes_t &out, const std::vector<double> &values, uint16_t op)
{
    if (values.empty())
        return;
    double previous = 0.0;
    for (double v : values) {
        put_dict_number(out, v - previous);
        previous = v;
    }
    put_dict_op(out, op);
}

void put_optional(bytes_t &out, const cff_number &n, uint16_t op)
{
    if (!n.present)
        return;
    put_dict_number(out, n.value);
    put_dict_op(out, op);
}

void put_private_field(bytes_t &out, const cff_private_field &field, const cff_private &p)
{
    if (field.array != nullptr) {
        put_delta_array(out, p.*field.array, field.op);
    } else if (field.optional != nullptr) {
        // Exactly one member pointer is followed per field, tested in this order; a width of 0 is
        // left out, as that is the value a reader assumes.
        put_optional(out, p.*field.optional, field.op);
    } else if (field.width != nullptr && p.*field.width != 0.0) {
        put_dict_number(out, p.*field.width);
        put_dict_op(out, field.op);
    }
}

bytes_t private_dict(const cff_private &p)
{
    bytes_t out;
    for (const cff_private_field &field : cff_private_fields)
        put_private_field(out, field, p);
    return out;
}

// Where the parts of the font start; filled in the second pass.
struct layout {
    std::size_t charset = 0;
    std::size_t fd_select = 0;
    std::size_t charstrings = 0;
    std::size_t fd_array = 0;
    // Empty during the first dictionary pass; afterwards one offset per private dictionary, in the
    // order of the font dictionaries.
    std::vector<std::size_t> privates;
};

void put_dict_numbers(bytes_t &out, const double *values, std::size_t count, uint16_t op)
{
    for (std::size_t i = 0; i < count; ++i)
        put_dict_number(out, values[i]);
    put_dict_op(out, op);
}

// Writes one field of the table according to its kind. Leaving a field out counts as success;
// false means that a string could not be given an id.
[[nodiscard]] bool put_top_field(bytes_t &out, const cff_top_field &field, const cff_top_dict &top,
                                 string_table &strings)
{
    if (field.cid_only && !top.cid)
        return true;
    switch (field.kind) {
    case cff_top_kind::ros: {
        if (!top.cid)
            return true;
        uint16_t registry = 0;
        uint16_t ordering = 0;
        if (!strings.sid(top.strings[cff_str_registry].text, registry) ||
            !strings.sid(top.strings[cff_str_ordering].text, ordering))
            return false;
        put_dict_int(out, registry);
        put_dict_int(out, ordering);
        // The operator takes three operands, so the Supplement must follow the two string ids
        // directly.
        put_dict_numbers(out, &(top.*field.number), 1, field.op);
        return true;
    }
    case cff_top_kind::text: {
        const cff_string &s = top.strings[field.text];
        if (!s.present)
            return true;
        uint16_t id = 0;
        if (!strings.sid(s.text, id))
            return false;
        put_dict_int(out, id);
        put_dict_op(out, field.op);
        return true;
    }
    case cff_top_kind::number:
        // An absent number is read as the default, so nothing is lost by leaving it out. An
        // underline position of -100 disappears, while 0 is written.
        if (top.*field.number != field.default_value)
            put_dict_numbers(out, &(top.*field.number), 1, field.op);
        return true;
    case cff_top_kind::number_always:
        put_dict_numbers(out, &(top.*field.number), 1, field.op);
        return true;
    case cff_top_kind::optional:
        put_optional(out, top.*field.optional, field.op);
        return true;
    case cff_top_kind::bbox:
        put_dict_numbers(out, (top.*field.bbox).data(), (top.*field.bbox).size(), field.op);
        return true;
    case cff_top_kind::matrix:
        if (top.*field.matrix_given)
            put_dict_numbers(out, (top.*field.matrix).data(), (top.*field.matrix).size(), field.op);
        return true;
    }
    return false;
}

[[nodiscard]] bool top_dict(const cff_top_dict &top, string_table &strings, const layout &at,
                            const std::vector<bytes_t> &privates, bytes_t &out)
{
    // The same buffer is filled in both passes, so the bytes of the first must go.
    out.clear();
    for (const cff_top_field &field : cff_top_fields)
        if (!put_top_field(out, field, top, strings))
            return false;
    // A CID-keyed font refers to its font dictionaries here, and each of those points to its own
    // private dictionary. Other fonts have the Private entry in the Top DICT itself.
    if (top.cid) {
        put_dict_offset(out, at.fd_array);
        put_dict_op(out, dict_fd_array);
        put_dict_offset(out, at.fd_select);
        put_dict_op(out, dict_fd_select);
    }
    put_dict_offset(out, at.charset);
    put_dict_op(out, dict_charset);
    put_dict_offset(out, at.charstrings);
    put_dict_op(out, dict_charstrings);
    if (!top.cid) {
        // Private takes two operands, the size and then the offset. The size is already final in
        // the first pass; only the offset is filled in later.
        put_dict_offset(out, privates[0].size());
        put_dict_offset(out, at.privates.empty() ? 0 : at.privates[0]);
        put_dict_op(out, dict_private);
    }
    return true;
}

[[nodiscard]] bool font_dict(const cff_font_dict &fd, string_table &strings, std::size_t private_size,
                             std::size_t private_at, bytes_t &out)
{
    out.clear();
    if (fd.font_name.present) {
        uint16_t id = 0;
        if (!strings.sid(fd.font_name.text, id))
            return false;
        put_dict_int(out, id);
        put_dict_op(out, dict_font_name);
    }
    if (fd.has_font_matrix)
        put_dict_numbers(out, fd.font_matrix.data(), fd.font_matrix.size(), dict_font_matrix);
    put_dict_offset(out, private_size);
    put_dict_offset(out, private_at);
    put_dict_op(out, dict_private);
    return true;
}

// Assembles the whole font in memory: charstrings and private dictionaries, a first dictionary
// pass to learn the sizes, the offsets, a second pass with the real offsets, then the parts in
// file order. The result is stored in font only after the limit checks have passed.
[[nodiscard]] int build_font(cffwrite_ctx &w, const cff_top_dict &top, bytes_t &font)
{
    if (w.glyphs.empty() || top.fd_array.empty())
        return cff_err_limit;
    // A font that is not CID-keyed uses the first font dictionary alone, and the fd of its glyphs
    // is ignored.
    const std::size_t fd_count = top.cid ? top.fd_array.size() : 1;
    std::vector<bytes_t> charstrings;
    charstrings.reserve(w.glyphs.size());
    for (const cffwrite_glyph &g : w.glyphs) {
        const std::size_t fd = top.cid ? g.fd : 0;
        // Checked before use, since fd comes from the caller and indexes fd_array.
        if (fd >= fd_count)
            return cff_err_limit;
        charstrings.push_back(encode_glyph(g, top.fd_array[fd].priv));
    }
    std::vector<bytes_t> privates;
    for (std::size_t i = 0; i < fd_count; ++i)
        privates.push_back(private_dict(top.fd_array[i].priv));

    // Strings in a fixed order: top texts, font dictionary names, then glyph names. The first
    // dictionary pass registers them with every offset 0; the second finds the same ids and, the
    // offsets taking five bytes each, gives dictionaries of the same sizes.
    string_table strings;
    layout at;
    bytes_t top_bytes;
    std::vector<bytes_t> fd_dicts(top.cid ? fd_count : 0);
    // Captures the layout by reference, so the second call picks up the offsets filled in between
    // the two.
    auto dictionaries = [&] {
        if (!top_dict(top, strings, at, privates, top_bytes))
            return false;
        for (std::size_t i = 0; i < fd_dicts.size(); ++i)
            if (!font_dict(top.fd_array[i], strings, privates[i].size(), at.privates.empty() ? 0 : at.privates[i],
                           fd_dicts[i]))
                return false;
        return true;
    };
    if (!dictionaries())
        return cff_err_limit;
    // Charset format 0: the format byte, then a 16-bit id per glyph. Glyph 0 is implied and has no
    // entry, so three glyphs take 5 bytes.
    bytes_t charset{0};
    for (std::size_t g = 1; g < w.glyphs.size(); ++g) {
        uint16_t id = w.glyphs[g].cid;
        if (!top.cid) {
            // A glyph without a name gets id 0, the predefined .notdef.
            id = 0;
            if (w.glyphs[g].has_name && !strings.sid(w.glyphs[g].name, id))
                return cff_err_limit;
        }
        charset.push_back(static_cast<uint8_t>(id >> 8));
        charset.push_back(static_cast<uint8_t>(id & 0xFF));
    }
    bytes_t fd_select;
    if (top.cid) {
        // Format 3: one range per run of glyphs in the same font dictionary.
        std::vector<std::pair<uint16_t, uint8_t>> ranges;
        // A new range begins where the font dictionary changes. Glyphs with fd 0 0 1 1 0 give
        // ranges starting at 0, 2 and 4.
        for (std::size_t g = 0; g < w.glyphs.size(); ++g)
            if (ranges.empty() || ranges.back().second != w.glyphs[g].fd)
                ranges.emplace_back(static_cast<uint16_t>(g), w.glyphs[g].fd);
        fd_select = {3, static_cast<uint8_t>(ranges.size() >> 8), static_cast<uint8_t>(ranges.size() & 0xFF)};
        for (const auto &[first, fd] : ranges) {
            fd_select.push_back(static_cast<uint8_t>(first >> 8));
            fd_select.push_back(static_cast<uint8_t>(first & 0xFF));
            fd_select.push_back(fd);
        }
        // The closing entry is the glyph count, which marks the end of the last range; in the
        // example above it is 5.
        fd_select.push_back(static_cast<uint8_t>(w.glyphs.size() >> 8));
        fd_select.push_back(static_cast<uint8_t>(w.glyphs.size() & 0xFF));
    }

    const cff_string &name = top.strings[cff_str_font_name];
    const bytes_t name_index = make_index({bytes_t(name.text.begin(), name.text.end())});
    // Must wait until the glyph names have been added by the charset loop, or the INDEX would lack
    // them.
    const bytes_t string_index = make_index(strings.custom);
    const bytes_t charstring_index = make_index(charstrings);
    // Counts what precedes the charset: four header bytes, the name, Top DICT and String INDEXes,
    // and 2 for the empty global subroutine INDEX. The order of these sums has to match the append
    // calls below, or every offset is wrong.
    std::size_t p = 4 + name_index.size() + make_index({top_bytes}).size() + string_index.size() + 2;
    at.charset = p;
    p += charset.size();
    // For a font that is not CID-keyed fd_select is empty, so it takes no room and its offset is
    // not written.
    at.fd_select = p;
    p += fd_select.size();
    at.charstrings = p;
    p += charstring_index.size();
    at.fd_array = p;
    p += top.cid ? make_index(fd_dicts).size() : 0;
    for (const bytes_t &priv : privates) {
        at.privates.push_back(p);
        p += priv.size();
    }
    const std::size_t custom_before = strings.custom.size();
    // The String INDEX has been built by now, so a string first met in this pass would be missing
    // from it and would shift the layout; the comparison rejects that case.
    if (!dictionaries() || strings.custom.size() != custom_before)
        return cff_err_limit;

    font = {1, 0, 4, 4};
    auto append = [&](const bytes_t &part) { font.insert(font.end(), part.begin(), part.end()); };
    append(name_index);
    append(make_index({top_bytes}));
    append(string_index);
    // The empty global subroutine INDEX, the 2 bytes counted in the layout.
    append(make_index({}));
    append(charset);
    append(fd_select);
    append(charstring_index);
    if (top.cid)
        append(make_index(fd_dicts));
    for (const bytes_t &priv : privates)
        append(priv);
    return cff_ok;
}

}  // namespace

std::unique_ptr<cffwrite_ctx> cffwrite_new(const mem_callbacks &memory, const stream_callbacks &streams)
{
    if (memory.manage == nullptr || streams.open == nullptr || streams.write == nullptr)
        return nullptr;
    try {
        auto writer = std::make_unique<cffwrite_ctx>();
        writer->memory = memory;
        writer->streams = streams;
        writer->callbacks = make_writer_callbacks();
        // The pointer stays valid when the unique_ptr is moved, because the context itself does
        // not change its address.
        writer->callbacks.direct_ctx = writer.get();
        return writer;
    } catch (const std::exception &) {
        return nullptr;
    }
}

void cffwrite_free(std::unique_ptr<cffwrite_ctx> &writer) { writer.reset(); }

// The table lives inside the context, so the reference ends with cffwrite_free.
const glyph_callbacks &cffwrite_glyph_callbacks(cffwrite_ctx &writer) { return writer.callbacks; }

// Starts over from any stage, dropping collected glyphs and unsent output. Of the calls here it is
// the one that clears a stored error. The stages then run 1 for an open set, 2 for an open font, 3
// for a finished font, and back to 0.
int cffwrite_begin_set(cffwrite_ctx &writer, long)
{
    writer.stage = 1;
    writer.error = cff_ok;
    writer.glyphs.clear();
    writer.output.clear();
    return cff_ok;
}

int cffwrite_begin_font(cffwrite_ctx &writer, const cff_top_dict *)
{
    // Stage 1 is left here and returns only with a new set, so a set holds one font.
    if (writer.stage != 1)
        return cff_err_sequence;
    writer.stage = 2;
    writer.glyphs.clear();
    writer.current = cffwrite_glyph{};
    return cff_ok;
}

int cffwrite_end_font(cffwrite_ctx &writer, const cff_top_dict *top)
{
    if (writer.stage != 2 || top == nullptr)
        return cff_err_sequence;
    // Errors stored by the glyph callbacks surface here, before any work is done on an incomplete
    // glyph list.
    if (writer.error != cff_ok)
        return writer.error;
    try {
        const int status = build_font(writer, *top, writer.output);
        if (status != cff_ok)
            return status;
    } catch (const std::bad_alloc &) {
        return cff_err_no_memory;
    } catch (const std::exception &) {
        return cff_err_limit;
    }
    // On success the glyphs are no longer needed, as the output holds the font. On a failure above
    // they stay and so does stage 2, so cffwrite_end_set refuses to run.
    writer.glyphs.clear();
    writer.stage = 3;
    return cff_ok;
}

// Hands the finished font to the destination stream in a single write. If opening or writing
// fails, the output and stage 3 are kept.
int cffwrite_end_set(cffwrite_ctx &writer)
{
    if (writer.stage != 3)
        return cff_err_sequence;
    stream_callbacks &s = writer.streams;
    MemStream *stream = s.open(&s, stream_id_destination, writer.output.size());
    if (stream == nullptr)
        return cff_err_stream;
    // A short write counts as a failure: the stream must accept every byte.
    if (!writer.output.empty() && s.write(&s, stream, writer.output.size(), writer.output.data()) != writer.output.size())
        return cff_err_stream;
    writer.output.clear();
    writer.stage = 0;
    return cff_ok;
}

// The texts are string literals, so the caller may keep the pointer and must not free it.
const char *cffwrite_error_text(int code)
{
    switch (code) {
    case cff_ok: return "no error";
    case cff_err_no_memory: return "out of memory";
    case cff_err_stream: return "destination stream could not be written";
    case cff_err_limit: return "font exceeds a limit of the CFF format";
    case cff_err_sequence: return "CFF writer called out of order";
    default: return "unknown error";
    }
}
