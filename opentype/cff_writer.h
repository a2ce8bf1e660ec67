// CFF writer: collects glyphs from its glyph callbacks and writes a bare CFF font (Top and Private
// DICTs from a dictionary copy, String INDEX, charset, FDSelect and FDArray for CID-keyed fonts, and
// charstrings re-encoded as plain Type 2 without subroutines) to the destination stream.
#pragma once

#include "opentype/cff_font.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One drawing step of a collected glyph, in absolute coordinates.
struct cffwrite_op {
    enum kind_t : uint8_t { stem, mask, move, line, curve, flex } kind = move;
    int code = 0;                   // stem: flags; mask: t2_hintmask or t2_cntrmask, its byte count in args
    std::array<float, 13> args{};   // stem edges, mask bytes, points, or flex depth and points
};

struct cffwrite_glyph {
    std::string name;
    bool has_name = false;
    uint16_t cid = 0;
    uint8_t fd = 0;
    bool has_width = false;
    float width = 0.0f;
    std::vector<cffwrite_op> ops;
};

struct cffwrite_ctx {
    mem_callbacks memory;
    stream_callbacks streams;
    glyph_callbacks callbacks;  // the writer's own glyph callback table
    int stage = 0;              // 0 idle, 1 set begun, 2 font begun, 3 font ended
    int error = 0;              // first failure inside a glyph callback
    std::vector<cffwrite_glyph> glyphs;
    cffwrite_glyph current;
    std::vector<uint8_t> output;  // the font written by cffwrite_end_font
};

std::unique_ptr<cffwrite_ctx> cffwrite_new(const mem_callbacks &memory, const stream_callbacks &streams);
void cffwrite_free(std::unique_ptr<cffwrite_ctx> &writer);

// The writer's glyph callback table (its direct context is the writer).
const glyph_callbacks &cffwrite_glyph_callbacks(cffwrite_ctx &writer);

// A set of fonts (one here); the option bits have no meaning for this writer.
int cffwrite_begin_set(cffwrite_ctx &writer, long options);
int cffwrite_begin_font(cffwrite_ctx &writer, const cff_top_dict *font);
// Lays out the collected glyphs with the dictionaries of top.
int cffwrite_end_font(cffwrite_ctx &writer, const cff_top_dict *top);
// Writes the font to the destination stream.
int cffwrite_end_set(cffwrite_ctx &writer);

const char *cffwrite_error_text(int code);
