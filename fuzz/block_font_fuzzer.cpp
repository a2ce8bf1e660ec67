// Fuzz target: arbitrary bytes opened as a block font file, in memory and block by block, every
// character read, stepped through, rewritten and deleted or appended, the font compacted and
// written back, and the result opened again.
//
// Input: flag byte, then the file. Flag bits 0-2: format (be, tv, sc, ro, sb); bit 3: force
// block-by-block mode; bit 4: a small word area (compaction and the switch to block-by-block mode
// come early); bit 5: WWRF instead of WRITE for sc.
//
// Beyond the sanitizers: a write-back that gives 0 must keep every character that read with 0
// just before it, word for word, and every listed number must read the same each time it is looked
// up; the fuzzer is stopped otherwise.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_harness.h"
#include "glyphlib/blockfile/block_directory.h"
#include "glyphlib/blockfile/block_font_file.h"
#include "glyphlib/blockfile/block_record_access.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/font_units.h"

namespace {

constexpr int kUnit = 9;
// The work words as the font handle has them.
constexpr int kFontWords = 300000;
// Font words: eight blocks hold every input whole (inputs stay near the 4 KB seeds) and leave room
// to grow; the small area makes compaction and the switch to block-by-block mode come early.
constexpr int kImageWords = 8 * 2048;
constexpr int kSmallWords = 3 * 2048;
// Characters visited per input, and of them rewritten: enough to reach every path, few enough to
// keep runs fast (a rewrite in block-by-block mode replaces the whole file).
constexpr int kMaxCharacters = 8;
constexpr int kMaxRewrites = 3;
constexpr const char *kFormats[] = {"be", "tv", "sc", "ro", "sb"};

// A record as the record layer reads it: its header words and both arrays, by their own lengths.
struct stored_record {
    int number = 0;
    std::vector<float> header;
    std::vector<int16_t> array1;
    std::vector<int16_t> array2;
    bool operator==(const stored_record &o) const
    {
        return number == o.number && header == o.header && array1 == o.array1 && array2 == o.array2;
    }
};

struct state {
    std::vector<int16_t> words = std::vector<int16_t>(kFontWords);
    std::vector<int16_t> work = std::vector<int16_t>(kFontWords);
    // The arrays of the records read for the check.
    std::vector<float> header = std::vector<float>(RWB_HEADER_VALUES);
    std::vector<int16_t> array1 = std::vector<int16_t>(kFontWords);
    std::vector<int16_t> array2 = std::vector<int16_t>(kFontWords);
    rwb_buffer *buffer = rwb_new();
    std::string dir;
};

void remove_scratch();

state &shared()
{
    static state s;
    if (s.dir.empty()) {
        for (const char *base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/zen-block-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr) {
                s.dir = pattern;
                std::atexit(remove_scratch);
                break;
            }
        }
    }
    return s;
}

// The scratch directory goes with the process; every input's file is removed after its run.
void remove_scratch()
{
    rmdir(shared().dir.c_str());
}

// A length kept in two words, high * 2048 + low.
long long word_pair(const int16_t *words)
{
    return static_cast<long long>(static_cast<uint16_t>(words[0])) * RWS_BLOCK_WORDS + static_cast<uint16_t>(words[1]);
}

// The record of number as the record layer reads it; its status.
int read_stored(state &s, int unit, char &letter, int capacity, int number, stored_record &r)
{
    int status = 0;
    std::fill(s.header.begin(), s.header.end(), 0.0f);
    if (rws_block_char("READ", unit, number, letter, s.words.data(), capacity, s.header.data(), s.array1.data(),
                       kFontWords, s.array2.data(), kFontWords, status) != 0)
        return status;
    // A record that read is whole: its sections fit the arrays it was read into.
    const long long lc = word_pair(s.array1.data());
    const long long lp = word_pair(s.array2.data());
    if (lc > kFontWords || lp > kFontWords)
        zen_fuzz::fail("a record read with 0 has arrays longer than the arrays it was read into");
    r.number = number;
    r.header = s.header;
    r.array1.assign(s.array1.begin(), s.array1.begin() + lc);
    r.array2.assign(s.array2.begin(), s.array2.begin() + lp);
    return status;
}

