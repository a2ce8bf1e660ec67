// Helpers of the OpenType/CFF tests: the OpenType fonts of fonts-urw-base35, the fontTools reader
// run as an oracle, glyph outlines read through the component, Type 2 charstrings written as text,
// and a small assembler of bare CFF fonts from such charstrings.
#pragma once

#include "opentype/otf_font.h"
#include "glyphlib/buffer/outline_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cff_test {

using bytes = std::vector<uint8_t>;

inline std::vector<std::string> urw_otf_fonts()
{
    std::vector<std::string> fonts;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(ZEN_URW_OTF_DIR, error))
        if (entry.path().extension() == ".otf")
            fonts.push_back(entry.path().string());
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

inline bytes read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool write_bytes(const std::string &path, const bytes &data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

struct point {
    int code = 0;
    double x = 0.0;
    double y = 0.0;
};

struct glyph {
    std::string name;
    double width = 0.0;
    std::vector<point> points;
    std::vector<double> h_stems;  // two edges per stem, in charstring order
    std::vector<double> v_stems;
    bool has_bounds = false;      // exact outline bounds: xmin, ymin, xmax, ymax
    std::array<double, 4> bounds{};
};

// Top DICT values under fontTools' names: numbers and arrays, and texts.
struct top_values {
    std::map<std::string, std::vector<double>> numbers;
    std::map<std::string, std::string> texts;
};

struct oracle_font {
    bool ok = false;
    std::vector<glyph> glyphs;
    std::map<std::string, std::vector<double>> values;
    top_values top;                       // with the defaults of the fields the font leaves out
    std::vector<std::string> top_stated;  // fields the font states at their defaults
};

// The fontTools dump of a font file (OpenType or bare CFF).
inline oracle_font run_oracle(const std::string &path)
{
    oracle_font font;
    const std::string command = std::string(ZEN_PYTHON) + " " + ZEN_CFF_ORACLE + " '" + path + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return font;
    std::string text;
    char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        text.append(chunk, n);
    font.ok = pclose(pipe) == 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "glyph") {
            int gid = 0;
            glyph g;
            in >> gid >> g.name >> g.width;
            font.glyphs.push_back(g);
        } else if (kind == "p" && !font.glyphs.empty()) {
            point p;
            in >> p.code >> p.x >> p.y;
            font.glyphs.back().points.push_back(p);
        } else if (kind == "b" && !font.glyphs.empty()) {
            glyph &g = font.glyphs.back();
            in >> g.bounds[0] >> g.bounds[1] >> g.bounds[2] >> g.bounds[3];
            g.has_bounds = true;
        } else if (kind == "s" && !font.glyphs.empty()) {
            std::string direction;
            double e0 = 0.0, e1 = 0.0;
            in >> direction >> e0 >> e1;
            std::vector<double> &list = direction == "v" ? font.glyphs.back().v_stems : font.glyphs.back().h_stems;
            list.push_back(e0);
            list.push_back(e1);
        } else if (kind == "topn") {
            std::string key;
            in >> key;
            std::vector<double> &v = font.top.numbers[key];
            double d = 0.0;
            while (in >> d)
                v.push_back(d);
        } else if (kind == "tops") {
            std::string key;
            std::string text;
            in >> key;
            std::getline(in, text);
            font.top.texts[key] = text.empty() ? text : text.substr(1);
        } else if (kind == "topstated") {
            std::string key;
            in >> key;
            font.top_stated.push_back(key);
        } else if (kind == "value") {
            std::string key;
            in >> key;
            std::vector<double> &v = font.values[key];
            double d = 0.0;
            while (in >> d)
                v.push_back(d);
        }
    }
    return font;
}

