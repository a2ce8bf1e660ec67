// Chunked font characters: directory lookups, record storage, the record format, the record model
// with typed fields, access through buffer arrays with its Unit rule and bounding-box re-check, and a
// set of corrupted files read under the sanitizers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/chunkfile/chunk_record.h"
#include "glyphlib/chunkfile/chunk_record_model.h"

namespace {

// Where the record of a character starts in a little-endian file with 4-byte keys; 0 when absent.
size_t record_at(const Bytes &b, uint32_t number, uint32_t *length = nullptr)
{
    // Offset words 7 and 8 give the starts of the directory and of the data. A directory entry
    // takes 12 bytes: the key, the record's offset and its length, 4 bytes each. Entry 2 thus has
    // its key at dir + 24, its offset at dir + 28 and its length at dir + 32.
    const uint32_t dir = le32(b, offset_word(7)), data = le32(b, offset_word(8));
    const uint32_t count = le32(b, 120 + 128);
    for (uint32_t i = 0; i < count; ++i) {
        if (le32(b, dir + 12 * i) == number) {
            if (length != nullptr)
                *length = le32(b, dir + 12 * i + 8);
            // Offsets in the directory count from the start of the data, so the data start is
            // added to get a position in the file.
            return data + le32(b, dir + 12 * i + 4);
        }
    }
    // The length is not touched when the number is absent, which is why callers that look at it
    // start it at 0.
    return 0;
}

// Lists the character numbers in ascending order by handing each answer back as the next starting
// point. The lookup gives a number strictly above the one passed in, so a walk from 0 cannot list
// a character numbered 0.
std::vector<uint32_t> walk(chunk_font &font)
{
    std::vector<uint32_t> numbers;
    uint32_t n = 0;
    while (chunk_dir_next(font, n) == CHUNK_OK)
        numbers.push_back(n);
    return numbers;
}

TEST_F(ChunkTest, DirectoryLookupsFindNeighboursAndStopAtTheEnds)
{
    // Numbers 0 and 4294967295 come from elsewhere: this library adds neither.
    const std::string p = path("dir.ii");
    // The keys are handed over out of order, yet the walk below has to come out ascending. The two
    // extreme keys are there to be passed over by the neighbour lookups.
    write_bytes(p, font_with_keys(path("scratch.ii"), {10, 3, 7, 0, 4294967295u}, false));
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ((std::vector<uint32_t>{3, 7, 10}), walk(*font)) << "4294967295 is never a next number";
    struct Case {
        uint32_t from;
        int next_status;
        uint32_t next;
        int previous_status;
        uint32_t previous;
    };
    // Columns are the starting number, then status and answer for next and for previous. The start
    // need not exist: from 6 the neighbours are 7 and 3. With status 18 the number stays as passed
    // in, as in next from 10. Key 0 is not given as a previous number, so 3 has none, and
    // 4294967294 has no next although 4294967295 is in the directory.
    const Case cases[] = {{0, 0, 3, 18, 0},          {3, 0, 7, 18, 3},          {6, 0, 7, 0, 3},
                          {10, 18, 10, 0, 7},        {1, 0, 3, 18, 1},          {4294967294u, 18, 4294967294u, 0, 10},
                          {4294967295u, 18, 4294967295u, 0, 10}};
    for (const Case &c : cases) {
        uint32_t n = c.from;
        EXPECT_EQ(c.next_status, chunk_dir_next(*font, n)) << c.from;
        EXPECT_EQ(c.next, n) << c.from;
        n = c.from;
        EXPECT_EQ(c.previous_status, chunk_dir_previous(*font, n)) << c.from;
        EXPECT_EQ(c.previous, n) << c.from;
    }
    // The highest key counts 4294967295 even though the walk skips it. Appending takes the number
    // after the highest, so it must fail here instead of wrapping round to 0.
    EXPECT_EQ(4294967295u, chunk_dir_highest(*font));
    // Appending needs a number above the highest, and there is none.
    BufferPtr b = make_buffer(glyph_points(0), 500, 0);
    int number = 0;
    EXPECT_EQ(62, char_access(5, font.get(), number, b.get()));
    dir_slot slot;
    EXPECT_EQ(18, GetActIIChar(*font, 11, slot));
    close_font(font);
}

TEST_F(ChunkTest, SavesAddReplaceAppendAndDelete)
{
    // The same steps run with the font held in memory and with memory 0, where it is worked on
    // through the file. The two differ in where a replaced record ends up.
    for (uint32_t memory : {kHandleMemory, 0u}) {
        SCOPED_TRACE(memory);
        const std::string p = path("save.ii");
        std::unique_ptr<chunk_font> font = open_font(p, 2, memory);
        ASSERT_NE(nullptr, font);
        BufferPtr b = make_buffer(glyph_points(0), 500, 10);
        int number = 0;
        ASSERT_EQ(0, char_access(5, font.get(), number, b.get()));
        EXPECT_EQ(1, number) << "appending to an empty font gives 1";
        number = 1;
        // Operation 4 adds and does not replace, so the existing number 1 is refused with 19,
        // while the unused number 2 is accepted just below.
        EXPECT_EQ(19, char_access(4, font.get(), number, b.get()));
        number = 2;
        ASSERT_EQ(0, char_access(4, font.get(), number, b.get()));
        // Appending ignores the number passed in and returns the one it chose: the highest is 2 by
        // now, so the answer is 3.
        number = 0;
        ASSERT_EQ(0, char_access(5, font.get(), number, b.get()));
        EXPECT_EQ(3, number);
        EXPECT_EQ(3, font->char_count);

        // A longer record 3 (the last one) stays in place in memory; on the file a replaced record
        // always goes behind the data, so that the old one is never overwritten. A longer record 1
        // moves behind the others.
        dir_slot before3, before1, after;
        // Both slots are read before any replacement, because the saves below change offsets and
        // lengths and the checks compare against the old ones.
        ASSERT_EQ(0, GetActIIChar(*font, 3, before3));
        ASSERT_EQ(0, GetActIIChar(*font, 1, before1));
        // Slot offsets count from the start of the data, so the data length before the save is
        // exactly the offset a record put behind the data will get.
        const uint32_t end_before3 = font->chunks[CHUNK_TVDT].length;
        const std::vector<TestPoint> longer = glyph_points(0) + polygon({{500, 500}, {600, 500}, {600, 600}});
        ASSERT_EQ(0, write_char(font.get(), 3, longer));
        ASSERT_EQ(0, GetActIIChar(*font, 3, after));
        EXPECT_EQ(memory != 0 ? before3.offset : end_before3, after.offset);
        EXPECT_GT(after.length, before3.length);
        // Measured again after record 3 has grown, since that save changed where the data ends and
        // record 1 is expected at the new end.
        const uint32_t data_length = font->chunks[CHUNK_TVDT].length;
        ASSERT_EQ(0, write_char(font.get(), 1, longer));
        ASSERT_EQ(0, GetActIIChar(*font, 1, after));
        EXPECT_EQ(data_length, after.offset);
        // Replacing a record moves its data but keeps its directory entry in the same position.
        EXPECT_EQ(before1.index, after.index);

        // Deleting the first entry moves the last one into its place.
        ASSERT_EQ(0, chunk_char_delete(*font, 1));
        EXPECT_EQ(18, chunk_char_delete(*font, 1));
        uint32_t key = 0;
        // Entries 1, 2, 3 become 3, 2 after the delete, so position 0 now names character 3. The
        // directory is therefore not kept sorted, and lookups have to cope with that.
        ASSERT_TRUE(chunk_dir_entry(*font, 0, key, after));
        EXPECT_EQ(3u, key);
        ASSERT_EQ(0, chunk_char_delete(*font, 3));
        EXPECT_EQ(1, font->char_count);
        EXPECT_EQ((std::vector<uint32_t>{2}), walk(*font));
        close_font(font);
        // Mode 4 opens read-only: reading still works, while deleting, writing and flushing answer
        // 22.
        font = open_font(p, 4);
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(1, font->char_count);
        EXPECT_NE(nullptr, read_char(font.get(), 2));
        EXPECT_EQ(22, chunk_char_delete(*font, 2));
        number = 5;
        EXPECT_EQ(22, char_access(3, font.get(), number, b.get()));
        EXPECT_EQ(22, dispatch(3, font, ""));
        dispatch(6, font, "");
        // Both rounds use the same path, so the file is removed to let the next storage mode start
        // from a new font.
        unlink(p.c_str());
    }
}

TEST_F(ChunkTest, WritesOnTheFileGoToAWorkingCopyThatAFlushPutsInPlace)
{
    const std::string p = path("grow.ii");
    std::unique_ptr<chunk_font> font = open_font(p, 2, 0);
    ASSERT_NE(nullptr, font);
    // The image of the empty font is kept so that the saves below can be shown to leave the file
    // itself alone until the flush.
    const Bytes created = read_bytes(p);
    ASSERT_EQ(296u, created.size());
    struct stat before {};
    ASSERT_EQ(0, stat(p.c_str(), &before));
    // A hundred characters, far more than the room the created directory has.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(0, write_char(font.get(), 65 + i, glyph_points(i % 7)));
    EXPECT_EQ(created, read_bytes(p)) << "the font itself is not written before the flush";
    EXPECT_EQ(2u, entries().size()) << "the font and its working copy";
    // The file still holds no characters at this point, so these reads have to be answered from
    // the working copy.
    for (int i = 0; i < 100; ++i) {
        BufferPtr a = read_char(font.get(), 65 + i);
        ASSERT_NE(nullptr, a) << i;
        EXPECT_EQ(glyph_points(i % 7).size(), points_of(a.get()).size());
    }
    ASSERT_EQ(0, dispatch(3, font, ""));
    struct stat after {};
    ASSERT_EQ(0, stat(p.c_str(), &after));
    // A different inode shows that the path now names another file: the flush swaps the working
    // copy in and does not write over the old font's bytes.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(1u, entries().size()) << "no temporary file left";
    Bytes b = read_bytes(p);
    // The word behind a chunk's offset is its length. A hundred entries of 12 bytes make 1200.
    EXPECT_EQ(1200u, le32(b, offset_word(7) + 4));
    // The data must begin behind the grown directory. If the directory had spread without moving
    // the data, its entries would lie over the first records.
    EXPECT_GE(le32(b, offset_word(8)), le32(b, offset_word(7)) + 1200);
    // The word at byte 8 holds the length of the whole file, which has to equal the start of the
    // data plus its length, as the data comes last.
    EXPECT_EQ(le32(b, offset_word(8)) + le32(b, offset_word(8) + 4), le32(b, 8));
    EXPECT_EQ(b.size(), le32(b, 8)) << "nothing behind the data";
    // Later writes start a new working copy, which the close puts in place as well.
    ASSERT_EQ(0, write_char(font.get(), 300, glyph_points(3)));
    EXPECT_EQ(b, read_bytes(p));
    ASSERT_EQ(0, dispatch(6, font, ""));
    EXPECT_EQ(1u, entries().size());
    font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    // The hundred characters 65 to 164 from before the flush and number 300 from after it.
    EXPECT_EQ(101, font->char_count);
    for (int i = 0; i < 100; ++i)
        EXPECT_NE(nullptr, read_char(font.get(), 65 + i)) << i;
    EXPECT_NE(nullptr, read_char(font.get(), 300));
}

TEST_F(ChunkTest, RecordLayoutOfPointsMetricsAndAnEmptyCharacter)
{
    const std::string p = path("layout.ii");
    std::unique_ptr<chunk_font> font = open_font(p, 2, 0);
    ASSERT_NE(nullptr, font);
    // A start point at the box minimum and a control point at its maximum.
    ASSERT_EQ(0, write_char(font.get(), 65,
                            {{RWB_START, 100, -50}, {RWB_CONTROL, 300, 250}, {RWB_SOFT_ANCHOR, 200, 0},
                             {RWB_ANCHOR, 100, -50}},
                            700, 100));
    ASSERT_EQ(0, write_char(font.get(), 66, {}, 500, 0));
    // The font has to be closed before its bytes are read, since the records sit in a working copy
    // until then.
    close_font(font);
    const Bytes b = read_bytes(p);
    uint32_t length = 0;
    const size_t r = record_at(b, 65, &length);
    ASSERT_NE(0u, r);
    // A head of 28 bytes, then three parts that each begin with a 4-byte length: 16 bytes for the
    // contour, 20 for the points (4 + 4 points of 4 bytes) and 4 for the typed fields, of which
    // there are none.
    EXPECT_EQ(28u + 16u + 20u + 4u, length);
    EXPECT_EQ(length, le32(b, r + 4));
    EXPECT_EQ(4u, le32(b, r + 10));                                // NumDigs
    EXPECT_EQ(700, static_cast<int16_t>(le16(b, r + 14)));         // TWidth
    // The outline is shifted to start at x = 0, so the points from 100 to 300 are stored with a
    // box from 0 to 200. The y values are not shifted, and YMin stays -50.
    EXPECT_EQ(0, static_cast<int16_t>(le16(b, r + 18)));           // XMin
    EXPECT_EQ(200, static_cast<int16_t>(le16(b, r + 20)));         // XMax, the box width
    EXPECT_EQ(-50, static_cast<int16_t>(le16(b, r + 22)));         // YMin
    EXPECT_EQ(1, le16(b, r + 26));                                 // Unit
    const size_t points = r + 28 + 16;
    // A coordinate is stored as its distance from the box minimum plus 1, and the two signs carry
    // the point code: start (-,+), control (+,+), soft anchor (+,-), anchor (-,-). The added 1
    // lets a distance of 0 have a sign. The control point (300, 250) is 200 and 300 from the
    // minimum (100, -50) and is stored as 201, 301; the soft anchor (200, 0) becomes 101, -51.
    EXPECT_EQ(-1, static_cast<int16_t>(le16(b, points + 4)));
    EXPECT_EQ(1, static_cast<int16_t>(le16(b, points + 6)));
    EXPECT_EQ(201, static_cast<int16_t>(le16(b, points + 8)));
    EXPECT_EQ(301, static_cast<int16_t>(le16(b, points + 10)));
    EXPECT_EQ(101, static_cast<int16_t>(le16(b, points + 12)));
    EXPECT_EQ(-51, static_cast<int16_t>(le16(b, points + 14)));
    EXPECT_EQ(-1, static_cast<int16_t>(le16(b, points + 16)));
    EXPECT_EQ(-1, static_cast<int16_t>(le16(b, points + 18)));
    // The 28-byte head and three parts that consist of nothing but their 4-byte length: 28 + 3 * 4
    // = 40.
    EXPECT_EQ(40u, [&] {
        uint32_t empty = 0;
        record_at(b, 66, &empty);
        return empty;
    }()) << "a record without contours and points";
}

TEST(ChunkUnits, BufferArrayAndModelRulesBringValuesInto16Bits)
{
    struct Case {
        const char *name;
        float twidth, xmin, xmax, ymin, ymax;
        int unit;
    };
    // A Unit of 2 halves the values so that they fit 16 bits: 40000 becomes 20000. The extent
    // counts as well as the single values: -20000 and 20000 both fit, but the box is 40000 wide,
    // beyond 32767. Exactly 32767 still needs no scaling.
    const Case cases[] = {{"small", 600, 0, 500, -200, 700, 1},
                          {"TWidth 40000", 40000, 0, 500, 0, 700, 2},
                          {"YMin -40000", 600, 0, 500, -40000, 700, 2},
                          {"extent beyond 32767", 600, -20000, 20000, 0, 700, 2},
                          {"largest value 32767", 32767, 0, 500, 0, 700, 1},
                          {"NaN ignored", std::nanf(""), 0, 500, 0, 700, 1}};
    for (const Case &c : cases) {
        std::vector<float> header(RWB_HEADER_VALUES, 0);
        // In the header array, value 8 is the width and values 12 to 15 are XMin, XMax, YMin and
        // YMax; the tests below use the same positions.
        header[8] = c.twidth;
        header[12] = c.xmin;
        header[13] = c.xmax;
        header[14] = c.ymin;
        header[15] = c.ymax;
        EXPECT_EQ(c.unit, record_unit_from_header(header.data())) << c.name;
    }
    char_record_model m;
    m.twidth = 40000;
    EXPECT_EQ(2, model_unit(m));
    m.twidth = 32767;
    EXPECT_EQ(1, model_unit(m));
    // The width is cleared so that only the box height of 40000 can ask for a Unit of 2.
    m.twidth = 0;
    m.ymin = -20000;
    m.ymax = 20000;
    EXPECT_EQ(2, model_unit(m));
}

TEST_F(ChunkTest, WritingThroughBufferArraysScalesShiftsAndComparesCharacters)
{
    const std::string p = path("access.ii");
    std::unique_ptr<chunk_font> font = open_font(p, 2, 0);
    ASSERT_NE(nullptr, font);
    // This outline needs both adjustments at once: a left edge at -120 that has to move to 0, and
    // a width and a YMin whose size of 40000 does not fit 16 bits.
    BufferPtr wide = make_buffer(polygon({{-120, -40000}, {440, -40000}, {440, 700}}), 40000, -120);
    int number = 65;
    ASSERT_EQ(0, char_access(3, font.get(), number, wide.get()));
    EXPECT_EQ(0.0f, wide->header[12]) << "the caller's outline is shifted so that XMin is 0";
    EXPECT_EQ(0.0f, wide->x[0]);
    // The right edge moves along with the left one: 440 + 120 = 560.
    EXPECT_EQ(560.0f, wide->header[13]);
    uint32_t length = 0;
    // Without the flush the new record would still be in the working copy, and the image read next
    // would not contain it.
    ASSERT_EQ(0, dispatch(3, font, ""));
    Bytes b = read_bytes(p);
    const size_t r = record_at(b, 65, &length);
    EXPECT_EQ(2, le16(b, r + 26)) << "Unit";
    EXPECT_EQ(20000, static_cast<int16_t>(le16(b, r + 14)));
    EXPECT_EQ(-20000, static_cast<int16_t>(le16(b, r + 22)));

    BufferPtr back = read_char(font.get(), 65);
    ASSERT_NE(nullptr, back);
    // Reading multiplies by the stored Unit again, 20000 * 2 = 40000, so callers see the original
    // scale and need not know that the record was scaled.
    EXPECT_EQ(40000.0f, back->header[8]);
    EXPECT_EQ(-40000.0f, back->header[14]);
    EXPECT_EQ(1.0f, back->header[16]);

    // The same character again writes nothing; any difference in points or metrics is found.
    b = read_bytes(p);
    BufferPtr same = make_buffer(glyph_points(2), 600, 20);
    number = 66;
    ASSERT_EQ(0, char_access(3, font.get(), number, same.get()));
    b = read_bytes(p);
    // Writing shifts the caller's outline in place, so a fresh buffer is built for each call
    // instead of passing one that may already have been moved.
    BufferPtr again = make_buffer(glyph_points(2), 600, 20);
    EXPECT_EQ(0, char_access(8, font.get(), number, again.get()));
    again = make_buffer(glyph_points(2), 600, 20);
    EXPECT_EQ(0, char_access(3, font.get(), number, again.get()));
    EXPECT_EQ(b, read_bytes(p)) << "an equal character is not written";
    struct Change {
        const char *name;
        void (*apply)(rwb_buffer *);
    };
    // One change for each kind of data that the comparison has to cover: a metric, a coordinate, a
    // point code and the contour table. Operation 8 reports a difference as 9999.
    const Change changes[] = {{"width", [](rwb_buffer *x) { x->header[8] += 1; }},
                              {"point", [](rwb_buffer *x) { x->y[3] += 1; }},
                              {"code", [](rwb_buffer *x) { x->codes[2] = RWB_SOFT_ANCHOR; }},
                              {"contour", [](rwb_buffer *x) { x->contours[4] += 1; }}};
    for (const Change &c : changes) {
        BufferPtr changed = make_buffer(glyph_points(2), 600, 20);
        c.apply(changed.get());
        EXPECT_EQ(9999, char_access(8, font.get(), number, changed.get())) << c.name;
    }
    EXPECT_EQ(b, read_bytes(p));

    // A contour table one word too small for the record.
    BufferPtr small = make_buffer();
    rwb_alloc(small.get());
    // The contour table needs 6 words per contour and 2 more. For the two contours of this
    // character that makes 14, so 13 is one too few.
    int words = 6 * 2 + 1;
    int capacity = small->capacity;
    int status = 0;
    int mode = 1;
    chunk_char_access(mode, font.get(), number, small->header.data(), small->contours.data(), words,
                      small->codes.data(), small->x.data(), small->y.data(), capacity, status);
    EXPECT_EQ(30, status);
    // The table is now large enough, which leaves the room for 3 points as the sole reason for
    // status 30.
    words = 6 * 2 + 2;
    capacity = 3;
    chunk_char_access(mode, font.get(), number, small->header.data(), small->contours.data(), words,
                      small->codes.data(), small->x.data(), small->y.data(), capacity, status);
    EXPECT_EQ(30, status) << "too few points";
    // 77 is an arbitrary mark: if mode 0 wrote to the status at all, the mark would be gone.
    status = 77;
    mode = 0;
    chunk_char_access(mode, font.get(), number, nullptr, nullptr, words, nullptr, nullptr, nullptr, capacity, status);
    EXPECT_EQ(77, status) << "mode 0 leaves the status";
    mode = 1;
    // The arrays are null along with the font, so the missing font has to be reported before any
    // array is used.
    chunk_char_access(mode, nullptr, number, nullptr, nullptr, words, nullptr, nullptr, nullptr, capacity, status);
    EXPECT_EQ(CHUNK_NO_FONT, status);
    close_font(font);
}

TEST_F(ChunkTest, BufferArrayWriterStoresTheBoxOfThePointsWhenTheGivenBoxMissesThem)
{
    // A box left over from an earlier outline must neither move points nor fold their codes.
    struct Case {
        const char *name;
        size_t value;  // header float given a stale value
        float stale;
        float top;     // highest y of the outline
    };
    // The outline spans x 100 to 400 and y -50 to top. In all rows but the last, one box value
    // cuts points off, such as a YMin of 0 above the point at -50. A coordinate below the minimum
    // would give a negative distance, and its sign would be taken for part of the point code. With
    // top at 40000, the stale YMax of 700 would also hide the need for a Unit.
    const Case cases[] = {{"YMin above the lowest point", 14, 0, 700},
                          {"YMax below the highest point", 15, 100, 700},
                          {"XMin right of the leftmost point", 12, 150, 700},
                          {"XMax left of the rightmost point", 13, 200, 700},
                          {"YMax far below points that need a Unit", 15, 700, 40000},
                          {"box that holds the points", 15, 900, 700}};
    for (uint32_t memory : {kHandleMemory, 0u}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (memory == 0 ? " on the file" : " in memory"));
            const std::string p = path("stale.ii");
            std::unique_ptr<chunk_font> font = open_font(p, 2, memory);
            ASSERT_NE(nullptr, font);
            const std::vector<TestPoint> outline =
                polygon({{100, -50}, {400, -50}, {400, c.top}, {100, c.top}}) + polygon({{250, 0}, {300, 20}, {260, 30}});
            BufferPtr b = make_buffer(outline, 600, 100);
            b->header[c.value] = c.stale;
            // The value 900 marks the last row, the one box that is too large instead of too
            // small.
            const bool holds = c.stale == 900;
            int number = 65;
            ASSERT_EQ(0, char_access(3, font.get(), number, b.get()));
            EXPECT_EQ(0.0f, b->header[12]) << "the caller keeps the box that was stored";
            // The left edge at 100 moves to 0 and the right edge from 400 to 300. A stale XMin or
            // XMax must not influence this result.
            EXPECT_EQ(300.0f, b->header[13]);
            EXPECT_EQ(-50.0f, b->header[14]);
            // A box that holds the points is stored as given, so 900 stays. A box that misses them
            // is replaced by the real extent.
            EXPECT_EQ(holds ? 900.0f : c.top, b->header[15]);

            // The read check prints a message when it corrects a box, so the captured output tells
            // whether a correction was made.
            testing::internal::CaptureStdout();
            BufferPtr back = read_char(font.get(), 65);
            const std::string trace = testing::internal::GetCapturedStdout();
            ASSERT_NE(nullptr, back);
            std::vector<TestPoint> expected = outline;
            for (TestPoint &t : expected)
                t.x -= 100;
            EXPECT_EQ(expected, points_of(back.get()));
            EXPECT_EQ(-50.0f, back->header[14]);
            // The top of the points comes back in every row. In the last one the stored 900 is
            // brought down to 700 by the read itself.
            EXPECT_EQ(c.top, back->header[15]);
            EXPECT_EQ(300.0f, back->header[13]);
            // Only a box wider than the points is left to the read check, as the caller gave it.
            EXPECT_EQ(holds, !trace.empty()) << trace;
            dispatch(7, font, "");
        }
    }
}

