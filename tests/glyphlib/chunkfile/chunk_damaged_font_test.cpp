// Damaged chunked fonts that a save would make worse: a data chunk too short for the records its
// directory lists, FINF entries whose length cannot be right, and directory entries that lead to
// another character's record.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_record_model.h"

namespace {

// Directory entry i of a little-endian file with 4-byte keys: key, record offset, record length.
struct entry {
    // The offset counts from the start of the data chunk, not of the file: a record's place in the
    // file is the data chunk's offset plus this.
    uint32_t key, offset, length;
};
entry entry_at(const Bytes &b, uint32_t i)
{
    // The word at offset_word(7) is where the directory starts, and each entry takes 12 bytes, so
    // entry 2 lies 24 bytes in. The index is widened first so that the product is worked out in
    // size_t. Nothing checks i against the number of entries; the caller must keep it in range.
    const size_t at = le32(b, offset_word(7)) + 12 * size_t{i};
    return {le32(b, at), le32(b, at + 4), le32(b, at + 8)};
}
// Scans from the first entry, so a number held twice gives its first entry. The word at byte 248
// is the number of entries.
uint32_t entry_index(const Bytes &b, uint32_t number)
{
    for (uint32_t i = 0; i < le32(b, 120 + 128); ++i)
        if (entry_at(b, i).key == number)
            return i;
    // The failure is recorded but does not stop the test, because a fatal assertion cannot stand
    // in a function that returns a value. The caller then goes on with entry 0.
    ADD_FAILURE() << "no entry " << number;
    return 0;
}
// Overwrites all 12 bytes of the entry, so a case that spoils one field has to pass the other two
// back in unchanged.
void set_entry(Bytes &b, uint32_t i, const entry &e)
{
    const size_t at = le32(b, offset_word(7)) + 12 * size_t{i};
    put_le32(b, at, e.key);
    put_le32(b, at + 4, e.offset);
    put_le32(b, at + 8, e.length);
}

// Each spoiled font is opened in both modes and both memory settings. Opening for writing must
// fail, while opening read-only must still give every record that lies wholly inside the data.
TEST_F(ChunkTest, RecordsReachingPastTheDataChunkAreRefusedForWritingAndSalvagedReadOnly)
{
    const std::string ref = path("ref.ii");
    make_font(ref, 3);
    const Bytes good = read_bytes(ref);
    const uint32_t data_length = le32(good, offset_word(8) + 4);
    const entry last = entry_at(good, 2);
    // The cases below rest on this: since the last record ends exactly at the data length, taking
    // one byte off the chunk or adding one to the record is the smallest possible overrun.
    ASSERT_EQ(data_length, last.offset + last.length) << "the last record ends the data";
    struct Case {
        const char *what;
        std::function<void(Bytes &)> spoil;
    };
    // The last case is chosen for its overflow: 0xFFFFFFF0 + 40 is 24 in 32 bits, which would look
    // like a record near the start of the data. The end of a record has to be worked out in 64
    // bits to see that it lies outside.
    const Case cases[] = {
        {"data length 0", [](Bytes &b) { put_le32(b, offset_word(8) + 4, 0); }},
        {"data length halved", [&](Bytes &b) { put_le32(b, offset_word(8) + 4, data_length / 2); }},
        {"data length one byte short", [&](Bytes &b) { put_le32(b, offset_word(8) + 4, data_length - 1); }},
        {"record one byte longer", [&](Bytes &b) { set_entry(b, 2, {last.key, last.offset, last.length + 1}); }},
        {"record behind the data", [&](Bytes &b) { set_entry(b, 0, {entry_at(b, 0).key, data_length, 40}); }},
        {"offset near 2^32", [&](Bytes &b) { set_entry(b, 1, {entry_at(b, 1).key, 0xFFFFFFF0u, 40}); }},
    };
    // The points are read from the undamaged font first, so that the salvaged records can be
    // compared by content and not just for being readable.
    std::map<int, std::vector<TestPoint>> intact;
    {
        std::unique_ptr<chunk_font> font = open_font(ref, 4);
        ASSERT_NE(nullptr, font);
        for (int n : {65, 66, 67}) {
            BufferPtr b = read_char(font.get(), n);
            ASSERT_NE(nullptr, b);
            intact[n] = points_of(b.get());
        }
    }
    for (const Case &c : cases) {
        Bytes bad = good;
        c.spoil(bad);
        const std::string p = path("short.ii");
        write_bytes(p, bad);
        const uint32_t bad_length = le32(bad, offset_word(8) + 4);
        for (int mode : {4, 1}) {
            for (uint32_t memory : {kHandleMemory, 0u}) {
                SCOPED_TRACE(std::string(c.what) + (mode == 1 ? ", for writing" : ", read-only") +
                             (memory != 0 ? ", in memory" : ", on the file"));
                int status = 0;
                std::unique_ptr<chunk_font> font = open_font(p, mode, memory, &status);
                if (mode == 1) {
                    // No save may thin such a font out.
                    EXPECT_EQ(nullptr, font);
                    // The open itself reports the damage, before any character is asked for.
                    EXPECT_EQ(24, status);
                } else {
                    // Every record inside the data reads as it was; the others are not there.
                    ASSERT_EQ(0, status);
                    ASSERT_NE(nullptr, font);
                    int damaged = 0;
                    for (uint32_t i = 0; i < 3; ++i) {
                        const entry e = entry_at(bad, i);
                        int read = 0;
                        BufferPtr b = read_char(font.get(), static_cast<int>(e.key), &read);
                        // The same rule decides here which records must survive: a record may end
                        // exactly at the data length but not beyond it. The sum is taken in 64
                        // bits for the offset near 2^32.
                        if (uint64_t{e.offset} + e.length <= bad_length) {
                            ASSERT_NE(nullptr, b) << e.key;
                            EXPECT_EQ(intact[static_cast<int>(e.key)], points_of(b.get()));
                        } else {
                            ++damaged;
                            // A damaged record answers like a number the font does not hold, 18.
                            // With a data length of 0 no record is left at all, and the font
                            // answers as an empty one, 50.
                            EXPECT_EQ(bad_length == 0 ? 50 : 18, read) << e.key;
                        }
                    }
                    // Keeps the case honest: if spoiling the bytes had damaged nothing, the branch
                    // above would never have run and the case would pass without testing anything.
                    EXPECT_GT(damaged, 0);
                    EXPECT_EQ(0, dispatch(6, font, ""));
                }
                // Neither the refused open nor the read-only open and close may change a byte of
                // the damaged file.
                EXPECT_EQ(bad, read_bytes(p));
                // The two entries are ref.ii and short.ii.
                EXPECT_EQ(2u, entries().size()) << "no temporary file";
            }
        }
        unlink(p.c_str());
    }
    // A gap behind the last record is no damage: the data chunk may end anywhere behind it.
    Bytes longer = good;
    longer.resize(longer.size() + 8, 0);
    // The data length and the word at byte 8 both grow by the 8 bytes just appended.
    put_le32(longer, offset_word(8) + 4, data_length + 8);
    put_le32(longer, 8, le32(good, 8) + 8);
    write_bytes(path("gap.ii"), longer);
    // Opened for writing, the mode that refuses the damaged fonts above. The file is not rewritten
    // between the rounds, so the second one opens what the first one closed.
    for (uint32_t memory : {kHandleMemory, 0u}) {
        std::unique_ptr<chunk_font> font = open_font(path("gap.ii"), 1, memory);
        ASSERT_NE(nullptr, font);
        for (int n : {65, 66, 67})
            EXPECT_NE(nullptr, read_char(font.get(), n)) << n;
        close_font(font);
    }
}

// A FINF entry: type, length word, data.
Bytes finf_entry_bytes(uint16_t type, uint16_t length, const Bytes &data)
{
    // The length is written as given and not worked out from the data, so that a case can make the
    // two disagree. In an entry that is in order it counts these 4 header bytes too: 4 bytes of
    // data give 8.
    Bytes e(4, 0);
    put_le16(e, 0, type);
    put_le16(e, 2, length);
    e.insert(e.end(), data.begin(), data.end());
    return e;
}
Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes finf_of(const Bytes &file)
{
    // The word at offset_word(4) is the place of the FINF chunk in the file and the next word its
    // length in bytes.
    const uint32_t at = le32(file, offset_word(4)), length = le32(file, offset_word(4) + 4);
    return Bytes(file.begin() + at, file.begin() + at + length);
}

TEST_F(ChunkTest, FinfBytesBehindAnEntryWithABadLengthAreKeptThroughSaves)
{
    // The four data bytes are a little-endian number, so this entry must read as the value 77.
    const Bytes value16 = finf_entry_bytes(16, 8, {77, 0, 0, 0});
    const Bytes text17 = finf_entry_bytes(17, 8, {'a', 'b', 'c', 'd'});
    const Bytes text18 = finf_entry_bytes(18, 8, {'w', 'x', 'y', 'z'});
    const Bytes none0 = finf_entry_bytes(0, 8, {9, 9, 9, 9});
    struct Case {
        const char *what;
        Bytes rest;          // behind the readable entries 16 and 17
        // Left empty, it means that the save must write rest back byte for byte.
        Bytes rest_after;    // what a save writes behind them
    };
    // Lengths 0 and 2 are shorter than the entry's own header, and a reader stepping on by 0 would
    // never get further. A length of 9 with 4 data bytes claims one byte more than the 8 that are
    // there. The entries put behind a bad one show that what follows it is kept as well.
    const Case cases[] = {
        {"length 0", finf_entry_bytes(20, 0, {}) + text18, {}},
        {"length 2", finf_entry_bytes(20, 2, {1, 2}) + text18, {}},
        {"length 0xFFF0", finf_entry_bytes(20, 0xFFF0, {1, 2, 3, 4}) + text18, {}},
        {"one byte past the chunk", finf_entry_bytes(20, 9, {1, 2, 3, 4}), {}},
        {"three stray bytes", {1, 2, 3}, {}},
        {"a type-0 entry", none0, {}},
        {"a type-0 entry between two others", none0 + text18, {}},
        // Entries the table would write otherwise: every byte stays where it was.
        {"a value entry of 2 data bytes", finf_entry_bytes(24, 6, {5, 6}) + text18, {}},
        {"a text entry of 6 data bytes", finf_entry_bytes(18, 10, {1, 2, 3, 4, 5, 6}) + none0, {}},
        {"a value entry of 8 data bytes", finf_entry_bytes(25, 12, {1, 2, 3, 4, 5, 6, 7, 8}), {}},
        {"a type listed twice", text18 + finf_entry_bytes(18, 8, {'e', 'f', 'g', 'h'}), {}},
        {"types out of order", text18 + finf_entry_bytes(3, 8, {1, 1, 1, 1}), {}},
    };
    for (const Case &c : cases) {
        for (uint32_t memory : {kHandleMemory, 0u}) {
            SCOPED_TRACE(std::string(c.what) + (memory != 0 ? ", in memory" : ", on the file"));
            const std::string p = path("finf.ii");
            make_font(p, 2);
            Bytes b = read_bytes(p);
            const Bytes finf = value16 + text17 + c.rest;
            // Taken before the file grows: the new FINF chunk is appended here and the header
            // pointed at it, so no other chunk has to move.
            const uint32_t end = static_cast<uint32_t>(b.size());
            b = b + finf;
            put_le32(b, offset_word(4), end);
            put_le32(b, offset_word(4) + 4, static_cast<uint32_t>(finf.size()));
            write_bytes(p, b);

            std::unique_ptr<chunk_font> font = open_font(p, 1, memory);
            ASSERT_NE(nullptr, font);
            // The table is indexed by type less one. Both readable entries must have been taken
            // in, although the bytes behind them cannot be.
            EXPECT_EQ(77u, font->finf[16 - 1].value);
            EXPECT_EQ((Bytes{'a', 'b', 'c', 'd'}), font->finf[17 - 1].data);
            // A new character gives the close something to save, so the FINF bytes have to pass
            // through a real rewrite of the font.
            ASSERT_EQ(0, write_char(font.get(), 70, glyph_points(3)));
            close_font(font);
            const Bytes expected = c.rest_after.empty() ? finf : value16 + text17 + c.rest_after;
            EXPECT_EQ(expected, finf_of(read_bytes(p)));

            // The next open reads the same entries and stops at the same place, and the next save
            // writes the same bytes again.
            font = open_font(p, 1, memory);
            ASSERT_NE(nullptr, font);
            EXPECT_EQ(77u, font->finf[16 - 1].value);
            EXPECT_EQ((Bytes{'a', 'b', 'c', 'd'}), font->finf[17 - 1].data);
            EXPECT_NE(nullptr, read_char(font.get(), 70));
            close_font(font);
            EXPECT_EQ(expected, finf_of(read_bytes(p)));
            unlink(p.c_str());
        }
    }
}

TEST_F(ChunkTest, EntryLeadingToAnotherCharactersRecordReadsAsDamagedWithTwoByteKeys)
{
    const std::string ref = path("ref.ii");
    make_font(ref, 3);
    // The font is converted before it is spoiled, so the entries are 10 bytes: the key at 0, the
    // record's offset at 2 and its length at 6.
    const Bytes good = with_two_byte_keys(read_bytes(ref));
    const std::string p = path("short_keys.ii");
    write_bytes(p, good);
    std::unique_ptr<chunk_font> font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(2, font->key_width);
    for (int n : {65, 66, 67})
        EXPECT_NE(nullptr, read_char(font.get(), n)) << n;
    dispatch(6, font, "");
    const size_t dir = le32(good, offset_word(7)), data = le32(good, offset_word(8));
    struct Case {
        const char *what;
        std::function<void(Bytes &)> spoil;
    };
    // Entry 66 is the second one, at dir + 10. The first case copies its offset and length over
    // those of entry 65 and leaves the key; the second leaves the directory alone and changes the
    // number at the start of the record.
    const Case cases[] = {
        {"entry 65 leads to the record of 66",
         [&](Bytes &f) {
             put_le32(f, dir + 2, le32(good, dir + 10 + 2));
             put_le32(f, dir + 6, le32(good, dir + 10 + 6));
         }},
        {"record of 65 carries the number 68", [&](Bytes &f) { put_le16(f, data + le32(good, dir + 2), 68); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases write to the first entry or its record, so they only spoil character 65 if
        // that entry is 65.
        ASSERT_EQ(65, le16(good, dir));
        Bytes bad = good;
        c.spoil(bad);
        write_bytes(p, bad);
        for (uint32_t memory : {kHandleMemory, 0u}) {
            font = open_font(p, 4, memory);
            ASSERT_NE(nullptr, font);
            int status = 0;
            EXPECT_EQ(nullptr, read_char(font.get(), 65, &status));
            // Not the 18 of a missing number: the entry is found, but the record it leads to
            // carries another number.
            EXPECT_EQ(61, status);
            EXPECT_NE(nullptr, read_char(font.get(), 66));
            dispatch(6, font, "");
        }
    }
}

TEST_F(ChunkTest, EntryLeadingToAnotherCharactersRecordReadsAsDamaged)
{
    const std::string ref = path("ref.ii");
    make_font(ref, 3);
    const Bytes good = read_bytes(ref);
    const uint32_t a = entry_index(good, 65), b = entry_index(good, 66);
    struct Case {
        const char *what;
        std::function<void(Bytes &)> spoil;
    };
    // With 4-byte keys the number in the record is written as 4 bytes too. Either way the
    // directory says 65 and the record says something else.
    const Case cases[] = {
        {"entry 65 leads to the record of 66",
         [&](Bytes &f) { set_entry(f, a, {65, entry_at(good, b).offset, entry_at(good, b).length}); }},
        {"record of 65 carries the number 68",
         [&](Bytes &f) { put_le32(f, le32(good, offset_word(8)) + entry_at(good, a).offset, 68); }},
    };
    BufferPtr expected66 = nullptr;
    {
        std::unique_ptr<chunk_font> font = open_font(ref, 4);
        ASSERT_NE(nullptr, font);
        expected66 = read_char(font.get(), 66);
        ASSERT_NE(nullptr, expected66);
    }
    for (const Case &c : cases) {
        for (int mode : {4, 1}) {
            for (uint32_t memory : {kHandleMemory, 0u}) {
                SCOPED_TRACE(std::string(c.what) + (mode == 1 ? ", for writing" : ", read-only") +
                             (memory != 0 ? ", in memory" : ", on the file"));
                const std::string p = path("mixed.ii");
                Bytes bad = good;
                c.spoil(bad);
                write_bytes(p, bad);
                std::unique_ptr<chunk_font> font = open_font(p, mode, memory);
                // Unlike a record reaching past the data, this damage does not stop the open, even
                // for writing; it shows when the character is read.
                ASSERT_NE(nullptr, font);
                int status = 0;
                EXPECT_EQ(nullptr, read_char(font.get(), 65, &status));
                EXPECT_EQ(61, status);
                // Reached as the next character, and through the record model, the same.
                BufferPtr buffer = make_buffer();
                // The next number after 64 is 65, so the walk lands on the damaged entry and must
                // report it, not pass over it to 66.
                int number = 64;
                EXPECT_EQ(61, char_access(2, font.get(), number, buffer.get()));
                std::unique_ptr<char_record_model> model = char_record_model_new(0, 0);
                uint32_t key = 65;
                EXPECT_EQ(61, chunk_char_transfer(1, *font, *model, key));
                // The character whose record it is still reads as itself.
                BufferPtr other = read_char(font.get(), 66);
                ASSERT_NE(nullptr, other);
                EXPECT_EQ(points_of(expected66.get()), points_of(other.get()));
                EXPECT_EQ(66, other->header[RWB_H_KVTNUMBER]);
                dispatch(6, font, "");
                unlink(p.c_str());
            }
        }
    }
    // Writing the character anew mends it.
    Bytes bad = good;
    // The second case is used because its record belongs to 65 alone; an entry that shares the
    // record of 66 has a test of its own below.
    cases[1].spoil(bad);
    const std::string p = path("mend.ii");
    write_bytes(p, bad);
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(0, write_char(font.get(), 65, glyph_points(5)));
    close_font(font);
    // Opened again so that the reads come from what was saved. Characters 66 and 67 are read too,
    // to show that mending 65 cost neither of them.
    font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    for (int n : {65, 66, 67})
        EXPECT_NE(nullptr, read_char(font.get(), n)) << n;
}

TEST_F(ChunkTest, WritingACharacterWhoseEntryLeadsToAnotherRecordKeepsThatRecord)
{
    // Entry 65 shares the record of 66: a new 65 that fits that record's place must go elsewhere,
    // or 66 is gone.
    const std::string ref = path("ref.ii");
    make_font(ref, 3);
    const Bytes good = read_bytes(ref);
    const uint32_t a = entry_index(good, 65), b = entry_index(good, 66);
    BufferPtr expected66 = nullptr;
    {
        std::unique_ptr<chunk_font> font = open_font(ref, 4);
        ASSERT_NE(nullptr, font);
        expected66 = read_char(font.get(), 66);
        ASSERT_NE(nullptr, expected66);
    }
    const std::vector<TestPoint> new65 = glyph_points(7);
    // What the new 65 reads as in a font in order.
    BufferPtr expected65 = nullptr;
    {
        // This changes ref.ii, which does no harm: good was read before, and the spoiled fonts
        // below are made from good.
        std::unique_ptr<chunk_font> font = open_font(ref, 1);
        ASSERT_NE(nullptr, font);
        ASSERT_EQ(0, write_char(font.get(), 65, new65));
        expected65 = read_char(font.get(), 65);
        ASSERT_NE(nullptr, expected65);
        dispatch(6, font, "");
    }
    for (uint32_t memory : {kHandleMemory, 0u}) {
        SCOPED_TRACE(memory != 0 ? "in memory" : "on the file");
        const std::string p = path("shared.ii");
        Bytes bad = good;
        set_entry(bad, a, {65, entry_at(good, b).offset, entry_at(good, b).length});
        write_bytes(p, bad);
        std::unique_ptr<chunk_font> font = open_font(p, 1, memory);
        ASSERT_NE(nullptr, font);
        // The write has to succeed although the old 65 cannot be read.
        ASSERT_EQ(0, write_char(font.get(), 65, new65));
        // Checked once in the font still open and again after the close and a new open, since the
        // record of 66 could be lost by the write itself or by the save.
        BufferPtr other = read_char(font.get(), 66);
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(points_of(expected66.get()), points_of(other.get()));
        close_font(font);
        font = open_font(p, 4);
        ASSERT_NE(nullptr, font);
        BufferPtr written = read_char(font.get(), 65);
        ASSERT_NE(nullptr, written);
        EXPECT_EQ(points_of(expected65.get()), points_of(written.get()));
        other = read_char(font.get(), 66);
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(points_of(expected66.get()), points_of(other.get()));
        dispatch(6, font, "");
        unlink(p.c_str());
    }
}

} // namespace
