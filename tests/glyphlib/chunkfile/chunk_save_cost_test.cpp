// What saves into a chunked font cost beyond their own records: the directory entries and free
// stretches looked at, counted, stay in proportion to the saves at 1x and 8x the characters, in
// every memory mode (held in memory, the handles' memory that the font outgrows on the way, worked
// on in the file); and the running figure of the records' bytes that the saves ask for equals a
// recount after every kind of change.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/chunkfile/chunk_directory.h"

namespace {

struct memory_mode {
    const char *name;
    uint32_t memory;
};
// Large enough to keep 8x the characters in memory.
constexpr uint32_t kWholeMemory = 64u << 20;
const memory_mode kModes[] = {
    {"held in memory", kWholeMemory}, {"outgrowing the handles' memory", kHandleMemory}, {"on the file", 0}};

constexpr int kBase = 200;
constexpr int kFactor = 8;
// A save looks up its number a few times and reads and writes its own entry; the walks a font needs
// once in a while (making a working copy, compacting it, building the index) add a few visits per
// character (at most 15 a save, measured). A walk over the whole font at every save costs a hundred
// at 1x and a thousand at 8x.
constexpr double kVisitsPerOperation = 24;

// Small and larger characters: a larger one fits no gap a small one left. At 8x the small ones
// outgrow the handles' memory (200 bytes a record).
std::vector<TestPoint> small_glyph(int variant)
{
    return ring(36, variant);
}
std::vector<TestPoint> large_glyph(int variant)
{
    return ring(48, variant);
}

enum class Scenario { new_characters, every_one_replaced_longer, gaps_then_longer };

const char *name_of(Scenario s)
{
    return s == Scenario::new_characters              ? "new characters"
           : s == Scenario::every_one_replaced_longer ? "every character replaced by a longer one"
                                                      : "every other character deleted, then longer ones added";
}

class ChunkSaveCost : public ChunkTest {
protected:
    // Characters 1..n saved one by one into a new font and flushed with the given memory.
    void make(const std::string &p, int n, uint32_t memory)
    {
        std::unique_ptr<chunk_font> font = open_font(p, 2, memory);
        ASSERT_NE(nullptr, font);
        for (int k = 1; k <= n; ++k)
            ASSERT_EQ(0, write_char(font.get(), k, small_glyph(k))) << k;
        close_font(font);
    }

    // Runs the scenario on n characters and gives the visits per operation (saves, deletes and the
    // flush), or -1 when a call failed.
    double visits_per_operation(Scenario s, int n, const memory_mode &m)
    {
        const std::string p = path("cost.ii");
        unlink(p.c_str());
        std::unique_ptr<chunk_font> font;
        if (s == Scenario::new_characters) {
            font = open_font(p, 2, m.memory);
        } else {
            make(p, n, kWholeMemory);
            font = open_font(p, 1, m.memory);
        }
        if (font == nullptr)
            return -1;
        const uint64_t before = font->dir_index.visits;
        int operations = 0;
        int failed = 0;
        switch (s) {
        case Scenario::new_characters:
            for (int k = 1; k <= n; ++k, ++operations)
                failed += write_char(font.get(), k, small_glyph(k)) != 0;
            break;
        case Scenario::every_one_replaced_longer:
            for (int k = 1; k <= n; ++k, ++operations)
                failed += write_char(font.get(), k, large_glyph(k)) != 0;
            break;
        case Scenario::gaps_then_longer:
            for (int k = 1; k <= n; k += 2, ++operations) {
                int number = k;
                BufferPtr b = make_buffer();
                failed += char_access(6, font.get(), number, b.get()) != 0;
            }
            for (int k = n + 1; k <= n + n / 2; ++k, ++operations)
                failed += write_char(font.get(), k, large_glyph(k)) != 0;
            break;
        }
        failed += dispatch(3, font, "") != 0;
        ++operations;
        const uint64_t visits = font->dir_index.visits - before;
        dispatch(6, font, "");
        return failed != 0 ? -1 : static_cast<double>(visits) / operations;
    }
};

TEST_F(ChunkSaveCost, SavesVisitTheDirectoryInProportionToThemselvesAtOneAndEightTimesTheCharacters)
{
    for (const memory_mode &m : kModes) {
        for (Scenario s : {Scenario::new_characters, Scenario::every_one_replaced_longer, Scenario::gaps_then_longer}) {
            SCOPED_TRACE(std::string(m.name) + ", " + name_of(s));
            const double small = visits_per_operation(s, kBase, m);
            const double large = visits_per_operation(s, kFactor * kBase, m);
            ASSERT_GE(small, 0);
            ASSERT_GE(large, 0);
            EXPECT_LE(small, kVisitsPerOperation);
            EXPECT_LE(large, kVisitsPerOperation);
        }
    }
}

// --- the running figure against a recount ---

uint64_t recount(const chunk_font &font)
{
    uint64_t live = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(std::max(font.char_count, 0)); ++i) {
        uint32_t key = 0;
        dir_slot s;
        if (chunk_dir_entry(font, i, key, s))
            live += s.length;
    }
    return live;
}

