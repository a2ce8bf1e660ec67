// The block font file container: block transfers in either byte order, open, create, write-back
// through a temporary file, close, and the header of a new file.
#include "glyphlib/blockfile/block_font_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "glyphlib/blockfile/block_directory.h"
#include "glyphlib/blockfile/internal/block_layer_internal.h"
#include "glyphlib/byte_cursor.h"
#include "glyphlib/font_formats.h"

using namespace glyphlib;
using namespace glyphlib::block;

namespace {

// Words 3 to 49 of block 1 are text, two characters a word in reading order, never swapped.
constexpr long long text_first = header::word_file_name;
constexpr long long text_last = header::word_format_id;
// Section 1's length word (55), read with its bytes exchanged (0x3700), marks the other byte order.
constexpr int16_t section1_length = static_cast<int16_t>(header::section1_words);
constexpr int16_t section1_swapped = static_cast<int16_t>(section1_length << 8);
// Capacity below one block leaves no room for block 1.
constexpr int min_capacity = block_words;
// Header layout of a new file.
constexpr size_t base_name_chars = 10;
// The name field (base name, dot, format code) starts where FileName does and, at 14 characters,
// takes one word more: its last two characters stand in the first word of FontName. The words
// after it up to the format code are blanked.
constexpr size_t name_field_chars = 14;
constexpr long long word_name = header::word_file_name;
constexpr long long word_after_name = word_name + static_cast<long long>(name_field_chars / 2);
static_assert(word_after_name == header::word_font_name + 1);
constexpr int section2_short = 12;
constexpr int section2_long = 19;
constexpr int section3_length = 1;
constexpr int new_end_offset = 1024; // block 1 up to word 1023 belongs to the header area
// Formats whose section 2 carries seven more words.
constexpr std::array<const char *, 13> long_section2_formats = {"SC", "BI", "SN", "GS", "G1", "G2", "G3",
                                                               "G4", "G5", "VC", "VS", "V1", "VE"};
// Copying a file for a rewrite goes block by block.
constexpr size_t copy_chunk = block_bytes;
// Fallback date when the local time cannot be had.
constexpr int fallback_year = 1900;

// Opening for writing finds a font that another writer holds this many times in a row replaced
// under its name before it gives up; each time the other writer had just saved it.
constexpr int lock_attempts = 3;

// What a unit's font holds besides its open file: the working copy of a font written block by
// block, and the path of a created font that is not on disk yet.
struct unit_work {
    std::unique_ptr<file_replacement> working;
    std::string pending;
    bool damaged = false;
    // Words of the data area when the working copy's gaps were last measured.
    long long measured_data = 0;
};

unit_work *work_of(int unit)
{
    static std::array<unit_work, RWS_UNIT_COUNT> table;
    return rws_unit_valid(unit) ? &table[static_cast<size_t>(unit)] : nullptr;
}

void drop_work(int unit)
{
    if (unit_work *w = work_of(unit))
        *w = unit_work();
}

std::string directory_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

constexpr bool host_little_endian()
{
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
}

// Whether word i of block `block` is read and written in the machine's order.
bool native_word(int block, long long i, char letter)
{
    if (!is_swapped(letter))
        return true;
    return block == 1 && i >= text_first && i <= text_last;
}

bool file_exists(const std::string &path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

std::string trimmed_path(std::string_view path)
{
    while (!path.empty() && (path.back() == ' ' || path.back() == '\0'))
        path.remove_suffix(1);
    return std::string(path);
}

int16_t text_word(char a, char b)
{
    const char chars[2] = {a, b};
    int16_t w = 0;
    std::memcpy(&w, chars, sizeof w);
    return w;
}

void swap_range(word_area w, long long first, long long last)
{
    for (long long i = first; i <= last; ++i) {
        const auto u = static_cast<uint16_t>(w.get(i));
        w.set(i, wrap_to_word(((u & 0xFF) << 8) | (u >> 8)));
    }
}

// Reads the words of a file in file order, holding one block at a time.
class block_cursor {
public:
    block_cursor(std::FILE *file, char letter) : file_(file), letter_(letter) {}
    [[nodiscard]] bool get(long long index, int16_t &value)
    {
        const long long block = index / block_words + 1;
        if (block != block_) {
            block_ = 0;
            // A file may end inside a block: the words behind its end read as 0.
            if (index < 0 || block > INT32_MAX ||
                read_block_held(file_, static_cast<int>(block), word_area(words_.data(), block_words), 0, letter_) != 0)
                return false;
            block_ = block;
        }
        value = words_[static_cast<size_t>(index % block_words)];
        return true;
    }

private:
    std::FILE *file_;
    char letter_;
    long long block_ = 0;
    std::array<int16_t, block_words> words_{};
};

// What a font must pass to be opened for writing, beyond what a reader needs. A save puts its record
// behind the stored end and a write-back keeps the file only up to it, so every listed record must
// lie before the end and the file must hold the data up to it. A font opened only for reading reads
// what is intact.
[[nodiscard]] int check_for_writing(std::FILE *file, word_area words, const header_geometry &g, char letter)
{
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0 || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) < static_cast<unsigned long long>(g.end_index() + 1) * 2)
        return RWS_BLOCK_READ_FAILED;
    std::vector<long long> starts;
    for (long long k = 0; k < g.entries; ++k) {
        const long long e = entry_at(g, k);
        const int block = words.get(e + 1);
        const int offset = words.get(e + 2);
        if (block < 1 || offset < 1 || offset > block_words)
            return RWS_BLOCK_READ_FAILED;
        const long long at = word_index(block, offset);
        if (at < g.nw || at > g.end_index())
            return RWS_BLOCK_READ_FAILED;
        starts.push_back(at);
    }
    // A record whose length words disagree with its sections is damaged wherever the end lies; one
    // that is whole and runs past the end would be overwritten by the next save.
    std::sort(starts.begin(), starts.end());
    block_cursor in(file, letter);
    for (long long at : starts) {
        int16_t high = 0, low = 0;
        if (!in.get(at, high) || !in.get(at + 1, low))
            continue;
        const long long length =
            static_cast<long long>(static_cast<uint16_t>(high)) * block_words + static_cast<uint16_t>(low);
        if (at + length - 1 <= g.end_index())
            continue;
        record_layout r;
        if (layout_of([&](long long i, int16_t &value) { return in.get(at + i, value); }, length, r))
            return RWS_BLOCK_READ_FAILED;
    }
    return RWS_BLOCK_OK;
}

