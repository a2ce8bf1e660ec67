// Type 2 charstrings written as text, and a small assembler of bare CFF fonts from such charstrings,
// for the tests and the benchmarks; no test framework behind it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace cff_test {

using bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// Type 2 charstrings as text: numbers (integers, or decimals as 16.16 fixed), operator names, and
// "#xx" for a raw byte (mask bytes, or broken input on purpose).

inline void put_number(bytes &out, double v)
{
    // Whole numbers that fit 16 bits take the shortest integer form; fractions and larger values
    // fall through to the five-byte fixed form.
    if (v == std::floor(v) && v >= -32768 && v <= 32767) {
        const int i = static_cast<int>(v);
        if (i >= -107 && i <= 107) {
            out.push_back(static_cast<uint8_t>(i + 139));
        } else if (i >= 108 && i <= 1131) {
            // Two bytes hold 108 to 1131: 1131 leaves 1023, so it becomes 250, 255, while 108
            // becomes 247, 0.
            out.push_back(static_cast<uint8_t>((i - 108) / 256 + 247));
            out.push_back(static_cast<uint8_t>((i - 108) % 256));
        } else if (i <= -108 && i >= -1131) {
            // The negative range mirrors the positive one on the magnitude: -200 leaves 92 and
            // becomes 251, 92.
            out.push_back(static_cast<uint8_t>((-i - 108) / 256 + 251));
            out.push_back(static_cast<uint8_t>((-i - 108) % 256));
        } else {
            out.push_back(28);
            out.push_back(static_cast<uint8_t>((i >> 8) & 0xFF));
            out.push_back(static_cast<uint8_t>(i & 0xFF));
        }
        return;
    }
    // The value is scaled by 65536 and written high byte first, so 0.5 becomes 255, 0, 0, 128, 0.
    // The integer part has 16 bits including the sign, so v must lie from -32768 to just below
    // 32768.
    const auto fixed = static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0)));
    out.push_back(255);
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>((fixed >> s) & 0xFF));
}

// The text n times over.
inline std::string repeat_text(const std::string &text, long long n)
{
    // Zero or a negative n gives an empty string.
    std::string out;
    for (long long i = 0; i < n; ++i)
        out += text;
    return out;
}

// Encodes token by token with no check of operand counts or stack depth, so tests can write
// malformed charstrings. "100 hmoveto" gives 239, 22. Subroutine numbers are written as given, so
// the text must already carry the bias: with fewer than 1240 subroutines, the first is "-107
// callsubr".
inline bytes t2(const std::string &text)
{
    // Codes from 1200 up stand for two-byte operators, the escape byte 12 followed by the code
    // less 1200: flex, 1235, is written as 12, 35.
    static const std::map<std::string, int> ops = {
        {"hstem", 1}, {"vstem", 3}, {"vmoveto", 4}, {"rlineto", 5}, {"hlineto", 6}, {"vlineto", 7},
        {"rrcurveto", 8}, {"callsubr", 10}, {"return", 11}, {"endchar", 14}, {"hstemhm", 18},
        {"hintmask", 19}, {"cntrmask", 20}, {"rmoveto", 21}, {"hmoveto", 22}, {"vstemhm", 23},
        {"rcurveline", 24}, {"rlinecurve", 25}, {"vvcurveto", 26}, {"hhcurveto", 27}, {"callgsubr", 29},
        {"vhcurveto", 30}, {"hvcurveto", 31}, {"dotsection", 1200}, {"and", 1203}, {"or", 1204},
        {"not", 1205}, {"abs", 1209}, {"add", 1210}, {"sub", 1211}, {"div", 1212}, {"neg", 1214},
        {"eq", 1215}, {"drop", 1218}, {"put", 1220}, {"get", 1221}, {"ifelse", 1222}, {"random", 1223},
        {"mul", 1224}, {"sqrt", 1226}, {"dup", 1227}, {"exch", 1228}, {"index", 1229}, {"roll", 1230},
        {"hflex", 1234}, {"flex", 1235}, {"hflex1", 1236}, {"flex1", 1237},
    };
    bytes out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        // Raw bytes bypass the number encoding, which mask data needs: "hintmask #80" gives 19,
        // 128.
        if (token[0] == '#') {
            out.push_back(static_cast<uint8_t>(std::stoul(token.substr(1), nullptr, 16)));
            continue;
        }
        auto op = ops.find(token);
        if (op == ops.end()) {
            // A misspelled operator lands here too, and std::stod throws when the token does not
            // start with a number.
            put_number(out, std::stod(token));
        } else if (op->second >= 1200) {
            out.push_back(12);
            out.push_back(static_cast<uint8_t>(op->second - 1200));
        } else {
            out.push_back(static_cast<uint8_t>(op->second));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Bare CFF fonts assembled from parts, laid out as: header, Name, Top DICT, String and Global Subr
// INDEXes, charset, FDSelect, CharStrings, FDArray, Private DICTs with their local Subrs.

inline bytes index_of(const std::vector<bytes> &items, uint8_t off_size = 4)
{
    // The count takes two bytes, so at most 65535 items fit. An empty INDEX is the count alone,
    // with no offset size or offsets.
    bytes out{static_cast<uint8_t>(items.size() >> 8), static_cast<uint8_t>(items.size() & 0xFF)};
    if (items.empty())
        return out;
    out.push_back(off_size);
    // Offsets count from the byte before the data, so the first is 1, and there is one more offset
    // than items. Items of 3 and 2 bytes give 1, 4, 6. The caller must choose an off_size wide
    // enough for the last one, since higher bytes are dropped.
    uint32_t offset = 1;
    auto put = [&](uint32_t v) {
        for (int k = off_size - 1; k >= 0; --k)
            out.push_back(static_cast<uint8_t>((v >> (8 * k)) & 0xFF));
    };
    put(offset);
    for (const bytes &item : items)
        put(offset += static_cast<uint32_t>(item.size()));
    for (const bytes &item : items)
        out.insert(out.end(), item.begin(), item.end());
    return out;
}

// Uses the five-byte form even for small values, so a DICT keeps its size whatever offsets go into
// it. build_cff relies on this to measure DICTs before the offsets are known.
inline void dict_int(bytes &out, int32_t v)
{
    out.push_back(29);
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> s) & 0xFF));
}

