// CFF reader: header, INDEXes, DICTs, charset and FDSelect read through the bounded cursor; a
// damaged font ends in a status before any glyph is run.
#include "opentype/cff_reader.h"
#include "opentype/cff_operators.h"
#include "opentype/cff_private_fields.h"
#include "opentype/cff_standard_strings.h"
#include "opentype/cff_top_fields.h"
#include "opentype/mem_stream.h"
#include "opentype/sfnt_directory.h"
#include "opentype/type2_charstring.h"
#include "glyphlib/byte_cursor.h"
#include "glyphlib/standard_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

namespace {

// Nibbles of a real operand; longer ones do not occur in fonts and are refused.
constexpr int max_real_nibbles = 64;
// Predefined charset ids of the Top DICT.
constexpr double charset_iso_adobe = 0;
// The last glyph of the ISOAdobe charset: its glyphs have the string ids 0 to 228.
constexpr uint32_t iso_adobe_last_sid = 228;
// Font dictionaries a glyph can name: FDSelect stores an 8-bit index.
constexpr uint32_t max_font_dicts = 256;
// The only charstring format the interpreter runs.
constexpr double charstring_type2 = 2;

// One operator with the operands that stood before it. For a two-byte operator, op is dict_escaped
// plus the second byte, so both kinds fit in one number.
struct dict_entry {
    uint16_t op = 0;
    std::vector<double> operands;
};
using dict = std::vector<dict_entry>;

// Reads a packed decimal, two nibbles a byte, high one first, and leaves p just past the byte with
// the end nibble 15. The bytes E2 A2 5F become "-2.25".
[[nodiscard]] bool parse_real(const byte_cursor &bytes, std::size_t &p, std::size_t end, double &value)
{
    static constexpr char symbols[] = "0123456789.EE?-";
    std::string text;
    for (int nibbles = 0; nibbles < max_real_nibbles; nibbles += 2) {
        uint8_t b = 0;
        if (p >= end || !bytes.get(p++, b))
            return false;
        for (int half = 0; half < 2; ++half) {
            const int n = half == 0 ? b >> 4 : b & 15;
            if (n == 15) {
                char *stop = nullptr;
                value = std::strtod(text.c_str(), &stop);
                // The whole text must convert, so an empty number, a second decimal point or a
                // value that overflows to infinity is refused.
                return stop != text.c_str() && *stop == '\0' && std::isfinite(value);
            }
            if (n == 13)
                return false;
            text += symbols[n];
            // Nibble 12 is an exponent with a minus sign: 1C 3F gives "1E-3".
            if (n == 12)
                text += '-';
        }
    }
    return false;
}

// Splits DICT data into operators in stored order. Operands collect until an operator takes them.
// Each token is checked against end, so one cut off by the end of the DICT fails instead of taking
// in the bytes that follow.
[[nodiscard]] bool parse_dict(const byte_cursor &bytes, std::size_t start, std::size_t length, dict &out)
{
    out.clear();
    if (bytes.range(start, length) == nullptr)
        return false;
    std::vector<double> operands;
    std::size_t p = start;
    const std::size_t end = start + length;
    while (p < end) {
        uint8_t b0 = 0;
        if (!bytes.get(p, b0))
            return false;
        double value = 0.0;
        if (b0 <= dict_last_operator) {
            uint16_t op = b0;
            ++p;
            if (b0 == cff_escape) {
                uint8_t b1 = 0;
                if (p >= end || !bytes.get(p++, b1))
                    return false;
                op = static_cast<uint16_t>(dict_escaped + b1);
            }
            out.push_back(dict_entry{op, operands});
            operands.clear();
            continue;
        }
        // One byte covers -107 to 107: 32 gives -107, 139 gives 0 and 246 gives 107.
        if (b0 >= 32 && b0 <= 246) {
            value = b0 - 139.0;
            p += 1;
        } else if (b0 >= 247 && b0 <= 254) {
            uint8_t b1 = 0;
            if (p + 1 >= end || !bytes.get(p + 1, b1))
                return false;
            // Two bytes carry on where one byte stops: 247 0 gives 108, and 250 255 gives 3 * 256
            // + 255 + 108 = 1131. First bytes 251 to 254 cover -108 to -1131 in the same way.
            const double v = (b0 - (b0 <= 250 ? 247 : 251)) * 256.0 + b1 + 108.0;
            value = b0 <= 250 ? v : -v;
            p += 2;
        } else if (b0 == dict_shortint) {
            uint16_t v = 0;
            if (end - p < 3 || !bytes.get_u16be(p + 1, v))
                return false;
            // The signed 16-bit cast brings the sign back: FFFE becomes -2, not 65534.
            value = static_cast<int16_t>(v);
            p += 3;
        } else if (b0 == dict_longint) {
            uint32_t v = 0;
            if (end - p < 5 || !bytes.get_u32be(p + 1, v))
                return false;
            value = static_cast<int32_t>(v);
            p += 5;
        } else if (b0 == dict_real) {
            ++p;
            if (!parse_real(bytes, p, end, value))
                return false;
        } else {
            return false;  // reserved byte
        }
        if (operands.size() >= static_cast<std::size_t>(cff_dict_max_operands))
            return false;
        operands.push_back(value);
    }
    // Operands left over with no operator to take them mean a damaged DICT.
    return operands.empty();
}

// Returns the first match, so the earlier entry counts when an operator is repeated. The pointer
// is valid only as long as the DICT is unchanged.
const dict_entry *find(const dict &d, uint16_t op)
{
    for (const dict_entry &e : d)
        if (e.op == op)
            return &e;
    return nullptr;
}

// Leaves value untouched when it returns false, so a caller can preset a default and ignore the
// result, as read_top does with the charstring type.
bool number(const dict &d, uint16_t op, double &value)
{
    const dict_entry *e = find(d, op);
    if (e == nullptr || e->operands.size() != 1)
        return false;
    value = e->operands[0];
    return true;
}

void optional_number(const dict &d, uint16_t op, cff_number &value)
{
    double v = 0.0;
    if (number(d, op, v))
        value = cff_number{v, true};
}

// A delta-encoded array as absolute values.
std::vector<double> delta_array(const dict &d, uint16_t op)
{
    std::vector<double> values;
    if (const dict_entry *e = find(d, op)) {
        // Each operand is the distance from the value before it: 10 5 20 becomes 10, 15, 35.
        double sum = 0.0;
        for (double v : e->operands)
            values.push_back(sum += v);
    }
    return values;
}

// A field missing from the DICT, or a number with other than one operand, leaves its value as it is.
void read_private_field(const dict &d, const cff_private_field &field, cff_private &priv)
{
    // The first member pointer that is set picks the kind of field. An array is assigned in either
    // case, so one missing from the DICT becomes empty.
    if (field.array != nullptr)
        priv.*field.array = delta_array(d, field.op);
    else if (field.optional != nullptr)
        optional_number(d, field.op, priv.*field.optional);
    else if (field.width != nullptr)
        (void)number(d, field.op, priv.*field.width);
}

// An offset operand that must lie inside the data.
bool offset(const dict &d, uint16_t op, std::size_t size, std::size_t &value)
{
    double v = 0.0;
    // A fraction is refused, and so is an offset equal to size, since no byte lies there. The
    // negated range test would also refuse NaN.
    if (!number(d, op, v) || !(v >= 0.0 && v < static_cast<double>(size)) || v != std::floor(v))
        return false;
    value = static_cast<std::size_t>(v);
    return true;
}

// State for reading one font: bytes is a view of reader.data, and results go straight into reader.
// The strings INDEX is empty until parse reads it, so string ids beyond the predefined ones can be
// resolved only after that.
struct parser {
    cffread_ctx &reader;
    byte_cursor bytes;
    cff_index strings;