// Block by block the words array holds the header area (blocks 2 onward up to its length) and
// behind it the record last transferred, none yet.
[[nodiscard]] int read_header_area(std::FILE *file, word_area words, char letter)
{
    const long long nw = words.uget(header::word_header_length);
    if (static_cast<long long>(words.size) < nw)
        return RWS_BLOCK_CAPACITY;
    std::fill(words.data + nw, words.data + words.size, int16_t{0});
    const long long nb = (nw + block_words - 1) / block_words;
    for (long long b = 2; b <= nb; ++b) {
        const long long count = b < nb ? block_words : nw - block_words * (nb - 1);
        if (read_blocks(file, static_cast<int>(b), count, words, word_index(b, 1), letter) != 0)
            return RWS_BLOCK_READ_FAILED;
    }
    return RWS_BLOCK_OK;
}

// Whether a directory entry lists a record, within the data area, whose length words reach past the
// stored end of an image held whole.
bool runs_past_end(word_area words, const header_geometry &g)
{
    for (long long k = 0; k < g.entries; ++k) {
        const long long e = entry_at(g, k);
        const int block = words.get(e + 1);
        const int offset = words.get(e + 2);
        if (block < 1 || offset < 1 || offset > block_words)
            continue;
        const long long at = word_index(block, offset);
        if (at < g.nw || at > g.end_index())
            continue;
        if (at + 1 > g.end_index() || at + read_pair(words, at) - 1 > g.end_index())
            return true;
    }
    return false;
}

