// Block fonts whose header area is damaged: a stored end before the end of a record or beyond the
// file, a NumChars that disagrees with the directory, entries sharing the last record, numbers
// outside 0..65534, and every header word mutated in both modes followed by a save, a write-back
// and a reopen.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <ostream>
#include <utility>

#include "tests/glyphlib/blockfile/block_font_fixture.h"

using namespace block_test;

namespace {

// Header words of a be font made by the library: NumChars, the directory length, the end position
// and the first entry.
constexpr size_t kNumCharsWord = 58;
constexpr size_t kDirectoryWord = 69;
constexpr size_t kEndBlockWord = 70;
constexpr size_t kEndOffsetWord = 71;
constexpr size_t kFirstEntryWord = 72;
// Fonts whose data ends in block 146 or earlier are held whole in the font handle's word area.
constexpr int kLastBlockHeldWhole = 146;

const char kModes[] = {' ', 'b'};

const char *mode_name(char forced)
{
    return forced == 'b' ? "block by block" : "held whole";
}

// An open polyline of `points` points whose coordinates depend on n.
BufferPtr outline(int n, int points)
{
    std::vector<TestPoint> pts;
    for (int i = 0; i < points; ++i)
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR), static_cast<float>(3 * i + n % 11),
                       static_cast<float>((i * 7 + n) % 300)});
    return make_buffer(pts, 400 + n % 97);
}

std::vector<uint8_t> with_word(std::vector<uint8_t> bytes, size_t word, int16_t value)
{
    std::memcpy(&bytes[2 * word], &value, 2);
    return bytes;
}

long long word_of(int block, int offset)
{
    return static_cast<long long>(block - 1) * 2048 + offset - 1;
}

// A be font written back at path, its characters given as (number, points), and what each reads as.
struct built_font {
    std::vector<uint8_t> bytes;
    std::map<int, character_reading> readings;
};

built_font build(const std::string &path, const std::vector<std::pair<int, int>> &characters)
{
    built_font built;
    font f("be");
    EXPECT_EQ(f.create(path), 0);
    for (const auto &[n, points] : characters) {
        BufferPtr g = outline(n, points);
        EXPECT_EQ(f.write(n, g.get()), 0) << n;
    }
    for (const auto &c : characters)
        built.readings[c.first] = reading_of(f, c.first);
    EXPECT_EQ(f.write_back(), 0);
    f.close();
    built.bytes = file_bytes(path);
    return built;
}

// What every character of `numbers` reads as in a read-only open of path; the open's status first.
std::pair<int, std::map<int, character_reading>> read_only(const std::string &path, char forced,
                                                          const std::map<int, character_reading> &numbers)
{
    font f("be");
    std::pair<int, std::map<int, character_reading>> result;
    result.first = f.open(path, RWS_BLOCK_MODE_READ_ONLY, forced);
    if (result.first == 0) {
        for (const auto &entry : numbers)
            result.second[entry.first] = reading_of(f, entry.first);
    }
    return result;
}

// A stored end before the end of the last record: a save would go where that record's last words
// lie, and a write-back held whole would keep the file only up to the end. Opened for writing, the
// font is refused; opened only for reading, in either mode, every character reads as it is in the
// file, the last one too.
TEST(DamagedEnd, StoredEndBeforeTheEndOfARecordIsRefusedForWriting)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    const built_font good = build(path, {{1003, 700}, {1005, 700}, {1007, 700}, {1009, 700}});
    const int end_block = word_at(good.bytes, kEndBlockWord);
    const int end_offset = word_at(good.bytes, kEndOffsetWord);
    const long long end = word_of(end_block, end_offset);
    const long long last_record = word_of(word_at(good.bytes, kFirstEntryWord + 3 * 3 + 1),
                                          word_at(good.bytes, kFirstEntryWord + 3 * 3 + 2));
    ASSERT_GT(end - last_record, 1000) << "the last record is longer than the largest cut";
    const std::pair<const char *, long long> lowered[] = {
        {"by_1", 1}, {"by_4", 4}, {"by_1000", 1000}, {"to_the_records_first_word", end - last_record}};
    // The file as written (whole blocks), and ending right behind the last record, inside a block.
    const size_t record_end = static_cast<size_t>(2 * (end + 1));
    ASSERT_NE(record_end % 4096, 0u);
    for (const bool file_cut : {false, true}) {
        for (const auto &[name, by] : lowered) {
            std::vector<uint8_t> bytes = good.bytes;
            if (file_cut)
                bytes.resize(record_end);
            const long long cut = end - by;
            bytes = with_word(bytes, kEndBlockWord, static_cast<int16_t>(cut / 2048 + 1));
            bytes = with_word(bytes, kEndOffsetWord, static_cast<int16_t>(cut % 2048 + 1));
            put_file(path, bytes);
            for (char forced : kModes) {
                SCOPED_TRACE(std::string(name) + (file_cut ? ", the file cut behind the record, " : ", ") +
                             mode_name(forced));
                {
                    font w("be");
                    EXPECT_EQ(w.open(path, RWS_BLOCK_MODE_OPEN, forced), RWS_BLOCK_READ_FAILED);
                    EXPECT_FALSE(rws_unit_taken(w.unit));
                }
                const auto [status, readings] = read_only(path, forced, good.readings);
                ASSERT_EQ(status, 0);
                for (const auto &[n, want] : good.readings)
                    EXPECT_EQ(readings.at(n), want) << n;
                EXPECT_EQ(file_bytes(path), bytes);
            }
        }
    }
}

