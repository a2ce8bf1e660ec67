// Glyphs of real fonts as test points, read with fontTools through glyph_points_dump.py: named glyphs
// of a font, or every glyph of it. The test target defines ZEN_PYTHON and ZEN_GLYPH_DUMP.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"

struct Glyph {
    std::string name;
    std::vector<TestPoint> points;
};

// The glyphs the dump prints for its arguments after the font (glyph names, or --all); none when
// the script does not run.
inline std::vector<Glyph> dumped_glyphs(const std::string &font, const std::string &arguments)
{
    const std::string command = std::string(ZEN_PYTHON) + " " + ZEN_GLYPH_DUMP + " '" + font + "'" + arguments;
    std::vector<Glyph> glyphs;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return glyphs;
    std::string text;
    std::vector<char> chunk(65536);
    size_t n = 0;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        text.append(chunk.data(), n);
    pclose(pipe);
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "glyph") {
            glyphs.push_back({});
            in >> glyphs.back().name;
        } else if (word == "p" && !glyphs.empty()) {
            int code = 0;
            float x = 0, y = 0;
            in >> code >> x >> y;
            glyphs.back().points.push_back({static_cast<int16_t>(code), x, y});
        }
    }
    return glyphs;
}

inline std::vector<Glyph> read_glyphs(const std::string &font, const std::vector<std::string> &names)
{
    std::string arguments;
    for (const std::string &n : names)
        arguments += " " + n;
    return dumped_glyphs(font, arguments);
}

inline std::vector<Glyph> read_all_glyphs(const std::string &font)
{
    return dumped_glyphs(font, " --all");
}