[[nodiscard]] int open_font(int mode, int unit, const std::string &path, word_area words, char &letter)
{
    if (path.empty() || path.size() > RWS_BLOCK_MAX_PATH || !file_exists(path))
        return RWS_BLOCK_NO_FILE;
    if (::access(path.c_str(), R_OK) != 0)
        return RWS_BLOCK_NO_ACCESS;
    const std::string real_path = real_path_of(path);
    if (real_path.empty())
        return RWS_BLOCK_NO_FILE;
    // Writing back replaces the file, so its directory must take the new one and the new one must
    // keep the file's owner and group; otherwise every write-back would fail.
    const bool writable = mode == RWS_BLOCK_MODE_OPEN;
    if (writable && (::access(real_path.c_str(), W_OK) != 0 || !replaceable(real_path)))
        return RWS_BLOCK_NO_ACCESS;
    rws_unit_file opened;
    for (int attempt = 0; attempt < lock_attempts && opened.file == nullptr; ++attempt) {
        opened.file.reset(std::fopen(real_path.c_str(), writable ? "r+b" : "rb"));
        if (opened.file == nullptr)
            return RWS_BLOCK_NO_FILE;
        if (!writable)
            break;
        // A font open for writing holds the writers' lock until it is closed.
        const writer_lock lock = lock_for_writing(opened.file.get(), real_path);
        if (lock == writer_lock::busy)
            return RWS_BLOCK_LOCKED;
        if (lock == writer_lock::moved)
            opened.file.reset();
    }
    if (opened.file == nullptr)
        return RWS_BLOCK_LOCKED;
    if (writable)
        remove_stale_temporaries(directory_of(real_path));
    opened.path = real_path;
    opened.writable = writable;
    std::FILE *file = opened.file.get();
    rws_unit_attach(unit, std::move(opened));

    // Block 1 as it stands tells the byte order; a file cut inside it still holds the header area
    // that the words it has tell of.
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0 || st.st_size < 0 || read_block_held(file, 1, words, 0, 's') != 0)
        return RWS_BLOCK_READ_FAILED;
    const long long file_words = static_cast<long long>(st.st_size / 2);
    const bool swapped = words.get(header::word_section1) == section1_swapped;
    if (swapped) {
        swap_range(words, 0, text_first - 1);
        swap_range(words, text_last + 1, block_words - 1);
    }
    long long d = 0;
    if (!find_directory(words, block_words, d))
        return RWS_BLOCK_READ_FAILED;
    const int end_block = words.get(d + 1);
    const int end_offset = words.get(d + 2);
    if (end_block < 1 || end_offset < 1 || end_offset > block_words)
        return RWS_BLOCK_READ_FAILED;

    // A font cut short before its stored end is read block by block, where each character reads as
    // far as the file holds its record; opened for writing, it is refused below.
    const bool forced_blocks = letter == 'b' || letter == 'B';
    const bool whole = static_cast<long long>(words.size) > static_cast<long long>(end_block) * block_words &&
                       !forced_blocks && file_words > word_index(end_block, end_offset);
    if (whole) {
        letter = swapped ? 'S' : 's';
        for (int b = 2; b <= end_block; ++b) {
            if (read_blocks(file, b, b < end_block ? block_words : end_offset, words, word_index(b, 1), letter) != 0)
                return RWS_BLOCK_READ_FAILED;
        }
    } else {
        letter = swapped ? 'B' : 'b';
        if (const int s = read_header_area(file, words, letter); s != 0)
            return s;
    }

    // Opened only for reading, a damaged font reads all the same: the characters whose records lie
    // elsewhere read as damaged, the others as they are. A font open for writing must pass, so that
    // no save can lose what the directory leads to.
    header_geometry g;
    if (!read_geometry(words, g) || file_words < g.nw)
        return RWS_BLOCK_READ_FAILED;
    mend_num_chars(words, g);
    if (writable)
        return check_for_writing(file, words, g, letter);
    // Held whole, the image ends at the stored end; a record listed before it that runs past it is
    // whole in the file all the same, and read block by block it reads as it is there.
    if (whole && runs_past_end(words, g)) {
        letter = swapped ? 'B' : 'b';
        std::fill(words.data + g.nw, words.data + words.size, int16_t{0});
    }
    return RWS_BLOCK_OK;
}

[[nodiscard]] int create_font(int unit, const std::string &path, char &letter)
{
    if (path.empty() || path.size() > RWS_BLOCK_MAX_PATH)
        return RWS_BLOCK_BAD_UNIT;
    // A file that exists, whatever it holds, is never taken over. The new font reaches the disk at
    // its first write-back, complete: a create killed before it leaves no empty file behind.
    struct stat there {};
    if (::lstat(path.c_str(), &there) == 0 || errno != ENOENT)
        return RWS_BLOCK_BAD_UNIT;
    if (real_path_of(directory_of(path)).empty())
        return RWS_BLOCK_BAD_UNIT;
    rws_unit_file created;
    created.path = path;
    created.writable = true;
    rws_unit_attach(unit, std::move(created));
    work_of(unit)->pending = path;
    letter = 's';
    return RWS_BLOCK_OK;
}

// Records lie in the data area of a font held whole with gaps between them (replaced and deleted
// characters); when the gaps outgrow the records, the write-back compacts the image first.
void compact_when_gaps_outgrow(word_area words)
{
    header_geometry g;
    if (!read_geometry(words, g) || g.entries == 0)
        return;
    long long live = 0;
    for (long long k = 0; k < g.entries; ++k) {
        const long long e = entry_at(g, k);
        live += read_pair(words, word_index(words.get(e + 1), words.get(e + 2)));
    }
    if (!gaps_outgrow(g.end_index() + 1 - g.nw, live))
        return;
    // A damaged font whose records overlap or overrun is refused by the compaction before anything
    // moves; it is written back as it stands.
    int status = 0;
    (void)rws_block_compact(words.data, static_cast<int>(std::min<size_t>(words.size, INT32_MAX)), status);
}

