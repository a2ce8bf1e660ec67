// Helpers of the OpenType/CFF tests: the OpenType fonts of fonts-urw-base35, the fontTools reader
// run as an oracle, glyph outlines read through the component, and the charstring and font
// assembler of cff_assembler.h.
#pragma once

#include "opentype/otf_font.h"
#include "tests/opentype/cff_assembler.h"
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

}  // namespace cff_test