    // Turns a string id into text. Ids below cff_standard_string_count come from the predefined
    // table. The rest count on into the font's own strings, so the id equal to
    // cff_standard_string_count is item 0 there.
    [[nodiscard]] bool string_of(double sid, cff_string &out) const
    {
        if (!(sid >= 0.0 && sid <= 65535.0) || sid != std::floor(sid))
            return false;
        const auto id = static_cast<uint16_t>(sid);
        if (id < cff_standard_string_count) {
            out.text = std::string(cff_standard_string(id));
        } else {
            std::size_t start = 0;
            std::size_t length = 0;
            if (!cff_index_item(bytes, strings, id - cff_standard_string_count, start, length))
                return false;
            const uint8_t *text = bytes.range(start, length);
            out.text.assign(reinterpret_cast<const char *>(text), length);
        }
        out.present = true;
        return true;
    }

    // A missing operator is a success that leaves out as it was; one that is there must have a
    // single operand that string_of can resolve.
    [[nodiscard]] bool dict_string(const dict &d, uint16_t op, cff_string &out) const
    {
        double sid = 0.0;
        if (find(d, op) == nullptr)
            return true;
        return number(d, op, sid) && string_of(sid, out);
    }

    // Follows the size and offset operands of the Private operator, then fills priv and the local
    // subroutine INDEX. Both stay as passed in when the operator is missing.
    [[nodiscard]] bool read_private(const dict &font, cff_private &priv, cff_index &subrs) const
    {
        const dict_entry *e = find(font, dict_private);
        if (e == nullptr)
            return true;  // a font without hints and without widths
        if (e->operands.size() != 2)
            return false;
        const double size = e->operands[0];
        const double at = e->operands[1];
        // The sum is made in floating point, so two huge operands cannot wrap around to a small
        // number and pass.
        if (!(size >= 0.0 && at >= 0.0 && at + size <= static_cast<double>(bytes.size())))
            return false;
        dict d;
        if (!parse_dict(bytes, static_cast<std::size_t>(at), static_cast<std::size_t>(size), d))
            return false;
        for (const cff_private_field &field : cff_private_fields)
            read_private_field(d, field, priv);
        subrs = cff_index{};
        if (find(d, dict_subrs) != nullptr) {
            double relative = 0.0;
            // The Subrs offset counts from the start of the Private DICT, not of the data: a
            // Private DICT at 1000 with Subrs 40 has its INDEX at 1040.
            if (!number(d, dict_subrs, relative) || !(relative >= 0.0) ||
                at + relative >= static_cast<double>(bytes.size()))
                return false;
            if (!cff_read_index(bytes, static_cast<std::size_t>(at + relative), subrs))
                return false;
        }
        return true;
    }