// A Top dictionary record's values under the names the oracle prints, each named here rather than
// found through the component's field table, so that a field the table puts in the wrong place shows.
inline top_values top_values_of(const cff_top_dict &top)
{
    top_values out;
    const std::pair<const char *, cff_top_string> texts[] = {
        {"version", cff_str_version},   {"Notice", cff_str_notice},         {"Copyright", cff_str_copyright},
        {"FullName", cff_str_full_name}, {"FamilyName", cff_str_family_name}, {"Weight", cff_str_weight},
        {"PostScript", cff_str_postscript}, {"BaseFontName", cff_str_base_font_name},
    };
    for (const auto &[key, index] : texts)
        if (top.strings[index].present)
            out.texts[key] = top.strings[index].text;
    out.numbers["isFixedPitch"] = {top.is_fixed_pitch};
    out.numbers["ItalicAngle"] = {top.italic_angle};
    out.numbers["UnderlinePosition"] = {top.underline_position};
    out.numbers["UnderlineThickness"] = {top.underline_thickness};
    out.numbers["PaintType"] = {top.paint_type};
    out.numbers["StrokeWidth"] = {top.stroke_width};
    if (top.unique_id.present)
        out.numbers["UniqueID"] = {top.unique_id.value};
    out.numbers["FontBBox"] = std::vector<double>(top.font_bbox.begin(), top.font_bbox.end());
    out.numbers["FontMatrix"] = std::vector<double>(top.font_matrix.begin(), top.font_matrix.end());
    if (top.cid) {
        out.texts["Registry"] = top.strings[cff_str_registry].text;
        out.texts["Ordering"] = top.strings[cff_str_ordering].text;
        out.numbers["Supplement"] = {top.cid_supplement};
        out.numbers["CIDFontVersion"] = {top.cid_font_version};
        out.numbers["CIDFontRevision"] = {top.cid_font_revision};
        out.numbers["CIDCount"] = {top.cid_count};
        if (top.uid_base.present)
            out.numbers["UIDBase"] = {top.uid_base.value};
    }
    return out;
}

inline void expect_same_top(const top_values &ours, const top_values &expected, const std::string &label)
{
    EXPECT_EQ(ours.numbers, expected.numbers) << label;
    EXPECT_EQ(ours.texts, expected.texts) << label;
}

// The fields a written font states at their defaults: FontBBox and CIDCount are always written.
inline std::vector<std::string> stated_defaults_not_always_written(const oracle_font &font)
{
    std::vector<std::string> out;
    for (const std::string &key : font.top_stated)
        if (key != "FontBBox" && key != "CIDCount")
            out.push_back(key);
    return out;
}

// A glyph read through the component into a fresh buffer; the status of the run in status.
inline glyph read_glyph(OTFHandle *handle, int index, int &status)
{
    glyph g;
    // One buffer for all reads: allocating 30000-point arrays per glyph dominates the run time.
    static rwb_buffer *buffer = rwb_new();
    rwb_clear(buffer);
    rwb_begin(buffer);
    status = OTFGetOutline(handle, index, buffer);
    rwb_end(buffer);
    g.width = rwb_width(buffer);
    for (int i = 0; i < rwb_num_points(buffer); ++i)
        g.points.push_back(point{buffer->codes[static_cast<std::size_t>(i)], buffer->x[static_cast<std::size_t>(i)],
                                 buffer->y[static_cast<std::size_t>(i)]});
    if (rwb_last_error(buffer) != 0 && status == 0)
        status = 1000 + rwb_last_error(buffer);
    return g;
}

inline std::vector<double> as_doubles(const float *values, uint32_t count)
{
    return values == nullptr ? std::vector<double>() : std::vector<double>(values, values + count);
}

inline std::string describe(const std::vector<point> &points)
{
    std::ostringstream out;
    for (const point &p : points)
        out << p.code << "(" << p.x << "," << p.y << ") ";
    return out.str();
}

// Same codes and coordinates within the float precision of the buffer.
inline bool same_points(const std::vector<point> &a, const std::vector<point> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].code != b[i].code || std::fabs(a[i].x - b[i].x) > 1e-3 || std::fabs(a[i].y - b[i].y) > 1e-3)
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Type 2 charstrings as text: numbers (integers, or decimals as 16.16 fixed), operator names, and
// "#xx" for a raw byte (mask bytes, or broken input on purpose).

