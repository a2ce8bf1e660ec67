// Chunked fonts replaced over and over without a flush: in every memory mode (held in memory, on
// the file, too large for its memory, after leaving memory) and for the first, a middle and the last
// record, with records shorter, as long and longer, the data the font works on stay within a small
// factor of the font, and what a flush writes holds the last of every character.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/file_write_back.h"

namespace {

enum class Memory { held, file, too_small, left };

const char *name_of(Memory m)
{
    return m == Memory::held ? "held in memory" : m == Memory::file ? "on the file"
           : m == Memory::too_small                                 ? "too large for its memory"
                                                                    : "after leaving memory";
}

// A closed polygon of n corners (at least 3) around a centre, its size and place set by variant
// so that no two replacements are alike (an equal record is not written at all).
std::vector<TestPoint> shape(int corners, int variant)
{
    std::vector<TestPoint> pts;
    const float r = 100.0f + static_cast<float>(variant % 97);
    for (int i = 0; i < corners; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(corners);
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR), std::round(300 + r * std::cos(a)),
                       std::round(300 + r * std::sin(a))});
    }
    pts.push_back({RWB_ANCHOR, pts.front().x, pts.front().y});
    return pts;
}

// The bytes the font works on: its working copy, or, held in memory, the header and metadata in
// front of the data plus the data.
uint64_t working_size(const chunk_font &font)
{
    if (font.memory != 0)
        return uint64_t{font.chunks[CHUNK_TVDT].offset} + font.chunks[CHUNK_TVDT].length;
    std::FILE *file = font.working != nullptr ? font.working->file() : font.file.get();
    struct stat st {};
    EXPECT_EQ(0, fstat(fileno(file), &st));
    return static_cast<uint64_t>(st.st_size);
}

constexpr int kChars = 20;
constexpr int kReplacements = 150;

// The corners of the character at replacement i for each size pattern.
// large_growing_slowly: one record far larger than the rest of the font, a corner longer each time.
enum class Sizes { same, shorter_and_longer, ever_longer, every_character, large_growing_slowly };

int corners_at(Sizes sizes, int i)
{
    switch (sizes) {
    case Sizes::same:
    case Sizes::every_character:
        return 8;
    case Sizes::shorter_and_longer:
        return i % 2 == 0 ? 4 + i % 40 : 40 - i % 37;
    case Sizes::ever_longer:
        return 4 + i;
    case Sizes::large_growing_slowly:
        return 400 + i;
    }
    return 8;
}

const char *name_of(Sizes s)
{
    return s == Sizes::same                 ? "as long"
           : s == Sizes::shorter_and_longer ? "shorter and longer in turn"
           : s == Sizes::ever_longer        ? "ever longer"
           : s == Sizes::large_growing_slowly ? "far larger than the rest, growing slowly"
                                            : "every character in turn";
}

TEST_F(ChunkTest, ReplacementsWithoutAFlushKeepTheWorkingDataWithinASmallFactorOfTheFont)
{
    const std::string p = path("font.ii");
    for (Memory memory : {Memory::held, Memory::file, Memory::too_small, Memory::left}) {
        for (Sizes sizes : {Sizes::same, Sizes::shorter_and_longer, Sizes::ever_longer, Sizes::every_character,
                            Sizes::large_growing_slowly}) {
            for (int target : {65, 65 + kChars / 2, 65 + kChars - 1}) {
                if (sizes == Sizes::every_character && target != 65)
                    continue;
                SCOPED_TRACE(std::string(name_of(memory)) + ", " + name_of(sizes) + ", character " +
                             std::to_string(target));
                std::unique_ptr<chunk_font> font = open_font(p, 2);
                ASSERT_NE(nullptr, font);
                std::map<int, std::vector<TestPoint>> last;
                for (int i = 0; i < kChars; ++i) {
                    last[65 + i] = shape(6 + i % 5, i);
                    ASSERT_EQ(0, write_char(font.get(), 65 + i, last[65 + i]));
                }
                close_font(font);
                const uint64_t data = le32(read_bytes(p), offset_word(8) + 4);
                const uint32_t area = memory == Memory::file ? 0 : memory == Memory::too_small ? uint32_t(data / 2)
                                                                                                  : kHandleMemory;
                font = open_font(p, 1, area);
                ASSERT_NE(nullptr, font);
                if (memory == Memory::left) {
                    ASSERT_EQ(0, chunk_leave_memory(*font));
                }
                ASSERT_EQ(memory == Memory::held ? 1 : 0, font->memory);

                uint64_t largest = 0;
                for (int i = 0; i < kReplacements; ++i) {
                    const int number = sizes == Sizes::every_character ? 65 + i % kChars : target;
                    last[number] = shape(corners_at(sizes, i), i + 1);
                    ASSERT_EQ(0, write_char(font.get(), number, last[number])) << i;
                    largest = std::max(largest, working_size(*font));
                }
                // The font the replacements lead to, flushed compact, against the most the data
                // worked on ever took: room for one more of the largest records and the directory's
                // growth aside, twice the font at most.
                ASSERT_EQ(0, dispatch(3, font, p, area));
                const uint64_t font_size = read_bytes(p).size();
                EXPECT_LE(largest, 2 * font_size + 1200) << "font " << font_size;
                std::printf("%s, %s, character %d: font %llu bytes, the data worked on at most %llu (%.2f)\n",
                            name_of(memory), name_of(sizes), target, static_cast<unsigned long long>(font_size),
                            static_cast<unsigned long long>(largest),
                            static_cast<double>(largest) / static_cast<double>(font_size));
                dispatch(6, font, p, area);

                font = open_font(p, 4);
                ASSERT_NE(nullptr, font);
                for (const auto &c : last) {
                    BufferPtr b = read_char(font.get(), c.first);
                    ASSERT_NE(nullptr, b) << c.first;
                    const std::vector<TestPoint> read = points_of(b.get());
                    // Stored x starts at 0: the points come back shifted by their least x.
                    float least = c.second.front().x;
                    for (const TestPoint &t : c.second)
                        least = std::min(least, t.x);
                    std::vector<TestPoint> expected = c.second;
                    for (TestPoint &t : expected)
                        t.x -= least;
                    EXPECT_EQ(expected, read) << c.first;
                }
                dispatch(6, font, p);
                unlink(p.c_str());
            }
        }
    }
}

} // namespace
