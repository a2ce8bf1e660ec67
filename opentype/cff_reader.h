// CFF reader: takes an OpenType font with a 'CFF ' table, or a bare CFF, from the source stream,
// parses its header, INDEXes, Top and Private DICTs, charset and FDSelect, and runs glyphs into
// glyph callback tables.
#pragma once

#include "opentype/cff_font.h"
#include "opentype/cff_index.h"
#include "opentype/type2_charstring.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Operands one DICT operator may take: the format's limit.
constexpr int cff_dict_max_operands = 48;

// Everything the reader keeps of a begun font.
struct cffread_ctx {
    mem_callbacks memory;
    stream_callbacks streams;
    bool begun = false;
    std::vector<uint8_t> data;  // the CFF bytes (the table of an sfnt)
    cff_top_dict top;
    cff_index global_subrs;
    cff_index charstrings;
    std::vector<cff_index> local_subrs;  // per font dictionary; count 0 when none
    std::vector<uint8_t> fd_select;      // font dictionary per glyph (CID-keyed fonts)
    std::vector<std::string> names;      // glyph names per glyph (name-keyed fonts)
    std::vector<glyph_info> infos;       // per glyph
    std::array<int32_t, 256> standard_gid{};  // glyph of each StandardEncoding code, -1 none (seac)
    std::vector<bool> seen;
    type2_work work;  // of every glyph run since the font was begun
};

// Creates a reader on the callbacks; none when a callback is missing or memory is short.
std::unique_ptr<cffread_ctx> cffread_new(const mem_callbacks &memory, const stream_callbacks &streams);
void cffread_free(std::unique_ptr<cffread_ctx> &reader);

// Reads the font from the source stream; on success top points to the reader's Top dictionary.
int cffread_begin_font(cffread_ctx &reader, long flags, long origin, const cff_top_dict **top);
int cffread_end_font(cffread_ctx &reader);

// Runs one glyph (beg, the outline, end) into the callbacks.
int cffread_get_glyph_by_index(cffread_ctx &reader, uint16_t gid, glyph_callbacks *cb);
// Runs every glyph in glyph order; stops at the first failure.
int cffread_iterate_glyphs(cffread_ctx &reader, glyph_callbacks *cb);
// Forgets which glyphs were run.
int cffread_reset_glyphs(cffread_ctx &reader);

const char *cffread_error_text(int code);