// An end block beyond the file: a save would have to read the end block back, a write-back would
// write up to it. Refused for writing; opened only for reading, in either mode, the font reads.
TEST(DamagedEnd, EndBeyondTheFileIsRefusedForWriting)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    const built_font good = build(path, {{0, 20}, {1, 30}, {2, 40}, {65, 50}, {300, 60}, {65534, 70}});
    ASSERT_EQ(good.bytes.size(), 4096u);
    for (int end_block : {2, kLastBlockHeldWhole, kLastBlockHeldWhole + 1, 2560, 32767}) {
        const std::vector<uint8_t> bytes = with_word(good.bytes, kEndBlockWord, static_cast<int16_t>(end_block));
        put_file(path, bytes);
        for (char forced : kModes) {
            SCOPED_TRACE(std::to_string(end_block) + ", " + mode_name(forced));
            {
                font w("be");
                EXPECT_EQ(w.open(path, RWS_BLOCK_MODE_OPEN, forced), RWS_BLOCK_READ_FAILED);
            }
            const auto [status, readings] = read_only(path, forced, good.readings);
            ASSERT_EQ(status, 0);
            for (const auto &[n, want] : good.readings)
                EXPECT_EQ(readings.at(n), want) << n;
            EXPECT_EQ(file_bytes(path), bytes);
        }
    }
}

// A font cut short: opened for writing it is refused and left as it was; opened only for reading,
// in either mode, every character whose record ends before the cut reads as before and every
// other one reads as damaged. Cuts at block boundaries, inside blocks (an odd byte count too), at
// the end of a record and one word before it, inside block 1 behind the header area, and inside
// the header area, which leaves nothing to open.
TEST(CutShort, EveryCutReadsTheIntactCharactersInBothModes)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    std::vector<std::pair<int, int>> characters;
    for (int i = 0; i < 65; ++i)
        characters.push_back({32 + i, 20 + (i * 37) % 90});
    const built_font good = build(path, characters);
    const size_t header_bytes = 2 * static_cast<size_t>(word_at(good.bytes, 0));
    const size_t end_bytes =
        2 * static_cast<size_t>(word_of(word_at(good.bytes, kEndBlockWord), word_at(good.bytes, kEndOffsetWord)) + 1);
    // Where each character's record ends in the file, in bytes.
    std::map<int, size_t> record_end;
    for (size_t k = 0; k < characters.size(); ++k) {
        const size_t entry = kFirstEntryWord + 3 * k;
        const long long at = word_of(word_at(good.bytes, entry + 1), word_at(good.bytes, entry + 2));
        const long long length = 2048LL * word_at(good.bytes, static_cast<size_t>(at)) +
                                 word_at(good.bytes, static_cast<size_t>(at) + 1);
        const int n = word_at(good.bytes, entry);
        record_end[n] = static_cast<size_t>(2 * (at + length));
    }
    ASSERT_GT(good.bytes.size(), 16384u + 4096u);
    std::vector<size_t> cuts = {header_bytes - 2, header_bytes, 3001, 4096, 8192, 10000, 10001, 16384,
                                good.bytes.size() - 4096, good.bytes.size() - 1};
    for (int n : {40, 70, 96})
        cuts.insert(cuts.end(), {record_end[n], record_end[n] - 2});
    for (size_t cut : cuts) {
        const std::vector<uint8_t> bytes(good.bytes.begin(), good.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        put_file(path, bytes);
        int intact_whole = -1;
        for (char forced : kModes) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + ", " + mode_name(forced));
            {
                // Cut behind the stored end, the font has lost nothing.
                font w("be");
                const int opened = w.open(path, RWS_BLOCK_MODE_OPEN, forced);
                EXPECT_EQ(opened, cut < end_bytes ? RWS_BLOCK_READ_FAILED : 0);
                EXPECT_EQ(rws_unit_taken(w.unit), opened == 0);
            }
            const auto [status, readings] = read_only(path, forced, good.readings);
            if (cut < header_bytes) {
                EXPECT_EQ(status, RWS_BLOCK_READ_FAILED);
                continue;
            }
            ASSERT_EQ(status, 0);
            int intact = 0;
            for (const auto &[n, want] : good.readings) {
                if (record_end[n] <= cut) {
                    EXPECT_EQ(readings.at(n), want) << n;
                    ++intact;
                } else {
                    EXPECT_EQ(readings.at(n).status, RWS_BLOCK_READ_FAILED) << n;
                }
            }
            if (forced == 'b') {
                EXPECT_EQ(intact, intact_whole);
            }
            intact_whole = intact;
            EXPECT_EQ(file_bytes(path), bytes);
        }
    }
}

