// What a chunked font holds after its close, for every sequence of saves, deletes and header changes
// and every ending (close; flush and close; two flushes; a flush, a delete and the close), in every
// memory mode, driven through the chunked layer and through the font handles: a font worked on in
// the file keeps every change that returned 0, a font held in memory what its flushes wrote, and an
// emptied font stays as an empty font.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/handles/font_header_exchange.h"
#include "glyphlib/font_units.h"

namespace {

// What a font holds: its characters' points by number and its cap height.
struct Held {
    std::map<int, std::vector<TestPoint>> chars;
    int cap_height = 0;
    bool operator==(const Held &o) const { return chars == o.chars && cap_height == o.cap_height; }
};

std::ostream &operator<<(std::ostream &os, const Held &h)
{
    os << "cap height " << h.cap_height << ", characters";
    for (const auto &c : h.chars)
        os << " " << c.first << " (" << c.second.size() << " points)";
    return os;
}

// Read-only, through the layer; a number listed twice or a character that does not read fails.
Held held_in(const std::string &p)
{
    Held h;
    std::unique_ptr<chunk_font> font = open_font(p, 4, 0);
    if (font == nullptr) {
        ADD_FAILURE() << "the font does not open";
        return h;
    }
    h.cap_height = font->values.cap_height;
    uint32_t key = 0;
    dir_slot slot;
    for (uint32_t i = 0; chunk_dir_entry(*font, i, key, slot); ++i) {
        BufferPtr b = read_char(font.get(), static_cast<int>(key));
        EXPECT_NE(nullptr, b) << key;
        EXPECT_EQ(0u, h.chars.count(static_cast<int>(key))) << "listed twice: " << key;
        if (b != nullptr)
            h.chars[static_cast<int>(key)] = points_of(b.get());
    }
    dispatch(6, font, "");
    return h;
}

enum class Memory { file, memory, left };
const char *name_of(Memory m)
{
    return m == Memory::file ? "worked on in the file" : m == Memory::memory ? "held in memory" : "left memory";
}

// One open font and the calls a program makes on it, through the layer or through a handle.
struct Driver {
    virtual ~Driver() = default;
    virtual int open(const std::string &p, Memory m) = 0;
    virtual chunk_font *chunk() = 0;
    virtual int set_cap_height(int cap) = 0;
    virtual int flush() = 0;
    virtual int close() = 0;
};

struct LayerDriver : Driver {
    std::unique_ptr<chunk_font> font;
    int open(const std::string &p, Memory m) override
    {
        int status = 0;
        font = open_font(p, 1, m == Memory::file ? 0 : kHandleMemory, &status);
        return status;
    }
    chunk_font *chunk() override { return font.get(); }
    int set_cap_height(int cap) override
    {
        std::vector<int16_t> words(CHUNK_BLOCK_WORDS, 0);
        chunk_header_to_block_words(*font, words.data());
        words[59] = static_cast<int16_t>(cap);
        chunk_header_from_block_words(words.data(), *font);
        return 0;
    }
    int flush() override { return dispatch(3, font, ""); }
    int close() override { return dispatch(6, font, ""); }
};

struct HandleDriver : Driver {
    struct Deleter {
        void operator()(rws_font *f) const { rws_delete(&f); }
    };
    std::unique_ptr<rws_font, Deleter> font{rws_new(0)};
    int open(const std::string &p, Memory) override
    {
        // A handle allows the memory it always does: a font larger than that is worked on in the file.
        return rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE);
    }
    chunk_font *chunk() override { return font->chunk.get(); }
    int set_cap_height(int cap) override
    {
        rws_font_header(font.get(), 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        &cap, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    int flush() override { return rws_flush(font.get()); }
    int close() override { return rws_close(font.get()); }
};

// A step of a sequence: save a character (variant v), delete one, change the cap height, flush.
struct Step {
    enum Kind { save, remove, header, flush } kind;
    int number = 0;
};
Step save_of(int n) { return {Step::save, n}; }
Step remove_of(int n) { return {Step::remove, n}; }

struct Sequence {
    const char *what;
    std::vector<Step> steps;
};

std::vector<Step> delete_all(std::initializer_list<int> numbers)
{
    std::vector<Step> s;
    for (int n : numbers)
        s.push_back(remove_of(n));
    return s;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Step> every_char = delete_all({65, 66, 67, 68, 69, 70});

const Sequence sequences[] = {
    {"deletes alone", {remove_of(66), remove_of(68)}},
    {"a save, a flush, a delete", {save_of(71), {Step::flush}, remove_of(67)}},
    {"a flush, then a delete", {{Step::flush}, remove_of(66)}},
    {"a save and a delete", {save_of(66), remove_of(69)}},
    {"every character deleted", every_char},
    {"a save, then every character deleted", std::vector<Step>{save_of(66)} + every_char},
    {"every character deleted, then a save", every_char + std::vector<Step>{save_of(80)}},
    {"a header change alone", {{Step::header, 777}}},
    {"a header change and a delete", {{Step::header, 777}, remove_of(67)}},
    {"a delete, then a header change", {remove_of(67), {Step::header, 555}}},
};

struct Ending {
    const char *what;
    std::vector<Step> steps; // closed afterwards
};
const Ending endings[] = {
    {"close", {}},
    {"flush and close", {{Step::flush}}},
    {"flush twice", {{Step::flush}, {Step::flush}}},
    {"flush, delete and close", {{Step::flush}, remove_of(65)}},
};

class ChunkCloseTest : public ChunkTest {
protected:
    // Runs the sequence and the ending on a copy of the font, checking every status against a model
    // of what the font holds, and then what the file holds after the close.
    void run(Driver &d, const Bytes &font_bytes, const Held &original, Memory m, const Sequence &seq, const Ending &end)
    {
        const std::string p = path("font.ii");
        write_bytes(p, font_bytes);
        ASSERT_EQ(0, d.open(p, m));
        ASSERT_NE(nullptr, d.chunk());
        ASSERT_EQ(m == Memory::file ? 0 : 1, d.chunk()->memory) << "the font's size chooses its mode";
        Held now = original;
        Held flushed = original;
        const auto apply = [&](const Step &s) {
            switch (s.kind) {
            case Step::save: {
                ASSERT_EQ(0, write_char(d.chunk(), s.number, ring(30 + s.number % 7, s.number)));
                BufferPtr b = read_char(d.chunk(), s.number);
                ASSERT_NE(nullptr, b);
                now.chars[s.number] = points_of(b.get());
                break;
            }
            case Step::remove: {
                const bool there = now.chars.erase(s.number) != 0;
                EXPECT_EQ(there ? 0 : 18, chunk_char_delete(*d.chunk(), static_cast<uint32_t>(s.number)));
                break;
            }
            case Step::header:
                ASSERT_EQ(0, d.set_cap_height(s.number));
                now.cap_height = s.number;
                break;
            case Step::flush:
                // An emptied font is written all the same; the status says it holds no character.
                EXPECT_EQ(now.chars.empty() ? 50 : 0, d.flush());
                flushed = now;
                break;
            }
        };
        for (const Step &s : seq.steps)
            apply(s);
        if (m == Memory::left) {
            ASSERT_EQ(0, chunk_leave_memory(*d.chunk()));
        }
        for (const Step &s : end.steps)
            apply(s);
        EXPECT_EQ(0, d.close());
        EXPECT_TRUE(exists(p)) << "a close never removes a font";
        // Worked on in the file, the close carries every change; held in memory, only flushes do.
        EXPECT_EQ(m == Memory::memory ? flushed : now, held_in(p));
        EXPECT_FALSE(has_temporaries());
    }

    void run_all(const std::function<std::unique_ptr<Driver>()> &make, const Bytes &small, const Bytes &large)
    {
        const std::string p = path("font.ii");
        write_bytes(p, small);
        const Held small_held = held_in(p);
        write_bytes(p, large);
        const Held large_held = held_in(p);
        for (Memory m : {Memory::file, Memory::memory, Memory::left}) {
            for (const Sequence &seq : sequences) {
                for (const Ending &end : endings) {
                    SCOPED_TRACE(std::string(name_of(m)) + ", " + seq.what + ", " + end.what);
                    std::unique_ptr<Driver> d = make();
                    const bool large_font = m == Memory::file && dynamic_cast<HandleDriver *>(d.get()) != nullptr;
                    run(*d, large_font ? large : small, large_font ? large_held : small_held, m, seq, end);
                }
            }
        }
    }
};

// Characters 65 to 70; records of the given number of points.
Bytes font_of(const std::string &p, int points)
{
    std::unique_ptr<chunk_font> font = open_font(p, 2, 0);
    EXPECT_NE(nullptr, font);
    for (int n = 65; n <= 70; ++n)
        EXPECT_EQ(0, write_char(font.get(), n, ring(points + n, n)));
    close_font(font);
    return read_bytes(p);
}

TEST_F(ChunkCloseTest, TheChunkedLayerKeepsEveryChangeOfAFontWorkedOnInTheFile)
{
    const Bytes small = font_of(path("small.ii"), 20);
    for (bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
        const Bytes font = big_endian ? big_endian_twin(small) : small;
        run_all([] { return std::make_unique<LayerDriver>(); }, font, font);
    }
}

TEST_F(ChunkCloseTest, TheFontHandlesKeepEveryChangeOfAFontWorkedOnInTheFile)
{
    rws_init_units();
    const Bytes small = font_of(path("small.ii"), 20);
    // Larger than the memory a handle allows: worked on in the file.
    const Bytes large = font_of(path("large.ii"), 13000);
    ASSERT_GT(le32(large, offset_word(8) + 4), RWS_CHUNK_CAPACITY);
    run_all([] { return std::make_unique<HandleDriver>(); }, small, large);
    rws_init_units();
}

} // namespace