inline void put_number(bytes &out, double v)
{
    if (v == std::floor(v) && v >= -32768 && v <= 32767) {
        const int i = static_cast<int>(v);
        if (i >= -107 && i <= 107) {
            out.push_back(static_cast<uint8_t>(i + 139));
        } else if (i >= 108 && i <= 1131) {
            out.push_back(static_cast<uint8_t>((i - 108) / 256 + 247));
            out.push_back(static_cast<uint8_t>((i - 108) % 256));
        } else if (i <= -108 && i >= -1131) {
            out.push_back(static_cast<uint8_t>((-i - 108) / 256 + 251));
            out.push_back(static_cast<uint8_t>((-i - 108) % 256));
        } else {
            out.push_back(28);
            out.push_back(static_cast<uint8_t>((i >> 8) & 0xFF));
            out.push_back(static_cast<uint8_t>(i & 0xFF));
        }
        return;
    }
    const auto fixed = static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0)));
    out.push_back(255);
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>((fixed >> s) & 0xFF));
}

inline bytes t2(const std::string &text)
{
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
        if (token[0] == '#') {
            out.push_back(static_cast<uint8_t>(std::stoul(token.substr(1), nullptr, 16)));
            continue;
        }
        auto op = ops.find(token);
        if (op == ops.end()) {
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
    bytes out{static_cast<uint8_t>(items.size() >> 8), static_cast<uint8_t>(items.size() & 0xFF)};
    if (items.empty())
        return out;
    out.push_back(off_size);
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

inline void dict_int(bytes &out, int32_t v)
{
    out.push_back(29);
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> s) & 0xFF));
}

inline void dict_op(bytes &out, int op)
{
    if (op >= 1200) {
        out.push_back(12);
        out.push_back(static_cast<uint8_t>(op - 1200));
    } else {
        out.push_back(static_cast<uint8_t>(op));
    }
}

struct font_spec {
    bool cid = false;
    // Glyph names (name-keyed, custom strings) or CIDs as text (CID-keyed), with their charstrings.
    std::vector<std::pair<std::string, std::string>> glyphs;
    std::vector<std::string> global_subrs;
    std::vector<std::string> local_subrs;
    std::vector<uint8_t> fd_of_glyph;  // CID-keyed: font dictionary per glyph (FDSelect format 0)
    int fd_count = 1;
    bytes top_extra;                   // Top DICT entries in front of the usual ones, already encoded
    bytes private_extra;               // more Private DICT entries, already encoded
    int default_width = 0;
    int nominal_width = 0;
    int supplement = 0;                // CID-keyed: the Supplement of the ROS
};

inline bytes build_cff(const font_spec &spec)
{
    std::vector<bytes> strings;
    auto sid = [&](const std::string &s) {
        strings.emplace_back(s.begin(), s.end());
        return static_cast<int32_t>(390 + strings.size());
    };
    std::vector<bytes> charstrings;
    bytes charset{0};
    for (std::size_t g = 0; g < spec.glyphs.size(); ++g) {
        charstrings.push_back(t2(spec.glyphs[g].second));
        if (g == 0)
            continue;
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
    if (!lsubrs.empty()) {
        // The local Subrs sit right behind their Private DICT: the offset is the DICT's size.
        dict_int(priv, static_cast<int32_t>(priv.size() + 6));
        dict_op(priv, 19);
    }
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
        const std::size_t fd_index_size = index_of(std::vector<bytes>(static_cast<std::size_t>(spec.fd_count),
                                                                      fd_dict(0))).size();
        for (int i = 0; i < spec.fd_count; ++i)
            fds.push_back(fd_dict(p + fd_index_size + static_cast<std::size_t>(i) * private_block));
        p += fd_index_size;
    }
    const std::size_t private_at = p;
    bytes out{1, 0, 4, 4};
    auto append = [&](const bytes &b) { out.insert(out.end(), b.begin(), b.end()); };
    append(name_index);
    append(index_of({top_dict(charset_at, fd_select_at, charstrings_at, fd_array_at, private_at)}));
    append(string_index);
    append(index_of(gsubrs));
    append(charset);
    append(fd_select);
    append(charstring_index);
    if (spec.cid)
        append(index_of(fds));
    for (int i = 0; i < (spec.cid ? spec.fd_count : 1); ++i) {
        append(priv);
        if (!lsubrs.empty())
            append(lsubr_index);
    }
    return out;
}

}  // namespace cff_test
