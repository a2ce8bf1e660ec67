// Fonts whose glyphs share code through subroutines and seac components, built at a size factor n:
// hostile ones, in which every glyph runs code of the size of the whole font without drawing it
// (decoded glyph by glyph they once cost the square of their bytes), and a well-formed one of the
// same shape whose shared code draws what it runs. Tests and benchmarks build them alike.
#pragma once

#include "tests/opentype/cff_assembler.h"

#include <string>

namespace cff_test {

// The shapes of call tree.
enum class call_tree {
    // Shared subroutines that pass their numbers to an operator that draws nothing.
    fan_out,              // a local subroutine calling every global one, called by every glyph
    fan_out_thin_lines,   // the same, each global subroutine drawing one line after its numbers
    shared_component,     // every glyph a seac whose base and accent are one long glyph drawing nothing
    // The fan-out whose global subroutines draw ten lines each: 10 n lines in every glyph.
    fan_out_drawing,
};

// Numbers, then an operator that passes over them: 48 bytes, 48 tokens.
inline std::string passed_over_numbers(int seed)
{
    std::string text;
    for (int k = 0; k < 47; ++k)
        text += std::to_string((seed + k) % 200 - 100) + " ";
    return text + "dotsection ";
}

// The subroutine number that calls subroutine i of a table of count subroutines.
inline std::string biased(int i, int count)
{
    return std::to_string(i - (count < 1240 ? 107 : count < 33900 ? 1131 : 32768));
}

// A font of the shape at factor n: n glyphs besides .notdef (and the base "A" of the seac shape), and
// for the subroutine shapes n global subroutines, of about 400 bytes each in the hostile ones
// (n = 300 gives about 120 KB).
inline bytes call_tree_font(call_tree shape, int n)
{
    font_spec spec;
    spec.glyphs.push_back({".notdef", "endchar"});
    const std::string square = "0 0 rmoveto 10 0 rlineto 0 10 rlineto ";
    if (shape == call_tree::shared_component) {
        // About 100 bytes of the base per glyph: a font n times as large has n times the glyphs and a
        // base n times as long.
        std::string base = square;
        for (int k = 0; k < n * 2; ++k)
            base += passed_over_numbers(k);
        spec.glyphs.push_back({"A", base + "endchar"});
        for (int g = 0; g < n; ++g)
            spec.glyphs.push_back({"seac" + std::to_string(g), "0 0 65 65 endchar"});
        return build_cff(spec);
    }
    std::string fan;
    for (int i = 0; i < n; ++i) {
        std::string body;
        if (shape == call_tree::fan_out_drawing) {
            for (int k = 0; k < 10; ++k)
                body += "1 1 rlineto ";
        } else {
            for (int k = 0; k < 8; ++k)
                body += passed_over_numbers(i + k);
            if (shape == call_tree::fan_out_thin_lines)
                body += "1 1 rlineto ";
        }
        spec.global_subrs.push_back(body + "return");
        fan += biased(i, n) + " callgsubr ";
    }
    spec.local_subrs = {fan + "return"};
    for (int g = 0; g < n; ++g)
        spec.glyphs.push_back({"g" + std::to_string(g), square + "-107 callsubr endchar"});
    return build_cff(spec);
}

}  // namespace cff_test
