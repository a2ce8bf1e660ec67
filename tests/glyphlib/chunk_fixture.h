// Helpers for the chunked font file tests: a scratch directory, whole-file bytes, fonts made through
// the library, characters written and read through buffer arrays, and little-endian field access.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <utility>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/chunkfile/chunk_char_access.h"
#include "glyphlib/chunkfile/chunk_font_file.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/font_units.h"

using Bytes = std::vector<uint8_t>;

// The memory the font handles allow for a font's character data.
constexpr uint32_t kHandleMemory = 300000;

inline Bytes read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

inline uint32_t le32(const Bytes &b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
inline uint16_t le16(const Bytes &b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline void put_le32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_le16(Bytes &b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Offset and length words of chunk k (1 FDBL ... 8 TVDT) in a header.
inline size_t offset_word(size_t k)
{
    return 20 + 12 * (k - 1);
}

// A fresh directory for one test, removed with everything in it afterwards.
class ChunkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zen-chunk-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override
    {
        if (DIR *d = opendir(dir_.c_str())) {
            while (dirent *e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    unlink((dir_ + "/" + name).c_str());
            }
            closedir(d);
        }
        rmdir(dir_.c_str());
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR *d = opendir(dir_.c_str())) {
            while (dirent *e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(d);
        }
        return names;
    }
    // Whether a rewrite left a temporary file behind in the test directory.
    bool has_temporaries() const
    {
        for (const std::string &name : entries())
            if (name.rfind(".zen-tmp-", 0) == 0)
                return true;
        return false;
    }

    std::string dir_;
};

// A test through the font handles: the unit table starts and ends empty, so that no test finds
// another's fonts in it.
class HandleTest : public ChunkTest {
protected:
    void SetUp() override
    {
        ChunkTest::SetUp();
        rws_init_units();
    }
    void TearDown() override
    {
        rws_init_units();
        ChunkTest::TearDown();
    }
};

// Runs the dispatcher; the status it gives.
inline int dispatch(int mode, std::unique_ptr<chunk_font> &font, const std::string &path,
                    uint32_t memory = kHandleMemory)
{
    int status = -1;
    rws_chunk_file(mode, font, path.c_str(), memory, status);
    return status;
}

inline std::unique_ptr<chunk_font> open_font(const std::string &path, int mode, uint32_t memory = kHandleMemory,
                                             int *status = nullptr)
{
    std::unique_ptr<chunk_font> font;
    const int st = dispatch(mode, font, path, memory);
    if (status != nullptr)
        *status = st;
    return font;
}

inline void close_font(std::unique_ptr<chunk_font> &font, bool flush = true)
{
    if (flush) {
        EXPECT_EQ(0, dispatch(3, font, ""));
    }
    EXPECT_EQ(0, dispatch(6, font, ""));
}

// chunk_char_access on a character buffer's arrays.
inline int char_access(int mode, chunk_font *font, int &number, rwb_buffer *b)
{
    rwb_alloc(b);
    int status = 0;
    int contour_capacity = b->contour_capacity;
    int capacity = b->capacity;
    return chunk_char_access(mode, font, number, b->header.data(), b->contours.data(), contour_capacity,
                             b->codes.data(), b->x.data(), b->y.data(), capacity, status);
}

// A buffer read from the font with chunk_char_access mode 1; null when the read fails.
inline BufferPtr read_char(chunk_font *font, int number, int *status = nullptr)
{
    BufferPtr b = make_buffer();
    const int st = char_access(1, font, number, b.get());
    if (status != nullptr)
        *status = st;
    if (st != 0)
        return nullptr;
    b->count = static_cast<int>(b->header[7]);
    return b;
}

// Writes the points as character number through buffer arrays (mode 3).
inline int write_char(chunk_font *font, int number, const std::vector<TestPoint> &points, double width = 600,
                      double lsb = 20)
{
    BufferPtr b = make_buffer(points, width, lsb);
    rwb_set_metrics(b.get(), number, width, lsb);
    rwb_update_header(b.get(), 0, 1);
    return char_access(3, font, number, b.get());
}

// A character with a single contour of n points, so that records differ in size.
inline std::vector<TestPoint> ring(int n, int variant)
{
    std::vector<TestPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR),
                       static_cast<float>(10 + (i * 13 + variant) % 700), static_cast<float>((i * 29 + 3 * variant) % 800)});
    pts.push_back({RWB_ANCHOR, pts[0].x, pts[0].y});
    return pts;
}

