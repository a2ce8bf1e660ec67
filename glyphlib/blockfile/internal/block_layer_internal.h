// Helpers shared by the block font file's source files (container, directory, record access):
// the bounded view of a caller's word array, stored character numbers, two-word lengths, the
// header geometry and the rewrite of an open file through a temporary file. Not part of the
// library's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "glyphlib/file_write_back.h"
#include "glyphlib/font_header_words.h"
#include "glyphlib/font_units.h"
#include "glyphlib/numeric.h"

namespace glyphlib::block {

// A block holds 2048 16-bit words; positions count offsets 1..2048 within a block.
constexpr int block_words = 2048;
constexpr size_t block_bytes = 2 * block_words;
// Header and directory lengths are 16-bit words read unsigned.
constexpr long long word_limit = 65536;
// Character numbers run from 0 to 65534; larger ones are stored less 65535.
constexpr int max_number = 65534;
constexpr int number_wrap = 65535;
constexpr int largest_plain_number = 32767;
// A record shorter than the 17 header values the codecs read is damaged.
constexpr long long min_record_words = 17;
// A directory entry: number, block, offset.
constexpr size_t entry_words = 3;
// The directory before its entries: length, end block, end offset.
constexpr size_t directory_head = 3;

// A caller's word array with its capacity: reads outside give 0, writes outside are dropped, so a
// missed check ends in wrong values, never in memory outside the array.
template <typename T>
struct words_of {
    T *data = nullptr;
    size_t size = 0;

    words_of() = default;
    words_of(T *d, long long capacity) : data(d), size(d != nullptr && capacity > 0 ? static_cast<size_t>(capacity) : 0) {}

