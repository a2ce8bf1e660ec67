// Fuzz target: one OpenType/CFF or bare CFF font through the component: open, glyph identity,
// outlines and stems, font-wide values, and the bare CFF written and opened again.
#include "opentype/otf_font.h"
#include "glyphlib/buffer/outline_builder.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Glyphs read per input: enough to reach every charstring form of a small font, few enough that
// a font of 65535 glyphs does not hold one input for seconds.
constexpr int max_glyphs_read = 64;

void read_glyphs(OTFHandle *handle, rwb_buffer *buffer)
{
    const int glyphs = OTFNumGlyphs(handle);
    for (int gid = 0; gid < glyphs && gid < max_glyphs_read; ++gid) {
        (void)OTFGlyphNameAt(handle, gid);
        (void)OTFGlyphCIDAt(handle, gid);
        (void)OTFGlyphBounds(handle);
        rwb_begin(buffer);
        (void)OTFGetOutline(handle, gid, buffer);
        rwb_end(buffer);
        std::unique_ptr<StemLists> stems;
        (void)OTFGetStems(handle, gid, &stems);
    }
    for (const char *key : {"BlueValues", "FontBBox", "StdHW", "StdVW", "StemSnapH", "StemSnapV"}) {
        std::vector<int32_t> values;
        int count = 0;
        (void)FindOTFVals(OTFTopDict(handle), key, values, 14, count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static rwb_buffer *buffer = rwb_new();
    std::unique_ptr<OTFHandle> handle;
    if (OTFOpen(data, size, &handle) != 0)
        return 0;
    read_glyphs(handle.get(), buffer);
    std::vector<uint8_t> cff;
    std::size_t length = 0;
    if (OTFWriteCFF(handle.get(), &cff, &length, nullptr) == 0) {
        // A font whose every glyph ran must come back from the writer as a font that opens.
        if (length % 4 != 0 || length != cff.size())
            std::abort();
        std::unique_ptr<OTFHandle> again;
        if (OTFOpen(cff.data(), cff.size(), &again) != 0)
            std::abort();
        read_glyphs(again.get(), buffer);
        OTFClose(&again);
    }
    OTFClose(&handle);
    return 0;
}