// A few characters that exercise every point code and several contours.
inline std::vector<TestPoint> glyph_points(int variant)
{
    const float s = static_cast<float>(10 * variant);
    std::vector<TestPoint> pts = polygon({{20 + s, 0}, {400, 0}, {400, 700 + s}, {20 + s, 700}});
    pts.push_back({RWB_START, 100, 100});
    pts.push_back({RWB_CONTROL, 150, 200 + s});
    pts.push_back({RWB_CONTROL, 250, 200});
    pts.push_back({RWB_SOFT_ANCHOR, 300, 100});
    pts.push_back({RWB_ANCHOR, 100, 100});
    return pts;
}

// Creates a font with characters 65.. (one per variant) through buffer arrays and closes it flushed.
inline void make_font(const std::string &path, int chars, uint32_t memory = kHandleMemory)
{
    std::unique_ptr<chunk_font> font = open_font(path, 2, memory);
    ASSERT_NE(nullptr, font);
    for (int i = 0; i < chars; ++i)
        ASSERT_EQ(0, write_char(font.get(), 65 + i, glyph_points(i), 600 + i, 20));
    close_font(font, chars > 0);
}

// The same little-endian font with 2-byte keys (each the low 16 bits of the 4-byte one): FDBL key
// width 2 and record heads of 26 bytes, the chunks laid out anew from offset 112 in table order.
inline Bytes with_two_byte_keys(const Bytes &four)
{
    std::vector<Bytes> chunks;
    for (size_t k = 1; k <= 8; ++k) {
        const uint32_t at = le32(four, offset_word(k));
        chunks.emplace_back(four.begin() + at, four.begin() + at + le32(four, offset_word(k) + 4));
    }
    put_le16(chunks[0], 2, 2);
    put_le16(chunks[0], 6, 26);
    const uint32_t count = le32(chunks[1], 128);
    const uint32_t dir_at = le32(four, offset_word(7)), data_at = le32(four, offset_word(8));
    Bytes dir, data;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = le32(four, dir_at + 12 * i), offset = le32(four, dir_at + 12 * i + 4),
                       length = le32(four, dir_at + 12 * i + 8);
        const size_t from = data_at + offset;
        Bytes record(6, 0);
        put_le16(record, 0, static_cast<uint16_t>(key));
        put_le32(record, 2, length - 2);
        record.insert(record.end(), four.begin() + from + 8, four.begin() + from + length);
        Bytes slot(10, 0);
        put_le16(slot, 0, static_cast<uint16_t>(key));
        put_le32(slot, 2, static_cast<uint32_t>(data.size()));
        put_le32(slot, 6, length - 2);
        dir.insert(dir.end(), slot.begin(), slot.end());
        data.insert(data.end(), record.begin(), record.end());
    }
    chunks[6] = dir;
    chunks[7] = data;
    Bytes out(four.begin(), four.begin() + 112);
    for (size_t k = 1; k <= 8; ++k) {
        put_le32(out, offset_word(k), static_cast<uint32_t>(out.size()));
        put_le32(out, offset_word(k) + 4, static_cast<uint32_t>(chunks[k - 1].size()));
        out.insert(out.end(), chunks[k - 1].begin(), chunks[k - 1].end());
    }
    put_le32(out, 8, static_cast<uint32_t>(out.size()));
    return out;
}

