// OpenType/CFF font handle and glyph access on small assembled CFF fonts: streams, open results,
// selection and glyph identity (name-keyed and CID-keyed), outlines with their point codes, stems,
// font-wide values and the bare CFF written back.
#include "tests/opentype/cff_test_support.h"
#include "tests/engine/engine_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

using namespace cff_test;

namespace {

// A Private DICT entry with real operands (BlueValues as deltas, or one number).
bytes private_entry(const std::vector<double> &values, int op)
{
    // Encodes the operands as CFF real numbers and ends with the operator. A delta array such as
    // BlueValues must be passed as differences already: {-12.7, 12.7, 500, 10} stands for -12.7,
    // 0, 500, 510. Nothing is summed here, so the same function also serves plain arrays like
    // FontMatrix.
    bytes out;
    for (double v : values) {
        // Real operands in the nibble form, so fractions reach the reader.
        char text[32];
        // "%g" keeps six significant digits and switches to exponent form below 0.0001 and from
        // 1000000 up. The nibble mapping below covers digits, the point and the minus sign, so
        // callers must stay within values that print in plain decimal form.
        std::snprintf(text, sizeof text, "%g", v);
        std::vector<uint8_t> nibbles;
        for (const char *c = text; *c; ++c)
            nibbles.push_back(*c == '.' ? 0xa : *c == '-' ? 0xe : static_cast<uint8_t>(*c - '0'));
        // The nibble 0xf ends the number, and a second one fills the last byte when the count is
        // odd. "-12.7" becomes e 1 2 a 7 f, which is three bytes after the prefix 30: e1 2a 7f.
        // "50.9" becomes 5 0 a 9 f and needs the filler: 50 a9 ff.
        nibbles.push_back(0xf);
        if (nibbles.size() % 2)
            nibbles.push_back(0xf);
        out.push_back(30);
        for (std::size_t i = 0; i < nibbles.size(); i += 2)
            out.push_back(static_cast<uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
    }
    // Operators of two bytes are passed as one decimal number, so 1213 means the escape byte 12
    // followed by 13, which is StemSnapV in CFF.
    dict_op(out, op);
    return out;
}

// Builds the font most tests share. Tests depend on its glyph order (box is glyph 1), its count of
// eight and the exact coordinates, so a change here moves expected values in several tests. Tests
// that need something different alter the returned copy.
font_spec name_keyed_font()
{
    // A glyph that states no width gets the default, 500. One that states a width gives it
    // relative to the nominal width, so the leading 20 in "flexed" makes 20 + 100 = 120.
    font_spec spec;
    spec.default_width = 500;
    spec.nominal_width = 100;
    // BlueValues -12.7 0 500 510 (deltas), StdHW 50.9, StemSnapV 80 90.
    spec.private_extra = private_entry({-12.7, 12.7, 500, 10}, 6);
    const bytes std_hw = private_entry({50.9}, 10);
    spec.private_extra.insert(spec.private_extra.end(), std_hw.begin(), std_hw.end());
    const bytes snap = private_entry({80, 10}, 1213);
    spec.private_extra.insert(spec.private_extra.end(), snap.begin(), snap.end());
    // "Aacute" uses the four-operand form of endchar: accent offset 0, 200, then the
    // StandardEncoding codes of the base (65, A) and the accent (194, acute). Both component
    // glyphs must therefore exist in this font under those names. In "hinted", the mask byte e0
    // has its top three bits set, one for each of the three stems declared before it.
    spec.glyphs = {
        {".notdef", "endchar"},
        {"box", "0 0 rmoveto 100 0 rlineto 0 100 rlineto 10 20 30 40 50 60 rrcurveto endchar"},
        {"flexed", "20 0 0 rmoveto 1 2 3 4 5 6 7 8 9 10 11 12 50 flex endchar"},
        {"hinted", "0 10 40 10 hstemhm 5 20 vstemhm hintmask #e0 0 0 rmoveto 10 10 rlineto endchar"},
        {"A", "0 0 rmoveto 300 700 rlineto 300 -700 rlineto endchar"},
        {"acute", "0 600 rmoveto 50 100 rlineto endchar"},
        {"Aacute", "0 200 65 194 endchar"},
        {"round", "0 0 rmoveto 0 100 100 0 0 -100 rrcurveto endchar"},
    };
    return spec;
}

// In this font the glyph names are the CIDs in decimal, so they differ from the glyph indices:
// glyph 1 is CID 1234. CID 40000 is above 32767 and would come out negative if it were held in a
// signed 16-bit value.
font_spec cid_keyed_font()
{
    font_spec spec;
    spec.cid = true;
    spec.fd_count = 2;
    spec.glyphs = {
        {"0", "endchar"},
        {"1234", "0 0 rmoveto 10 0 rlineto endchar"},
        {"40000", "5 5 rmoveto 0 10 rlineto endchar"},
    };
    // Glyph 1 uses font dictionary 1 while its neighbours use 0, so a lookup that ignores the
    // glyph, or is off by one, gives a wrong answer.
    spec.fd_of_glyph = {0, 1, 0};
    return spec;
}

// Keeps the font bytes together with the handle opened on them. The source stream points straight
// into these bytes, so they must live as long as the handle. Members are destroyed in reverse
// order, so data has to stay declared before handle.
struct open_font {
    bytes data;
    std::unique_ptr<OTFHandle> handle;
    int result = -1;
    explicit open_font(bytes d) : data(std::move(d)) { result = OTFOpen(data.data(), data.size(), &handle); }
    OTFHandle *get() const { return handle.get(); }
};

// Searches the glyph names in index order and returns the first match, or -1 when no glyph has the
// name. It goes through OTFGlyphNameAt, so callers select the glyph they want after this call
// instead of relying on an earlier selection.
int gid_of(OTFHandle *h, const char *name)
{
    for (int g = 0; g < OTFNumGlyphs(h); ++g)
        if (std::strcmp(OTFGlyphNameAt(h, g), name) == 0)
            return g;
    return -1;
}

TEST(MemStream, SeekReadStatusAndOwnership)
{
    const uint8_t source[5] = {1, 2, 3, 4, 5};
    MemStream s;
    MemStreamInit(&s, source, 5);
    // The position just past the last byte is a valid target: with five bytes, 5 succeeds and 6
    // fails. The failed seek leaves the position where it was.
    EXPECT_EQ(MemStreamSeek(&s, 5), 0);
    EXPECT_EQ(s.position, 5u);
    EXPECT_EQ(MemStreamSeek(&s, 6), -1);
    EXPECT_EQ(s.position, 5u);
    EXPECT_EQ(s.error, -1);
    EXPECT_EQ(MemStreamSeek(&s, 2), 0);
    EXPECT_EQ(s.error, -1) << "the error stays until the stream is initialised again";
    // A negative target fails too, but unlike a target past the end it moves the position, here
    // from 2 back to 0.
    EXPECT_EQ(MemStreamSeek(&s, -1), -1);
    EXPECT_EQ(s.position, 0u);

    // Resizing a stream on its source copies the source's first bytes into a buffer of its own.
    MemStreamInit(&s, source, 5);
    ASSERT_EQ(MemStreamResize(&s, 3), 0);
    EXPECT_EQ(s.source, nullptr);
    EXPECT_EQ(s.buffer, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(MemStreamResize(&s, 6), 0);
    EXPECT_EQ(s.buffer, (std::vector<uint8_t>{1, 2, 3, 0, 0, 0}));
    const uint8_t more[2] = {9, 8};
    // The write starts on the last byte of the six-byte buffer, so it overwrites one byte and
    // appends one: 9 replaces the zero at index 5 and 8 lands at index 6. Length and position both
    // become 7.
    ASSERT_EQ(MemStreamSeek(&s, 5), 0);
    EXPECT_EQ(MemStreamWrite(&s, 2, more), 2u);
    EXPECT_EQ(MemStreamLength(&s), 7u);
    EXPECT_EQ(MemStreamTell(&s), 7);
    std::vector<uint8_t> taken;
    std::size_t length = 0;
    const uint8_t *src = source;
    // Taking hands the buffer to the caller and leaves the stream empty. The source pointer comes
    // back null because the resize above had already moved the contents from the borrowed bytes
    // into the stream's own buffer.
    MemStreamTake(&s, &src, &taken, &length);
    EXPECT_EQ(src, nullptr);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(taken, (std::vector<uint8_t>{1, 2, 3, 0, 0, 9, 8}));
    EXPECT_EQ(MemStreamLength(&s), 0u);
    EXPECT_EQ(MemStreamLength(nullptr), 0u);
}

TEST(OTFHandle, MemoryCallbackAllocatesZeroedGrowsAndFrees)
{
    // One function does the work of allocate, reallocate and free, chosen by its arguments: a null
    // block allocates, a non-null block with a size resizes, and size 0 frees and returns null.
    mem_callbacks cb;
    auto *block = static_cast<uint8_t *>(OTFMemManage(&cb, nullptr, 16));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::count(block, block + 16, 0), 16) << "new blocks are zero-filled";
    // Marks the last byte of the old block, so the check after growing shows that all 16 bytes up
    // to the old end were carried over, not just the start.
    block[15] = 7;
    block = static_cast<uint8_t *>(OTFMemManage(&cb, block, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[15], 7) << "reallocation keeps the contents";
    EXPECT_EQ(OTFMemManage(&cb, block, 0), nullptr);
}

TEST(OTFHandle, SourceStreamHandsOutEverythingInOneRead)
{
    open_font font(build_cff(name_keyed_font()));
    ASSERT_EQ(font.result, 0);
    OTFHandle *h = font.get();
    // The callbacks take their own table as first argument, which is how they find their context.
    // They are called here exactly as the CFF reader would call them.
    stream_callbacks &s = h->streams;
    MemStream *source = s.open(&s, stream_id_source, 0);
    ASSERT_EQ(source, OTFSourceStream(h));
    const uint8_t *bytes_read = nullptr;
    // OTFOpen has already read the font through this stream, yet opening it again makes the whole
    // font available from the first byte. The pointer returned is the caller's own data, not a
    // copy.
    EXPECT_EQ(s.read(&s, source, &bytes_read), font.data.size());
    EXPECT_EQ(bytes_read, font.data.data());
    // Status 2 means that everything has been handed out, 0 that the stream is in order and 1 that
    // it failed. After the end, a further read gives zero bytes and a null pointer, and closing
    // brings the status back to 0.
    EXPECT_EQ(s.status(&s, source), 2);
    EXPECT_EQ(s.read(&s, source, &bytes_read), 0u);
    EXPECT_EQ(bytes_read, nullptr);
    EXPECT_EQ(s.close(&s, source), 0);
    EXPECT_EQ(s.status(&s, source), 0);
    // One past the end position is the smallest offset that must fail, since the end itself can be
    // sought.
    EXPECT_EQ(s.seek(&s, source, static_cast<int64_t>(font.data.size()) + 1), -1);
    EXPECT_EQ(s.status(&s, source), 1);
    EXPECT_EQ(s.status(&s, nullptr), 1);
    // An id the handle has no stream for gives null instead of some default stream.
    EXPECT_EQ(s.open(&s, 7, 0), nullptr);
}

TEST(OTFHandle, OpenResultsAndClose)
{
    std::unique_ptr<OTFHandle> handle;
    const std::string not_a_font = "%!PS-AdobeFont-1.0: not a CFF";
    // Result 4 is shared by the three inputs that are not usable fonts: foreign text, no data at
    // all, and an sfnt without its CFF table. The handle stays empty for them, so callers can test
    // either the result or the handle.
    EXPECT_EQ(OTFOpen(reinterpret_cast<const uint8_t *>(not_a_font.data()), not_a_font.size(), &handle), 4);
    EXPECT_FALSE(handle);
    EXPECT_EQ(OTFOpen(nullptr, 0, &handle), 4);
    // An sfnt with CFF outlines promised but no 'CFF ' table.
    const bytes sfnt_without_cff = {'O', 'T', 'T', 'O', 0, 1, 0, 0, 0, 0, 0, 0, 'h', 'e', 'a', 'd',
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The 28 bytes are the 12-byte sfnt header tagged OTTO with a table count of 1, and one
    // 16-byte directory record for 'head'. The directory is thus well formed, and the failure
    // comes from the table that is absent.
    EXPECT_EQ(OTFOpen(sfnt_without_cff.data(), sfnt_without_cff.size(), &handle), 4);
    // Without a place to store the handle there is nothing to open, and that counts as success
    // (0), not as a bad font. The null check therefore comes before any look at the data.
    EXPECT_EQ(OTFOpen(nullptr, 0, nullptr), 0);
    OTFClose(nullptr);
    std::unique_ptr<OTFHandle> none;
    OTFClose(&none);

    const bytes cff = build_cff(name_keyed_font());
    ASSERT_EQ(OTFOpen(cff.data(), cff.size(), &handle), 0);
    EXPECT_NE(OTFReader(handle.get()), nullptr);
    EXPECT_NE(OTFWriter(handle.get()), nullptr);
    ASSERT_NE(OTFTopDict(handle.get()), nullptr);
    EXPECT_NE(OTFTopDict(handle.get()), handle->font) << "the handle keeps a copy of its own";
    EXPECT_EQ(OTFTopDict(handle.get())->strings[cff_str_font_name].text, "Test");
    // The copied text must be owned by the copy, so that the handle's record does not depend on
    // storage held by the reader's record.
    EXPECT_TRUE(OTFTopDict(handle.get())->strings[cff_str_font_name].owned);
    EXPECT_EQ(OTFNumGlyphs(handle.get()), 8);
    OTFClose(&handle);
    EXPECT_FALSE(handle);
    EXPECT_EQ(OTFNumGlyphs(nullptr), 0);
    EXPECT_EQ(OTFTopDict(nullptr), nullptr);
}

TEST(OTFGlyphs, SelectionAndNames)
{
    open_font font(build_cff(name_keyed_font()));
    ASSERT_EQ(font.result, 0);
    OTFHandle *h = font.get();
    const int box = gid_of(h, "box");
    ASSERT_EQ(box, 1);
    EXPECT_EQ(OTFSelectGlyph(h, box), 0);
    EXPECT_STREQ(OTFGlyphName(h), "box");
    EXPECT_EQ(OTFGlyphCID(h), -1);
    EXPECT_EQ(OTFGlyphFD(h), 0);
    // "box" states no width, so its advance is the default 500. Its right and top edges, 190 and
    // 220, are the end of its curve: from (100, 100) the deltas 10 20, 30 40 and 50 60 lead to
    // (110, 120), (140, 160) and (190, 220).
    EXPECT_EQ(OTFGlyphBounds(h)->advance, 500.0f);
    EXPECT_EQ(OTFGlyphBounds(h)->right, 190.0f);
    EXPECT_EQ(OTFGlyphBounds(h)->top, 220.0f);

    // Selecting the same glyph again does not run it: a counting table put in place stays at 0.
    static int runs = 0;
    runs = 0;
    glyph_callbacks counter;
    counter.beg = [](glyph_callbacks *, glyph_info *) {
        ++runs;
        return glyph_continue;
    };
    ASSERT_TRUE(OTFSetGlyphCallbacks(h, &counter));
    EXPECT_EQ(OTFSelectGlyph(h, box), 0);
    EXPECT_EQ(runs, 0);
    // The index 65537 is cut to 16 bits and becomes 1, which is the glyph already selected.
    EXPECT_EQ(OTFSelectGlyph(h, box + 65536), 0) << "the index is taken as 16-bit";

    // A curve's bounds follow the curve, not its control points.
    EXPECT_EQ(OTFSelectGlyph(h, gid_of(h, "round")), 0);
    // The curve runs from (0, 0) to (100, 0) with both control points at height 100. At its middle
    // the height is 3/4 of 100, so the top is 75, where a box around the control points would give
    // 100.
    EXPECT_EQ(OTFGlyphBounds(h)->top, 75.0f);

    // The font has eight glyphs, 0 to 7, so 8 is the first index out of range. A failed selection
    // replaces the earlier glyph with an empty one named "void" with advance 0, so stale values of
    // "box" or "round" cannot be read by mistake. A null handle is told apart by the name "null".
    EXPECT_NE(OTFSelectGlyph(h, 8), 0);
    EXPECT_STREQ(OTFGlyphName(h), "void");
    EXPECT_EQ(OTFGlyphBounds(h)->advance, 0.0f);
    EXPECT_EQ(OTFGlyphCIDAt(h, 1), -1) << "not CID-keyed";
    EXPECT_STREQ(OTFGlyphNameAt(h, 0), ".notdef");
    EXPECT_STREQ(OTFGlyphName(nullptr), "null");
    EXPECT_EQ(OTFSelectGlyph(nullptr, 0), -1);
    // A name-keyed font has no font dictionary array of its own, but it is presented as having
    // exactly one, so callers can go through index 0 for both kinds of font.
    EXPECT_EQ(OTFNumFontDicts(h), 1);
    EXPECT_NE(OTFFontDicts(h, 0), nullptr);
    EXPECT_EQ(OTFFontDicts(h, 1), nullptr);
}

TEST(OTFGlyphs, CidKeyedFont)
{
    open_font font(build_cff(cid_keyed_font()));
    ASSERT_EQ(font.result, 0);
    OTFHandle *h = font.get();
    EXPECT_EQ(OTFIsCID(h), 1);
    EXPECT_EQ(OTFNumFontDicts(h), 2);
    // Asking for a CID by index also selects that glyph, so the name and font dictionary read
    // next, which take no index, belong to glyph 1.
    EXPECT_EQ(OTFGlyphCIDAt(h, 1), 1234);
    EXPECT_STREQ(OTFGlyphName(h), "CID1234");
    EXPECT_EQ(OTFGlyphFD(h), 1);
    EXPECT_EQ(OTFGlyphCIDAt(h, 2), 40000);
    EXPECT_STREQ(OTFGlyphNameAt(h, 2), "CID40000");
    EXPECT_EQ(OTFGlyphFD(h), 0);
    // Glyph 3 is one past the last. The failed lookup leaves the handle on its default info, which
    // the next check reads.
    EXPECT_EQ(OTFGlyphCIDAt(h, 3), -1);
    EXPECT_EQ(OTFGlyphInfo(h)->flags & glyph_flag_cid, glyph_flag_cid) << "the default info of a CID font";
    EXPECT_EQ(OTFTopDict(h)->strings[cff_str_registry].text, "Adobe");
    EXPECT_EQ(OTFTopDict(h)->strings[cff_str_ordering].text, "Identity");

    // Written back: CIDs, font dictionaries and outlines stay.
    std::vector<uint8_t> cff;
    std::size_t length = 0;
    ASSERT_EQ(OTFWriteCFF(h, &cff, &length, nullptr), 0);
    // The written font is padded to a multiple of four bytes, the alignment that sfnt tables use.
    EXPECT_EQ(length % 4, 0u);
    open_font again(cff);
    ASSERT_EQ(again.result, 0);
    EXPECT_EQ(OTFIsCID(again.get()), 1);
    EXPECT_EQ(OTFNumFontDicts(again.get()), 2);
    for (int gid = 0; gid < 3; ++gid) {
        // The CID lookup has to come before the font dictionary is read, since OTFGlyphFD reports
        // on the glyph selected last. The two lines for the reopened font keep the same order on
        // their own handle.
        const int cid = OTFGlyphCIDAt(h, gid);
        const int fd = OTFGlyphFD(h);
        EXPECT_EQ(OTFGlyphCIDAt(again.get(), gid), cid);
        EXPECT_EQ(OTFGlyphFD(again.get()), fd);
        // The two statuses start at -1 so that a read which fails to set them is caught. They are
        // separate variables because both reads are arguments of one call, whose order of
        // evaluation C++ does not fix.
        int s1 = -1, s2 = -1;
        EXPECT_TRUE(same_points(read_glyph(h, gid, s1).points, read_glyph(again.get(), gid, s2).points));
        EXPECT_EQ(s1, 0);
        EXPECT_EQ(s2, 0);
    }
}

TEST(OTFGlyphs, OutlinePointCodes)
{
    open_font font(build_cff(name_keyed_font()));
    ASSERT_EQ(font.result, 0);
    OTFHandle *h = font.get();
    // Code 12 starts a contour, 13 is the end of a line or curve and 14 a curve's control point.
    // The outlines end with a 13 back at the contour's start, although the charstrings do not draw
    // that closing line. In "flexed", the two curves add up the deltas from (0, 0) to (9, 12) and
    // then to (36, 42); the last operand, 50, is the flex depth and yields no point.
    struct Case {
        const char *name;
        double width;
        std::vector<point> points;
    } cases[] = {
        {"box", 500, {{12, 0, 0}, {13, 100, 0}, {13, 100, 100}, {14, 110, 120}, {14, 140, 160}, {13, 190, 220},
                      {13, 0, 0}}},
        {"flexed", 120, {{12, 0, 0}, {14, 1, 2}, {14, 4, 6}, {13, 9, 12}, {14, 16, 20}, {14, 25, 30},
                         {13, 36, 42}, {13, 0, 0}}},
        // The accented glyph: base, then the accent moved by (0, 200).
        {"Aacute", 500, {{12, 0, 0}, {13, 300, 700}, {13, 600, 0}, {13, 0, 0}, {12, 0, 800}, {13, 50, 900},
                         {13, 0, 800}}},
    };
    for (const Case &c : cases) {
        int status = -1;
        const glyph g = read_glyph(h, gid_of(h, c.name), status);
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(g.width, c.width) << c.name;
        EXPECT_TRUE(same_points(g.points, c.points)) << c.name << ": " << describe(g.points);
    }
    // The buffer's left side bearing is the outline's XMin.
    rwb_buffer *buffer = rwb_new();
    // The buffer is begun anew before each outline that is expected to succeed, so that the
    // bearing and width read afterwards belong to that glyph alone.
    rwb_begin(buffer);
    ASSERT_EQ(OTFGetOutline(h, gid_of(h, "acute"), buffer), 0);
    EXPECT_EQ(rwb_lsb(buffer), 0.0);
    rwb_begin(buffer);
    ASSERT_EQ(OTFGetOutline(h, gid_of(h, "flexed"), buffer), 0);
    EXPECT_EQ(rwb_lsb(buffer), 0.0);
    EXPECT_EQ(rwb_width(buffer), 120.0);
    EXPECT_NE(OTFGetOutline(h, 99, buffer), 0);
    // A null buffer or a null handle counts as nothing to do and returns 0, unlike an index out of
    // range, which is an error.
    EXPECT_EQ(OTFGetOutline(h, 1, nullptr), 0);
    EXPECT_EQ(OTFGetOutline(nullptr, 1, buffer), 0);
    rwb_delete(&buffer);
}

TEST(OTFGlyphs, StemsCountedThenCollected)
{
    open_font font(build_cff(name_keyed_font()));
    ASSERT_EQ(font.result, 0);
    OTFHandle *h = font.get();
    std::unique_ptr<StemLists> stems;
    ASSERT_EQ(OTFGetStems(h, gid_of(h, "hinted"), &stems), 0);
    ASSERT_TRUE(stems);
    // Two horizontal and one vertical stem; the hintmask's restatements are not counted.
    EXPECT_EQ(StemListsHCount(stems.get()), 4u);
    EXPECT_EQ(StemListsVCount(stems.get()), 2u);
    // Stem operands are relative to the previous edge. From 0 10 40 10 the first stem covers 0 to
    // 10, and the second starts 40 above that, at 50, and ends at 60. The vertical pair 5 20 gives
    // 5 to 25.
    EXPECT_EQ(as_doubles(StemListsH(stems.get()), 4), (std::vector<double>{0, 10, 50, 60}));
    EXPECT_EQ(as_doubles(StemListsV(stems.get()), 2), (std::vector<double>{5, 25}));
    testing::internal::CaptureStdout();
    StemListsPrint(stems.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "h[4] = 0.000 10.000 50.000 60.000\nv[2] = 5.000 25.000\n");

    // The lists passed in are still filled from the run before. The failure must release them as
    // well, so a caller cannot take old stems for those of the requested glyph.
    EXPECT_NE(OTFGetStems(h, 99, &stems), 0);
    EXPECT_FALSE(stems) << "a failed run frees the lists";
    // With no handle the call succeeds and still creates lists, both empty. Callers can therefore
    // use the result without a null check after a return of 0.
    EXPECT_EQ(OTFGetStems(nullptr, 1, &stems), 0);
    ASSERT_TRUE(stems);
    EXPECT_EQ(StemListsHCount(stems.get()), 0u);
    StemListsFree(&stems);
    EXPECT_FALSE(stems);
    EXPECT_EQ(OTFGetStems(h, 1, nullptr), 0);
    EXPECT_EQ(StemListsHCount(nullptr), 0u);
    EXPECT_EQ(StemListsH(nullptr), nullptr);
}

TEST(OTFGlyphs, FontValues)
{
    open_font font(build_cff(name_keyed_font()));
    ASSERT_EQ(font.result, 0);
    const cff_top_dict *top = OTFTopDict(font.get());
    // Result 0 covers a key that is known but absent from the font, such as StdVW, which gives no
    // values. Result 1 means an unknown key or more values than the maximum; in the second case
    // the first ones are still delivered, as {-12, 0} for a maximum of 2. Fractions are cut toward
    // zero: -12.7 becomes -12, where rounding or flooring would give -13, and 50.9 becomes 50.
    struct Case {
        const char *key;
        int maximum;
        int result;
        std::vector<int32_t> values;
    } cases[] = {
        {"FontBBox", 14, 0, {-10, -20, 1000, 900}},
        {"BlueValues", 14, 0, {-12, 0, 500, 510}},
        {"BlueValues", 2, 1, {-12, 0}},
        {"StdHW", 14, 0, {50}},
        {"StdVW", 14, 0, {}},
        {"StemSnapH", 14, 0, {}},
        {"StemSnapV", 14, 0, {80, 90}},
        {"stdhw", 14, 1, {}},
    };
    for (const Case &c : cases) {
        std::vector<int32_t> values;
        // Starting from -1 shows that the count is written in every case, including the failing
        // key, which must set it to 0.
        int count = -1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(FindOTFVals(top, c.key, values, c.maximum, count), c.result) << c.key;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(values, c.values) << c.key;
        EXPECT_EQ(count, static_cast<int>(c.values.size())) << c.key;
        // The message belongs to the unknown key alone. Running into the maximum also returns 1
        // but prints nothing, and "stdhw" shows that keys are matched with their case.
        EXPECT_EQ(printed.empty(), std::string(c.key) != "stdhw") << c.key;
    }
    std::vector<int32_t> values;
    int count = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindOTFVals(top, "BlueScale", values, 14, count), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FindOTFVals unknown keyword BlueScale\n");
    EXPECT_EQ(count, 0);
}

TEST(OTFWriteCFF, PaddingAndRoundTrip)
{
    // Glyph names one letter longer each time: the unpadded lengths take every residue mod 4.
    std::vector<std::size_t> lengths;
    for (int extra = 0; extra < 4; ++extra) {
        font_spec spec = name_keyed_font();
        // Lengthens the name "box" by 0 to 3 letters. The name is stored in the font's strings, so
        // the written font grows by that many bytes before padding.
        spec.glyphs[1].first += std::string(static_cast<std::size_t>(extra), 'x');
        open_font font(build_cff(spec));
        ASSERT_EQ(font.result, 0);
        std::vector<uint8_t> cff;
        std::size_t length = 0;
        ASSERT_EQ(OTFWriteCFF(font.get(), &cff, &length, nullptr), 0);
        ASSERT_EQ(cff.size(), length);
        EXPECT_EQ(length % 4, 0u);
        lengths.push_back(length);
        // Read back: same names, widths, outlines and stems.
        open_font again(cff);
        // The reopened font has its own copy of the bytes, so cff can still be compared with the
        // second write further down.
        ASSERT_EQ(again.result, 0);
        ASSERT_EQ(OTFNumGlyphs(again.get()), OTFNumGlyphs(font.get()));
        for (int gid = 0; gid < OTFNumGlyphs(font.get()); ++gid) {
            EXPECT_STREQ(OTFGlyphNameAt(again.get(), gid), OTFGlyphNameAt(font.get(), gid));
            int s1 = -1, s2 = -1;
            const glyph a = read_glyph(font.get(), gid, s1);
            const glyph b = read_glyph(again.get(), gid, s2);
            EXPECT_EQ(a.width, b.width) << gid;
            EXPECT_TRUE(same_points(a.points, b.points)) << gid << ": " << describe(b.points);
            std::unique_ptr<StemLists> sa, sb;
            ASSERT_EQ(OTFGetStems(font.get(), gid, &sa), 0);
            ASSERT_EQ(OTFGetStems(again.get(), gid, &sb), 0);
            // The lists are compared directly, lengths included, so a stem lost or added by the
            // writer's conversion of the charstrings is found as well as one that moved.
            EXPECT_EQ(sa->h, sb->h);
            EXPECT_EQ(sa->v, sb->v);
        }
        std::vector<int32_t> v1, v2;
        int n1 = 0, n2 = 0;
        EXPECT_EQ(FindOTFVals(OTFTopDict(again.get()), "BlueValues", v2, 14, n2), 0);
        EXPECT_EQ(FindOTFVals(OTFTopDict(font.get()), "BlueValues", v1, 14, n1), 0);
        EXPECT_EQ(v1, v2);
        // FindOTFVals cuts values to whole numbers and would accept 50 for 50.9, so the fraction
        // has to be checked in the record itself.
        EXPECT_EQ(OTFTopDict(again.get())->fd_array[0].priv.std_hw.value, 50.9);
        // The destination stream is emptied by every write; a second write gives the same bytes.
        std::vector<uint8_t> second;
        ASSERT_EQ(OTFWriteCFF(font.get(), &second, &length, nullptr), 0);
        EXPECT_EQ(second, cff);
    }
    // Up to three more bytes can move a length padded to four by 0 or 4. The lengths are unsigned,
    // so a font that came out shorter than the first would wrap to a huge difference and fail too.
    for (std::size_t i = 1; i < lengths.size(); ++i)
        EXPECT_LE(lengths[i] - lengths[0], 4u);

    std::vector<uint8_t> none;
    // The starting value 7 is a marker. The call returns 0 for a null handle, so an untouched
    // length is the sign that no output was made.
    std::size_t length = 7;
    EXPECT_EQ(OTFWriteCFF(nullptr, &none, &length, nullptr), 0);
    EXPECT_EQ(length, 7u) << "nothing is written without a handle";
}

// Every Private DICT field is read into the font's values and written back: the reader and the
// writer share one field list, and a field missing from either direction shows here.
TEST(OTFWriteCFF, EveryPrivateFieldRoundTrips)
{
    font_spec spec;
    spec.default_width = 510;
    spec.nominal_width = 120;
    spec.glyphs = {{".notdef", "endchar"}, {"box", "0 0 rmoveto 100 0 rlineto 0 100 rlineto endchar"}};
    // Operators by their numbers, arrays as deltas: each field holds values no other field holds.
    const std::vector<std::pair<std::vector<double>, int>> entries = {
        {{-20, 20, 500, 15}, 6}, {{-250, 10}, 7},   {{-21, 21}, 8},    {{-260, 11}, 9}, {{31.5}, 10},
        {{41.5}, 11},            {{0.0395}, 1209},  {{8}, 1210},       {{2}, 1211},     {{31.5, 4}, 1212},
        {{41.5, 6}, 1213},       {{1}, 1214},       {{1}, 1217},       {{0.07}, 1218},  {{12345}, 1219},
    };
    for (const auto &entry : entries) {
        const bytes encoded = private_entry(entry.first, entry.second);
        spec.private_extra.insert(spec.private_extra.end(), encoded.begin(), encoded.end());
    }
    open_font font(build_cff(spec));
    ASSERT_EQ(font.result, 0);
    // This refers into the handle's own record, so font has to stay open until the comparisons
    // with the written font are done.
    const cff_private &read = OTFTopDict(font.get())->fd_array[0].priv;
    EXPECT_EQ(read.blue_values, (std::vector<double>{-20, 0, 500, 515}));
    EXPECT_EQ(read.other_blues, (std::vector<double>{-250, -240}));
    EXPECT_EQ(read.family_blues, (std::vector<double>{-21, 0}));
    EXPECT_EQ(read.family_other_blues, (std::vector<double>{-260, -249}));
    EXPECT_EQ(read.stem_snap_h, (std::vector<double>{31.5, 35.5}));
    EXPECT_EQ(read.stem_snap_v, (std::vector<double>{41.5, 47.5}));
    // Pairs a field with its name, so that a failed check in the loops names the field and not
    // just an index.
    struct Number {
        const char *name;
        cff_number value;
        double expected;
    };
    const Number numbers[] = {
        {"StdHW", read.std_hw, 31.5},
        {"StdVW", read.std_vw, 41.5},
        {"BlueScale", read.blue_scale, 0.0395},
        {"BlueShift", read.blue_shift, 8},
        {"BlueFuzz", read.blue_fuzz, 2},
        {"ForceBold", read.force_bold, 1},
        {"LanguageGroup", read.language_group, 1},
        {"ExpansionFactor", read.expansion_factor, 0.07},
        {"initialRandomSeed", read.initial_random_seed, 12345},
    };
    for (const Number &n : numbers) {
        // The present flag is checked apart from the number, because a value alone does not tell
        // whether the font stated the field.
        EXPECT_TRUE(n.value.present) << n.name;
        EXPECT_EQ(n.value.value, n.expected) << n.name;
    }
    EXPECT_EQ(read.default_width_x, 510);
    EXPECT_EQ(read.nominal_width_x, 120);

    std::vector<uint8_t> cff;
    std::size_t length = 0;
    ASSERT_EQ(OTFWriteCFF(font.get(), &cff, &length, nullptr), 0);
    open_font again(cff);
    ASSERT_EQ(again.result, 0);
    const cff_private &back = OTFTopDict(again.get())->fd_array[0].priv;
    EXPECT_EQ(back.blue_values, read.blue_values);
    EXPECT_EQ(back.other_blues, read.other_blues);
    EXPECT_EQ(back.family_blues, read.family_blues);
    EXPECT_EQ(back.family_other_blues, read.family_other_blues);
    EXPECT_EQ(back.stem_snap_h, read.stem_snap_h);
    EXPECT_EQ(back.stem_snap_v, read.stem_snap_v);
    // The order must match that of the numbers array above, since the loop pairs the two by index
    // and takes both the names and the expected values from there. A field added to one has to be
    // added to the other at the same place.
    const cff_number back_numbers[] = {
        back.std_hw,     back.std_vw,         back.blue_scale,       back.blue_shift,          back.blue_fuzz,
        back.force_bold, back.language_group, back.expansion_factor, back.initial_random_seed,
    };
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        EXPECT_TRUE(back_numbers[i].present) << numbers[i].name;
        EXPECT_EQ(back_numbers[i].value, numbers[i].expected) << numbers[i].name;
    }
    EXPECT_EQ(back.default_width_x, 510);
    EXPECT_EQ(back.nominal_width_x, 120);
}

// A Top DICT entry with integer operands (string ids, counts).
bytes top_entry(std::initializer_list<int32_t> operands, int op)
{
    // Integers go in through dict_int, unlike private_entry, which makes every operand a real.
    // Large whole numbers need this path: "%g" would print 4000123 as 4.00012e+06, and
    // private_entry has no nibbles for that form.
    bytes out;
    for (int32_t v : operands)
        dict_int(out, v);
    dict_op(out, op);
    return out;
}

bytes joined(std::initializer_list<bytes> parts)
{
    // Plain concatenation is enough because a DICT is a run of entries, each with its operands
    // ahead of its operator, and needs no separators.
    bytes out;
    for (const bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Every Top DICT field is read as fontTools reads it (a field left out at fontTools' default) and
// written back with the same values, stating none at its default except the two always written;
// a font stating every default writes the same bytes as one that leaves them out. The reader, the
// writer and a fresh record share one field table, and a field or default wrong in any shows here.
TEST(OTFWriteCFF, EveryTopFieldRoundTrips)
{
    // Texts by standard string ids, numbers off their defaults, fractions as reals.
    const bytes texts = joined({top_entry({1}, 0), top_entry({2}, 1), top_entry({3}, 1200), top_entry({4}, 2),
                                top_entry({5}, 3), top_entry({6}, 4), top_entry({7}, 1221), top_entry({8}, 1222)});
    // The fractional fields use private_entry for its real-number encoding. FontMatrix is an
    // ordinary array in CFF, so its six numbers are the values themselves and not differences.
    const bytes numbers = joined({top_entry({1}, 1201), private_entry({-12.5}, 1202), top_entry({-120}, 1203),
                                  private_entry({60.5}, 1204), top_entry({2}, 1205), top_entry({77}, 1208),
                                  top_entry({4000123}, 13), private_entry({0.0005, 0, 0.0002, 0.0005, 0, 0}, 1207)});
    const bytes cid_numbers = joined({private_entry({1.5}, 1231), top_entry({3}, 1232), top_entry({9000}, 1234),
                                      top_entry({4000000}, 1235)});
    // States the default for fields that a font may leave out, such as -100 and 50 for the
    // underline and 2 for the charstring type. The writer should drop them, and the comparison
    // with the font lacking these entries checks that.
    const bytes defaults = joined({top_entry({0}, 1201), top_entry({0}, 1202), top_entry({-100}, 1203),
                                   top_entry({50}, 1204), top_entry({0}, 1205), top_entry({0}, 1208),
                                   top_entry({2}, 1206)});
    const bytes cid_defaults = joined({top_entry({0}, 1231), top_entry({0}, 1232), top_entry({8720}, 1234)});
    // The supplement is separate from the other entries because it is an operand of the ROS
    // operator, which the font builder writes, and not an entry that could be appended to top.
    struct Case {
        const char *name;
        bool cid;
        bytes top;
        int supplement;
        bool only_defaults;  // writes the bytes the font without these entries writes
    };
    const Case cases[] = {
        {"name-keyed, every field given", false, joined({texts, numbers}), 0, false},
        {"name-keyed, every default stated", false, defaults, 0, true},
        {"name-keyed, CID fields ignored", false, cid_numbers, 0, true},
        {"CID-keyed, every field given", true, joined({texts, numbers, cid_numbers}), 6, false},
        {"CID-keyed, every default stated", true, joined({defaults, cid_defaults}), 0, true},
    };
    zen_test::TempDir dir;
    for (const Case &c : cases) {
        font_spec spec = c.cid ? cid_keyed_font() : name_keyed_font();
        // Built before the extra entries are added, so it differs from data in nothing but those
        // entries and the supplement.
        const bytes plain = build_cff(spec);
        spec.top_extra = c.top;
        spec.supplement = c.supplement;
        const bytes data = build_cff(spec);
        ASSERT_TRUE(write_bytes(dir.file("given.cff"), data));
        // The expected values come from an independent reader of the same file. Comparing with
        // them, and not with values from this code's own tables, keeps a wrong default from
        // confirming itself.
        const oracle_font given = run_oracle(dir.file("given.cff"));
        ASSERT_TRUE(given.ok) << c.name;
        open_font font(data);
        ASSERT_EQ(font.result, 0) << c.name;
        expect_same_top(top_values_of(*OTFTopDict(font.get())), given.top, c.name);

        std::vector<uint8_t> cff;
        std::size_t length = 0;
        ASSERT_EQ(OTFWriteCFF(font.get(), &cff, &length, nullptr), 0) << c.name;
        open_font again(cff);
        ASSERT_EQ(again.result, 0) << c.name;
        expect_same_top(top_values_of(*OTFTopDict(again.get())), given.top, std::string(c.name) + " (written)");
        // The written font goes through the independent reader too. Reading it back with this code
        // alone would miss an error that the reader and the writer make in the same way.
        ASSERT_TRUE(write_bytes(dir.file("written.cff"), cff));
        const oracle_font written = run_oracle(dir.file("written.cff"));
        ASSERT_TRUE(written.ok) << c.name;
        expect_same_top(written.top, given.top, std::string(c.name) + " (written, fontTools)");
        EXPECT_EQ(stated_defaults_not_always_written(written), std::vector<std::string>{}) << c.name;

        open_font without(plain);
        std::vector<uint8_t> plain_cff;
        ASSERT_EQ(OTFWriteCFF(without.get(), &plain_cff, &length, nullptr), 0) << c.name;
        // The check works in both directions: stated defaults must give identical bytes, and
        // fields off their defaults must give different ones. The second half would catch a writer
        // that drops the fields altogether.
        EXPECT_EQ(cff == plain_cff, c.only_defaults) << c.name;
    }

    // The values themselves, so that the case above cannot pass on a font whose fields all fell
    // back to their defaults.
    font_spec spec = cid_keyed_font();
    spec.top_extra = joined({texts, numbers, cid_numbers});
    spec.supplement = 6;
    open_font font(build_cff(spec));
    ASSERT_EQ(font.result, 0);
    const top_values read = top_values_of(*OTFTopDict(font.get()));
    // Whole maps are compared, so a field that is missing or one too many fails as well as a wrong
    // value.
    const std::map<std::string, std::vector<double>> expected_numbers = {
        {"isFixedPitch", {1}},         {"ItalicAngle", {-12.5}},      {"UnderlinePosition", {-120}},
        {"UnderlineThickness", {60.5}}, {"PaintType", {2}},            {"StrokeWidth", {77}},
        {"UniqueID", {4000123}},       {"FontBBox", {-10, -20, 1000, 900}},
        {"FontMatrix", {0.0005, 0, 0.0002, 0.0005, 0, 0}},             {"Supplement", {6}},
        {"CIDFontVersion", {1.5}},     {"CIDFontRevision", {3}},      {"CIDCount", {9000}},
        {"UIDBase", {4000000}},
    };
    // The texts follow from the standard string ids given above: 1 is "space", 2 is "exclam", and
    // so on to 8, "quoteright". Registry and Ordering are not among those entries and come from
    // the CID font itself.
    const std::map<std::string, std::string> expected_texts = {
        {"version", "space"},      {"Notice", "exclam"},  {"Copyright", "quotedbl"},    {"FullName", "numbersign"},
        {"FamilyName", "dollar"},  {"Weight", "percent"}, {"PostScript", "ampersand"}, {"BaseFontName", "quoteright"},
        {"Registry", "Adobe"},     {"Ordering", "Identity"},
    };
    EXPECT_EQ(read.numbers, expected_numbers);
    EXPECT_EQ(read.texts, expected_texts);
}

// One reader reads two fonts: the second, which leaves UnderlinePosition and UnderlineThickness out,
// has their defaults, not the values the first gave.
TEST(OTFWriteCFF, ReaderStartsEachFontFromTheDefaults)
{
    font_spec spec = name_keyed_font();
    spec.top_extra = joined({top_entry({-120}, 1203), top_entry({60}, 1204)});
    // Both byte buffers are held in variables for the whole test because the stream set on them
    // below only points to their data.
    const bytes given = build_cff(spec);
    const bytes plain = build_cff(name_keyed_font());
    const mem_callbacks memory{nullptr, OTFMemManage};
    stream_callbacks streams;
    MemStream source;
    std::unique_ptr<cffread_ctx> reader;
    // The callbacks capture nothing and find the stream through direct_ctx, which is set before
    // the reader is created. The same stream is returned whatever id is asked for.
    streams.open = [](stream_callbacks *cb, int, std::size_t) { return static_cast<MemStream *>(cb->direct_ctx); };
    // Hands over the complete font in one piece without moving the stream's position. The matching
    // status of 2 tells the reader that there is nothing more to fetch.
    streams.read = [](stream_callbacks *, MemStream *s, const uint8_t **out) {
        *out = s->source;
        return s->length;
    };
    streams.status = [](stream_callbacks *, MemStream *) { return 2; };
    streams.close = [](stream_callbacks *, MemStream *) { return 0; };
    streams.direct_ctx = &source;
    reader = cffread_new(memory, streams);
    ASSERT_TRUE(reader);
    const cff_top_dict *top = nullptr;
    // Swaps the font under the same stream object. The reader's callbacks keep pointing at source,
    // so setting it again before each begin is all it takes to present another font.
    MemStreamInit(&source, given.data(), given.size());
    ASSERT_EQ(cffread_begin_font(*reader, 0, 0, &top), cff_ok);
    EXPECT_EQ(top->underline_position, -120);
    EXPECT_EQ(top->underline_thickness, 60);
    MemStreamInit(&source, plain.data(), plain.size());
    // The second font begins on a reader that still carries the first one's record. The values
    // -120 and 60 would survive here if the record were not set back to its defaults before the
    // new Top DICT is read.
    ASSERT_EQ(cffread_begin_font(*reader, 0, 0, &top), cff_ok);
    EXPECT_EQ(top->underline_position, -100);
    EXPECT_EQ(top->underline_thickness, 50);
    cffread_free(reader);
}

TEST(OTFWriteCFF, FailingGlyphReportsTheReaderText)
{
    // In the first case rlineto gets three operands, but it takes coordinates in pairs. In the
    // second the charstring is well formed and fails on size alone: 2800 × 24 = 67200 lines.
    struct Case {
        const char *what;
        std::string charstring;
        int status;
        const char *text;
    } cases[] = {
        {"broken", "0 0 rmoveto 1 2 3 rlineto endchar", cff_err_charstring, "[ERROR] damaged charstring\n"},
        // 2,800 calls of 24 lines: past the most a glyph may draw.
        {"too large", "0 0 rmoveto " + repeat_text("-107 callgsubr ", 2800) + "endchar", cff_err_outline,
         "[ERROR] glyph outline too large\n"},
    };
    for (const Case &c : cases) {
        font_spec spec = name_keyed_font();
        // One global subroutine with 48 operands, the most the Type 2 operand stack holds, drawing
        // 24 lines at once. Fonts with few subroutines use a bias of 107, so "-107 callgsubr"
        // calls number 0, this one.
        spec.global_subrs = {repeat_text("1 1 ", 24) + "rlineto return"};
        // Added after the sound glyphs. The font still opens with result 0, so the error is
        // reported when the glyph is written and not at opening.
        spec.glyphs.push_back({c.what, c.charstring});
        open_font font(build_cff(spec));
        ASSERT_EQ(font.result, 0);
        // The output starts with contents and a matching length, to show that a failed write
        // clears both and leaves neither old bytes nor part of a new font behind.
        std::vector<uint8_t> cff{1, 2, 3};
        std::size_t length = 3;
        testing::internal::CaptureStdout();
        EXPECT_EQ(OTFWriteCFF(font.get(), &cff, &length, nullptr), c.status) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
        EXPECT_TRUE(cff.empty());
        EXPECT_EQ(length, 0u);
    }
}

}  // namespace

namespace {

// fontTools reads the assembled font (seac, flex, hintmask, fractional Private values) the same way.
TEST(OTFGlyphs, AssembledFontAgreesWithFontTools)
{
    zen_test::TempDir dir;
    const std::string path = dir.file("assembled.cff");
    const bytes data = build_cff(name_keyed_font());
    ASSERT_TRUE(write_bytes(path, data));
    const oracle_font oracle = run_oracle(path);
    ASSERT_TRUE(oracle.ok);
    open_font font(data);
    ASSERT_EQ(font.result, 0);
    // Must stop the test on a mismatch, because the loop indexes the oracle's glyphs with this
    // font's glyph numbers.
    ASSERT_EQ(oracle.glyphs.size(), static_cast<std::size_t>(OTFNumGlyphs(font.get())));
    for (int gid = 0; gid < OTFNumGlyphs(font.get()); ++gid) {
        const cff_test::glyph &expected = oracle.glyphs[static_cast<std::size_t>(gid)];
        int status = -1;
        const glyph g = read_glyph(font.get(), gid, status);
        EXPECT_EQ(status, 0) << expected.name;
        EXPECT_STREQ(OTFGlyphNameAt(font.get(), gid), expected.name.c_str());
        EXPECT_EQ(g.width, expected.width) << expected.name;
        EXPECT_TRUE(same_points(g.points, expected.points))
            << expected.name << "\n ours:      " << describe(g.points) << "\n fontTools: " << describe(expected.points);
        std::unique_ptr<StemLists> stems;
        // Also has to stop on failure, since the lists are read right after. Each list is passed
        // on with its own count, so the comparison covers how many edges there are as well as
        // where they lie.
        ASSERT_EQ(OTFGetStems(font.get(), gid, &stems), 0);
        EXPECT_EQ(as_doubles(StemListsH(stems.get()), StemListsHCount(stems.get())), expected.h_stems) << expected.name;
        EXPECT_EQ(as_doubles(StemListsV(stems.get()), StemListsVCount(stems.get())), expected.v_stems) << expected.name;
    }
}

}  // namespace