// Every character of the open font whose record reads with 0, in number order.
std::vector<stored_record> readable_records(state &s, int unit, char &letter, int capacity)
{
    std::vector<stored_record> records;
    int key = RWS_DIR_BELOW_ALL;
    for (;;) {
        int block = 0, offset = 0, status = 0;
        if (rws_block_directory(RWS_DIR_NEXT, key, block, offset, s.words.data(), capacity, 0, status) != 0)
            break;
        stored_record r;
        if (read_stored(s, unit, letter, capacity, key, r) == 0)
            records.push_back(std::move(r));
    }
    return records;
}

// A number finds one record, however often and in whatever order it is looked up (a damaged directory
// may list it twice): reading every listed number twice gives the same status and record both times.
void lookups_agree(state &s, int unit, char &letter, int capacity, const std::vector<int> &numbers)
{
    std::vector<int> statuses;
    std::vector<stored_record> first;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < numbers.size(); ++i) {
            stored_record r;
            const int status = read_stored(s, unit, letter, capacity, numbers[i], r);
            if (pass == 0) {
                statuses.push_back(status);
                first.push_back(std::move(r));
            } else if (status != statuses[i] || (status == 0 && !(r == first[i]))) {
                zen_fuzz::fail("character " + std::to_string(numbers[i]) + " reads differently the second time");
            }
        }
    }
}

// Writes the font back; when that gives 0, the file opened again in the same mode must hold every
// record that read before, unchanged.
void write_back_keeping(state &s, const std::string &path, int unit, char &letter, int capacity)
{
    const std::vector<stored_record> before = readable_records(s, unit, letter, capacity);
    int status = 0;
    const int written = rws_block_file(RWS_BLOCK_MODE_WRITE_BACK, unit, "", s.words.data(), capacity, letter, status);
    (void)rws_block_file(RWS_BLOCK_MODE_CLOSE, unit, "", s.words.data(), capacity, letter, status);
    if (written != 0)
        return;
    // Block by block a record is read without the end position's bound: the same mode again.
    char again = letter == 'b' || letter == 'B' ? 'b' : ' ';
    std::memset(s.words.data(), 0, sizeof(int16_t) * static_cast<size_t>(capacity));
    if (rws_block_file(RWS_BLOCK_MODE_READ_ONLY, unit, path, s.words.data(), capacity, again, status) != 0) {
        if (!before.empty())
            zen_fuzz::fail("a font written back with 0 does not open again: status " + std::to_string(status));
        return;
    }
    const std::vector<stored_record> after = readable_records(s, unit, again, capacity);
    (void)rws_block_file(RWS_BLOCK_MODE_CLOSE, unit, "", s.words.data(), capacity, again, status);
    const auto by_number = [](const stored_record &a, const stored_record &b) { return a.number < b.number; };
    for (const stored_record &r : before) {
        const auto found = std::lower_bound(after.begin(), after.end(), r, by_number);
        if (found == after.end() || found->number != r.number)
            zen_fuzz::fail("character " + std::to_string(r.number) + " lost by a write-back that gave 0");
        if (!(*found == r))
            zen_fuzz::fail("character " + std::to_string(r.number) + " changed by a write-back that gave 0");
    }
}

// The number of directory entry k (counted from 0), or -1 when there is none.
int listed_number(const state &s, int capacity, int k)
{
    long long d = 1;
    for (int section = 0; section < 3; ++section) {
        if (d >= capacity)
            return -1;
        d += static_cast<uint16_t>(s.words[static_cast<size_t>(d)]);
    }
    if (d >= capacity)
        return -1;
    const long long entries = (static_cast<long long>(static_cast<uint16_t>(s.words[static_cast<size_t>(d)])) - 3) / 3;
    const long long at = d + 3 + 3 * static_cast<long long>(k);
    if (k >= entries || at >= capacity)
        return -1;
    const int stored = s.words[static_cast<size_t>(at)];
    return stored < 0 ? stored + 65535 : stored;
}