    // Sets present only after all six numbers are copied. A missing matrix leaves the default
    // values and the flag alone.
    [[nodiscard]] bool read_font_matrix(const dict &d, std::array<double, 6> &matrix, bool &present) const
    {
        const dict_entry *e = find(d, dict_font_matrix);
        if (e == nullptr)
            return true;
        if (e->operands.size() != 6)
            return false;
        for (std::size_t i = 0; i < 6; ++i)
            matrix[i] = e->operands[i];
        present = true;
        return true;
    }

    // The presence of this operator is what makes a font CID-keyed. The top.cid flag set here
    // decides later how font dictionaries, FDSelect and glyph names are read.
    [[nodiscard]] bool read_ros(const dict_entry &ros, double &supplement) const
    {
        cff_top_dict &top = reader.top;
        if (ros.operands.size() != 3 || !string_of(ros.operands[0], top.strings[cff_str_registry]) ||
            !string_of(ros.operands[1], top.strings[cff_str_ordering]))
            return false;
        top.cid = true;
        supplement = ros.operands[2];
        return true;
    }

    // A field missing from the DICT, or a number with other than one operand, leaves its value as it
    // is; a text, ROS, FontBBox or FontMatrix of the wrong form is damage.
    [[nodiscard]] bool read_top_field(const dict &d, const cff_top_field &field)
    {
        cff_top_dict &top = reader.top;
        const dict_entry *e = find(d, field.op);
        // Fields marked cid_only are passed over until ROS has set top.cid, so the ROS entry has
        // to stand before them in cff_top_fields.
        if (e == nullptr || (field.cid_only && !top.cid))
            return true;
        switch (field.kind) {
        case cff_top_kind::ros:
            return read_ros(*e, top.*field.number);
        case cff_top_kind::text:
            return dict_string(d, field.op, top.strings[field.text]);
        case cff_top_kind::number:
        case cff_top_kind::number_always:
            (void)number(d, field.op, top.*field.number);
            return true;
        case cff_top_kind::optional:
            optional_number(d, field.op, top.*field.optional);
            return true;
        case cff_top_kind::bbox:
            // The count must match first, because std::copy does not check the room in its target.
            if (e->operands.size() != (top.*field.bbox).size())
                return false;
            std::copy(e->operands.begin(), e->operands.end(), (top.*field.bbox).begin());
            return true;
        case cff_top_kind::matrix:
            return read_font_matrix(d, top.*field.matrix, top.*field.matrix_given);
        }
        return false;
    }