// Takes the same 1200-based codes as the table in t2, and must follow its operands.
inline void dict_op(bytes &out, int op)
{
    if (op >= 1200) {
        out.push_back(12);
        out.push_back(static_cast<uint8_t>(op - 1200));
    } else {
        out.push_back(static_cast<uint8_t>(op));
    }
}

// Input of build_cff. The first glyph is .notdef: its charstring is used, but its name or CID is
// ignored.
struct font_spec {
    bool cid = false;
    // Glyph names (name-keyed, custom strings) or CIDs as text (CID-keyed), with their charstrings.
    std::vector<std::pair<std::string, std::string>> glyphs;
    std::vector<std::string> global_subrs;
    std::vector<std::string> local_subrs;
    // Glyphs past the end of this vector get font dictionary 0.
    std::vector<uint8_t> fd_of_glyph;  // CID-keyed: font dictionary per glyph (FDSelect format 0)
    // The font dictionaries share their content: each gets its own copy of the same Private DICT
    // and local Subrs.
    int fd_count = 1;
    bytes top_extra;                   // Top DICT entries in front of the usual ones, already encoded
    bytes private_extra;               // more Private DICT entries, already encoded
    int default_width = 0;
    int nominal_width = 0;
    int supplement = 0;                // CID-keyed: the Supplement of the ROS
};

