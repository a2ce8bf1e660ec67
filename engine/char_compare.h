// Comparison of one character pair inside a run: decoding, metrics, digitizations, the plot file
// and hints, written into the run's report.
#pragma once

#include <cstdint>
#include <string>

struct t1_char_comparison;
class t1_plot_format;

enum class t1_pair_outcome {
    next_character,  // the run goes on with the next character (also after a per-character failure)
    end_run          // the plot file could not be opened: the run ends its report
};

// Compares stored CharStrings entry first_index of the first font with entry second_index of the
// second font and writes the character's report lines (and its plot file when the run plots).
t1_pair_outcome CompareCharacterPair(t1_char_comparison &comparison, int32_t first_index, int32_t second_index);

// The plot file path of a character: directory + "uc_" for a name beginning with A-Z + the name +
// the format's file ending. Bytes that cannot stand in a file name ('/', '\\', control and non-ASCII
// bytes) and '%' itself are written as %XX, and a name "." or ".." has its dots escaped, so the file
// stays inside the directory whatever the font calls its glyphs.
std::string t1_plot_file_name(const std::string &directory, const char *name, const t1_plot_format &format);
