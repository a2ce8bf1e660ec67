// The index by number of a chunked font's directory: every lookup gives what a scan of the
// directory from its first entry gives, through saves, moves, deletes, flushes, reopening and a
// damaged directory that holds a number twice; and writing characters takes time in proportion to
// their number.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/chunkfile/chunk_directory.h"

namespace {

// What a scan of the directory from its first entry finds.
struct scan {
    std::vector<std::pair<uint32_t, dir_slot>> entries;

    explicit scan(const chunk_font &font)
    {
        uint32_t key = 0;
        dir_slot slot;
        for (uint32_t i = 0; chunk_dir_entry(font, i, key, slot); ++i)
            entries.emplace_back(key, slot);
    }
    std::optional<dir_slot> find(uint32_t number) const
    {
        for (const auto &e : entries) {
            if (e.first == number)
                return e.second;
        }
        return std::nullopt;
    }
    std::optional<uint32_t> next(uint32_t number) const
    {
        std::optional<uint32_t> best;
        for (const auto &e : entries) {
            if (number < 4294967294u && e.first > number && e.first != 4294967295u && (!best || e.first < *best))
                best = e.first;
        }
        return best;
    }
    std::optional<uint32_t> previous(uint32_t number) const
    {
        std::optional<uint32_t> best;
        for (const auto &e : entries) {
            if (number > 1 && e.first < number && e.first != 0 && (!best || e.first > *best))
                best = e.first;
        }
        return best;
    }
    uint32_t highest() const
    {
        uint32_t h = 0;
        for (const auto &e : entries)
            h = std::max(h, e.first);
        return h;
    }
};

// Every stored number, its neighbours and the ends, looked up both ways.
void expect_lookups_as_scanned(const chunk_font &font, const std::string &when)
{
    SCOPED_TRACE(when);
    const scan s(font);
    std::vector<uint32_t> probes = {0, 1, 2, 4294967294u, 4294967295u};
    for (const auto &e : s.entries) {
        probes.push_back(e.first);
        probes.push_back(e.first - 1);
        probes.push_back(e.first + 1);
    }
    for (uint32_t p : probes) {
        dir_slot slot;
        const std::optional<dir_slot> found = s.find(p);
        ASSERT_EQ(found ? CHUNK_OK : CHUNK_NOT_FOUND, GetActIIChar(font, p, slot)) << p;
        if (found) {
            EXPECT_EQ(found->index, slot.index) << p;
            EXPECT_EQ(found->offset, slot.offset) << p;
            EXPECT_EQ(found->length, slot.length) << p;
        }
        uint32_t n = p;
        const std::optional<uint32_t> next = s.next(p);
        ASSERT_EQ(next ? CHUNK_OK : CHUNK_NOT_FOUND, chunk_dir_next(font, n)) << p;
        EXPECT_EQ(next.value_or(p), n) << p;
        n = p;
        const std::optional<uint32_t> previous = s.previous(p);
        ASSERT_EQ(previous ? CHUNK_OK : CHUNK_NOT_FOUND, chunk_dir_previous(font, n)) << p;
        EXPECT_EQ(previous.value_or(p), n) << p;
    }
    EXPECT_EQ(s.highest(), chunk_dir_highest(font));
}

// A small deterministic sequence of numbers.
struct sequence {
    uint32_t state = 12345;
    uint32_t next(uint32_t below)
    {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    }
};

TEST_F(ChunkTest, LookupsAgreeWithAScanThroughSavesDeletesFlushesAndReopening)
{
    for (uint32_t memory : {kHandleMemory, 0u}) {
        SCOPED_TRACE(memory == 0 ? "on the file" : "in memory");
        const std::string p = path("index.ii");
        std::unique_ptr<chunk_font> font = open_font(p, 2, memory);
        ASSERT_NE(nullptr, font);
        expect_lookups_as_scanned(*font, "empty");
        sequence numbers;
        for (int step = 0; step < 300; ++step) {
            const uint32_t n = 1 + numbers.next(400);
            const uint32_t action = numbers.next(10);
            if (action < 6) {
                // Adds or replaces; a longer replacement moves its record behind the others.
                ASSERT_EQ(0, write_char(font.get(), static_cast<int>(n), glyph_points(static_cast<int>(n % 7))));
            } else if (action < 8) {
                dir_slot slot;
                const int expected = GetActIIChar(*font, n, slot) == CHUNK_OK ? 0 : 18;
                ASSERT_EQ(expected, chunk_char_delete(*font, n));
            } else {
                BufferPtr b = make_buffer(glyph_points(1), 500, 10);
                int number = 0;
                ASSERT_EQ(0, char_access(5, font.get(), number, b.get()));
            }
            if (step % 25 == 0)
                expect_lookups_as_scanned(*font, "step " + std::to_string(step));
        }
        expect_lookups_as_scanned(*font, "after the writes");
        ASSERT_EQ(0, dispatch(3, font, ""));
        expect_lookups_as_scanned(*font, "after a flush");
        // The numbers above 4294967293 that the ends of the lookups treat apart, added in the layer
        // (a negative int through the buffer arrays is refused); 4294967295, which no walk reaches,
        // is not added.
        for (int64_t n : {4294967294ll, 4294967295ll}) {
            BufferPtr b = make_buffer(glyph_points(0), 500, 10);
            int filler = 1;
            (void)char_access(8, font.get(), filler, b.get()); // fills the write parts
            uint32_t key = static_cast<uint32_t>(n);
            ASSERT_EQ(n == 4294967295ll ? CHUNK_NO_NUMBER : 0, SaveIIChar(*font, 3, key));
        }
        expect_lookups_as_scanned(*font, "with the highest numbers");
        close_font(font);
        for (int mode : {1, 4}) {
            font = open_font(p, mode, memory);
            ASSERT_NE(nullptr, font);
            expect_lookups_as_scanned(*font, "reopened with mode " + std::to_string(mode));
            dispatch(6, font, "");
        }
        unlink(p.c_str());
    }
}

TEST_F(ChunkTest, ANumberHeldTwiceIsFoundAtItsFirstEntryAsAScanFindsIt)
{
    const std::string p = path("twice.ii");
    make_font(p, 4, 0);
    Bytes b = read_bytes(p);
    const uint32_t dir = le32(b, offset_word(7));
    ASSERT_EQ(4u, le32(b, 120 + 128));
    // Entries hold 65 to 68 in order; entry 3 now holds 66 as well.
    ASSERT_EQ(66u, le32(b, dir + 12));
    put_le32(b, dir + 36, 66);
    write_bytes(p, b);
    for (int mode : {4, 1}) {
        std::unique_ptr<chunk_font> font = open_font(p, mode, 0);
        ASSERT_NE(nullptr, font);
        dir_slot slot;
        ASSERT_EQ(0, GetActIIChar(*font, 66, slot));
        EXPECT_EQ(1u, slot.index);
        expect_lookups_as_scanned(*font, "opened with mode " + std::to_string(mode));
        if (mode == 1) {
            // The first 66 goes and the last entry, the second 66, takes its place.
            ASSERT_EQ(0, chunk_char_delete(*font, 66));
            ASSERT_EQ(0, GetActIIChar(*font, 66, slot));
            EXPECT_EQ(1u, slot.index);
            expect_lookups_as_scanned(*font, "after deleting the first 66");
            ASSERT_EQ(0, chunk_char_delete(*font, 66));
            EXPECT_EQ(18, GetActIIChar(*font, 66, slot));
            expect_lookups_as_scanned(*font, "after deleting both");
        }
        dispatch(6, font, "");
    }
}

TEST_F(ChunkTest, EntriesChangedBehindTheDirectoryFunctionsAreFoundAfterAReindex)
{
    const std::string p = path("reindex.ii");
    std::unique_ptr<chunk_font> font = open_font(p, 2, kHandleMemory);
    ASSERT_NE(nullptr, font);
    for (int n = 1; n <= 5; ++n)
        ASSERT_EQ(0, write_char(font.get(), 10 * n, glyph_points(n)));
    dir_slot slot;
    ASSERT_EQ(0, GetActIIChar(*font, 30, slot));
    // Entries 1 and 3 trade their numbers in the image.
    std::vector<uint8_t> &image = font->chunks[CHUNK_TVDR].image;
    std::swap_ranges(image.begin() + 12, image.begin() + 16, image.begin() + 36);
    chunk_dir_reindex(*font);
    expect_lookups_as_scanned(*font, "numbers traded");
    ASSERT_EQ(0, GetActIIChar(*font, 20, slot));
    EXPECT_EQ(3u, slot.index);
    close_font(font);
}

// CPU seconds to write the characters 1 to count into a new font held in memory, the best of three.
double write_seconds(const std::string &p, int count)
{
    constexpr uint32_t whole_memory = 16u << 20;
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        unlink(p.c_str());
        std::unique_ptr<chunk_font> font = open_font(p, 2, whole_memory);
        if (font == nullptr)
            return best;
        BufferPtr b = make_buffer(glyph_points(0), 500, 10);
        const std::clock_t start = std::clock();
        for (int n = 1; n <= count; ++n) {
            int number = n;
            if (char_access(3, font.get(), number, b.get()) != 0)
                return 1e9;
        }
        best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
        dispatch(7, font, "");
    }
    return best;
}

TEST_F(ChunkTest, WritingCharactersTakesTimeInProportionToTheirNumber)
{
    const double small = write_seconds(path("small.ii"), 1000);
    const double large = write_seconds(path("large.ii"), 8000);
    ASSERT_LT(large, 1e9) << "a write failed";
    // Eight times the characters: about 8 times the time when lookups do not depend on the size of
    // the directory (up to 16 on a loaded machine), above 100 times with a scan of the directory
    // per lookup. chunk_write_bench measures the growth closely.
    EXPECT_LT(large, 32 * std::max(small, 1e-3)) << small << " s for 1000, " << large << " s for 8000";
}

} // namespace