// Writes the words of a new file in rising order, one block at a time; words passed over are 0.
class block_sink {
public:
    block_sink(std::FILE *file, char letter) : file_(file), letter_(letter) {}
    [[nodiscard]] bool put(long long index, int16_t value)
    {
        while (block_ < index / block_words + 1) {
            if (!flush())
                return false;
        }
        words_[static_cast<size_t>(index % block_words)] = value;
        return true;
    }
    // Writes the block being filled.
    [[nodiscard]] bool flush()
    {
        int status = 0;
        if (block_ > INT32_MAX || block_write(file_, static_cast<int>(block_), words_.data(), letter_, status) != 0)
            return false;
        words_.fill(0);
        ++block_;
        return true;
    }

private:
    std::FILE *file_;
    char letter_;
    long long block_ = 1;
    std::array<int16_t, block_words> words_{};
};

// A record of the working copy: its directory entry, where it lies and how long it is.
struct stored_record {
    long long entry = 0;
    long long at = 0;
    long long length = 0;
    long long placed = 0;
};

// The records of the working copy in file order, each checked to lie whole in the data area and
// apart from the next; false when the directory or a record is damaged or cannot be read.
[[nodiscard]] bool records_in_file_order(block_cursor &in, word_area words, const header_geometry &g,
                                         std::vector<stored_record> &records)
{
    for (long long k = 0; k < g.entries; ++k) {
        const long long e = entry_at(g, k);
        const int block = words.get(e + 1);
        const int offset = words.get(e + 2);
        if (block < 1 || offset < 1 || offset > block_words)
            return false;
        records.push_back({k, word_index(block, offset), 0, 0});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const stored_record &a, const stored_record &b) { return a.at < b.at; });
    long long previous_end = g.nw;
    for (stored_record &r : records) {
        int16_t high = 0, low = 0;
        if (r.at < previous_end || !in.get(r.at, high) || !in.get(r.at + 1, low))
            return false;
        r.length = static_cast<long long>(static_cast<uint16_t>(high)) * block_words + static_cast<uint16_t>(low);
        if (r.length < min_record_words || r.at + r.length - 1 > g.end_index())
            return false;
        previous_end = r.at + r.length;
    }
    return true;
}

// Block by block, replaced and deleted records stay in the working copy as gaps. When they outgrow
// the records, the records are copied without gaps, in file order, into a fresh working copy that
// takes the old one's place, and the directory in memory follows; as the compaction of a font held
// whole does, the entries are sorted by stored number. A copy that fails leaves the old working copy
// and the directory as they were; a damaged font (records that overlap or overrun, or do not read)
// is left as it stands.
[[nodiscard]] int compact_working_copy(const rws_unit_file &original, unit_work &work, word_area words, char letter)
{
    header_geometry g;
    if (!read_geometry(words, g) || g.entries == 0)
        return RWS_BLOCK_OK;
    block_cursor in(work.working->file(), letter);
    std::vector<stored_record> records;
    if (!records_in_file_order(in, words, g, records))
        return RWS_BLOCK_OK;
    long long live = 0;
    for (const stored_record &r : records)
        live += r.length;
    if (!gaps_outgrow(g.end_index() + 1 - g.nw, live))
        return RWS_BLOCK_OK;

    // The new header area: entries at their new places, sorted by stored number (signed).
    long long target = g.nw + static_cast<long long>(entry_words);
    struct new_entry {
        int16_t stored = 0;
        int block = 0;
        int offset = 0;
    };
    std::vector<new_entry> entries(static_cast<size_t>(g.entries));
    for (stored_record &r : records) {
        r.placed = target;
        new_entry &e = entries[static_cast<size_t>(r.entry)];
        e.stored = words.get(entry_at(g, r.entry));
        position_of(target, e.block, e.offset);
        target += r.length;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const new_entry &a, const new_entry &b) { return a.stored < b.stored; });
    std::vector<int16_t> header(words.data, words.data + g.nw);
    const word_area h(header.data(), static_cast<long long>(header.size()));
    for (long long k = 0; k < g.entries; ++k) {
        const new_entry &e = entries[static_cast<size_t>(k)];
        h.set(entry_at(g, k), e.stored);
        h.set(entry_at(g, k) + 1, wrap_to_word(e.block));
        h.set(entry_at(g, k) + 2, wrap_to_word(e.offset));
    }
    int end_block = 0, end_offset = 0;
    position_of(target - 1, end_block, end_offset);
    h.set(g.d + 1, wrap_to_word(end_block));
    h.set(g.d + 2, wrap_to_word(end_offset));

    auto fresh = std::make_unique<file_replacement>();
    if (!fresh->begin(original.path, original.file.get()))
        return RWS_BLOCK_WRITE_FAILED;
    block_sink out(fresh->file(), letter);
    for (long long i = 0; i < g.nw; ++i) {
        if (!out.put(i, header[static_cast<size_t>(i)]))
            return RWS_BLOCK_WRITE_FAILED;
    }
    for (const stored_record &r : records) {
        for (long long i = 0; i < r.length; ++i) {
            int16_t value = 0;
            if (!in.get(r.at + i, value))
                return RWS_BLOCK_OK;
            if (!out.put(r.placed + i, value))
                return RWS_BLOCK_WRITE_FAILED;
        }
    }
    if (!out.flush() || std::fflush(fresh->file()) != 0)
        return RWS_BLOCK_WRITE_FAILED;
    std::copy(header.begin(), header.end(), words.data);
    work.working = std::move(fresh);
    work.measured_data = target - g.nw;
    return RWS_BLOCK_OK;
}

