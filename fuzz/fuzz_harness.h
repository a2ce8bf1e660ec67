// What the fuzz targets run on one input, shared with the regression test that replays their
// crashers under the normal sanitizer build: input layouts, font synthesis and the checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zen_fuzz {

// ---------------------------------------------------------------------------------------------
// Font synthesis. Random changes behind eexec scramble every byte that follows them, so a fuzzer
// that only sees encrypted fonts learns little about the private dictionary and the charstrings.
// A "plain" font is a font whose private part is written in clear: the text behind the first
// "eexec" (and one CR or LF) is the private dictionary, and every "<n> RD <n bytes>" in it (also
// "-|" and "VD") holds n plain charstring bytes. The harness adds the four lenIV bytes, encrypts
// both layers and counts lenIV in every length, so every mutation of the clear text reaches the
// parser and the decoder as an encrypted font (a length that runs past the end stays too long).

// Font-building flags of one font (low three bits of a flag byte).
constexpr unsigned font_plain = 1u;  // the bytes are a plain font, else they are used as they are
constexpr unsigned font_hex = 2u;    // hexadecimal eexec part, else binary
constexpr unsigned font_pfb = 4u;    // wrapped in PFB segments, else PFA layout

// The font bytes for one input part, built as the flags say.
std::string build_font(std::string_view bytes, unsigned flags);

// ---------------------------------------------------------------------------------------------
// Target 1: one font through the loader (memory source), the parser, the font-wide readers and the
// decoder for every stored charstring.
//
// Input: flag byte, then the font bytes. Flag bits 0-2: font-building flags above; bit 3: flex
// option on; bit 4: counter-control hint mode instead of hint replacement.

constexpr unsigned reader_flex = 8u;
constexpr unsigned reader_counter_hints = 16u;

void read_font(const uint8_t *input, size_t size);

// ---------------------------------------------------------------------------------------------
// Target 2: two fonts through the whole comparison run, plotting and listing on, in a fresh
// directory; afterwards nothing may exist outside it but the report and the plot files.
//
// Input: run flag byte, font flag byte, then the first font, the separator and the second font
// (without a separator the font is compared with itself). Run flags: bits 0-1 the mode; bit 2 SVG
// plots; bit 3 marks; bit 4 a list of character names instead of all characters. Font flags: bits
// 0-2 the first font's building flags, bits 3-5 the second font's.

constexpr std::string_view font_separator = "\n%%ZenFuzzNextFont\n";
constexpr unsigned run_svg = 4u;
constexpr unsigned run_marks = 8u;
constexpr unsigned run_names = 16u;

// The names in a directory, without "." and "..".
std::vector<std::string> directory_entries(const std::string &path);

// Ends the process with a message, so that the fuzzer records the input.
[[noreturn]] void fail(const std::string &what);

// Runs the comparison of one input. Every write-open the process makes meanwhile must name the
// report or a file directly inside the plot directory; write_guard (when linked in) checks that.
struct run_layout {
    std::string parent;  // fresh, holds only "fonts" and "run"
    std::string fonts;   // the two input fonts
    std::string run;     // holds only the report and the plot directory
    std::string report;
    std::string plots;   // with a trailing slash, as the engine puts it in front of file names
};

// Set while a comparison runs: the only places the engine may open for writing.
inline run_layout *active_layout = nullptr;

void compare_run(const uint8_t *input, size_t size);

// The write-opens of a comparison: the report, its temporary file beside it, or a file directly
// inside the plot directory whose name is no "." or "..". Anything else is a write outside the
// chosen paths.
bool write_allowed(const char *path);

// An fopen mode that writes, appends or updates.
bool opens_for_writing(const char *mode);

}  // namespace zen_fuzz
