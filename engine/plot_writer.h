// Plot files of one compared character: the outlines of both fonts (second in red, first in black
// over it) and optional marks at the compared points, as PostScript or SVG.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Half size of the square drawn at a compared point; start points get a second one of
// t1_plot_inner_mark in PostScript.
constexpr int t1_plot_mark = 3;
constexpr int t1_plot_inner_mark = 2;

// PostScript: prolog, one outline, the marks at points whose ignore flag is 0, and the trailer.
// ps_close closes the file and sets *file to null. All return 0.
int ps_open(FILE *file);
int ps_path(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count);
int ps_marks(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count,
             const int16_t *ignore);
int ps_close(FILE **file, int32_t pages);

// SVG: header, one path element per outline, one per mark, and the end tag; y is mirrored as
// 1000 - y. svg_close closes the file and sets *file to null. All return 0.
int svg_open(FILE *file);
int svg_path(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count, const char *colour);
int svg_marks(FILE *file, const int16_t *codes, const float *x, const float *y, int32_t count,
              const int16_t *ignore, const char *colour);
int svg_close(FILE **file);

// One plot format: how a whole plot is written, so that the character comparison draws every format
// the same way. A new format is one more writer in plot_writer.cpp with its accessor below; the run's
// entry, CompareT1Fonts, chooses among them once and hands the chosen one on.
enum class t1_plot_colour { red, black };

// One character's comparison arrays as the writers read them: count entries each.
struct t1_plot_points {
    const int16_t *codes = nullptr;
    const float *x = nullptr;
    const float *y = nullptr;
    const int16_t *ignore = nullptr;
    int32_t count = 0;
};

class t1_plot_format {
public:
    // The end of the plot file's name, dot included.
    virtual const char *file_ending() const = 0;
    virtual void open(FILE *file) const = 0;
    // One character's outline in a colour and, with marks, the marks at its compared points.
    virtual void outline(FILE *file, const t1_plot_points &points, t1_plot_colour colour, bool marks) const = 0;
    // Ends the plot; closes the file and sets *file to null.
    virtual void close(FILE **file) const = 0;

protected:
    // The writers are constants, never owned through this interface.
    ~t1_plot_format() = default;
};

// The plot formats, constants that live as long as the program.
const t1_plot_format &t1_postscript_plot_format();
const t1_plot_format &t1_svg_plot_format();

// What became of one plot file.
enum class t1_plot_file_result {
    written,
    not_opened,                 // nothing can be written where the name leads
    not_written,                // opened but not written whole; no file of that name was there before
    not_written_earlier_left,   // the same, but a file of that name from an earlier run could not be removed
    not_written_earlier_removed // the same, and the file of that name from an earlier run was removed
};

// Writes a drawn plot as the file name leads to, in one write. A plot that cannot be written whole
// does not leave an earlier run's plot under its name, which would look like this run's: that file
// is removed (a pipe or device written to is left alone), and the result says so.
t1_plot_file_result t1_write_plot_file(const std::string &name, const std::string &drawing);

// How the lines that say a plot file was not written end, after "plot file <name>": " could not be
// written" and what became of a file of that name from an earlier run, with the closing full stop.
const char *t1_plot_not_written_reason(t1_plot_file_result result);