    // Walks the field table, not the DICT, so operators without a table entry have no effect here.
    [[nodiscard]] bool read_top(const dict &d)
    {
        for (const cff_top_field &field : cff_top_fields)
            if (!read_top_field(d, field))
                return false;
        double type = charstring_type2;
        (void)number(d, dict_charstring_type, type);
        return type == charstring_type2;
    }

    // Fills fd_array and local_subrs side by side, with the same index for a font dictionary and
    // its subroutines.
    [[nodiscard]] bool read_font_dicts(const dict &top_dict)
    {
        cff_top_dict &top = reader.top;
        if (!top.cid) {
            // A name-keyed font gets one font dictionary made from its Top DICT, so running a
            // glyph looks up widths and subroutines the same way for both kinds of font.
            top.fd_array.resize(1);
            top.fd_array[0].font_name = top.strings[cff_str_font_name];
            top.fd_array[0].font_matrix = top.font_matrix;
            top.fd_array[0].has_font_matrix = top.has_font_matrix;
            reader.local_subrs.resize(1);
            return read_private(top_dict, top.fd_array[0].priv, reader.local_subrs[0]);
        }
        std::size_t at = 0;
        cff_index fds;
        if (!offset(top_dict, dict_fd_array, bytes.size(), at) || !cff_read_index(bytes, at, fds) || fds.count == 0 ||
            fds.count > max_font_dicts)
            return false;
        top.fd_array.resize(fds.count);
        reader.local_subrs.resize(fds.count);
        for (uint32_t i = 0; i < fds.count; ++i) {
            std::size_t start = 0;
            std::size_t length = 0;
            dict d;
            cff_font_dict &fd = top.fd_array[i];
            if (!cff_index_item(bytes, fds, i, start, length) || !parse_dict(bytes, start, length, d) ||
                !dict_string(d, dict_font_name, fd.font_name) ||
                !read_font_matrix(d, fd.font_matrix, fd.has_font_matrix) ||
                !read_private(d, fd.priv, reader.local_subrs[i]))
                return false;
        }
        return true;
    }