TEST_F(ChunkTest, CharactersRoundTripThroughBufferArraysInBothStorageModes)
{
    for (uint32_t memory : {kHandleMemory, 0u}) {
        SCOPED_TRACE(memory);
        const std::string p = path("round.ii");
        make_font(p, 4, memory);
        std::unique_ptr<chunk_font> font = open_font(p, 4, memory);
        ASSERT_NE(nullptr, font);
        int number = 0;
        std::vector<int> seen;
        BufferPtr b = make_buffer();
        // Operation 2 reads the character after the given number and updates the number, so
        // starting at 0 the loop visits the whole font and ends with the first status other than
        // 0, after 68.
        while (char_access(2, font.get(), number, b.get()) == 0) {
            seen.push_back(number);
            // The point count comes back in header value 7 and is copied to the buffer's own count
            // before points_of is used on it.
            b->count = static_cast<int>(b->header[7]);
            std::vector<TestPoint> expected = glyph_points(number - 65);
            // Writing moved the left edge to 0, so the expected points are shifted by the left
            // bearing, which grows with the number: 20 for character 65 up to 50 for 68. The bound
            // of 100 is not reached with four characters.
            const float shift = 20.0f + 10.0f * static_cast<float>(number - 65);
            for (TestPoint &t : expected)
                t.x -= std::min(shift, 100.0f);
            EXPECT_EQ(expected, points_of(b.get())) << number;
            EXPECT_EQ(600.0f + static_cast<float>(number - 65), b->header[8]);
            // The first two words hold one number, split in base 2048 with the high part first. It
            // is 14 here, the 6 * 2 + 2 words of a table for two contours.
            EXPECT_EQ(2 * 2048 * 0 + 14, b->contours[0] * 2048 + b->contours[1]);
            EXPECT_EQ(5, b->contours[7]) << "points of the first contour";
        }
        EXPECT_EQ((std::vector<int>{65, 66, 67, 68}), seen);
        number = 68;
        ASSERT_EQ(0, char_access(7, font.get(), number, b.get()));
        EXPECT_EQ(67, number);
        dispatch(6, font, "");
        unlink(p.c_str());
    }
}