[[nodiscard]] int write_new(int unit, unit_work &work, word_area words, char letter)
{
    file_replacement fresh;
    if (!fresh.begin_new(work.pending))
        return RWS_BLOCK_WRITE_FAILED;
    if (const int s = write_back_blocks(fresh.file(), words, letter); s != 0)
        return s;
    if (fresh.commit_new() != file_replacement::result::done)
        return RWS_BLOCK_WRITE_FAILED;
    rws_unit_file created;
    created.file.reset(fresh.release());
    created.path = fresh.target();
    created.writable = true;
    rws_unit_attach(unit, std::move(created));
    work.pending.clear();
    return RWS_BLOCK_OK;
}

[[nodiscard]] int write_back(int unit, word_area words, char letter)
{
    unit_work *work = work_of(unit);
    if (work == nullptr)
        return RWS_BLOCK_BAD_UNIT;
    if (!is_block_mode(letter))
        compact_when_gaps_outgrow(words);
    if (!work->pending.empty())
        return write_new(unit, *work, words, letter);
    if (work->damaged)
        return RWS_BLOCK_WRITE_FAILED;
    rws_unit_file *original = rws_unit_open_file(unit);
    if (original == nullptr || !original->writable)
        return RWS_BLOCK_WRITE_FAILED;
    if (work->working != nullptr) {
        // The records are in the working copy already; the header area joins them there.
        if (const int s = compact_working_copy(*original, *work, words, letter); s != 0)
            return s;
        if (const int s = write_back_blocks(work->working->file(), words, letter); s != 0)
            return s;
        const file_replacement::result placed = work->working->commit();
        if (!file_replacement::placed(placed))
            return RWS_BLOCK_WRITE_FAILED;
        // Once renamed, the copy is the font even when its folder could not be synced: the font
        // goes on with it, and only the status says that a crash may still bring the old one back.
        original->file.reset(work->working->release());
        work->working.reset();
        return placed == file_replacement::result::done ? RWS_BLOCK_OK : RWS_BLOCK_WRITE_FAILED;
    }
    // A font held whole writes every block it has: the new file starts empty and ends with them.
    file_rewrite rewrite(unit);
    if (const int s = rewrite.begin(is_block_mode(letter)); s != 0)
        return s;
    if (const int s = write_back_blocks(rewrite.file(), words, letter); s != 0)
        return s;
    return rewrite.commit();
}

} // namespace

