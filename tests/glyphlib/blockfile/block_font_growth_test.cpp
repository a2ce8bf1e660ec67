// How large block fonts stay when their characters are replaced over and over: every character in
// every pass, random subsets, records that grow and shrink, held whole and block by block, with a
// write-back after each pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/glyphlib/blockfile/block_font_fixture.h"

using namespace block_test;

namespace {

constexpr int kCharacters = 300;
constexpr int kFirst = 32;
constexpr int kPasses = 8;

// A character with one contour of n points, so that records differ in size from one pass to the next.
BufferPtr ring(int n, int variant)
{
    std::vector<TestPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR),
                       static_cast<float>(10 + (i * 13 + variant) % 700), static_cast<float>((i * 29 + 3 * variant) % 800)});
    pts.push_back({RWB_ANCHOR, pts[0].x, pts[0].y});
    return make_buffer(pts, 600, 0);
}

// The words of the header area and of every record the directory lists: what a font without gaps takes.
long long live_words(const std::string &path, const std::string &format)
{
    font f(format);
    if (f.open(path, RWS_BLOCK_MODE_READ_ONLY) != 0)
        return -1;
    long long live = static_cast<uint16_t>(f.words[0]);
    int number = RWS_DIR_BELOW_ALL, block = 0, offset = 0;
    while (f.dir(RWS_DIR_NEXT, number, block, offset) == 0) {
        const size_t at = static_cast<size_t>((block - 1) * 2048 + offset - 1);
        live += static_cast<long long>(static_cast<uint16_t>(f.words[at])) * 2048 + static_cast<uint16_t>(f.words[at + 1]);
    }
    return live;
}

// Which characters a pass replaces, and with how many points: (pass, character index) -> points, 0 to
// leave the character alone.
using pattern = std::function<int(int, int)>;

struct growth_case {
    const char *name;
    pattern points;
    // Largest size, after any pass, over the font's header area and records (in whole blocks).
    double bound;
};

uint32_t mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

const growth_case kCases[] = {
    {"every_character", [](int, int c) { return 20 + c % 9; }, 1.5},
    // A third of the characters each pass, a different third each time, in sizes that change.
    {"random_subsets", [](int pass, int c) { return mix(static_cast<uint32_t>(pass * 1000 + c)) % 3 == 0 ? 12 + static_cast<int>(mix(static_cast<uint32_t>(c + 7 * pass)) % 40) : 0; }, 2.0},
    // Every character grows to four times its points, then shrinks back, pass after pass.
    {"grow_and_shrink", [](int pass, int c) { return (pass % 2 == 0 ? 60 : 15) + c % 5; }, 2.0},
};

void replace_over_passes(const std::string &format, char forced, const growth_case &c)
{
    temp_dir dir;
    const std::string path = dir.file("abc." + format);
    {
        font f(format);
        ASSERT_EQ(f.create(path), 0);
        for (int i = 0; i < kCharacters; ++i) {
            BufferPtr g = ring(20 + i % 9, 0);
            ASSERT_EQ(f.write(kFirst + i, g.get()), 0) << i;
        }
        ASSERT_EQ(f.write_back(), 0);
    }
    const size_t one_pass = file_bytes(path).size();
    std::vector<size_t> sizes;
    for (int pass = 1; pass <= kPasses; ++pass) {
        font f(format);
        ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, forced), 0);
        ASSERT_EQ(f.letter, forced == 'b' ? 'b' : 's');
        for (int i = 0; i < kCharacters; ++i) {
            const int points = c.points(pass, i);
            if (points == 0)
                continue;
            BufferPtr g = ring(points, pass);
            ASSERT_EQ(f.write(kFirst + i, g.get()), 0) << "pass " << pass << ", character " << i;
        }
        ASSERT_EQ(f.write_back(), 0) << pass;
        f.close();
        const size_t size = file_bytes(path).size();
        sizes.push_back(size);
        const long long live = live_words(path, format);
        ASSERT_GT(live, 0);
        const double live_bytes = 2.0 * static_cast<double>((live + 2047) / 2048 * 2048);
        EXPECT_LE(static_cast<double>(size), c.bound * live_bytes + 2 * 4096)
            << "pass " << pass << ": " << size << " bytes for " << live << " words of header and records";
        if (std::string(c.name) == "every_character") {
            EXPECT_LE(static_cast<double>(size), 1.5 * static_cast<double>(one_pass)) << "pass " << pass;
        }
    }
    // Every character reads, with the points of the last pass that wrote it.
    font f(format);
    ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_READ_ONLY, forced), 0);
    for (int i = 0; i < kCharacters; ++i) {
        int pass = kPasses;
        while (pass > 0 && c.points(pass, i) == 0)
            --pass;
        BufferPtr want = pass == 0 ? ring(20 + i % 9, 0) : ring(c.points(pass, i), pass);
        BufferPtr back = make_buffer();
        ASSERT_EQ(f.read(kFirst + i, back.get()), 0) << i;
        EXPECT_EQ(back->count, want->count) << i;
        EXPECT_EQ(back->y[1], want->y[1]) << i;
    }
}

struct mode_case {
    const char *format;
    char forced;
};