// NumChars repeats the directory's count. One that disagrees (damaged, or written whole from values
// read before characters were added) is mended from the directory at the open and at every
// write-back, so the count a caller reads and a save keeps up is the directory's.
TEST(NumChars, DisagreeingCountIsMendedFromTheDirectory)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    const built_font good = build(path, {{0, 20}, {1, 30}, {2, 40}, {65, 50}, {300, 60}, {65534, 70}});
    ASSERT_EQ(word_at(good.bytes, kNumCharsWord), 6);
    for (int16_t stored : {int16_t{0}, int16_t{5}, int16_t{7}, int16_t{1000}, int16_t{-1}, int16_t{32767}}) {
        for (char forced : kModes) {
            SCOPED_TRACE(std::to_string(stored) + ", " + mode_name(forced));
            put_file(path, with_word(good.bytes, kNumCharsWord, stored));
            {
                font r("be");
                ASSERT_EQ(r.open(path, RWS_BLOCK_MODE_READ_ONLY, forced), 0);
                EXPECT_EQ(r.words[kNumCharsWord], 6);
            }
            font f("be");
            ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, forced), 0);
            EXPECT_EQ(f.words[kNumCharsWord], 6);
            BufferPtr g = outline(5000, 80);
            ASSERT_EQ(f.write(5000, g.get()), 0);
            EXPECT_EQ(f.words[kNumCharsWord], 7);
            ASSERT_EQ(f.write_back(), 0);
            EXPECT_EQ(word_at(file_bytes(path), kNumCharsWord), 7);
            // A header written whole from values read before the save brings the old count back.
            f.words[kNumCharsWord] = 6;
            ASSERT_EQ(f.write_back(), 0);
            f.close();
            EXPECT_EQ(word_at(file_bytes(path), kNumCharsWord), 7);
            const auto [status, readings] = read_only(path, forced, good.readings);
            ASSERT_EQ(status, 0);
            for (const auto &[n, want] : good.readings)
                EXPECT_EQ(readings.at(n), want) << n;
        }
    }
}

// A number outside 0..65534 names no character the font can hold: reading, saving or deleting it
// finds none (18, as any character that is not there), and nothing changes.
TEST(Numbers, OutsideTheRangeAreNotThere)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    const built_font good = build(path, {{0, 20}, {300, 30}, {65534, 40}});
    for (char forced : kModes) {
        SCOPED_TRACE(mode_name(forced));
        font f("be");
        ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, forced), 0);
        const std::vector<int16_t> before = f.words;
        BufferPtr back = make_buffer();
        EXPECT_EQ(f.read(1234, back.get()), RWS_BLOCK_NOT_FOUND) << "absent";
        for (int bad : {-1, -5, 65535, 65536, 70000, INT_MAX, INT_MIN}) {
            SCOPED_TRACE(bad);
            for (const char *keyword : {"read ", "READ", "get"}) {
                BufferPtr b = make_buffer();
                EXPECT_EQ(f.read(bad, b.get(), keyword), RWS_BLOCK_NOT_FOUND) << keyword;
            }
            for (const char *keyword : {"write", "NEW", "OVER", "put"}) {
                BufferPtr g = outline(7, 30);
                EXPECT_EQ(f.write(bad, g.get(), keyword), RWS_BLOCK_NOT_FOUND) << keyword;
            }
            BufferPtr none = make_buffer();
            int number = bad;
            EXPECT_EQ(f.access("DEL", number, none.get()), RWS_BLOCK_NOT_FOUND);
        }
        EXPECT_TRUE(f.words == before);
        for (const auto &[n, want] : good.readings)
            EXPECT_EQ(reading_of(f, n), want) << n;
    }
}