    // Gives each glyph its font dictionary. It must run after read_font_dicts, because indexes are
    // checked against the size of fd_array; cffread_get_glyph_by_index relies on that check and
    // makes none of its own.
    [[nodiscard]] bool read_fd_select(const dict &top_dict, uint32_t glyphs)
    {
        reader.fd_select.assign(glyphs, 0);
        if (!reader.top.cid)
            return true;
        std::size_t at = 0;
        uint8_t format = 0;
        if (!offset(top_dict, dict_fd_select, bytes.size(), at) || !bytes.get(at, format))
            return false;
        const auto fd_count = static_cast<uint32_t>(reader.top.fd_array.size());
        if (format == 0) {
            if (bytes.range(at + 1, glyphs) == nullptr)
                return false;
            for (uint32_t g = 0; g < glyphs; ++g) {
                uint8_t fd = 0;
                if (!bytes.get(at + 1 + g, fd) || fd >= fd_count)
                    return false;
                reader.fd_select[g] = fd;
            }
            return true;
        }
        if (format != 3)
            return false;
        uint16_t ranges = 0;
        if (!bytes.get_u16be(at + 1, ranges) || ranges == 0)
            return false;
        // Format 3 stores ranges of a 2-byte first glyph and a 1-byte dictionary, each ending
        // where the next begins. With 0 -> 1, 5 -> 0 and the sentinel 9, glyphs 0 to 4 use
        // dictionary 1 and glyphs 5 to 8 use dictionary 0.
        std::size_t p = at + 3;
        uint16_t first = 0;
        if (!bytes.get_u16be(p, first) || first != 0)
            return false;
        for (uint32_t r = 0; r < ranges; ++r, p += 3) {
            uint8_t fd = 0;
            uint16_t next = 0;
            // The value at p + 3 is the first glyph of the next range or, after the last range,
            // the sentinel. It must rise, so ranges can be neither empty nor overlapping.
            if (!bytes.get_u16be(p, first) || !bytes.get(p + 2, fd) || !bytes.get_u16be(p + 3, next) ||
                next <= first || fd >= fd_count)
                return false;
            // The test against glyphs keeps a range that runs too far from writing past the end of
            // fd_select; such a font then fails on the sentinel.
            for (uint32_t g = first; g < next && g < glyphs; ++g)
                reader.fd_select[g] = fd;
        }
        uint16_t sentinel = 0;
        // After the loop p stands on the sentinel. It must equal the glyph count, which proves
        // that the ranges cover the whole font.
        return bytes.get_u16be(p, sentinel) && sentinel == glyphs;
    }

    // Glyph ids' string ids (name-keyed) or CIDs (CID-keyed); glyph 0 is always 0.
    [[nodiscard]] bool read_charset(const dict &top_dict, uint32_t glyphs, std::vector<uint16_t> &ids)
    {
        // Zero stays in place for glyph 0 and for glyphs that a predefined charset gives no id.
        ids.assign(glyphs, 0);
        double id = charset_iso_adobe;
        (void)number(top_dict, dict_charset, id);
        if (id <= 2.0) {
            // Predefined charsets: ISOAdobe maps glyph to string id; the Expert sets' glyphs stay unnamed.
            if (id == charset_iso_adobe)
                for (uint32_t g = 1; g < glyphs && g <= iso_adobe_last_sid; ++g)
                    ids[g] = static_cast<uint16_t>(g);
            return true;
        }
        std::size_t at = 0;
        uint8_t format = 0;
        if (!offset(top_dict, dict_charset, bytes.size(), at) || !bytes.get(at, format))
            return false;
        std::size_t p = at + 1;
        // The data has no entry for glyph 0, so the first stored id belongs to glyph 1.
        uint32_t g = 1;
        if (format == 0) {
            for (; g < glyphs; ++g, p += 2)
                if (!bytes.get_u16be(p, ids[g]))
                    return false;
            return true;
        }
        if (format != 1 && format != 2)
            return false;
        // Formats 1 and 2 differ only in the width of the count, 8 or 16 bits. Each range fills at
        // least one glyph, so the loop ends.
        while (g < glyphs) {
            uint16_t first = 0;
            uint32_t left = 0;
            if (!bytes.get_u16be(p, first))
                return false;
            if (format == 1) {
                uint8_t n = 0;
                if (!bytes.get(p + 2, n))
                    return false;
                left = n;
                p += 3;
            } else {
                uint16_t n = 0;
                if (!bytes.get_u16be(p + 2, n))
                    return false;
                left = n;
                p += 4;
            }
            // The count leaves out the first id, hence the <=: first 34 with left 2 gives 34, 35
            // and 36. A range reaching past the last glyph is cut off there.
            for (uint32_t k = 0; k <= left && g < glyphs; ++k, ++g) {
                // Ids have 16 bits; without this test a range passing 65535 would go on from 0.
                if (first + k > 65535u)
                    return false;
                ids[g] = static_cast<uint16_t>(first + k);
            }
        }
        return true;
    }