TEST_F(ChunkTest, ReadCheckCorrectsAStoredBoxOnceAndNeverInAReadOnlyFont)
{
    const std::string p = path("box.ii");
    make_font(p, 2, 0);
    Bytes b = read_bytes(p);
    const size_t r = record_at(b, 66);
    ASSERT_NE(0u, r);
    const int16_t ymax = static_cast<int16_t>(le16(b, r + 24));
    // YMax is raised by 10 directly in the file, so that the stored box no longer agrees with the
    // points while the record is otherwise intact.
    put_le16(b, r + 24, static_cast<uint16_t>(ymax + 10));
    write_bytes(p, b);

    testing::internal::CaptureStdout();
    std::unique_ptr<chunk_font> font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    BufferPtr c = read_char(font.get(), 66);
    ASSERT_NE(nullptr, c);
    // Read-only, the stored value is handed out as it is, with no message and no correction.
    EXPECT_EQ(static_cast<float>(ymax + 10), c->header[15]);
    dispatch(6, font, "");
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(b, read_bytes(p)) << "a read-only font is never rewritten";

    // Opened for writing, the same record is corrected on its first read, both in the values
    // returned and in the font.
    font = open_font(p, 1, 0);
    ASSERT_NE(nullptr, font);
    testing::internal::CaptureStdout();
    c = read_char(font.get(), 66);
    const std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(static_cast<float>(ymax), c->header[15]);
    // Only YMax was altered, so the other three values appear in the message with old and new
    // equal. XMax is taken from the read because it depends on the glyph.
    const float xmax = c->header[13];
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "Updating character header data of character 66:\n"
                  "    Xmin old %f new %f\n    Xmax old %f new %f\n"
                  "    Ymin old %f new %f\n    Ymax old %f new %f\n",
                  0.0, 0.0, xmax, xmax, 0.0, 0.0, static_cast<double>(ymax + 10), static_cast<double>(ymax));
    EXPECT_EQ(expected, trace);
    testing::internal::CaptureStdout();
    c = read_char(font.get(), 66);
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "the corrected record reads quietly";
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(static_cast<float>(ymax), c->header[15]);
    dispatch(6, font, "");
    // Opened again read-only, where no correction takes place, so a right value can come only from
    // the file.
    font = open_font(p, 4);
    c = read_char(font.get(), 66);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(static_cast<float>(ymax), c->header[15]) << "the file holds the correction";
}