// A damaged directory that lists the last record under a second number too: saving that number
// again must not put its record in the place of the last one, which another character reads.
TEST(DamagedFiles, ASecondEntryOnTheLastRecordIsNotWrittenInPlace)
{
    for (char forced : kModes) {
        SCOPED_TRACE(mode_name(forced));
        temp_dir dir;
        const std::string path = dir.file("abc.be");
        built_font good = build(path, {{31, 40}, {33, 50}, {38, 60}});
        {
            font f("be");
            ASSERT_EQ(f.open(path), 0);
            int number = 38, block = 0, offset = 0;
            ASSERT_EQ(f.dir(RWS_DIR_FIND, number, block, offset), 0);
            number = 33;
            ASSERT_EQ(f.dir(RWS_DIR_ENTER, number, block, offset), 0);
            ASSERT_EQ(f.write_back(), 0);
        }
        font f("be");
        ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, forced), 0);
        EXPECT_EQ(reading_of(f, 33).status, RWS_BLOCK_READ_FAILED) << "the record is 38's";
        BufferPtr g = outline(33, 60);
        ASSERT_EQ(f.write(33, g.get()), 0);
        ASSERT_EQ(f.write_back(), 0);
        const character_reading saved = reading_of(f, 33);
        ASSERT_EQ(saved.status, 0);
        f.close();
        for (char reading : kModes) {
            font back("be");
            ASSERT_EQ(back.open(path, RWS_BLOCK_MODE_READ_ONLY, reading), 0);
            EXPECT_EQ(reading_of(back, 38), good.readings[38]) << mode_name(reading);
            EXPECT_EQ(reading_of(back, 31), good.readings[31]) << mode_name(reading);
            EXPECT_EQ(reading_of(back, 33), saved) << mode_name(reading);
        }
    }
}

// Every word of the header area mutated, in both modes: a font accepted for writing takes a save of
// a new character and of the character stored last, and a write-back; after a reopen, every
// character that read intact before reads the same in the same mode, and the saved ones read as
// saved. A font refused for writing leaves the file as it was.
struct mutation_group {
    const char *name;
    size_t first;
    size_t last; // inclusive; past the header area means up to its end
};

void PrintTo(const mutation_group &group, std::ostream *out)
{
    *out << group.name;
}

class HeaderMutation : public ::testing::TestWithParam<mutation_group> {};

// The text, date and metric words (3 to 55, 57, 59 to 67) mean nothing to the layer: the first and
// last of each field stand for the rest. The entries are alike too: the first, one in the middle
// and the last stand for the rest (the last record is the last entry's).
bool meaningless(size_t word)
{
    return (word >= 3 && word <= 55) || word == 57 || (word >= 59 && word <= 67);
}
bool mutated(size_t word)
{
    if (word >= kFirstEntryWord) {
        const size_t entry = (word - kFirstEntryWord) / 3;
        return entry == 0 || entry == 5 || entry == 7;
    }
    if (!meaningless(word))
        return true;
    for (size_t first_or_last : {3, 8, 9, 48, 49, 50, 53, 55, 57, 59, 67}) {
        if (word == first_or_last)
            return true;
    }
    return false;
}

// Values for one word: the edges of a 16-bit word, small steps from its value, and far beyond.
std::vector<int16_t> values_for(size_t word, int16_t value)
{
    if (meaningless(word))
        return {0, -1, 32767};
    std::vector<int16_t> values = {0, 1, -1, 2, 32767, -32768, 2560, 146, 147};
    for (int step : {-1000, -4, -1, 1, 4, 1000}) {
        const int v = value + step;
        if (v >= INT16_MIN && v <= INT16_MAX)
            values.push_back(static_cast<int16_t>(v));
    }
    return values;
}

