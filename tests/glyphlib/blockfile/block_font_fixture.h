// Block font files for the tests, made through the library itself: a font in memory with its
// unit, word areas and path, characters written and read through the access routines, and the
// byte-swapped twin of a file.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <utility>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "glyphlib/blockfile/block_directory.h"
#include "glyphlib/blockfile/block_font_file.h"
#include "glyphlib/blockfile/block_record_access.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/font_units.h"
#include "tests/glyphlib/buffer_fixture.h"

namespace block_test {

// The font handle's word areas.
constexpr int kFontWords = 300000;

inline std::vector<uint8_t> file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void put_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The same font as written on a machine of the other byte order: every word's bytes exchanged
// except the text words 3 to 49 of block 1.
inline std::vector<uint8_t> byte_swapped(std::vector<uint8_t> bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const size_t word = i / 2;
        if (word >= 3 && word <= 49)
            continue;
        std::swap(bytes[i], bytes[i + 1]);
    }
    return bytes;
}

inline int word_at(const std::vector<uint8_t> &bytes, size_t word)
{
    int16_t w = 0;
    if (2 * word + 1 < bytes.size())
        std::memcpy(&w, &bytes[2 * word], 2);
    return w;
}

// A fresh directory under the temporary directory, removed with its files at the end.
class temp_dir {
public:
    temp_dir()
    {
        std::string pattern = (std::getenv("TMPDIR") != nullptr ? std::string(std::getenv("TMPDIR")) : "/tmp") +
                              "/zen-block-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path_ = mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
    }
    ~temp_dir()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// One open block font: the font handle's fields as the block layer takes them.
struct font {
    int unit = 7;
    char letter = ' ';
    std::string format = "be";
    std::vector<int16_t> words = std::vector<int16_t>(kFontWords, 0);
    std::vector<int16_t> work = std::vector<int16_t>(kFontWords, 0);
    int status = 0;

    explicit font(std::string fmt = "be", int capacity = kFontWords) : format(std::move(fmt))
    {
        words.assign(static_cast<size_t>(capacity), 0);
    }
    ~font() { close(); }
    font(const font &) = delete;
    font &operator=(const font &) = delete;

    int capacity() const { return static_cast<int>(words.size()); }

    int create(const std::string &path, const std::string &base = "abc")
    {
        letter = ' ';
        if (rws_block_file(RWS_BLOCK_MODE_CREATE, unit, path, words.data(), capacity(), letter, status) != 0)
            return status;
        rws_block_new_header(words.data(), capacity(), base, format);
        return write_back();
    }
    int open(const std::string &path, int mode = RWS_BLOCK_MODE_OPEN, char forced = ' ')
    {
        std::fill(words.begin(), words.end(), int16_t{0});
        letter = forced;
        return rws_block_file(mode, unit, path, words.data(), capacity(), letter, status);
    }
    int write_back() { return rws_block_file(RWS_BLOCK_MODE_WRITE_BACK, unit, "", words.data(), capacity(), letter, status); }
    void close() { rws_block_file(RWS_BLOCK_MODE_CLOSE, unit, "", words.data(), capacity(), letter, status); }