namespace glyphlib::block {

bool is_block_mode(char letter)
{
    return letter == 'b' || letter == 'B';
}

bool is_swapped(char letter)
{
    return letter == 'S' || letter == 'B';
}

int read_blocks(std::FILE *file, int block, long long count, word_area target, long long at, char letter)
{
    if (file == nullptr || block < 1 || count < 1 || count > block_words || !target.holds(at, count))
        return RWS_BLOCK_NO_ACCESS;
    std::array<uint8_t, block_bytes> bytes; // only the n bytes read are decoded
    const auto offset = static_cast<off_t>(block - 1) * static_cast<off_t>(block_bytes);
    const auto n = static_cast<size_t>(count) * 2;
    if (::fseeko(file, offset, SEEK_SET) != 0 || std::fread(bytes.data(), 1, n, file) != n)
        return RWS_BLOCK_NO_ACCESS;
    const byte_cursor in(static_cast<const uint8_t *>(bytes.data()), n);
    for (long long i = 0; i < count; ++i) {
        const bool little = native_word(block, i, letter) == host_little_endian();
        uint16_t u = 0;
        const bool ok = little ? in.get_u16le(static_cast<size_t>(2 * i), u) : in.get_u16be(static_cast<size_t>(2 * i), u);
        if (!ok)
            return RWS_BLOCK_NO_ACCESS;
        target.set(at + i, wrap_to_word(u));
    }
    return RWS_BLOCK_OK;
}

int read_block_held(std::FILE *file, int block, word_area target, long long at, char letter)
{
    // The end as the stream sees it, written words it still buffers included.
    if (file == nullptr || block < 1 || !target.holds(at, block_words) || ::fseeko(file, 0, SEEK_END) != 0)
        return RWS_BLOCK_READ_FAILED;
    const off_t size = ::ftello(file);
    if (size < 0)
        return RWS_BLOCK_READ_FAILED;
    const long long first = word_index(block, 1);
    const long long held = std::clamp<long long>(static_cast<long long>(size / 2) - first, 0, block_words);
    std::fill(target.data + at + held, target.data + at + block_words, int16_t{0});
    if (held > 0 && read_blocks(file, block, held, target, at, letter) != 0)
        return RWS_BLOCK_READ_FAILED;
    return RWS_BLOCK_OK;
}

int write_back_blocks(std::FILE *file, word_area words, char letter)
{
    header_geometry g;
    if (words.size < static_cast<size_t>(min_capacity) || !read_geometry(words, g))
        return RWS_BLOCK_READ_FAILED;
    mend_num_chars(words, g);
    int day = 0, month = 0, year = 0;
    today_date(day, month, year);
    words.set(header::word_change_date, wrap_to_word(day));
    words.set(header::word_change_date + 1, wrap_to_word(month));
    words.set(header::word_change_date + 2, wrap_to_word(year));

    const bool blocks = is_block_mode(letter);
    long long nb = 0;
    long long last_held = 0;
    if (blocks) {
        nb = (g.nw + block_words - 1) / block_words;
        last_held = g.nw - block_words * (nb - 1);
    } else {
        nb = g.end_block;
        last_held = g.end_offset;
        if (!words.holds(0, g.end_index() + 1))
            return RWS_BLOCK_CAPACITY;
    }

    // Blocks behind the data the stored header knows of go first, block 1 and the blocks it
    // describes last, so that the stored header never names data that is not there yet.
    std::array<int16_t, block_words> scratch{};
    const word_area scratch_words(scratch.data(), block_words);
    long long first = 1;
    if (read_blocks(file, 1, block_words, scratch_words, 0, letter) == 0) {
        long long d = 0;
        if (find_directory(scratch_words, block_words, d)) {
            first = static_cast<long long>(scratch_words.get(d + 1)) + 1;
            if (first > nb || first < 1)
                first = 1;
        }
    }
    int status = 0;
    for (long long b = first; b <= nb; ++b) {
        const long long held = b == nb ? last_held : block_words;
        scratch.fill(0);
        if (blocks && b == nb && held < block_words) {
            // The rest of the header's last block is record data that only the file holds.
            if (read_block_held(file, static_cast<int>(b), scratch_words, 0, letter) != 0)
                return RWS_BLOCK_READ_FAILED;
        }
        for (long long i = 0; i < held; ++i)
            scratch[static_cast<size_t>(i)] = words.get(word_index(b, 1) + i);
        if (block_write(file, static_cast<int>(b), scratch.data(), letter, status) != 0)
            return RWS_BLOCK_WRITE_FAILED;
    }
    for (long long b = 1; b < first; ++b) {
        for (long long i = 0; i < block_words; ++i)
            scratch[static_cast<size_t>(i)] = words.get(word_index(b, 1) + i);
        if (block_write(file, static_cast<int>(b), scratch.data(), letter, status) != 0)
            return RWS_BLOCK_WRITE_FAILED;
    }
    return RWS_BLOCK_OK;
}

int file_rewrite::begin(bool copy)
{
    rws_unit_file *original = rws_unit_open_file(unit_);
    if (original == nullptr || !original->writable)
        return RWS_BLOCK_WRITE_FAILED;
    if (!replacement_.begin(original->path, original->file.get()))
        return RWS_BLOCK_WRITE_FAILED;
    if (!copy)
        return RWS_BLOCK_OK;
    std::FILE *from = original->file.get();
    if (std::fflush(from) != 0 || ::fseeko(from, 0, SEEK_SET) != 0)
        return RWS_BLOCK_WRITE_FAILED;
    // Left uninitialised: every byte written out has been read in first.
    std::array<char, copy_chunk> chunk;
    for (;;) {
        const size_t n = std::fread(chunk.data(), 1, copy_chunk, from);
        if (n > 0 && std::fwrite(chunk.data(), 1, n, replacement_.file()) != n)
            return RWS_BLOCK_WRITE_FAILED;
        if (n < copy_chunk)
            break;
    }
    if (std::ferror(from) != 0)
        return RWS_BLOCK_WRITE_FAILED;
    return RWS_BLOCK_OK;
}

int file_rewrite::commit()
{
    rws_unit_file *original = rws_unit_open_file(unit_);
    if (original == nullptr || replacement_.file() == nullptr)
        return RWS_BLOCK_WRITE_FAILED;
    const file_replacement::result placed = replacement_.commit();
    if (!file_replacement::placed(placed))
        return RWS_BLOCK_WRITE_FAILED;
    // The copy's stream is the file now at the path; the old stream still reads the replaced file.
    original->file.reset(replacement_.release());
    return placed == file_replacement::result::done ? RWS_BLOCK_OK : RWS_BLOCK_WRITE_FAILED;
}

int working_file(int unit, std::FILE *&file)
{
    file = nullptr;
    unit_work *work = work_of(unit);
    if (work == nullptr || work->damaged || !work->pending.empty())
        return RWS_BLOCK_WRITE_FAILED;
    if (work->working == nullptr) {
        rws_unit_file *original = rws_unit_open_file(unit);
        if (original == nullptr || !original->writable)
            return RWS_BLOCK_WRITE_FAILED;
        auto copy = std::make_unique<file_replacement>();
        if (!copy->begin(original->path, original->file.get()))
            return RWS_BLOCK_WRITE_FAILED;
        std::FILE *from = original->file.get();
        if (std::fflush(from) != 0 || ::fseeko(from, 0, SEEK_SET) != 0)
            return RWS_BLOCK_WRITE_FAILED;
        std::array<char, copy_chunk> chunk; // every byte written out has been read in first
        for (;;) {
            const size_t n = std::fread(chunk.data(), 1, copy_chunk, from);
            if (n > 0 && std::fwrite(chunk.data(), 1, n, copy->file()) != n)
                return RWS_BLOCK_WRITE_FAILED;
            if (n < copy_chunk)
                break;
        }
        if (std::ferror(from) != 0 || std::fflush(copy->file()) != 0)
            return RWS_BLOCK_WRITE_FAILED;
        work->working = std::move(copy);
    }
    file = work->working->file();
    return RWS_BLOCK_OK;
}

void tidy_working_copy(int unit, word_area words, char letter)
{
    unit_work *work = work_of(unit);
    const rws_unit_file *original = rws_unit_open_file(unit);
    header_geometry g;
    if (work == nullptr || work->working == nullptr || work->damaged || original == nullptr ||
        !read_geometry(words, g))
        return;
    const long long data = g.end_index() + 1 - g.nw;
    if (data <= 2 * (work->measured_data + block_words))
        return;
    work->measured_data = data;
    // A copy that fails leaves the working copy as it was: the write that called stands.
    (void)compact_working_copy(*original, *work, words, letter);
}

void working_copy_damaged(int unit)
{
    if (unit_work *work = work_of(unit))
        work->damaged = true;
}

std::FILE *unit_data_file(int unit)
{
    if (unit_work *work = work_of(unit); work != nullptr && work->working != nullptr)
        return work->working->file();
    rws_unit_file *f = rws_unit_open_file(unit);
    return f == nullptr ? nullptr : f->file.get();
}

} // namespace glyphlib::block