TEST_P(HeaderMutation, AcceptedFontsTakeASaveAndKeepEveryIntactCharacter)
{
    const mutation_group group = GetParam();
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    // Records of different lengths, some across block boundaries; the last written is 40000.
    const built_font good = build(path, {{0, 100}, {65, 400}, {32767, 60}, {32768, 300}, {300, 40},
                                         {65534, 200}, {1, 20}, {40000, 250}});
    const size_t header_words = static_cast<size_t>(word_at(good.bytes, 0));
    ASSERT_EQ(header_words, kDirectoryWord + 3 + 3 * 8);
    ASSERT_GT(good.bytes.size(), 4096u) << "records cross blocks";
    const int last_written = 40000;
    const BufferPtr fresh = outline(5000, 90);
    const BufferPtr replaced = outline(last_written + 1, 650);
    character_reading saved_fresh, saved_replaced;
    int accepted = 0;
    int refused = 0;
    for (size_t word = group.first; word <= group.last && word < header_words; ++word) {
        if (!mutated(word))
            continue;
        for (int16_t value : values_for(word, static_cast<int16_t>(word_at(good.bytes, word)))) {
            if (value == word_at(good.bytes, word))
                continue;
            const std::vector<uint8_t> bytes = with_word(good.bytes, word, value);
            put_file(path, bytes);
            std::map<char, std::map<int, character_reading>> before;
            std::map<char, int> opened_for_reading;
            for (char reading : kModes) {
                auto [status, readings] = read_only(path, reading, good.readings);
                opened_for_reading[reading] = status;
                if (status == 0)
                    before[reading] = std::move(readings);
            }
            // Read only, a font reads the same held whole and block by block: what is intact in
            // either is intact in both.
            EXPECT_EQ(opened_for_reading[' '], opened_for_reading['b'])
                << "word " << word << " = " << value << " opened for reading";
            if (before.size() == 2) {
                EXPECT_TRUE(before[' '] == before['b']) << "word " << word << " = " << value << " read";
            }
            for (char forced : kModes) {
                SCOPED_TRACE("word " + std::to_string(word) + " = " + std::to_string(value) + ", written " +
                             mode_name(forced));
                put_file(path, bytes);
                {
                    font f("be");
                    const int opened = f.open(path, RWS_BLOCK_MODE_OPEN, forced);
                    if (opened != 0) {
                        ++refused;
                        f.close();
                        EXPECT_EQ(file_bytes(path), bytes);
                        continue;
                    }
                    ++accepted;
                    ASSERT_EQ(f.write(5000, fresh.get()), 0);
                    ASSERT_EQ(f.write(last_written, replaced.get()), 0);
                    saved_fresh = reading_of(f, 5000);
                    saved_replaced = reading_of(f, last_written);
                    ASSERT_EQ(f.write_back(), 0);
                }
                for (char reading : kModes) {
                    font back("be");
                    ASSERT_EQ(back.open(path, RWS_BLOCK_MODE_READ_ONLY, reading), 0) << mode_name(reading);
                    EXPECT_EQ(reading_of(back, 5000), saved_fresh) << mode_name(reading);
                    EXPECT_EQ(reading_of(back, last_written), saved_replaced) << mode_name(reading);
                    const auto it = before.find(reading);
                    if (it == before.end())
                        continue;
                    for (const auto &[n, was] : it->second) {
                        if (n == last_written || !(was == good.readings.at(n)))
                            continue;
                        EXPECT_EQ(reading_of(back, n), was) << n << " read " << mode_name(reading);
                    }
                }
            }
        }
    }
    EXPECT_GT(accepted, 0);
    RecordProperty("accepted", accepted);
    RecordProperty("refused", refused);
}

INSTANTIATE_TEST_SUITE_P(Words, HeaderMutation,
                         ::testing::Values(mutation_group{"Lengths", 0, 2}, mutation_group{"TextAndDates", 3, 55},
                                           mutation_group{"Section2", 56, 68},
                                           mutation_group{"DirectoryHead", kDirectoryWord, kEndOffsetWord},
                                           mutation_group{"Entries", kFirstEntryWord, 1000}),
                         [](const ::testing::TestParamInfo<mutation_group> &info) { return std::string(info.param.name); });

} // namespace
