// Character record access: records found through the directory, read from the memory image or
// from the file block by block, written behind the end of the data area, with room made for the
// growing directory; the access routines wrap the format codecs around it.
#include "glyphlib/blockfile/block_record_access.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "glyphlib/blockfile/block_directory.h"
#include "glyphlib/blockfile/block_font_file.h"
#include "glyphlib/blockfile/internal/block_layer_internal.h"
#include "glyphlib/blockfile/outline_record_codecs.h"
#include "glyphlib/blockfile/record_header_view.h"
#include "glyphlib/blockfile/sc_record_codec.h"
#include "glyphlib/font_formats.h"

using namespace glyphlib;
using namespace glyphlib::block;

namespace {

// Record words 5 and 7 (next number, character type) are not compared for tv and sc fonts.
constexpr long long next_word = 4;
constexpr long long type_word = 6;
// The directory moves the data area up by one block to make room.
constexpr int room_shift = block_words;

enum class record_op { read, next, prev, write, fresh, append, over, remove, other };

bool prefix_is(std::string_view keyword, std::string_view name)
{
    if (keyword.size() < name.size())
        return false;
    bool upper = true, lower = true;
    for (size_t i = 0; i < name.size(); ++i) {
        upper = upper && keyword[i] == name[i];
        lower = lower && keyword[i] == static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    return upper || lower;
}

// The whole field, blank-padded: "read " is READ, "reader" is not.
bool field_is(std::string_view keyword, std::string_view name)
{
    while (!keyword.empty() && keyword.back() == ' ')
        keyword.remove_suffix(1);
    return keyword.size() == name.size() && prefix_is(keyword, name);
}

record_op record_op_of(std::string_view keyword)
{
    if (prefix_is(keyword, "WRITE"))
        return record_op::write;
    if (prefix_is(keyword, "READ"))
        return record_op::read;
    if (prefix_is(keyword, "NEXT"))
        return record_op::next;
    if (prefix_is(keyword, "PREV"))
        return record_op::prev;
    if (prefix_is(keyword, "OVER"))
        return record_op::over;
    if (prefix_is(keyword, "DEL"))
        return record_op::remove;
    if (prefix_is(keyword, "APP"))
        return record_op::append;
    if (prefix_is(keyword, "NEW"))
        return record_op::fresh;
    return record_op::other;
}

[[nodiscard]] int directory(int operation, int &number, int &block, int &offset, word_area w, int delta = 0)
{
    int status = 0;
    rws_block_directory(operation, number, block, offset, w.data, static_cast<int>(std::min<size_t>(w.size, INT32_MAX)),
                        delta, status);
    return status;
}

// Section lengths of the record at rec (L words), each checked before the next one is read.
template <typename T>
[[nodiscard]] bool read_layout(words_of<T> w, long long rec, long long length, record_layout &r)
{
    return layout_of(
        [&](long long i, int16_t &value) {
            value = w.get(rec + i);
            return true;
        },
        length, r);
}

// The file a block-by-block font reads from (its working copy once it has one); null when the unit
// holds none.
std::FILE *unit_file(int unit)
{
    return unit_data_file(unit);
}

// The length of the record stored at (block, offset), from the image or the file.
[[nodiscard]] int stored_length(int unit, word_area w, char letter, int block, int offset, long long &length)
{
    if (!is_block_mode(letter)) {
        length = read_pair(w, word_index(block, offset));
        return RWS_BLOCK_OK;
    }
    std::FILE *file = unit_file(unit);
    std::array<int16_t, block_words + 1> scratch{};
    const word_area s(scratch.data(), static_cast<long long>(scratch.size()));
    if (file == nullptr || read_blocks(file, block, std::min(offset + 1, block_words), s, 0, letter) != 0)
        return RWS_BLOCK_READ_FAILED;
    if (offset == block_words && read_blocks(file, block + 1, 1, s, block_words, letter) != 0)
        return RWS_BLOCK_READ_FAILED;
    length = read_pair(s, offset - 1);
    return RWS_BLOCK_OK;
}

// Block by block, the words behind the header area hold the record last read or written, which a
// WRITE of the same character compares with before it writes. After a transfer that failed they
// hold no stored record: their length words are cleared, so that no comparison finds them equal.
void forget_record_image(word_area w, long long nw)
{
    w.set(nw, 0);
    w.set(nw + 1, 0);
}

// Brings the record at (block, offset) from the file to the words behind the header area.
[[nodiscard]] int fetch_record(int unit, word_area w, const header_geometry &g, int block, int offset, char letter,
                               long long &length)
{
    // Only the words the record takes are read: a file cut short still gives every record that
    // ends before the cut, also one in a block that is cut.
    if (const int s = stored_length(unit, w, letter, block, offset, length); s != 0)
        return s;
    if (length < min_record_words)
        return RWS_BLOCK_READ_FAILED;
    if (!w.holds(g.nw, length))
        return RWS_BLOCK_CAPACITY;
    std::FILE *file = unit_file(unit);
    std::array<int16_t, block_words> scratch; // filled by the block read before use
    const word_area s(scratch.data(), block_words);
    const long long first_part = std::min<long long>(block_words - offset + 1, length);
    if (read_blocks(file, block, offset - 1 + first_part, s, 0, letter) != 0)
        return RWS_BLOCK_READ_FAILED;
    for (long long i = 0; i < first_part; ++i)
        w.set(g.nw + i, s.get(offset - 1 + i));
    long long copied = first_part;
    for (long long b = block + 1; copied < length; ++b) {
        const long long count = std::min<long long>(block_words, length - copied);
        if (read_blocks(file, static_cast<int>(b), count, w, g.nw + copied, letter) != 0)
            return RWS_BLOCK_READ_FAILED;
        copied += count;
    }
    return RWS_BLOCK_OK;
}

[[nodiscard]] int read_record(record_op op, int unit, int &number, char letter, word_area w, header_view h,
                              word_area a1, word_area a2)
{
    header_geometry g;
    if (!read_geometry(w, g))
        return RWS_BLOCK_READ_FAILED;
    int found = number;
    int block = 0, offset = 0;
    int status = 0;
    if (op == record_op::next || op == record_op::prev) {
        if (found == -1)
            found = RWS_DIR_BELOW_ALL;
        status = directory(op == record_op::next ? RWS_DIR_NEXT : RWS_DIR_PREVIOUS, found, block, offset, w);
    } else {
        status = directory(RWS_DIR_FIND, found, block, offset, w);
    }
    if (status != 0)
        return status;

    // A font opened only for reading may list a position outside the data area: that character
    // is damaged, the others still read.
    if (block < 1 || offset < 1 || offset > block_words || word_index(block, offset) < g.nw ||
        word_index(block, offset) > g.end_index())
        return RWS_BLOCK_READ_FAILED;
    long long rec = 0;
    long long length = 0;
    if (is_block_mode(letter)) {
        if (const int s = fetch_record(unit, w, g, block, offset, letter, length); s != 0) {
            forget_record_image(w, g.nw);
            return s;
        }
        rec = g.nw;
    } else {
        rec = word_index(block, offset);
        length = read_pair(w, rec);
        if (rec < g.nw || length < min_record_words || rec + length - 1 > g.end_index() || !w.holds(rec, length))
            return RWS_BLOCK_READ_FAILED;
    }
    record_layout r;
    if (!read_layout(w, rec, length, r))
        return RWS_BLOCK_READ_FAILED;
    // The record carries its own number: an entry pointing at another character's record is damaged.
    if (w.get(rec + RWB_H_KVTNUMBER) != stored_number(found))
        return RWS_BLOCK_READ_FAILED;
    if (r.header_words() > RWB_HEADER_VALUES)
        return RWS_BLOCK_CAPACITY;
    for (long long i = 0; i < r.header_words(); ++i)
        h.set(i, w.get(rec + i));
    h.set(RWB_H_KVTNUMBER, readable_number(w.get(rec + RWB_H_KVTNUMBER)));
    if (!a1.holds(0, r.lc))
        return RWS_BLOCK_CAPACITY;
    for (long long i = 0; i < r.lc; ++i)
        a1.set(i, w.get(rec + r.header_words() + i));
    if (!a2.holds(0, r.lp))
        return RWS_BLOCK_CAPACITY;
    for (long long i = 0; i < r.lp; ++i)
        a2.set(i, w.get(rec + r.header_words() + r.lc + i));
    number = found;
    return RWS_BLOCK_OK;
}

// One record write or delete. In block-by-block mode records go to the font's working copy, and the
// header area in memory is put back when the change fails; the font on disk changes only at the
// write-back, which puts the working copy in its place.
class record_change {
public:
    record_change(int unit, char &letter, word_area w) : unit_(unit), letter_(letter), w_(w) {}
    ~record_change()
    {
        if (file_ == nullptr || done_)
            return;
        std::copy(saved_.begin(), saved_.end(), w_.data);
        forget_record_image(w_, static_cast<long long>(saved_.size()));
    }

    [[nodiscard]] int begin()
    {
        if (!is_block_mode(letter_) || file_ != nullptr)
            return RWS_BLOCK_OK;
        header_geometry g;
        if (!read_geometry(w_, g))
            return RWS_BLOCK_READ_FAILED;
        if (const int s = working_file(unit_, file_); s != 0)
            return s;
        saved_.assign(w_.data, w_.data + g.nw);
        return RWS_BLOCK_OK;
    }
    // The image does not fit: write it back and go on block by block.
    [[nodiscard]] int switch_to_blocks()
    {
        int status = 0;
        rws_block_file(RWS_BLOCK_MODE_WRITE_BACK, unit_, "", w_.data, static_cast<int>(std::min<size_t>(w_.size, INT32_MAX)),
                       letter_, status);
        if (status != 0)
            return status;
        letter_ = is_swapped(letter_) ? 'B' : 'b';
        return begin();
    }
    std::FILE *file() const { return file_; }
    // A write into the working copy failed where records lie: nothing it holds may reach the font.
    int damaged(int status)
    {
        working_copy_damaged(unit_);
        return status;
    }
    // A write into the working copy failed where no entry names a record (behind the data, or over
    // words it wrote back as they were): the words lie where nothing reads them, and the stream is
    // ready for the next change.
    int failed(int status)
    {
        std::clearerr(file_);
        return status;
    }
    void finish() { done_ = true; }

private:
    int unit_;
    char &letter_;
    word_area w_;
    std::FILE *file_ = nullptr;
    std::vector<int16_t> saved_;
    bool done_ = false;
};

// Moves the file's data from the first record on up by one block. `touched` tells whether a write
// reached the blocks that hold records (the first one goes behind the data).
[[nodiscard]] int shift_blocks(std::FILE *file, long long lowest, const header_geometry &g, char letter, bool &touched)
{
    int first_block = 0, first_offset = 0;
    position_of(lowest, first_block, first_offset);
    std::array<int16_t, block_words> scratch{};
    const word_area s(scratch.data(), block_words);
    int status = 0;
    touched = false;
    for (int b = g.end_block; b >= first_block; --b) {
        if (read_block_held(file, b, s, 0, letter) != 0)
            return RWS_BLOCK_READ_FAILED;
        if (b == first_block)
            std::fill(scratch.begin(), scratch.begin() + (first_offset - 1), int16_t{0});
        touched = touched || b < g.end_block;
        if (block_write(file, b + 1, scratch.data(), letter, status) != 0)
            return RWS_BLOCK_WRITE_FAILED;
    }
    if (read_block_held(file, first_block, s, 0, letter) != 0)
        return RWS_BLOCK_READ_FAILED;
    std::fill(scratch.begin() + (first_offset - 1), scratch.end(), int16_t{0});
    touched = true;
    if (block_write(file, first_block, scratch.data(), letter, status) != 0)
        return RWS_BLOCK_WRITE_FAILED;
    // The entries name the moved records only once their words have left the stream's buffer.
    return std::fflush(file) == 0 ? RWS_BLOCK_OK : RWS_BLOCK_WRITE_FAILED;
}

// Makes room for one more directory entry when the first record starts within three words of the
// header area.
[[nodiscard]] int make_room(record_change &change, char &letter, word_area w)
{
    header_geometry g;
    if (!read_geometry(w, g))
        return RWS_BLOCK_READ_FAILED;
    const long long grown = g.nw + static_cast<long long>(entry_words);
    if (grown >= word_limit || !w.holds(0, grown))
        return RWS_BLOCK_CAPACITY;
    int number = 0, block = 0, offset = 0;
    if (directory(RWS_DIR_FIRST, number, block, offset, w) != 0)
        return RWS_BLOCK_OK;
    const long long lowest = word_index(block, offset);
    if (lowest >= grown)
        return RWS_BLOCK_OK;
    // Only a damaged directory, which a font open for writing never has, lists a record there.
    if (lowest < g.nw || lowest > g.end_index())
        return RWS_BLOCK_READ_FAILED;
    int delta = room_shift;
    if (!is_block_mode(letter)) {
        delta = static_cast<int>(std::min<long long>(room_shift, word_limit - g.nw));
        if (w.holds(0, g.end_index() + 1 + delta)) {
            std::copy_backward(w.data + lowest, w.data + g.end_index() + 1, w.data + g.end_index() + 1 + delta);
            std::fill(w.data + g.nw, w.data + g.nw + delta, int16_t{0});
            return directory(RWS_DIR_SHIFT, number, block, offset, w, delta);
        }
        // The write-back of the switch may compact the image: the room is looked for again.
        if (const int s = change.switch_to_blocks(); s != 0)
            return s;
        return make_room(change, letter, w);
    }
    bool touched = false;
    if (const int s = shift_blocks(change.file(), lowest, g, letter, touched); s != 0)
        return touched ? change.damaged(s) : change.failed(s);
    std::fill(w.data + g.nw, w.data + w.size, int16_t{0});
    return directory(RWS_DIR_SHIFT, number, block, offset, w, delta);
}

// Writes the assembled record (at w[nw]) behind the file's data, block by block.
[[nodiscard]] int store_blocks(std::FILE *file, word_area w, long long nw, long long place, long long length, char letter)
{
    int block = 0, offset = 0;
    position_of(place, block, offset);
    std::array<int16_t, block_words> scratch{};
    const word_area s(scratch.data(), block_words);
    long long done = 0;
    int status = 0;
    for (int b = block; done < length; ++b) {
        scratch.fill(0);
        long long at = 0;
        if (b == block && offset > 1) {
            if (read_blocks(file, b, offset - 1, s, 0, letter) != 0)
                return RWS_BLOCK_READ_FAILED;
            at = offset - 1;
        }
        for (; at < block_words && done < length; ++at, ++done)
            scratch[static_cast<size_t>(at)] = w.get(nw + done);
        if (block_write(file, b, scratch.data(), letter, status) != 0)
            return RWS_BLOCK_WRITE_FAILED;
    }
    // The entry names the record only once its words have left the stream's buffer.
    return std::fflush(file) == 0 ? RWS_BLOCK_OK : RWS_BLOCK_WRITE_FAILED;
}

// The record the caller's header values and arrays describe.
[[nodiscard]] int record_of(header_view h, const_word_area a1, const_word_area a2, record_layout &r, long long &length)
{
    r.la = h.whole(RWB_H_SECTION1);
    if (r.la < stored_min_section_a || r.la + 2 >= RWB_HEADER_VALUES)
        return RWS_BLOCK_READ_FAILED;
    r.lb = h.whole(r.la + 2);
    if (r.lb < stored_min_section_b || r.header_words() > RWB_HEADER_VALUES)
        return RWS_BLOCK_CAPACITY;
    r.lc = read_pair(a1, 0);
    r.lp = read_pair(a2, 0);
    if (!a1.holds(0, std::max(r.lc, stored_min_array)) || !a2.holds(0, std::max(r.lp, stored_min_array)))
        return RWS_BLOCK_CAPACITY;
    length = block_words * h.whole(RWB_H_LENGTH_HI) + h.whole(RWB_H_LENGTH_LO);
    if (r.lc < stored_min_array || r.lp < stored_min_array || length < min_record_words ||
        length != r.header_words() + r.lc + r.lp)
        return RWS_BLOCK_READ_FAILED;
    return RWS_BLOCK_OK;
}

[[nodiscard]] int write_record(record_op op, int unit, int &number, char &letter, word_area w, header_view h,
                               word_area a1, word_area a2)
{
    const const_word_area c1(a1.data, static_cast<long long>(a1.size));
    const const_word_area c2(a2.data, static_cast<long long>(a2.size));
    if (op == record_op::write) {
        int result = 0;
        rws_block_unchanged(number, letter, w.data, static_cast<int>(std::min<size_t>(w.size, INT32_MAX)), h.values,
                            a1.data, static_cast<int>(a1.size), a2.data, static_cast<int>(a2.size), result);
        if (result == 0)
            return RWS_BLOCK_OK;
    }
    int record_number = number;
    int block = 0, offset = 0;
    if (op == record_op::append) {
        if (const int s = directory(RWS_DIR_NEW_NUMBER, record_number, block, offset, w); s != 0)
            return s;
    }
    // A number outside 0..65534 names no character the font can hold; stored, it would land on another.
    if (!number_valid(record_number))
        return RWS_BLOCK_NOT_FOUND;
    int probe = record_number;
    const int found = directory(RWS_DIR_FIND, probe, block, offset, w);
    if (found != RWS_BLOCK_OK && found != RWS_BLOCK_NOT_FOUND)
        return found;
    const bool present = found == RWS_BLOCK_OK;
    if (present && op == record_op::fresh)
        return RWS_BLOCK_PRESENT;
    h.set(RWB_H_KVTNUMBER, record_number);
    record_layout r;
    long long length = 0;
    if (const int s = record_of(h, c1, c2, r, length); s != 0)
        return s;

    record_change change(unit, letter, w);
    if (const int s = change.begin(); s != 0)
        return s;
    if (!present) {
        if (const int s = make_room(change, letter, w); s != 0)
            return s;
    }
    header_geometry g;
    if (!read_geometry(w, g))
        return RWS_BLOCK_READ_FAILED;
    long long place = g.end_index() + 1;
    // Block by block, a character whose record lies last takes that record's place: replacing one
    // character over and over never grows the file. (A font held whole is compacted when it is
    // written back instead.) Only when no other entry lists a place at or behind it: a damaged
    // directory may list a second character's record there, which the new record would overwrite.
    if (present && is_block_mode(letter)) {
        long long stored = 0;
        const long long old_place = word_index(block, offset);
        if (stored_length(unit, w, letter, block, offset, stored) == 0 && old_place >= g.nw &&
            old_place + stored == place && only_entry_from(w, g, old_place))
            place = old_place;
    }
    if (!is_block_mode(letter) && !w.holds(place, length)) {
        // A damaged font that the compaction refuses goes on block by block, as one too large does.
        int compact_status = 0;
        if (rws_block_compact(w.data, static_cast<int>(std::min<size_t>(w.size, INT32_MAX)), compact_status) == 0) {
            if (!read_geometry(w, g))
                return RWS_BLOCK_READ_FAILED;
            place = g.end_index() + 1;
        }
        if (!w.holds(place, length)) {
            if (const int s = change.switch_to_blocks(); s != 0)
                return s;
            if (!read_geometry(w, g))
                return RWS_BLOCK_READ_FAILED;
            place = g.end_index() + 1;
        }
    }
    // The record may not reach into the header area, nor into the entry about to be added.
    if (place < g.nw + (present ? 0 : static_cast<long long>(entry_words)))
        return RWS_BLOCK_READ_FAILED;
    const long long base = is_block_mode(letter) ? g.nw : place;
    if (!w.holds(base, length))
        return RWS_BLOCK_CAPACITY;

    h.set(RWB_H_KVTNUMBER, stored_number(record_number));
    for (long long i = 0; i < r.header_words(); ++i)
        w.set(base + i, wrap_to_word(h.whole(i)));
    for (long long i = 0; i < r.lc; ++i)
        w.set(base + r.header_words() + i, c1.get(i));
    for (long long i = 0; i < r.lp; ++i)
        w.set(base + r.header_words() + r.lc + i, c2.get(i));
    if (is_block_mode(letter)) {
        // Behind the data the words of the end block before the record are written back as they
        // were; only a record written over the character's own (the one stored last) may have
        // changed a live record.
        const bool over_a_record = place <= g.end_index();
        if (const int s = store_blocks(change.file(), w, g.nw, place, length, letter); s != 0)
            return over_a_record ? change.damaged(s) : change.failed(s);
    }
    int end_block = 0, end_offset = 0;
    position_of(place + length - 1, end_block, end_offset);
    int dummy = 0;
    if (const int s = directory(RWS_DIR_SET_END, dummy, end_block, end_offset, w); s != 0)
        return s;
    int entered = record_number;
    position_of(place, block, offset);
    if (const int s = directory(RWS_DIR_ENTER, entered, block, offset, w); s != 0)
        return s;
    change.finish();
    number = record_number;
    if (is_block_mode(letter))
        tidy_working_copy(unit, w, letter);
    return RWS_BLOCK_OK;
}

[[nodiscard]] int delete_record(int unit, int number, char &letter, word_area w)
{
    if (!number_valid(number))
        return RWS_BLOCK_NOT_FOUND;
    record_change change(unit, letter, w);
    if (const int s = change.begin(); s != 0)
        return s;
    int key = number, block = 0, offset = 0;
    if (const int s = directory(RWS_DIR_DELETE, key, block, offset, w); s != 0)
        return s;
    change.finish();
    return RWS_BLOCK_OK;
}

[[nodiscard]] int run_record(std::string_view keyword, int unit, int &number, char &letter, word_area w, header_view h, word_area a1,
               word_area a2)
{
    header_geometry g;
    if (!read_geometry(w, g))
        return RWS_BLOCK_READ_FAILED;
    record_op op = record_op_of(keyword);
    if (op == record_op::other) {
        if (!number_valid(number))
            return RWS_BLOCK_NOT_FOUND;
        int probe = number, block = 0, offset = 0;
        const int s = directory(RWS_DIR_FIND, probe, block, offset, w);
        if (s != RWS_BLOCK_OK && s != RWS_BLOCK_NOT_FOUND)
            return s;
        op = s == RWS_BLOCK_OK ? record_op::read : record_op::fresh;
    }
    switch (op) {
    case record_op::read:
        if (!number_valid(number))
            return RWS_BLOCK_NOT_FOUND;
        return read_record(op, unit, number, letter, w, h, a1, a2);
    case record_op::next:
    case record_op::prev:
        return read_record(op, unit, number, letter, w, h, a1, a2);
    case record_op::remove:
        return delete_record(unit, number, letter, w);
    default:
        return write_record(op, unit, number, letter, w, h, a1, a2);
    }
}

// What the access routines do around the record operation.
enum class access_op { read, remove, write, append, over, write_all_rows, check, other };

// CHECK is a keyword of the tv family only.
access_op access_op_of(std::string_view keyword, bool knows_check)
{
    for (std::string_view k : {"READ", "NEXT", "PREV"}) {
        if (field_is(keyword, k))
            return access_op::read;
    }
    if (field_is(keyword, "DEL"))
        return access_op::remove;
    if (field_is(keyword, "WRITE") || field_is(keyword, "NEW"))
        return access_op::write;
    if (field_is(keyword, "APP"))
        return access_op::append;
    if (field_is(keyword, "OVER"))
        return access_op::over;
    if (field_is(keyword, "WWRF"))
        return access_op::write_all_rows;
    if (knows_check && field_is(keyword, "CHECK"))
        return access_op::check;
    return access_op::other;
}

bool encodes_before(access_op op)
{
    return op == access_op::write || op == access_op::append || op == access_op::over || op == access_op::check;
}

template <typename Codec>
[[nodiscard]] int outline_access(std::string_view keyword, int unit, int &number, char &letter, int16_t *words, int capacity,
                   float *header, int16_t *contours, int contour_capacity, int16_t *work, int work_capacity,
                   bool tv_family, Codec codec, int &status)
{
    const access_op op = access_op_of(keyword, tv_family);
    status = RWS_BLOCK_OK;
    if (encodes_before(op) && codec(RWS_ENCODE, status) != 0)
        return status;
    rws_block_char(keyword, unit, number, letter, words, capacity, header, contours, contour_capacity, work,
                   work_capacity, status);
    if (status != RWS_BLOCK_OK)
        return status;
    if (op == access_op::read || op == access_op::over || (op == access_op::append && !tv_family))
        codec(RWS_DECODE, status);
    else if (op == access_op::check)
        codec(RWS_ENCODE, status);
    return status;
}

using outline_codec = int (*)(int, int16_t *, int, float *, int16_t *, int, int16_t *, float *, float *, int, int &);

outline_codec tv_family_codec(std::string_view code)
{
    const format::format_row *row = format::find_one_case(code);
    if (row != nullptr && row->codec == format::record_codec::tv)
        return tv_record_codec;
    if (row != nullptr && row->codec == format::record_codec::ro)
        return ro_record_codec;
    if (row != nullptr && row->codec == format::record_codec::sb)
        return sb_record_codec;
    return nullptr;
}

} // namespace

int rws_block_char(std::string_view keyword, int unit, int &number, char &letter, int16_t *words, int capacity,
                   float *header, int16_t *array1, int capacity1, int16_t *array2, int capacity2, int &status)
{
    status = run_record(keyword, unit, number, letter, word_area(words, capacity), header_view(header),
                        word_area(array1, capacity1), word_area(array2, capacity2));
    return status;
}

int rws_block_unchanged(int number, char letter, const int16_t *words, int capacity, const float *header,
                        const int16_t *array1, int capacity1, const int16_t *array2, int capacity2, int &result)
{
    const const_word_area w(words, capacity);
    const const_word_area a1(array1, capacity1);
    const const_word_area a2(array2, capacity2);
    // The directory routine takes a writable array; find changes nothing.
    word_area lookup(const_cast<int16_t *>(words), capacity);
    int probe = number, block = 0, offset = 0;
    result = directory(RWS_DIR_FIND, probe, block, offset, lookup);
    if (result != 0)
        return result;
    result = 1;
    header_geometry g;
    if (!read_geometry(w, g) || header == nullptr)
        return result;
    const long long rec = is_block_mode(letter) ? g.nw : word_index(block, offset);
    const long long length = read_pair(w, rec);
    record_layout r;
    if (length < min_record_words || !w.holds(rec, length) || !read_layout(w, rec, length, r) ||
        r.header_words() > RWB_HEADER_VALUES || !a1.holds(0, r.lc) || !a2.holds(0, r.lp))
        return result;
    char code[format::code_chars] = {};
    const int16_t format_word = w.get(header::word_format_id);
    std::memcpy(code, &format_word, sizeof code);
    const std::string_view stored(code, sizeof code);
    const bool skip_next_and_type =
        format::find_any_case(stored) != nullptr && !format::find_any_case(stored)->compares_next_and_type;
    for (long long i = 0; i < r.header_words(); ++i) {
        if (skip_next_and_type && (i == next_word || i == type_word))
            continue;
        long long value = trunc_clamped(header[i], INT32_MIN, INT32_MAX);
        const int16_t expected = i == RWB_H_KVTNUMBER ? stored_number(static_cast<int>(value)) : wrap_to_word(value);
        if (w.get(rec + i) != expected)
            return result;
    }
    for (long long i = 0; i < r.lc; ++i) {
        if (w.get(rec + r.header_words() + i) != a1.get(i))
            return result;
    }
    for (long long i = 0; i < r.lp; ++i) {
        if (w.get(rec + r.header_words() + r.lc + i) != a2.get(i))
            return result;
    }
    result = 0;
    return result;
}

int be_record_access(std::string_view keyword, int unit, int &number, char &letter, int16_t *words, int capacity,
                     float *header, int16_t *contours, int contour_capacity, int16_t *work, int work_capacity,
                     int16_t *codes, float *x, float *y, int point_capacity, int &status)
{
    auto codec = [&](int direction, int &s) {
        return be_record_codec(direction, work, work_capacity, header, contours, contour_capacity, codes, x, y,
                               point_capacity, s);
    };
    return outline_access(keyword, unit, number, letter, words, capacity, header, contours, contour_capacity, work,
                          work_capacity, false, codec, status);
}

int tv_record_access(std::string_view keyword, int unit, int &number, char &letter, std::string_view format,
                     int16_t *words, int capacity, float *header, int16_t *contours, int contour_capacity,
                     int16_t *work, int work_capacity, int16_t *codes, float *x, float *y, int point_capacity,
                     int &status)
{
    const outline_codec chosen = tv_family_codec(format.substr(0, std::min<size_t>(format.size(), 2)));
    auto codec = [&](int direction, int &s) {
        s = RWS_BLOCK_OK;
        if (chosen == nullptr)
            return s;
        return chosen(direction, work, work_capacity, header, contours, contour_capacity, codes, x, y,
                      point_capacity, s);
    };
    return outline_access(keyword, unit, number, letter, words, capacity, header, contours, contour_capacity, work,
                          work_capacity, true, codec, status);
}

int sc_record_access(std::string &keyword, int unit, int &number, char &letter, int16_t *words, int capacity,
                     float *header, int16_t *contours, int contour_capacity, int16_t *work, int work_capacity,
                     rwb_word_view<int16_t> run_words, int run_capacity, rwb_word_view<int32_t> row_table,
                     int &status)
{
    const access_op op = access_op_of(keyword, false);
    status = RWS_BLOCK_OK;
    if (encodes_before(op) || op == access_op::write_all_rows) {
        if (sc_record_codec(RWS_ENCODE, work, work_capacity, header, contours, contour_capacity, run_words,
                            run_capacity, row_table, status, op == access_op::write_all_rows) != 0)
            return status;
    }
    if (op == access_op::write_all_rows)
        keyword = "write";
    rws_block_char(keyword, unit, number, letter, words, capacity, header, contours, contour_capacity, work,
                   work_capacity, status);
    if (status != RWS_BLOCK_OK)
        return status;
    if (op == access_op::read || op == access_op::over)
        sc_record_codec(RWS_DECODE, work, work_capacity, header, contours, contour_capacity, run_words, run_capacity,
                        row_table, status, false);
    return status;
}
