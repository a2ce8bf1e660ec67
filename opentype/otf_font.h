// OpenType/CFF component: opens an OpenType font with CFF outlines, or a bare CFF, from memory,
// reads its glyphs into character buffers with their stems and its font-wide values, and writes it
// back as a bare CFF. The comparison run does not use it.
#pragma once

#include "opentype/cff_font.h"
#include "opentype/cff_reader.h"
#include "opentype/cff_writer.h"
#include "opentype/mem_stream.h"
#include "glyphlib/buffer/char_buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Results of OTFOpen.
constexpr int otf_open_ok = 0;
constexpr int otf_open_no_memory = 1;
constexpr int otf_open_no_reader = 2;
constexpr int otf_open_no_writer = 3;
constexpr int otf_open_no_font = 4;
constexpr int otf_open_no_copy = 5;

// One open font.
struct OTFHandle {
    mem_callbacks memory;
    stream_callbacks streams;
    glyph_callbacks glyphs;
    std::unique_ptr<cffread_ctx> reader;
    std::unique_ptr<cffwrite_ctx> writer;
    const cff_top_dict *font = nullptr;       // the reader's Top dictionary
    std::unique_ptr<cff_top_dict> font_copy;  // the handle's own copy
    int32_t selected = -1;                    // glyph whose metrics are held; -1 none
    MemStream source;
    MemStream destination;
    MemStream temporary;
    glyph_metrics metrics;
};

// Handle.
int OTFOpen(const uint8_t *data, std::size_t length, std::unique_ptr<OTFHandle> *handle);
void OTFClose(std::unique_ptr<OTFHandle> *handle);
// Writes a bare CFF padded with zero bytes to a multiple of 4; the data become the caller's.
int OTFWriteCFF(OTFHandle *handle, std::vector<uint8_t> *data, std::size_t *length, const glyph_callbacks *callbacks);
cffread_ctx *OTFReader(OTFHandle *handle);
cffwrite_ctx *OTFWriter(OTFHandle *handle);
const cff_top_dict *OTFTopDict(const OTFHandle *handle);
MemStream *OTFSourceStream(OTFHandle *handle);
MemStream *OTFDestStream(OTFHandle *handle);
glyph_callbacks *OTFGlyphCallbacks(OTFHandle *handle);
bool OTFSetGlyphCallbacks(OTFHandle *handle, const glyph_callbacks *table);
void OTFResetGlyph(OTFHandle *handle);

// Callbacks served to the reader and the writer.
void *OTFMemManage(mem_callbacks *cb, void *block, std::size_t size);
MemStream *OTFStreamOpen(stream_callbacks *cb, int id, std::size_t size_hint);

// Top dictionary copy.
int CopyString(cff_string *target, const cff_string *source);
void FreeString(cff_string *string);
void FreeFontDictCopy(cff_font_dict *fd);
void FreeTopDictCopy(std::unique_ptr<cff_top_dict> *copy);
int AllocScratch32(std::unique_ptr<uint8_t[]> *block, bool wanted);

// Glyph selection and identity.
int OTFSelectGlyph(OTFHandle *handle, int index);
const glyph_info *OTFGlyphInfo(OTFHandle *handle);
int OTFGlyphCID(OTFHandle *handle);
const char *OTFGlyphName(OTFHandle *handle);
int OTFGlyphFD(OTFHandle *handle);
const glyph_metrics *OTFGlyphBounds(OTFHandle *handle);
int OTFGlyphCIDAt(OTFHandle *handle, int index);
const char *OTFGlyphNameAt(OTFHandle *handle, int index);
int OTFIsCID(const OTFHandle *handle);
int OTFNumGlyphs(const OTFHandle *handle);
int OTFNumFontDicts(const OTFHandle *handle);
const cff_font_dict *OTFFontDicts(const OTFHandle *handle, int index);

// Outline into a buffer that is building with no contour open (rwb_begin); the caller ends it.
int OTFGetOutline(OTFHandle *handle, int index, rwb_buffer *buffer);

// Stem edges of one glyph: two values per stem.
struct StemLists {
    uint32_t h_count = 0;
    std::vector<float> h;
    uint32_t v_count = 0;
    std::vector<float> v;
};
int OTFGetStems(OTFHandle *handle, int index, std::unique_ptr<StemLists> *lists);
void StemListsInit(StemLists *lists);
void StemListsClear(StemLists *lists);
void StemListsFree(std::unique_ptr<StemLists> *lists);
uint32_t StemListsHCount(const StemLists *lists);
uint32_t StemListsVCount(const StemLists *lists);
const float *StemListsH(const StemLists *lists);
const float *StemListsV(const StemLists *lists);
void StemListsPrint(const StemLists *lists);

// Font-wide values of the Top dictionary copy, truncated toward zero: 0, or 1 for an unknown key
// or more values than maximum (the first maximum are kept).
int FindOTFVals(const cff_top_dict *font, const char *key, std::vector<int32_t> &values, int maximum, int &count);

// Small accessors of count-and-values lists and pairs.
int ValueListCount(const std::vector<double> *list);
const double *ValueListValues(const std::vector<double> *list);
double PairFirst(const std::array<double, 2> *pair);
double PairSecond(const std::array<double, 2> *pair);