struct font_run {
    state &s;
    std::string format;
    int capacity;
    char letter = ' ';
    int status = 0;

    int access(const char *keyword, int &number)
    {
        rwb_buffer *b = s.buffer;
        if (format == "sc") {
            std::string k = keyword;
            return sc_record_access(k, kUnit, number, letter, s.words.data(), capacity, b->header.data(),
                                    b->contours.data(), b->contour_capacity, s.work.data(), kFontWords, b->run_words,
                                    b->run_word_capacity, b->row_table, status);
        }
        if (format == "be")
            return be_record_access(keyword, kUnit, number, letter, s.words.data(), capacity, b->header.data(),
                                    b->contours.data(), b->contour_capacity, s.work.data(), kFontWords,
                                    b->codes.data(), b->x.data(), b->y.data(), b->capacity, status);
        return tv_record_access(keyword, kUnit, number, letter, format, s.words.data(), capacity, b->header.data(),
                                b->contours.data(), b->contour_capacity, s.work.data(), kFontWords, b->codes.data(),
                                b->x.data(), b->y.data(), b->capacity, status);
    }
};

void exercise(state &s, const std::string &path, const std::string &format, int capacity, char forced, bool all_rows,
              bool writing)
{
    // memset: a plain loop over the words would be instrumented and dominate the run.
    std::memset(s.words.data(), 0, sizeof(int16_t) * static_cast<size_t>(capacity));
    font_run f{s, format, capacity};
    f.letter = forced;
    const int mode = writing ? RWS_BLOCK_MODE_OPEN : RWS_BLOCK_MODE_READ_ONLY;
    if (rws_block_file(mode, kUnit, path, s.words.data(), capacity, f.letter, f.status) != 0)
        return;
    rwb_buffer *b = s.buffer;
    std::vector<int> numbers;
    int number = -1;
    for (int i = 0; i < kMaxCharacters && f.access("next ", number) == 0; ++i) {
        numbers.push_back(number);
        if (!writing || i >= kMaxRewrites)
            continue;
        b->count = std::clamp(static_cast<int>(b->header[RWB_H_NUMDIGS]), 0, b->capacity);
        int again = number;
        (void)f.access(format == "sc" && all_rows ? "WWRF" : "write", again);
        again = number;
        (void)f.access("over", again);
    }
    number = -1;
    (void)f.access("prev ", number);
    for (int n : numbers) {
        int again = n;
        (void)f.access("read ", again);
    }
    // Every listed number, in directory order, as the font handle lists them.
    std::vector<int> listed;
    for (int k = 0; k < kMaxCharacters; ++k) {
        const int n = listed_number(s, capacity, k);
        if (n < 0)
            break;
        listed.push_back(n);
    }
    lookups_agree(s, kUnit, f.letter, capacity, listed);
    if (!writing) {
        (void)rws_block_file(RWS_BLOCK_MODE_CLOSE, kUnit, "", s.words.data(), capacity, f.letter, f.status);
        return;
    }
    if (!numbers.empty()) {
        int first = numbers.front();
        (void)f.access("del", first);
        int appended = 0;
        (void)f.access("app", appended);
    }
    if (f.letter == 's' || f.letter == 'S') {
        int status = 0;
        rws_block_compact(s.words.data(), capacity, status);
    }
    write_back_keeping(s, path, kUnit, f.letter, capacity);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    state &s = shared();
    if (s.dir.empty() || s.buffer == nullptr || rwb_alloc(s.buffer) != 0)
        return 0;
    const unsigned flags = data[0];
    const std::string format = kFormats[(flags & 7u) % 5];
    const std::string path = s.dir + "/font." + format;
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    } else {
        return 0;
    }
    const int capacity = (flags & 16u) != 0 ? kSmallWords : kImageWords;
    const char forced = (flags & 8u) != 0 ? 'b' : ' ';
    exercise(s, path, format, capacity, forced, (flags & 32u) != 0, true);
    // The rewritten file, read in the other mode.
    exercise(s, path, format, capacity, forced == 'b' ? ' ' : 'b', false, false);
    ::unlink(path.c_str());
    return 0;
}