TEST_F(ChunkTest, RecordsThatDoNotAddUpAreRefused)
{
    const std::string p = path("bad.ii");
    make_font(p, 2, 0);
    const Bytes good = read_bytes(p);
    uint32_t length = 0;
    const size_t r = record_at(good, 65, &length);
    const size_t dir = le32(good, offset_word(7));
    struct Case {
        const char *name;
        std::function<void(Bytes &)> spoil;
        int status;
        int open_status = 0;
    };
    // A directory whose records reach past the data is a damaged table, refused at an open for
    // writing (elsewhere); read-only, such a record is not there (18), and without data none is (50).
    const Case cases[] = {
        {"directory length disagrees with the head", [&](Bytes &b) { put_le32(b, r + 4, length + 4); }, 61},
        {"part lengths do not add up", [&](Bytes &b) { put_le32(b, r + 28, le32(b, r + 28) + 4); }, 61},
        {"part length below its own word", [&](Bytes &b) { put_le32(b, r + 28, 2); }, 61},
        {"NumDigs disagrees with part 2", [&](Bytes &b) { put_le32(b, r + 10, le32(b, r + 10) + 1); }, 61},
        {"record beyond the data", [&](Bytes &b) { put_le32(b, dir + 8, 1u << 30); }, 18},
        {"no data", [&](Bytes &b) { put_le32(b, offset_word(8) + 4, 0); }, 50},
    };
    // The offsets were taken from the good image: r + 4 is the record length in the head, r + 28
    // the length word of the first part, r + 10 the point count, and dir + 8 the record length in
    // the first directory entry. Each spoil works on a fresh copy, so the damages do not add up.
    for (const Case &c : cases) {
        for (uint32_t memory : {kHandleMemory, 0u}) {
            SCOPED_TRACE(std::string(c.name) + (memory ? " in memory" : " on file"));
            Bytes bad = good;
            c.spoil(bad);
            write_bytes(p, bad);
            int opened = 0;
            std::unique_ptr<chunk_font> font = open_font(p, 4, memory, &opened);
            EXPECT_EQ(c.open_status, opened);
            if (c.open_status != 0)
                continue;
            ASSERT_NE(nullptr, font);
            int status = 0;
            EXPECT_EQ(nullptr, read_char(font.get(), 65, &status));
            EXPECT_EQ(c.status, status);
            std::unique_ptr<char_record_model> model = char_record_model_new(0, 0);
            uint32_t number = 65;
            // The record model is filled on another path than the buffer arrays, and both have to
            // refuse the record with the same status.
            EXPECT_EQ(c.status, chunk_char_transfer(1, *font, *model, number));
        }
    }
}