class Growth : public ::testing::TestWithParam<std::tuple<mode_case, int>> {};

TEST_P(Growth, ReplacedCharactersKeepTheFontWithinASmallFactorOfItsRecords)
{
    const mode_case m = std::get<0>(GetParam());
    const growth_case &c = kCases[std::get<1>(GetParam())];
    SCOPED_TRACE(std::string(m.format) + (m.forced == 'b' ? " block by block, " : " held whole, ") + c.name);
    replace_over_passes(m.format, m.forced, c);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Growth,
    ::testing::Combine(::testing::Values(mode_case{"tv", ' '}, mode_case{"tv", 'b'}, mode_case{"be", ' '},
                                         mode_case{"be", 'b'}),
                       ::testing::Range(0, static_cast<int>(std::size(kCases)))),
    [](const auto &info) {
        const mode_case m = std::get<0>(info.param);
        return std::string(m.format) + (m.forced == 'b' ? "_block_by_block_" : "_held_whole_") +
               kCases[std::get<1>(info.param)].name;
    });

// Block by block, the records move to a fresh working copy when they are compacted: characters
// written after that, read from it, deleted and written back, all land in the font.
TEST(Growth, WritesAfterACompactionBlockByBlockReachTheFont)
{
    temp_dir dir;
    const std::string path = dir.file("abc.tv");
    {
        font f("tv");
        ASSERT_EQ(f.create(path), 0);
        for (int i = 0; i < 100; ++i) {
            BufferPtr g = ring(30, 0);
            ASSERT_EQ(f.write(kFirst + i, g.get()), 0) << i;
        }
        ASSERT_EQ(f.write_back(), 0);
    }
    font f("tv");
    ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, 'b'), 0);
    for (int round = 1; round <= 3; ++round) {
        for (int i = 0; i < 100; ++i) {
            BufferPtr g = ring(30, round);
            ASSERT_EQ(f.write(kFirst + i, g.get()), 0) << i;
        }
        ASSERT_EQ(f.write_back(), 0) << round;
        BufferPtr back = make_buffer();
        ASSERT_EQ(f.read(kFirst + 5, back.get()), 0);
        EXPECT_EQ(back->y[1], ring(30, round)->y[1]);
    }
    BufferPtr extra = ring(50, 9);
    ASSERT_EQ(f.write(1000, extra.get()), 0);
    int gone = kFirst + 7;
    BufferPtr none = make_buffer();
    ASSERT_EQ(f.access("del", gone, none.get()), 0);
    ASSERT_EQ(f.write_back(), 0);
    f.close();
    font again("tv");
    ASSERT_EQ(again.open(path), 0);
    EXPECT_EQ(again.words[58], 100);
    BufferPtr back = make_buffer();
    EXPECT_EQ(again.read(kFirst + 7, back.get()), RWS_BLOCK_NOT_FOUND);
    ASSERT_EQ(again.read(1000, back.get()), 0);
    EXPECT_EQ(back->count, 51);
    for (int i : {0, 6, 8, 99}) {
        ASSERT_EQ(again.read(kFirst + i, back.get()), 0) << i;
        EXPECT_EQ(back->y[1], ring(30, 3)->y[1]) << i;
    }
}

// Block by block, the records wait in a working copy beside the font until the write-back: replacing
// every character pass after pass without one keeps that copy, too, within a small factor of the font.
TEST(Growth, LongWorkBetweenWriteBacksKeepsTheWorkingCopySmall)
{
    temp_dir dir;
    const std::string path = dir.file("abc.tv");
    {
        font f("tv");
        ASSERT_EQ(f.create(path), 0);
        for (int i = 0; i < kCharacters; ++i) {
            BufferPtr g = ring(20 + i % 9, 0);
            ASSERT_EQ(f.write(kFirst + i, g.get()), 0) << i;
        }
        ASSERT_EQ(f.write_back(), 0);
    }
    const size_t font_size = file_bytes(path).size();
    font f("tv");
    ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, 'b'), 0);
    for (int pass = 1; pass <= kPasses; ++pass) {
        for (int i = 0; i < kCharacters; ++i) {
            BufferPtr g = ring(20 + i % 9, pass);
            ASSERT_EQ(f.write(kFirst + i, g.get()), 0) << "pass " << pass << ", character " << i;
        }
        size_t largest = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().string() != path)
                largest = std::max(largest, static_cast<size_t>(entry.file_size()));
        }
        EXPECT_GT(largest, 0u);
        EXPECT_LE(largest, 3 * font_size) << "pass " << pass;
    }
    ASSERT_EQ(f.write_back(), 0);
    f.close();
    EXPECT_LE(file_bytes(path).size(), font_size * 3 / 2);
    font again("tv");
    ASSERT_EQ(again.open(path, RWS_BLOCK_MODE_READ_ONLY), 0);
    for (int i = 0; i < kCharacters; ++i) {
        BufferPtr back = make_buffer();
        ASSERT_EQ(again.read(kFirst + i, back.get()), 0) << i;
        EXPECT_EQ(back->y[1], ring(20 + i % 9, kPasses)->y[1]) << i;
    }
}

} // namespace