    // The access routine of the font's format with the buffer's arrays.
    int access(std::string keyword, int &number, rwb_buffer *b)
    {
        rwb_alloc(b);
        if (format == "sc" || format == "SC")
            return sc_record_access(keyword, unit, number, letter, words.data(), capacity(), b->header.data(),
                                    b->contours.data(), b->contour_capacity, work.data(), kFontWords, b->run_words,
                                    b->run_word_capacity, b->row_table, status);
        if (format == "be")
            return be_record_access(keyword, unit, number, letter, words.data(), capacity(), b->header.data(),
                                    b->contours.data(), b->contour_capacity, work.data(), kFontWords, b->codes.data(),
                                    b->x.data(), b->y.data(), b->capacity, status);
        return tv_record_access(keyword, unit, number, letter, format, words.data(), capacity(), b->header.data(),
                                b->contours.data(), b->contour_capacity, work.data(), kFontWords, b->codes.data(),
                                b->x.data(), b->y.data(), b->capacity, status);
    }
    // Reads a character into the buffer as the character transfers do: count and metrics from the header.
    int read(int number, rwb_buffer *b, const std::string &keyword = "read ")
    {
        const int s = access(keyword, number, b);
        if (s == 0) {
            b->number = number;
            b->count = static_cast<int>(b->header[RWB_H_NUMDIGS]);
            b->width = b->header[RWB_H_TWIDTH];
            b->lsb = b->header[RWB_H_LSB];
        }
        return s;
    }
    // Writes a buffer as character number (header updated first, as the transfers do).
    int write(int number, rwb_buffer *b, const std::string &keyword = "write")
    {
        b->number = number;
        rwb_update_header(b, 0, 1);
        return access(keyword, number, b);
    }

    int dir(int op, int &number, int &block, int &offset, int delta = 0)
    {
        int s = 0;
        return rws_block_directory(op, number, block, offset, words.data(), capacity(), delta, s);
    }
    void end_position(int &block, int &offset)
    {
        int n = 0;
        dir(RWS_DIR_GET_END, n, block, offset);
    }
};

// What a character reads as: its status and, when it reads, its metrics and points.
struct character_reading {
    int status = 0;
    std::vector<double> values;
    bool operator==(const character_reading &o) const { return status == o.status && values == o.values; }
};

inline character_reading reading_of(font &f, int number)
{
    BufferPtr back = make_buffer();
    character_reading r;
    r.status = f.read(number, back.get());
    if (r.status == 0) {
        r.values = {back->width, back->lsb, static_cast<double>(back->count)};
        for (int i = 0; i < back->count; ++i)
            r.values.insert(r.values.end(), {static_cast<double>(back->codes[i]), back->x[i], back->y[i]});
    }
    return r;
}

// A small outline: a square of side `size` at (x0, y0) with a curve along its top.
inline BufferPtr glyph(float x0, float y0, float size, double width = 600, double lsb = 0)
{
    return make_buffer({{RWB_START, x0, y0},
                        {RWB_ANCHOR, x0 + size, y0},
                        {RWB_ANCHOR, x0 + size, y0 + size},
                        {RWB_CONTROL, x0 + size * 0.75f, y0 + size + 10},
                        {RWB_CONTROL, x0 + size * 0.25f, y0 + size + 10},
                        {RWB_SOFT_ANCHOR, x0, y0 + size},
                        {RWB_ANCHOR, x0, y0}},
                       width, lsb);
}

// An sc character: rows of runs as the sc views hold them.
inline BufferPtr sc_glyph(const std::vector<std::vector<int16_t>> &rows, double width = 500)
{
    BufferPtr b = make_buffer();
    rwb_set_metrics(b.get(), 0, width, 0);
    rwb_alloc(b.get());
    rwb_set_outline_kind(b.get(), RWB_KIND_SC);
    int next = 1;
    int r = 0;
    for (const auto &row : rows) {
        b->row_table.set(2 + r++, next);
        for (int16_t p : row)
            b->run_words.set(next++ - 1, p);
        b->run_words.set(next++ - 1, 32000);
    }
    b->row_table.set(0, next - 1);
    b->row_table.set(1, r);
    return b;
}

inline std::vector<std::vector<int16_t>> sc_rows(rwb_buffer *b)
{
    std::vector<std::vector<int16_t>> rows;
    for (int r = 0; r < b->row_table.get(1); ++r) {
        std::vector<int16_t> row;
        for (int i = b->row_table.get(2 + r); b->run_words.contains(i - 1) && b->run_words.get(i - 1) != 32000; ++i)
            row.push_back(b->run_words.get(i - 1));
        rows.push_back(row);
    }
    return rows;
}

} // namespace block_test