// Builds the parts whose bytes do not depend on position first, then adds up their sizes to find
// the offsets, and finally writes all parts in that same order. A part added or moved must change
// in both the sum and the writing.
inline bytes build_cff(const font_spec &spec)
{
    std::vector<bytes> strings;
    auto sid = [&](const std::string &s) {
        strings.emplace_back(s.begin(), s.end());
        // The standard strings take SIDs 0 to 390, so the first custom string gets 391. Repeated
        // names are stored again under a new SID.
        return static_cast<int32_t>(390 + strings.size());
    };
    std::vector<bytes> charstrings;
    // Format 0: the leading zero byte, then one two-byte SID or CID per glyph after the first.
    bytes charset{0};
    for (std::size_t g = 0; g < spec.glyphs.size(); ++g) {
        charstrings.push_back(t2(spec.glyphs[g].second));
        if (g == 0)
            continue;
        // CIDs must be decimal text, as std::stoi throws otherwise, and only the low 16 bits are
        // stored.
        const int32_t id = spec.cid ? std::stoi(spec.glyphs[g].first) : sid(spec.glyphs[g].first);
        charset.push_back(static_cast<uint8_t>(id >> 8));
        charset.push_back(static_cast<uint8_t>(id & 0xFF));
    }
    std::vector<bytes> lsubrs;
    for (const std::string &s : spec.local_subrs)
        lsubrs.push_back(t2(s));
    std::vector<bytes> gsubrs;
    for (const std::string &s : spec.global_subrs)
        gsubrs.push_back(t2(s));
    const bytes lsubr_index = index_of(lsubrs);
    bytes priv = spec.private_extra;
    dict_int(priv, spec.default_width);
    dict_op(priv, 20);
    dict_int(priv, spec.nominal_width);
    dict_op(priv, 21);
    // The 6 covers this entry itself, five bytes of number and one of operator. With no
    // private_extra, 12 bytes precede it and the offset is 18.
    if (!lsubrs.empty()) {
        // The local Subrs sit right behind their Private DICT: the offset is the DICT's size.
        dict_int(priv, static_cast<int32_t>(priv.size() + 6));
        dict_op(priv, 19);
    }
    // These calls add to strings, so they must come before string_index is built.
    const int32_t registry = spec.cid ? sid("Adobe") : 0;
    const int32_t ordering = spec.cid ? sid("Identity") : 0;
    const bytes string_index = index_of(strings);
    const bytes name_index = index_of({bytes{'T', 'e', 's', 't'}});
    bytes fd_select;
    if (spec.cid) {
        fd_select.push_back(0);
        for (std::size_t g = 0; g < spec.glyphs.size(); ++g)
            fd_select.push_back(g < spec.fd_of_glyph.size() ? spec.fd_of_glyph[g] : 0);
    }
    const bytes charstring_index = index_of(charstrings);
    // Distance from one Private DICT to the next, its local Subrs included.
    const std::size_t private_block = priv.size() + (lsubrs.empty() ? 0 : lsubr_index.size());
    auto top_dict = [&](std::size_t charset_at, std::size_t fd_select_at, std::size_t charstrings_at,
                        std::size_t fd_array_at, std::size_t private_at) {
        bytes t = spec.top_extra;
        if (spec.cid) {
            dict_int(t, registry);
            dict_int(t, ordering);
            dict_int(t, spec.supplement);
            dict_op(t, 1230);
        }
        for (int v : {-10, -20, 1000, 900})
            dict_int(t, v);
        dict_op(t, 5);
        dict_int(t, static_cast<int32_t>(charset_at));
        dict_op(t, 15);
        dict_int(t, static_cast<int32_t>(charstrings_at));
        dict_op(t, 17);
        if (spec.cid) {
            dict_int(t, static_cast<int32_t>(fd_array_at));
            dict_op(t, 1236);
            dict_int(t, static_cast<int32_t>(fd_select_at));
            dict_op(t, 1237);
        } else {
            // The Private operator takes the size first, then the offset from the start of the
            // font.
            dict_int(t, static_cast<int32_t>(priv.size()));
            dict_int(t, static_cast<int32_t>(private_at));
            dict_op(t, 18);
        }
        return t;
    };
    auto fd_dict = [&](std::size_t private_at) {
        bytes d;
        dict_int(d, static_cast<int32_t>(priv.size()));
        dict_int(d, static_cast<int32_t>(private_at));
        dict_op(d, 18);
        return d;
    };
    // Zero offsets serve for measuring because dict_int has a fixed width. A name-keyed font
    // without top_extra has a 44-byte DICT, 55 bytes as an INDEX.
    const std::size_t top_size = index_of({top_dict(0, 0, 0, 0, 0)}).size();
    std::size_t p = 4 + name_index.size() + top_size + string_index.size() + index_of(gsubrs).size();
    const std::size_t charset_at = p;
    p += charset.size();
    const std::size_t fd_select_at = p;
    p += fd_select.size();
    const std::size_t charstrings_at = p;
    p += charstring_index.size();
    const std::size_t fd_array_at = p;
    std::vector<bytes> fds;
    if (spec.cid) {
        // Each font dictionary takes 11 bytes, so the INDEX size is known before the real Private
        // offsets: two of them give 2 + 1 + 12 + 22 = 37 bytes.
        const std::size_t fd_index_size = index_of(std::vector<bytes>(static_cast<std::size_t>(spec.fd_count),
                                                                      fd_dict(0))).size();
        for (int i = 0; i < spec.fd_count; ++i)
            fds.push_back(fd_dict(p + fd_index_size + static_cast<std::size_t>(i) * private_block));
        p += fd_index_size;
    }
    const std::size_t private_at = p;
    // Byte by byte: GCC 12 takes a range insert behind the four header bytes for a write past them.
    bytes out;
    auto append = [&](const bytes &b) {
        for (const uint8_t v : b)
            out.push_back(v);
    };
    append({1, 0, 4, 4});
    append(name_index);
    // Encoded again with the real offsets; its size must still equal top_size, or every later part
    // would shift away from its offset.
    append(index_of({top_dict(charset_at, fd_select_at, charstrings_at, fd_array_at, private_at)}));
    append(string_index);
    append(index_of(gsubrs));
    append(charset);
    append(fd_select);
    append(charstring_index);
    if (spec.cid)
        append(index_of(fds));
    // One block per font dictionary, spaced by private_block as the offsets in fds assume.
    for (int i = 0; i < (spec.cid ? spec.fd_count : 1); ++i) {
        append(priv);
        if (!lsubrs.empty())
            append(lsubr_index);
    }
    return out;
}

}  // namespace cff_test