    bool holds(long long first, long long n) const
    {
        return first >= 0 && n >= 0 && static_cast<unsigned long long>(first) <= size &&
               static_cast<unsigned long long>(n) <= size - static_cast<size_t>(first);
    }
    int16_t get(long long i) const { return i >= 0 && static_cast<size_t>(i) < size ? data[i] : 0; }
    int uget(long long i) const { return static_cast<uint16_t>(get(i)); }
    void set(long long i, int16_t v) const
    {
        if (i >= 0 && static_cast<size_t>(i) < size)
            data[i] = v;
    }
};
using word_area = words_of<int16_t>;
using const_word_area = words_of<const int16_t>;

inline int16_t stored_number(int n)
{
    return wrap_to_word(n > largest_plain_number ? n - number_wrap : n);
}
inline int readable_number(int16_t stored)
{
    return stored < 0 ? stored + number_wrap : stored;
}
inline bool number_valid(int n)
{
    return n >= 0 && n <= max_number;
}

// Two-word lengths: high = (n - 1) div 2048, low = n - 2048 * high. Readers accept a low word of
// 0 as well, as writers that split n / 2048, n % 2048 leave it.
inline void put_pair(word_area w, long long at, long long n)
{
    const long long hi = n > 0 ? (n - 1) / block_words : 0;
    w.set(at, wrap_to_word(hi));
    w.set(at + 1, wrap_to_word(n - block_words * hi));
}
template <typename T>
long long read_pair(words_of<T> w, long long at)
{
    return static_cast<long long>(w.uget(at)) * block_words + w.uget(at + 1);
}

// (block, offset) -> word index counted from 0 over the whole file, and back.
inline long long word_index(long long block, long long offset)
{
    return (block - 1) * block_words + offset - 1;
}
inline void position_of(long long index, int &block, int &offset)
{
    block = static_cast<int>(index / block_words + 1);
    offset = static_cast<int>(index % block_words + 1);
}

// Where the directory lies and what its head says, read from the words and checked: the chained
// section lengths lead to D within the words, NW = D + DL, DL = 3 + 3 per entry, and the end
// position is a real position at or behind the header area.
struct header_geometry {
    long long d = 0;        // directory start
    long long nw = 0;       // header length, directory included
    long long entries = 0;
    int end_block = 0;
    int end_offset = 0;
    long long end_index() const { return word_index(end_block, end_offset); }
};
// Finds D only (used before the rest of the header area is in memory). limit bounds D + 2.
template <typename T>
[[nodiscard]] bool find_directory(words_of<T> w, long long limit, long long &d)
{
    long long pos = header::word_section1;
    for (int section = 0; section < 3; ++section) {
        const int length = w.uget(pos);
        if (length < 1)
            return false;
        pos += length;
        if (pos + 2 >= limit)
            return false;
    }
    d = pos;
    return true;
}
template <typename T>
[[nodiscard]] bool read_geometry(words_of<T> w, header_geometry &g)
{
    if (!find_directory(w, static_cast<long long>(w.size), g.d))
        return false;
    const long long dl = w.uget(g.d);
    g.nw = w.uget(header::word_header_length);
    g.end_block = w.get(g.d + 1);
    g.end_offset = w.get(g.d + 2);
    if (dl < static_cast<long long>(directory_head) || (dl - directory_head) % entry_words != 0 || g.nw != g.d + dl ||
        !w.holds(0, g.nw))
        return false;
    if (g.end_block < 1 || g.end_offset < 1 || g.end_offset > block_words || g.end_index() < g.nw - 1)
        return false;
    g.entries = (dl - static_cast<long long>(directory_head)) / static_cast<long long>(entry_words);
    return true;
}
inline long long entry_at(const header_geometry &g, long long k)
{
    return g.d + static_cast<long long>(directory_head) + static_cast<long long>(entry_words) * k;
}

// Whether exactly one directory entry lists a position at or behind word `at`: answered by the
// directory's index, without a walk over the entries, while the index follows the words.
bool only_entry_from(word_area w, const header_geometry &g, long long at);

// NumChars is the third word of section 2; -1 when section 2 is too short to hold it.
constexpr long long num_chars_in_section2 = 2;
template <typename T>
long long num_chars_word(words_of<T> w, const header_geometry &g)
{
    const long long at = 1 + w.uget(header::word_section1) + num_chars_in_section2;
    return at < g.d ? at : -1;
}
// NumChars only repeats the directory's count, which every change of the directory keeps, but a
// font header written whole (or a damaged file) can bring another count: the directory's is taken
// at the open, at every exchange of the font header and at every write-back, so none other reaches
// a caller or the disk.
inline void mend_num_chars(word_area w, const header_geometry &g)
{
    if (const long long at = num_chars_word(w, g); at >= 0)
        w.set(at, wrap_to_word(g.entries));
}

// A stored record's sections: L = 2 + La + Lb + Lc + Lp. Section a counts its length word and the
// number, section b at least its length word, each array at least its two length words.
constexpr long long stored_min_section_a = 2;
constexpr long long stored_min_section_b = 1;
constexpr long long stored_min_array = 2;
struct record_layout {
    long long la = 0, lb = 0, lc = 0, lp = 0;
    long long header_words() const { return 2 + la + lb; }
};
// The sections of a record of `length` words, each length checked before the next one is read;
// get(i, value) reads word i of the record (from 0) and may fail. False when a length disagrees.
template <typename Get>
[[nodiscard]] bool layout_of(Get get, long long length, record_layout &r)
{
    int16_t value = 0, low = 0;
    if (!get(2, value))
        return false;
    r.la = value;
    if (r.la < stored_min_section_a || 2 + r.la >= length || !get(2 + r.la, value))
        return false;
    r.lb = value;
    if (r.lb < stored_min_section_b || r.header_words() + 1 >= length || !get(r.header_words(), value) ||
        !get(r.header_words() + 1, low))
        return false;
    r.lc = static_cast<long long>(static_cast<uint16_t>(value)) * block_words + static_cast<uint16_t>(low);
    if (r.lc < stored_min_array || r.header_words() + r.lc + 1 >= length ||
        !get(r.header_words() + r.lc, value) || !get(r.header_words() + r.lc + 1, low))
        return false;
    r.lp = static_cast<long long>(static_cast<uint16_t>(value)) * block_words + static_cast<uint16_t>(low);
    return r.lp >= stored_min_array && r.header_words() + r.lc + r.lp == length;
}

// Replaced and deleted records stay in the data area as gaps until a compaction takes them out. A
// write-back compacts once the gaps outgrow half the records, so that a font stays within one and a
// half times its records, whatever is replaced how often. The first block of gaps is never counted:
// it is the room a growing directory makes in front of the records, which compaction would only
// take back for the next new character to make again.
inline bool gaps_outgrow(long long data_words, long long live_words)
{
    const long long gaps = data_words - live_words;
    return gaps > block_words && gaps > live_words / 2;
}

// Block transfers on an open file with the mode letter's byte order.
[[nodiscard]] int read_blocks(std::FILE *file, int block, long long count, word_area target, long long at, char letter);
// The words of a block that the file holds, into target[at..at + 2048), 0 for those behind the
// file's end: a file another program wrote, or one cut short, may end inside a block.
[[nodiscard]] int read_block_held(std::FILE *file, int block, word_area target, long long at, char letter);

// The write-back of the header area (block-by-block mode) or the whole image onto file.
[[nodiscard]] int write_back_blocks(std::FILE *file, word_area words, char letter);

bool is_block_mode(char letter);
bool is_swapped(char letter);

// A change of the unit's file made on a copy in a temporary file beside the real file (exclusive
// create, the original's owner, group and permissions); commit flushes, syncs and renames it over the
// original and keeps the copy's stream under the unit. Dropped without commit, the copy is removed and
// the original stays as it was.
class file_rewrite {
public:
    explicit file_rewrite(int unit) : unit_(unit) {}
    file_rewrite(const file_rewrite &) = delete;
    file_rewrite &operator=(const file_rewrite &) = delete;

    // 0, or 4 when the font is not open for writing or the copy cannot be made. Without copy the
    // temporary starts empty, for a write-back that writes every block of the font.
    [[nodiscard]] int begin(bool copy = true);
    std::FILE *file() const { return replacement_.file(); }
    // 0, or 4 when the copy cannot be made durable or put in place, or the font's path no longer
    // names the file that was opened.
    [[nodiscard]] int commit();

private:
    int unit_;
    file_replacement replacement_;
};

// The working copy of a font written block by block: a copy of the unit's file beside it that takes
// every record written or moved until the write-back puts it in the font's place with the header
// area, so that the font on disk only ever changes from one written-back state to the next. Made
// at the first change; 4 when it cannot be made, or when a failed write may have touched records
// it holds (every later change and write-back then fails, and the font on disk stays as it was).
[[nodiscard]] int working_file(int unit, std::FILE *&file);
// Called after each record written block by block: once the data area has doubled since the gaps
// were last measured, they are measured again, and the records compacted into a fresh working copy
// when the gaps outgrow them, so that a font worked on for long between write-backs does not grow
// without bound on the disk either. Measuring reads every record's length; doing it only as the data
// doubles keeps its cost in proportion to the words written.
void tidy_working_copy(int unit, word_area words, char letter);
// Called when a write into the working copy failed where records lie.
void working_copy_damaged(int unit);
// The file a unit's records are read from: its working copy once it has one.
std::FILE *unit_data_file(int unit);

} // namespace glyphlib::block