    // Joins charset and FDSelect into one glyph_info per glyph. CID-keyed glyphs get a CID and no
    // name; the others get a name and, where it has one, an entry in standard_gid.
    [[nodiscard]] bool read_glyph_identity(const dict &top_dict)
    {
        const uint32_t glyphs = reader.charstrings.count;
        std::vector<uint16_t> ids;
        if (!read_charset(top_dict, glyphs, ids) || !read_fd_select(top_dict, glyphs))
            return false;
        reader.names.assign(glyphs, std::string());
        reader.infos.assign(glyphs, glyph_info{});
        // cffread_end_font does not clear this table, so entries of an earlier font have to be
        // wiped here.
        reader.standard_gid.fill(-1);
        std::vector<bool> named(glyphs, false);
        for (uint32_t g = 0; g < glyphs; ++g) {
            glyph_info &info = reader.infos[g];
            info.gid = static_cast<uint16_t>(g);
            info.fd = reader.fd_select[g];
            if (reader.top.cid) {
                info.flags = glyph_flag_cid;
                info.cid = ids[g];
                continue;
            }
            cff_string name;
            // Id 0 names only glyph 0. On another glyph it means that the charset gave no name,
            // and the glyph stays unnamed.
            if (g == 0 || ids[g] != 0) {
                if (!string_of(ids[g], name))
                    return false;
                reader.names[g] = name.text;
                named[g] = true;
            }
        }
        // Names point into the reader's own strings, which no longer move.
        for (uint32_t g = 0; g < glyphs; ++g) {
            if (!named[g])
                continue;
            reader.infos[g].name = reader.names[g].c_str();
            const int16_t code = t1_standard_code(reader.names[g].c_str());
            // When two glyphs share a name, the lower glyph id keeps the code.
            if (code >= 0 && code < 256 && reader.standard_gid[static_cast<std::size_t>(code)] < 0)
                reader.standard_gid[static_cast<std::size_t>(code)] = static_cast<int32_t>(g);
        }
        return true;
    }

    // Reads the font in the order its parts depend on each other: strings before the Top DICT that
    // names them, the Top DICT before the offsets it holds, and the charstrings before the tables
    // sized by the glyph count.
    [[nodiscard]] int parse()
    {
        uint8_t major = 0;
        uint8_t header_size = 0;
        uint8_t offset_size = 0;
        if (!bytes.get(0, major) || !bytes.get(2, header_size) || !bytes.get(3, offset_size))
            return cff_err_not_cff;
        // A wrong header is reported as not being CFF at all; faults found after this point count
        // as damage.
        if (major != 1 || header_size < 4 || offset_size < 1 || offset_size > 4)
            return cff_err_not_cff;
        cff_index names;
        cff_index tops;
        // The four INDEXes lie back to back after the header, so each one starts at the end of the
        // one before.
        if (!cff_read_index(bytes, header_size, names) || !cff_read_index(bytes, names.end, tops) ||
            !cff_read_index(bytes, tops.end, strings) || !cff_read_index(bytes, strings.end, reader.global_subrs))
            return cff_err_damaged;
        if (names.count < 1 || tops.count < 1)
            return cff_err_damaged;
        std::size_t start = 0;
        std::size_t length = 0;
        if (!cff_index_item(bytes, names, 0, start, length))
            return cff_err_damaged;
        cff_string &font_name = reader.top.strings[cff_str_font_name];
        font_name.text.assign(reinterpret_cast<const char *>(bytes.range(start, length)), length);
        font_name.present = true;
        dict top_dict;
        // Only the first font of the data is read: item 0 of the names and of the Top DICTs.
        if (!cff_index_item(bytes, tops, 0, start, length) || !parse_dict(bytes, start, length, top_dict) ||
            !read_top(top_dict))
            return cff_err_damaged;
        if (reader.top.cid)
            reader.top.strings[cff_str_cid_font_name] = font_name;
        std::size_t at = 0;
        if (!offset(top_dict, dict_charstrings, bytes.size(), at) || !cff_read_index(bytes, at, reader.charstrings) ||
            reader.charstrings.count == 0)
            return cff_err_damaged;
        reader.top.num_glyphs = static_cast<int32_t>(reader.charstrings.count);
        // The font dictionaries come first because read_fd_select, called from the second step,
        // checks against their number.
        if (!read_font_dicts(top_dict) || !read_glyph_identity(top_dict))
            return cff_err_damaged;
        return cff_ok;
    }
};

// The CFF bytes from the source stream: the 'CFF ' table of an sfnt, else the whole stream.
[[nodiscard]] int load_source(cffread_ctx &reader)
{
    stream_callbacks &s = reader.streams;
    MemStream *stream = s.open(&s, stream_id_source, 0);
    if (stream == nullptr)
        return cff_err_stream;
    const uint8_t *bytes = nullptr;
    // A single read has to deliver the whole source; no further block is asked for.
    const std::size_t size = s.read(&s, stream, &bytes);
    if (s.status(&s, stream) == 1 || (size > 0 && bytes == nullptr))
        return cff_err_stream;
    std::size_t at = 0;
    std::size_t length = size;
    // An sfnt without a 'CFF ' table, such as a TrueType font with glyf outlines, ends here as not
    // CFF.
    switch (sfnt_find_table(bytes, size, sfnt_tag('C', 'F', 'F', ' '), at, length)) {
    case sfnt_lookup::not_sfnt:
        at = 0;
        length = size;
        break;
    case sfnt_lookup::found:
        break;
    case sfnt_lookup::missing:
    case sfnt_lookup::damaged:
        return cff_err_not_cff;
    }
    const byte_cursor cursor(bytes, size);
    const uint8_t *table = cursor.range(at, length);
    if (table == nullptr)
        return cff_err_not_cff;
    // The bytes are copied before the stream is closed, so later glyph runs need neither the
    // stream nor its buffer.
    reader.data.assign(table, table + length);
    (void)s.close(&s, stream);
    return cff_ok;
}

}  // namespace