// --- Record model and typed fields. ---

std::unique_ptr<char_record_model> model_with_fields(const chunk_pair_tables *pairs)
{
    // A character with one contour of four points and typed fields of four types, which refer to
    // pairs by index. The box starts at x = 120 and one coordinate has a fraction, so that writing
    // must both round and shift.
    std::unique_ptr<char_record_model> m = char_record_model_new(1, 4);
    m->number = 65;
    m->twidth = 600;
    m->lsb = 20;
    m->xmin = 120;
    m->xmax = 560;
    m->ymin = 0;
    m->ymax = 700;
    m->codes = {RWB_START, RWB_ANCHOR, RWB_ANCHOR, RWB_ANCHOR};
    m->x = {120, 560.4f, 560, 120};
    m->y = {0, 0, 700, 0};
    m->contour_last = {3};
    m->direction = {1};
    m->order = {0};
    m->color = {0};
    auto set = [&](int type, std::vector<uint16_t> words) {
        typed_field &f = (*m->fields)[static_cast<size_t>(type - 1)];
        f.type = static_cast<uint16_t>(type);
        f.width = typed_field_width(type);
        // The count is in elements, not words: the six words of type 3 are 12 bytes, at 4 bytes an
        // element 3 elements.
        f.count = static_cast<uint16_t>(words.size() * 2 / f.width);
        f.words = std::move(words);
    };
    set(1, {11, 12});
    set(3, {5, 2, 6, 65535, 7, 4});       // value, FOGL reference
    set(4, {1, 2, 1, 3, 4, 99});          // two values, FORT reference (99 is no pair)
    set(15, {1, 2, 0, 4});                // two values, FORT and FOGL references
    // The model keeps just the pointer, so the tables, and the font that owns them, have to
    // outlive its use.
    m->pairs = pairs;
    return m;
}

