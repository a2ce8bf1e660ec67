// Fonts whose glyphs share code through subroutines and seac components, built at a size factor n:
// hostile ones, in which every glyph runs code of the size of the whole font without drawing it
// (decoded glyph by glyph they once cost the square of their bytes), or draws far more than any real
// glyph from one shared subroutine, and well-formed ones whose shared code draws what it runs, one of
// them through the costliest calls up to the most a glyph may draw. Tests and benchmarks build them
// alike.
#pragma once

#include "tests/opentype/cff_assembler.h"
#include "opentype/type2_charstring.h"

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
    // n glyphs that each call one local subroutine of 30,000 lines (61 KB) five times: 150,001 units,
    // far beyond type2_max_units (n = 20,000 gives about 620 KB).
    shared_drawing,
    // n glyphs that each draw type2_max_units units, every line through ten nested calls: what a
    // glyph that draws may spend at most.
    chains_to_the_cap,
};

// Calls of the chain font: the glyph calls its fan 257 times, the fan the chain 255 times, and each
// call of the chain draws one line, which with the glyph's move is the cap.
constexpr int chain_glyph_calls = 257;
constexpr int chain_fan_calls = 255;
static_assert(1 + chain_glyph_calls * chain_fan_calls == type2_max_units);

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
    if (shape == call_tree::shared_drawing) {
        std::string lines;
        for (int k = 0; k < 1250; ++k)
            lines += "1 1 -1 1 1 1 -1 1 1 1 -1 1 1 1 -1 1 1 1 -1 1 1 1 -1 1 1 1 -1 1 1 1 -1 1 1 1 -1 1 1 1 -1 1 "
                     "1 1 -1 1 1 1 -1 1 rlineto ";
        spec.local_subrs = {lines + "return"};
        for (int g = 0; g < n; ++g)
            spec.glyphs.push_back({"g" + std::to_string(g),
                                   "0 0 rmoveto -107 callsubr -107 callsubr -107 callsubr -107 callsubr -107 callsubr "
                                   "endchar"});
        return build_cff(spec);
    }
    if (shape == call_tree::chains_to_the_cap) {
        // Subroutine 0 is the fan, 1 to 8 call the next, 9 draws: the line is ten calls deep.
        std::string fan;
        for (int k = 0; k < chain_fan_calls; ++k)
            fan += biased(1, 10) + " callsubr ";
        spec.local_subrs.push_back(fan + "return");
        for (int i = 1; i < 9; ++i)
            spec.local_subrs.push_back(biased(i + 1, 10) + " callsubr return");
        spec.local_subrs.push_back("1 1 rlineto return");
        std::string glyph = "0 0 rmoveto ";
        for (int k = 0; k < chain_glyph_calls; ++k)
            glyph += biased(0, 10) + " callsubr ";
        for (int g = 0; g < n; ++g)
            spec.glyphs.push_back({"g" + std::to_string(g), glyph + "endchar"});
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