int block_read(std::FILE *file, int block, int count, int16_t *target, char letter, int &status)
{
    status = read_blocks(file, block, count, word_area(target, count), 0, letter);
    return status;
}

int block_write(std::FILE *file, int block, const int16_t *source, char letter, int &status)
{
    status = RWS_BLOCK_OK;
    if (file == nullptr || source == nullptr || block < 1) {
        status = RWS_BLOCK_NO_ACCESS;
        return status;
    }
    // The swapped bytes go to a copy; the caller's words keep their order.
    std::array<uint8_t, block_bytes> bytes{};
    byte_cursor out(bytes.data(), bytes.size());
    for (long long i = 0; i < block_words; ++i) {
        const auto u = static_cast<uint16_t>(source[i]);
        const bool little = native_word(block, i, letter) == host_little_endian();
        const auto at = static_cast<size_t>(2 * i);
        if (!(little ? out.put_u16le(at, u) : out.put_u16be(at, u))) {
            status = RWS_BLOCK_NO_ACCESS;
            return status;
        }
    }
    const auto offset = static_cast<off_t>(block - 1) * static_cast<off_t>(block_bytes);
    if (::fseeko(file, offset, SEEK_SET) != 0 || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        status = RWS_BLOCK_NO_ACCESS;
    return status;
}

void swap_words(int n, int16_t *words)
{
    if (words != nullptr && n > 0)
        swap_range(word_area(words, n), 0, n - 1);
}

void copy_words(const int16_t *source, int n, int16_t *target)
{
    if (source == nullptr || target == nullptr || n == 0)
        return;
    const auto count = static_cast<size_t>(n < 0 ? -static_cast<long long>(n) : n);
    if (n > 0)
        std::copy(source, source + count, target);
    else
        std::copy_backward(source, source + count, target + count);
}

void today_date(int &day, int &month, int &year)
{
    day = 1;
    month = 1;
    year = fallback_year;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || ::localtime_r(&now, &local) == nullptr)
        return;
    day = local.tm_mday;
    month = local.tm_mon + 1;
    year = local.tm_year + fallback_year;
}