// Gives the words that the field's count covers and leaves out whatever the vector may hold behind
// them: 2 elements of 4 bytes are 4 words. The model must already have its field table.
std::vector<uint16_t> field_words(const char_record_model &m, int type)
{
    const typed_field &f = (*m.fields)[static_cast<size_t>(type - 1)];
    return std::vector<uint16_t>(f.words.begin(), f.words.begin() + f.count * f.width / 2);
}

TEST_F(ChunkTest, ModelKeepsTypedFieldsInItsFontAndRemapsThemIntoAnother)
{
    const std::string a_path = path("a.ii"), b_path = path("b.ii");
    std::unique_ptr<chunk_font> a = open_font(a_path, 2);
    std::unique_ptr<chunk_font> b = open_font(b_path, 2);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    uint16_t index = 0;
    ASSERT_EQ(0, pair_table_find_or_add(a->pairs.fort, 10, 20, index));
    ASSERT_EQ(0, pair_table_find_or_add(a->pairs.fort, 30, 40, index));
    ASSERT_EQ(0, pair_table_find_or_add(a->pairs.fogl, 50, 60, index));
    // The first four FOGL lines are fixed, so the first pair added gets index 4.
    ASSERT_EQ(4, index);
    // A pair of its own at index 0 makes the target number its FORT pairs differently from the
    // source, so references copied without a change would name wrong pairs.
    ASSERT_EQ(0, pair_table_find_or_add(b->pairs.fort, 7, 7, index));

    std::unique_ptr<char_record_model> m = model_with_fields(&a->pairs);
    uint32_t number = 65;
    ASSERT_EQ(0, chunk_char_transfer(3, *a, *m, number));
    EXPECT_EQ(0.0f, m->xmin);
    // Rounding comes before the shift: 560.4 becomes 560, and 560 - 120 = 440.
    EXPECT_EQ(440.0f, m->xmax) << "x shifted by the box minimum of 120 (560.4 rounded first)";
    EXPECT_EQ(0.0f, m->x[0]);

    // Read back from its own font: typed fields unchanged, invalid reference included.
    a->model = char_record_model_new(0, 0);
    ASSERT_EQ(0, chunk_char_transfer(1, *a, *a->model, number));
    const char_record_model &back = *a->model;
    EXPECT_EQ((std::vector<uint16_t>{11, 12}), field_words(back, 1));
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 1, 3, 4, 99}), field_words(back, 4));
    EXPECT_EQ((std::vector<int16_t>{RWB_START, RWB_ANCHOR, RWB_ANCHOR, RWB_ANCHOR}), back.codes);
    EXPECT_EQ((std::vector<float>{0, 440, 440, 0}), back.x);
    EXPECT_EQ(3, back.contour_last[0]);

    // Into another font: pairs added once, references rewritten, invalid ones dropped.
    for (int round = 0; round < 2; ++round) {
        // The second round finds the pairs already in the target's tables, so the counts must not
        // grow again.
        ASSERT_EQ(0, chunk_transfer(3, number, *a, *b));
        ASSERT_EQ(3, b->pairs.fort.count) << "(7,7), then (30,40) and (10,20)";
        ASSERT_EQ(5, b->pairs.fogl.count);
    }
    b->model = char_record_model_new(0, 0);
    ASSERT_EQ(0, chunk_char_transfer(1, *b, *b->model, number));
    const char_record_model &moved = *b->model;
    EXPECT_EQ((std::vector<uint16_t>{11, 12}), field_words(moved, 1));
    EXPECT_EQ((std::vector<uint16_t>{5, 2, 6, 65535, 7, 4}), field_words(moved, 3));
    // The element that named pair 99 is gone, as there is nothing to add to the target for it. The
    // other keeps the value 1 by coincidence: type 4 is moved before type 15, so (30,40) lands at
    // index 1 here too.
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 1}), field_words(moved, 4));
    // Source pair 0, (10,20), is the third FORT pair in the target, so its reference turns from 0
    // into 2. The FOGL reference stays 4, behind the same number of fixed lines.
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 2, 4}), field_words(moved, 15));
    EXPECT_EQ(30, b->pairs.fort.first[1]);
    EXPECT_EQ(10, b->pairs.fort.first[2]);
    EXPECT_EQ(50, b->pairs.fogl.first[4]);

    close_font(b);
    b = open_font(b_path, 4);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(3, b->pairs.fort.count) << "the pairs reach the file";
    std::unique_ptr<char_record_model> reread = char_record_model_new(0, 0);
    ASSERT_EQ(0, chunk_char_transfer(1, *b, *reread, number));
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 2, 4}), field_words(*reread, 15));
    EXPECT_EQ(0, chunk_transfer(0, number, *a, *b));
    close_font(a);
}