// The reader keeps its own copies of the callback tables. A null result covers both a missing
// callback and a failed allocation.
std::unique_ptr<cffread_ctx> cffread_new(const mem_callbacks &memory, const stream_callbacks &streams)
{
    if (memory.manage == nullptr || streams.open == nullptr || streams.read == nullptr ||
        streams.status == nullptr || streams.close == nullptr)
        return nullptr;
    try {
        auto reader = std::make_unique<cffread_ctx>();
        reader->memory = memory;
        reader->streams = streams;
        return reader;
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Leaves the caller's pointer null, so a second call does nothing.
void cffread_free(std::unique_ptr<cffread_ctx> &reader) { reader.reset(); }

// Drops any font still begun, loads the bytes and parses them. A failure clears the reader again,
// so a half-read font is never left behind. The dictionary handed out lives in the reader and is
// reset by cffread_end_font.
int cffread_begin_font(cffread_ctx &reader, long, long, const cff_top_dict **top)
{
    try {
        (void)cffread_end_font(reader);
        int status = load_source(reader);
        if (status == cff_ok) {
            // The parser's cursor points into reader.data, which must not change while parse runs.
            parser p{reader, byte_cursor(reader.data.data(), reader.data.size()), cff_index{}};
            status = p.parse();
        }
        if (status != cff_ok) {
            (void)cffread_end_font(reader);
            return status;
        }
        reader.seen.assign(reader.charstrings.count, false);
        // Set last, because the glyph functions take it as proof that the tables are complete.
        reader.begun = true;
        if (top != nullptr)
            *top = &reader.top;
        return cff_ok;
    } catch (const std::bad_alloc &) {
        (void)cffread_end_font(reader);
        return cff_err_no_memory;
    } catch (const std::exception &) {
        (void)cffread_end_font(reader);
        return cff_err_damaged;
    }
}

// Returns the reader to its state before a font, also when none is begun, which is why
// cffread_begin_font can call it at the start and on failure. The callbacks are kept for the next
// font.
int cffread_end_font(cffread_ctx &reader)
{
    reader.begun = false;
    reader.data.clear();
    absfont_init_top_dict(reader.top);
    reader.global_subrs = cff_index{};
    reader.charstrings = cff_index{};
    reader.local_subrs.clear();
    reader.fd_select.clear();
    reader.names.clear();
    reader.infos.clear();
    reader.seen.clear();
    reader.work = type2_work{};
    return cff_ok;
}

// Collects the charstring, subroutines and widths of one glyph and hands them to type2_run. The
// end callback is called only when the run succeeds.
int cffread_get_glyph_by_index(cffread_ctx &reader, uint16_t gid, glyph_callbacks *cb)
{
    if (!reader.begun)
        return cff_err_no_font;
    if (gid >= reader.charstrings.count)
        return cff_err_no_glyph;
    // With no callbacks the call only tells whether the glyph exists, and does not mark it as
    // seen.
    if (cb == nullptr)
        return cff_ok;
    try {
        const byte_cursor bytes(reader.data.data(), reader.data.size());
        const uint8_t fd = reader.fd_select[gid];
        const cff_private &priv = reader.top.fd_array[fd].priv;
        type2_source source;
        source.bytes = &bytes;
        if (!cff_index_item(bytes, reader.charstrings, gid, source.start, source.length))
            return cff_err_damaged;
        source.global_subrs = &reader.global_subrs;
        source.local_subrs = reader.local_subrs[fd].count > 0 ? &reader.local_subrs[fd] : nullptr;
        source.default_width = priv.default_width_x;
        source.nominal_width = priv.nominal_width_x;
        // An accented glyph can name its base and accent by StandardEncoding codes. This lookup
        // goes from code to glyph to charstring; it needs glyph names, so a CID-keyed font gets
        // none.
        if (!reader.top.cid)
            source.standard_glyph = [&reader, &bytes](int code, std::size_t &start, std::size_t &length) {
                if (code < 0 || code > 255 || reader.standard_gid[static_cast<std::size_t>(code)] < 0)
                    return false;
                return cff_index_item(bytes, reader.charstrings,
                                      static_cast<uint32_t>(reader.standard_gid[static_cast<std::size_t>(code)]),
                                      start, length);
            };
        // Marked before the callbacks, so a glyph that is skipped or fails counts as seen too.
        reader.seen[gid] = true;
        // Skipping is a success: neither the outline nor the end callback follows, and an
        // iteration goes on to the next glyph.
        if (cb->beg != nullptr && cb->beg(cb, &reader.infos[gid]) == glyph_skip)
            return cff_ok;
        const int status = type2_run(source, cb, &reader.work);
        if (status != cff_ok)
            return status;
        if (cb->end != nullptr)
            cb->end(cb);
        return cff_ok;
    } catch (const std::bad_alloc &) {
        return cff_err_no_memory;
    } catch (const std::exception &) {
        return cff_err_charstring;
    }
}

// Does not look at the seen marks, so a second call runs all glyphs again.
int cffread_iterate_glyphs(cffread_ctx &reader, glyph_callbacks *cb)
{
    if (!reader.begun)
        return cff_err_no_font;
    for (uint32_t gid = 0; gid < reader.charstrings.count; ++gid) {
        const int status = cffread_get_glyph_by_index(reader, static_cast<uint16_t>(gid), cb);
        if (status != cff_ok)
            return status;
    }
    return cff_ok;
}

// Keeps the size of the list and clears only the marks; without a begun font the list is empty and
// nothing happens.
int cffread_reset_glyphs(cffread_ctx &reader)
{
    reader.seen.assign(reader.seen.size(), false);
    return cff_ok;
}

// Returns string literals, which the caller must not free; an unlisted code gets a text too, not
// null.
const char *cffread_error_text(int code)
{
    switch (code) {
    case cff_ok: return "no error";
    case cff_err_no_memory: return "out of memory";
    case cff_err_stream: return "source stream could not be read";
    case cff_err_not_cff: return "not an OpenType/CFF or CFF font";
    case cff_err_damaged: return "damaged CFF data";
    case cff_err_no_font: return "no font begun";
    case cff_err_no_glyph: return "glyph not in the font";
    case cff_err_charstring: return "damaged charstring";
    case cff_err_budget: return "charstring runs too long";
    case cff_err_outline: return "glyph outline too large";
    default: return "unknown error";
    }
}
