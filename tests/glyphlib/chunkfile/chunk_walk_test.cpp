// Walks through the characters of chunked fonts holding the extreme numbers of both key widths,
// through the buffer arrays and through the font handles: every walk ends, visits each number an
// int carries once and in order, and every number it gives back reads with that number. Numbers
// that no walk reaches are not added.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/handles/char_transfer.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/font_units.h"

namespace {

struct FontDeleter {
    void operator()(rws_font *f) const { rws_delete(&f); }
};
using FontPtr = std::unique_ptr<rws_font, FontDeleter>;

constexpr uint32_t kTop = 4294967295u;
constexpr uint32_t kIntMax = 2147483647u;

struct KeySet {
    const char *name;
    bool two_byte;
    std::vector<uint32_t> keys; // in directory order
};

const KeySet kKeySets[] = {
    {"4-byte keys", false, {65, 4294967294u, 0, kIntMax, kTop, 2147483648u, 1}},
    {"4-byte keys, only beyond the int range", false, {2147483648u, kTop, 4294967294u}},
    {"4-byte keys, 0 and 1 alone", false, {1, 0}},
    {"2-byte keys", true, {65, 65534, 0, 32767, 65535, 32768, 1}},
};

// The numbers a walk gives back: those from 1 to 2^31 - 1, ascending.
std::vector<int> walkable(const KeySet &set)
{
    std::vector<int> out;
    for (uint32_t k : set.keys)
        if (k >= 1 && k <= kIntMax)
            out.push_back(static_cast<int>(k));
    std::sort(out.begin(), out.end());
    return out;
}

// A walk by feeding each number back, cut off (and failed) well past the font's size.
template <typename Step>
std::vector<int> walk(int from, size_t count, Step step)
{
    std::vector<int> seen;
    int number = from;
    while (step(number) == 0) {
        seen.push_back(number);
        if (seen.size() > count + 2) {
            ADD_FAILURE() << "the walk does not end";
            break;
        }
    }
    return seen;
}

class ChunkWalkTest : public HandleTest {
protected:
    std::string font_of(const KeySet &set)
    {
        const std::string p = path("keys.ii");
        write_bytes(p, font_with_keys(path("scratch.ii"), set.keys, set.two_byte));
        return p;
    }
};

TEST_F(ChunkWalkTest, WalksThroughTheBufferArraysEndAndGiveBackReadableNumbers)
{
    for (const KeySet &set : kKeySets) {
        for (int open_mode : {4, 1}) {
            SCOPED_TRACE(std::string(set.name) + (open_mode == 4 ? ", read-only" : ", writable"));
            std::unique_ptr<chunk_font> font = open_font(font_of(set), open_mode);
            ASSERT_NE(nullptr, font);
            ASSERT_EQ(set.two_byte ? 2 : 4, font->key_width);
            std::vector<int> up = walkable(set);
            std::vector<int> down(up.rbegin(), up.rend());
            BufferPtr b = make_buffer();
            // A negative number stands for a stored number from 2^31 up, beyond which nothing is next.
            for (int from : {0, -1, INT_MIN}) {
                EXPECT_EQ(from == 0 ? up : std::vector<int>(),
                          walk(from, set.keys.size(), [&](int &n) { return char_access(2, font.get(), n, b.get()); }))
                    << "next from " << from;
            }
            EXPECT_EQ(down, walk(-1, set.keys.size(), [&](int &n) { return char_access(7, font.get(), n, b.get()); }))
                << "previous from -1, beyond every number";
            for (int n : up) {
                int read = n;
                EXPECT_EQ(0, char_access(1, font.get(), read, b.get())) << n;
                EXPECT_EQ(n, read);
            }
            dispatch(6, font, "");
        }
    }
}

TEST_F(ChunkWalkTest, WalksThroughTheHandlesEndAndNumbersAreNeverTheNoneValue)
{
    for (const KeySet &set : kKeySets) {
        for (int open_mode : {RWS_OPEN_READ_ONLY, RWS_OPEN_READ_WRITE}) {
            SCOPED_TRACE(std::string(set.name) + (open_mode == RWS_OPEN_READ_ONLY ? ", read-only" : ", writable"));
            const std::string p = font_of(set);
            FontPtr font(rws_new(0));
            ASSERT_EQ(0, rws_open(font.get(), p.c_str(), "ii", open_mode));
            BufferPtr b = make_buffer();
            const std::vector<int> up = walkable(set);
            for (int from : {0, -1, -5}) {
                EXPECT_EQ(up, walk(from, set.keys.size(), [&](int &n) {
                              const int st = rwbs_read(font.get(), b.get(), n, 1);
                              n = b->number;
                              return st;
                          })) << "next from " << from;
            }
            for (int n : up) {
                EXPECT_EQ(0, rwbs_read(font.get(), b.get(), n, 0)) << n;
                EXPECT_EQ(n, b->number);
            }
            // Every entry with a number an int carries gives it, and its index back; the others
            // have none.
            ASSERT_EQ(static_cast<int>(set.keys.size()), rws_num_chars(font.get()));
            std::vector<int> numbered;
            for (int i = 0; i < rws_num_chars(font.get()); ++i) {
                const int n = rws_char_number(font.get(), i);
                const uint32_t key = set.keys[static_cast<size_t>(i)];
                EXPECT_EQ(key <= kIntMax ? static_cast<int>(key) : -1, n) << key;
                if (n > 0) {
                    EXPECT_EQ(i, rws_char_index(font.get(), n)) << n;
                    numbered.push_back(n);
                }
            }
            std::sort(numbered.begin(), numbered.end());
            EXPECT_EQ(up, numbered);
            EXPECT_EQ(0, rws_close(font.get()));
        }
    }
}

TEST_F(ChunkWalkTest, NumbersNoWalkReachesAreNotAdded)
{
    const std::string p = path("saves.ii");
    std::unique_ptr<chunk_font> font = open_font(p, 2);
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(0, write_char(font.get(), 65, glyph_points(0)));
    struct Case {
        int mode;
        int number;
    };
    // Through the buffer arrays: 0 and every negative number, which a walk never gives back.
    for (const Case &c : {Case{3, 0}, Case{4, 0}, Case{3, -1}, Case{3, -5}, Case{4, -1}, Case{3, INT_MIN}}) {
        BufferPtr b = make_buffer(glyph_points(1), 500, 10);
        int number = c.number;
        EXPECT_EQ(CHUNK_NO_NUMBER, char_access(c.mode, font.get(), number, b.get())) << c.mode << " " << c.number;
    }
    EXPECT_EQ(1, font->char_count);
    // The largest number an int carries is added, and an append past it has no number to give.
    ASSERT_EQ(0, write_char(font.get(), INT_MAX, glyph_points(2)));
    BufferPtr b = make_buffer(glyph_points(3), 500, 10);
    int number = 0;
    EXPECT_EQ(CHUNK_NO_NUMBER, char_access(5, font.get(), number, b.get()));
    EXPECT_EQ(2, font->char_count);

    // In the layer, with 32-bit numbers: 0 and 4294967295 are not added, 2^31 is.
    int st = 0;
    number = 66;
    ASSERT_EQ(CHUNK_DIFFERS, char_access(8, font.get(), number, b.get())) << "fills the write parts";
    for (uint32_t key : {0u, kTop}) {
        uint32_t n = key;
        st = SaveIIChar(*font, 3, n);
        EXPECT_EQ(CHUNK_NO_NUMBER, st) << key;
        n = key;
        EXPECT_EQ(CHUNK_NO_NUMBER, SaveIIChar(*font, 4, n)) << key;
    }
    uint32_t beyond = 2147483648u;
    EXPECT_EQ(0, SaveIIChar(*font, 3, beyond));
    EXPECT_EQ(3, font->char_count);
    close_font(font);
}

// Characters a font brought along under numbers no walk reaches (0, and from 2^31 up: a negative
// int through the buffer arrays) read, are replaced and are deleted by number like any other;
// replaced, they read as replaced, also after a flush and a reopen. Only adding one is refused.
TEST_F(ChunkWalkTest, CharactersFromElsewhereUnderNumbersNoWalkReachesAreReplacedAndDeleted)
{
    for (const KeySet &set : kKeySets) {
        SCOPED_TRACE(set.name);
        const std::string p = font_of(set);
        std::vector<uint32_t> unwalked;
        for (uint32_t k : set.keys)
            if (k == 0 || k > kIntMax)
                unwalked.push_back(k);
        ASSERT_FALSE(unwalked.empty());
        std::unique_ptr<chunk_font> font = open_font(p, 1);
        ASSERT_NE(nullptr, font);
        // Stored x starts at 0: the points come back shifted by their least x.
        const auto stored = [](std::vector<TestPoint> pts) {
            float least = pts.front().x;
            for (const TestPoint &t : pts)
                least = std::min(least, t.x);
            for (TestPoint &t : pts)
                t.x -= least;
            return pts;
        };
        std::map<uint32_t, std::vector<TestPoint>> replaced;
        for (uint32_t key : unwalked) {
            // Through the buffer arrays the number is an int: 2^31 and up come as negative ones.
            const int number = static_cast<int>(key);
            ASSERT_NE(nullptr, read_char(font.get(), number)) << key;
            const std::vector<TestPoint> pts = ring(12 + static_cast<int>(key % 7), static_cast<int>(key % 5));
            EXPECT_EQ(0, write_char(font.get(), number, pts)) << key;
            BufferPtr again = make_buffer(pts, 600, 20);
            int added = number;
            EXPECT_EQ(CHUNK_EXISTS, char_access(4, font.get(), added, again.get())) << key;
            BufferPtr b = read_char(font.get(), number);
            ASSERT_NE(nullptr, b) << key;
            EXPECT_EQ(stored(pts), points_of(b.get())) << key;
            replaced[key] = stored(pts);
        }
        EXPECT_EQ(static_cast<int>(set.keys.size()), font->char_count);
        close_font(font);

        font = open_font(p, 1);
        ASSERT_NE(nullptr, font);
        for (const auto &[key, pts] : replaced) {
            BufferPtr b = read_char(font.get(), static_cast<int>(key));
            ASSERT_NE(nullptr, b) << key;
            EXPECT_EQ(pts, points_of(b.get())) << key << " after a flush and a reopen";
            int gone = static_cast<int>(key);
            EXPECT_EQ(0, char_access(6, font.get(), gone, b.get())) << key;
            gone = static_cast<int>(key);
            EXPECT_EQ(CHUNK_NOT_FOUND, char_access(1, font.get(), gone, b.get())) << key;
            // Gone, it is not added again.
            BufferPtr back = make_buffer(pts, 600, 20);
            int added = static_cast<int>(key);
            EXPECT_EQ(CHUNK_NO_NUMBER, char_access(3, font.get(), added, back.get())) << key;
        }
        EXPECT_EQ(static_cast<int>(set.keys.size() - unwalked.size()), font->char_count);
        dispatch(6, font, "");
    }
}

TEST_F(ChunkWalkTest, CharactersFromElsewhereUnderNumbersNoWalkReachesAreStillReplacedInTheLayer)
{
    // The box re-check of a read replaces the stored record under its own number, whatever it is.
    const std::string p = path("zero.ii");
    write_bytes(p, font_with_keys(path("scratch.ii"), {0, 65, kTop}, false));
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    for (uint32_t key : {0u, kTop}) {
        dir_slot slot;
        ASSERT_EQ(0, GetActIIChar(*font, key, slot));
        ASSERT_EQ(0, GetIIChar(*font, slot));
        font->write_parts = font->read_parts;
        uint32_t n = key;
        EXPECT_EQ(0, SaveIIChar(*font, 3, n)) << key;
    }
    EXPECT_EQ(3, font->char_count);
    close_font(font);
}

} // namespace