TEST_F(ChunkTest, RecordWithoutTypedFieldsDecodesWithoutATable)
{
    const std::string p = path("plain.ii");
    make_font(p, 1);
    std::unique_ptr<chunk_font> font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    // This model has no field table, and a record without typed fields must not create one. A
    // model that already has a table keeps it, with nothing in it.
    char_record_model bare;
    uint32_t number = 65;
    ASSERT_EQ(0, chunk_char_transfer(1, *font, bare, number));
    EXPECT_EQ(nullptr, bare.fields);
    EXPECT_FALSE(bare.has_typed_fields());
    EXPECT_EQ(static_cast<int32_t>(glyph_points(0).size()), bare.point_count);
    std::unique_ptr<char_record_model> with_table = char_record_model_new(0, 0);
    ASSERT_EQ(0, chunk_char_transfer(1, *font, *with_table, number));
    ASSERT_NE(nullptr, with_table->fields);
    EXPECT_FALSE(with_table->has_typed_fields());
}

TEST(ChunkTypedFields, UnknownTypeWordsArePassedOverOneAtATime)
{
    chunk_font font;
    font.key_width = 4;
    font.format_version = 258;
    font.record_header_length = 28;
    // Part 3: length, the word 27, then a type-3 field of two elements whose length counts no head.
    Bytes part3(4 + 2 + 4 + 8, 0);
    put_le32(part3, 0, static_cast<uint32_t>(part3.size()));
    put_le16(part3, 4, 27);
    put_le16(part3, 6, 3);
    put_le16(part3, 8, 8);
    const uint16_t values[] = {5, 1, 6, 2};
    for (size_t i = 0; i < 4; ++i)
        put_le16(part3, 10 + 2 * i, values[i]);
    font.read_parts.part[0].assign(28, 0);
    // The record length in the head has to match the sum of the parts, 28 + 4 + 4 + 18 = 54, or
    // the record would be refused before its fields are looked at.
    put_le32(font.read_parts.part[0], 4, 28 + 4 + 4 + static_cast<uint32_t>(part3.size()));
    put_le16(font.read_parts.part[0], 26, 1);
    // Parts 1 and 2 are just their own length word, 4 in little-endian: no contours and no points.
    font.read_parts.part[1] = {4, 0, 0, 0};
    font.read_parts.part[2] = {4, 0, 0, 0};
    font.read_parts.part[3] = part3;
    char_record_model m;
    // The decoder steps two bytes over 27 and finds type 3 there. Taking 27 for a field head would
    // make it read the 3 as a length and lose the field behind it.
    ASSERT_EQ(0, model_from_record(font, m));
    ASSERT_NE(nullptr, m.fields);
    EXPECT_EQ((std::vector<uint16_t>{5, 1, 6, 2}), field_words(m, 3));
    EXPECT_EQ(2, (*m.fields)[2].count);
    // Written back: length 8 for format 258, 12 from 259 on.
    ASSERT_EQ(0, record_from_model(m, font));
    // The unknown word is not written back, so the type moves to byte 4 and the length to byte 6.
    // From format 259 on, the length includes the field's 4-byte head: 8 + 4 = 12.
    EXPECT_EQ(8, le16(font.write_parts.part[3], 6));
    font.format_version = 259;
    ASSERT_EQ(0, record_from_model(m, font));
    EXPECT_EQ(12, le16(font.write_parts.part[3], 6));
    // A field length reaching past the part is refused.
    put_le16(font.read_parts.part[3], 8, 200);
    // The format goes back to 258 because it decides how a field length is read. The 200 bytes
    // claimed exceed the 18-byte part either way.
    font.format_version = 258;
    EXPECT_EQ(61, model_from_record(font, m));
}