// The figure the index keeps, when it is built; what chunk_dir_live_bytes gives in any case.
void expect_figure_exact(const chunk_font &font, const std::string &step)
{
    SCOPED_TRACE(step);
    const uint64_t counted = recount(font);
    if (font.dir_index.built) {
        EXPECT_EQ(counted, font.dir_index.live_bytes);
    }
    EXPECT_EQ(counted, chunk_dir_live_bytes(font));
}

TEST_F(ChunkSaveCost, TheRunningFigureOfTheRecordsEqualsARecountAfterEveryKindOfChange)
{
    constexpr int kSequences = 4;
    constexpr int kSteps = 120;
    constexpr int kNumbers = 40;
    for (const memory_mode &m : kModes) {
        for (int seed = 1; seed <= kSequences; ++seed) {
            SCOPED_TRACE(std::string(m.name) + ", sequence " + std::to_string(seed));
            std::mt19937 random(static_cast<uint32_t>(seed));
            const std::string p = path("figure.ii");
            unlink(p.c_str());
            std::unique_ptr<chunk_font> font = open_font(p, 2, m.memory);
            ASSERT_NE(nullptr, font);
            // The first characters, so that a reopen finds a font.
            for (int k = 1; k <= 4; ++k)
                ASSERT_EQ(0, write_char(font.get(), k, small_glyph(k)));
            // Odd sequences start from a damaged font whose first entry leads to the second's record.
            if (seed % 2 == 1) {
                close_font(font);
                Bytes b = read_bytes(p);
                const uint32_t dir = le32(b, offset_word(7));
                put_le32(b, dir + 4, le32(b, dir + 12 + 4));
                put_le32(b, dir + 8, le32(b, dir + 12 + 8));
                write_bytes(p, b);
                font = open_font(p, 1, m.memory);
                ASSERT_NE(nullptr, font);
                expect_figure_exact(*font, "damaged font opened");
            }
            for (int step = 0; step < kSteps; ++step) {
                const int number = 1 + static_cast<int>(random() % kNumbers);
                const int what = static_cast<int>(random() % 10);
                std::string done;
                if (what < 4) {
                    // A new character or a replacement, shorter or longer than before.
                    const int corners = 3 + static_cast<int>(random() % 20);
                    (void)write_char(font.get(), number, ring(corners, step));
                    done = "save of " + std::to_string(number);
                } else if (what < 6) {
                    int n = number;
                    BufferPtr b = make_buffer();
                    (void)char_access(6, font.get(), n, b.get());
                    done = "delete of " + std::to_string(number);
                } else if (what == 6) {
                    // A read rewrites a record whose stored box disagrees; most just read.
                    (void)read_char(font.get(), number);
                    done = "read of " + std::to_string(number);
                } else if (what == 7) {
                    (void)dispatch(3, font, "");
                    done = "flush";
                } else if (what == 8 && font->memory != 0) {
                    ASSERT_EQ(0, chunk_leave_memory(*font));
                    done = "leaving memory";
                } else {
                    const bool empty = font->char_count <= 0;
                    (void)dispatch(3, font, "");
                    dispatch(6, font, "");
                    if (empty)
                        break;
                    font = open_font(p, 1, m.memory);
                    ASSERT_NE(nullptr, font);
                    done = "reopen";
                }
                expect_figure_exact(*font, "step " + std::to_string(step) + ": " + done);
            }
            if (font != nullptr)
                dispatch(6, font, "");
        }
    }
}

} // namespace