// A font made by this library whose characters carry the given numbers, as a font from elsewhere
// may: made with numbers 65.., then each directory key and record key set byte by byte (numbers
// this library refuses to add among them), with 2-byte keys when asked (each number's low 16 bits).
inline Bytes font_with_keys(const std::string &scratch, const std::vector<uint32_t> &keys, bool two_byte_keys)
{
    make_font(scratch, static_cast<int>(keys.size()));
    Bytes b = read_bytes(scratch);
    unlink(scratch.c_str());
    const uint32_t dir = le32(b, offset_word(7)), data = le32(b, offset_word(8));
    for (uint32_t i = 0; i < keys.size(); ++i) {
        put_le32(b, dir + 12 * i, keys[i]);
        put_le32(b, data + le32(b, dir + 12 * i + 4), keys[i]);
    }
    return two_byte_keys ? with_two_byte_keys(b) : b;
}

// --- Big-endian twin: the same font with every multi-byte value swapped, built byte by byte. ---

inline void swap16(Bytes &b, size_t at)
{
    std::swap(b[at], b[at + 1]);
}
inline void swap32(Bytes &b, size_t at)
{
    std::swap(b[at], b[at + 3]);
    std::swap(b[at + 1], b[at + 2]);
}

// Converts a little-endian font written by the library (key width 4, 28-byte heads) into big-endian.
inline Bytes big_endian_twin(const Bytes &le)
{
    Bytes b = le;
    b[0] = 'M';
    b[1] = 'M';
    b[2] = 0;
    b[3] = 42; // anything but 257 means big-endian
    for (size_t at : {4, 8, 12})
        swap32(b, at);
    for (size_t k = 1; k <= 8; ++k) {
        swap32(b, offset_word(k));
        swap32(b, offset_word(k) + 4);
    }
    auto chunk = [&](size_t k) { return std::make_pair(le32(le, offset_word(k)), le32(le, offset_word(k) + 4)); };
    const auto fdbl = chunk(1), fohd = chunk(2), scal = chunk(3), finf = chunk(4), fort = chunk(5),
               fogl = chunk(6), tvdr = chunk(7), tvdt = chunk(8);
    for (size_t i = 0; i < 4; ++i)
        swap16(b, fdbl.first + 2 * i);
    for (size_t at = 80; at < 92; at += 2)
        swap16(b, fohd.first + at);
    for (size_t at = 92; at < 108; at += 4)
        swap32(b, fohd.first + at);
    swap16(b, fohd.first + 108);
    swap16(b, fohd.first + 110);
    for (size_t at = 112; at < 132; at += 4)
        swap32(b, fohd.first + at);
    for (size_t at = 0; at < scal.second; at += 2)
        swap16(b, scal.first + at);
    for (size_t at = 0; at + 4 <= finf.second;) {
        const uint16_t type = le16(le, finf.first + at), length = le16(le, finf.first + at + 2);
        swap16(b, finf.first + at);
        swap16(b, finf.first + at + 2);
        if (finf_kind(type) == 0 && length >= 8)
            swap32(b, finf.first + at + 4);
        at += length;
    }
    for (auto table : {fort, fogl})
        for (size_t at = 0; at < table.second; at += 2)
            swap16(b, table.first + at);
    const uint32_t count = le32(le, fohd.first + 128);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = tvdr.first + 12 * i;
        const uint32_t offset = le32(le, entry + 4);
        for (size_t at : {0, 4, 8})
            swap32(b, entry + at);
        size_t r = tvdt.first + offset;
        swap32(b, r);
        swap32(b, r + 4);
        swap16(b, r + 8);
        swap32(b, r + 10);
        for (size_t at = 14; at < 28; at += 2)
            swap16(b, r + at);
        r += 28;
        const uint32_t contours_length = le32(le, r);
        swap32(b, r);
        for (size_t at = 4; at < contours_length; at += 12) {
            swap32(b, r + at);
            for (size_t k = 4; k < 12; k += 2)
                swap16(b, r + at + k);
        }
        r += contours_length;
        const uint32_t points_length = le32(le, r);
        swap32(b, r);
        for (size_t at = 4; at < points_length; at += 2)
            swap16(b, r + at);
        r += points_length;
        const uint32_t fields_length = le32(le, r);
        swap32(b, r);
        for (size_t at = 4; at < fields_length; at += 2)
            swap16(b, r + at);
    }
    return b;
}