// --- Corrupted files: every truncation and many byte changes, opened both ways and walked. ---

TEST_F(ChunkTest, CorruptedFilesEndInStatusesNeverInFaults)
{
    const std::string p = path("good.ii");
    make_font(p, 3);
    const Bytes good = read_bytes(p);
    const std::string q = path("corrupt.ii");
    auto exercise = [&](const Bytes &bytes, uint32_t memory) {
        for (int mode : {4, 1}) {
            // The file is written anew for each mode, since an open for writing may change it.
            write_bytes(q, bytes);
            std::unique_ptr<chunk_font> font = open_font(q, mode, memory);
            // A refused open is an accepted outcome. No status is checked in this routine; what
            // counts is that the calls return without a fault.
            if (font == nullptr)
                continue;
            BufferPtr b = make_buffer();
            int number = 0;
            // The limit of 10 steps keeps a damaged directory from prolonging the walk; an intact
            // font ends it after three characters.
            for (int steps = 0; steps < 10 && char_access(2, font.get(), number, b.get()) == 0; ++steps) {
            }
            std::unique_ptr<char_record_model> model = char_record_model_new(0, 0);
            uint32_t key = 66;
            (void)chunk_char_transfer(1, *font, *model, key);
            // With the font open for writing, adding a character and flushing also takes the
            // damaged tables through the paths that rebuild the file.
            if (mode == 1) {
                number = 90;
                (void)write_char(font.get(), number, glyph_points(1));
                (void)dispatch(3, font, "");
            }
            dispatch(6, font, "");
        }
    };
    // Damaged boxes may make the read check print corrections, so the output is captured here and
    // dropped at the end.
    testing::internal::CaptureStdout();
    // Steps of 7 alternate between even and odd lengths, so the cuts are spread over both storage
    // modes. The steps of 3 below do the same.
    for (size_t cut = 0; cut < good.size(); cut += 7)
        exercise(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), cut % 2 ? kHandleMemory : 0);
    for (size_t at = 0; at < good.size(); at += 3) {
        // Three kinds of damage per position: all bits set, only the top bit set, and the old
        // value plus one, where 255 wraps to 0. The last gives lengths and counts that are off by
        // a little and still look plausible.
        for (uint8_t value : {uint8_t{0xff}, uint8_t{0x80}, static_cast<uint8_t>(good[at] + 1)}) {
            Bytes bad = good;
            bad[at] = value;
            exercise(bad, at % 2 ? kHandleMemory : 0);
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(has_temporaries());
}

} // namespace

namespace {

TEST_F(ChunkTest, EmptyCharacterReadsQuietlyAndAddingAnExistingOneChangesNothing)
{
    const std::string p = path("quiet.ii");
    std::unique_ptr<chunk_font> font = open_font(p, 2, 0);
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(0, write_char(font.get(), 66, {}, 500, 0));
    ASSERT_EQ(0, write_char(font.get(), 67, glyph_points(1)));
    const Bytes before = read_bytes(p);
    testing::internal::CaptureStdout();
    BufferPtr empty = read_char(font.get(), 66);
    // The box of a character without points has nothing to be checked against, so the read must
    // neither correct it nor print anything.
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "NumDigs 0: no box to compare";
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(500.0f, empty->header[8]);
    BufferPtr other = make_buffer(glyph_points(3), 700, 0);
    int number = 67;
    // The outline and width differ from the stored character 67, so the refusal rests on the
    // number being taken, not on the contents being equal.
    EXPECT_EQ(19, char_access(4, font.get(), number, other.get()));
    EXPECT_EQ(before, read_bytes(p));
    dispatch(6, font, "");
}

} // namespace