int rws_block_new_header(int16_t *words, int capacity, std::string_view base_name, std::string_view format)
{
    const word_area w(words, capacity);
    if (w.size < static_cast<size_t>(block_words))
        return RWS_BLOCK_CAPACITY;
    std::string base(base_name.substr(0, std::min(base_name.size(), base_name_chars)));
    base.resize(base_name_chars, ' ');
    std::string code(format.substr(0, std::min(format.size(), format::code_chars)));
    code.resize(format::code_chars, ' ');
    std::string field;
    for (char c : base + "." + code + " ") {
        if (c != ' ')
            field += c;
    }
    field.resize(name_field_chars, ' ');

    std::string upper = code;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool long_section = std::any_of(long_section2_formats.begin(), long_section2_formats.end(),
                                          [&](const char *f) { return upper == f; });
    const int l2 = long_section ? section2_long : section2_short;
    const long long d = 1 + section1_length + l2 + section3_length;
    const long long nw = d + static_cast<long long>(directory_head);

    std::fill(words, words + block_words, int16_t{0});
    w.set(header::word_header_length, wrap_to_word(nw));
    w.set(header::word_section1, section1_length);
    for (size_t i = 0; i < name_field_chars / 2; ++i)
        w.set(word_name + static_cast<long long>(i), text_word(field[2 * i], field[2 * i + 1]));
    for (long long i = word_after_name; i < header::word_format_id; ++i)
        w.set(i, text_word(' ', ' '));
    w.set(header::word_format_id, text_word(code[0], code[1]));
    int day = 0, month = 0, year = 0;
    today_date(day, month, year);
    for (long long at : {header::word_creation_date, header::word_change_date}) {
        w.set(at, wrap_to_word(day));
        w.set(at + 1, wrap_to_word(month));
        w.set(at + 2, wrap_to_word(year));
    }
    w.set(header::word_section2, wrap_to_word(l2));
    w.set(header::word_font_type, 1);
    w.set(header::word_section2 + l2, section3_length);
    w.set(d, static_cast<int16_t>(directory_head));
    w.set(d + 1, 1);
    w.set(d + 2, new_end_offset);
    return RWS_BLOCK_OK;
}

int rws_block_file(int mode, int unit, std::string_view path, int16_t *words, int capacity, char &letter,
                   int &status)
{
    status = RWS_BLOCK_OK;
    if (!rws_unit_valid(unit)) {
        status = RWS_BLOCK_BAD_UNIT;
        return status;
    }
    if (capacity < min_capacity || words == nullptr) {
        status = RWS_BLOCK_CAPACITY;
        return status;
    }
    const word_area w(words, capacity);
    switch (mode) {
    case RWS_BLOCK_MODE_OPEN:
    case RWS_BLOCK_MODE_READ_ONLY:
        drop_work(unit);
        status = open_font(mode, unit, trimmed_path(path), w, letter);
        // A failed open keeps nothing under the unit.
        if (status != RWS_BLOCK_OK)
            rws_unit_release(unit);
        break;
    case RWS_BLOCK_MODE_CREATE:
        drop_work(unit);
        status = create_font(unit, trimmed_path(path), letter);
        break;
    case RWS_BLOCK_MODE_WRITE_BACK:
        status = write_back(unit, w, letter);
        break;
    case RWS_BLOCK_MODE_CLOSE:
        // Closing does not write back: a working copy and a created font not yet written go.
        drop_work(unit);
        rws_unit_release(unit);
        break;
    default: {
        const std::string p = trimmed_path(path);
        status = !p.empty() && p.size() <= RWS_BLOCK_MAX_PATH && file_exists(p) && ::access(p.c_str(), R_OK) != 0
                     ? RWS_BLOCK_NO_ACCESS
                     : RWS_BLOCK_NO_FILE;
        break;
    }
    }
    return status;
}
