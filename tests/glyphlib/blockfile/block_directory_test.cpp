// The character directory: stored numbers, ordered lookups, entering and deleting, the shift and
// the compaction of a font held whole in memory.
#include <gtest/gtest.h>

#include "tests/glyphlib/blockfile/block_font_fixture.h"

using namespace block_test;

namespace {

// A new be header area in memory (directory at word 69, no file behind it).
struct directory_fixture : ::testing::Test {
    // Gtest builds a new fixture object for each test, so every test starts from zeroed words.
    // Tests index them directly: words[69] holds the directory's length, words[70] and words[71]
    // the end position, and entries of number, block and offset follow from words[72].
    std::vector<int16_t> words = std::vector<int16_t>(kFontWords, 0);

    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an area without
    // a header.
    void SetUp() override { ASSERT_EQ(rws_block_new_header(words.data(), kFontWords, "abc", "be"), 0); }

    // number, block and offset go both ways: the operation may read them and overwrite them, so
    // callers set them again before each call that depends on them. The result is the status
    // argument, preset to -1 so that a call which sets nothing cannot pass for 0.
    int op(int operation, int &number, int &block, int &offset, int delta = 0)
    {
        int status = -1;
        rws_block_directory(operation, number, block, offset, words.data(), kFontWords, delta, status);
        return status;
    }
    // Takes its arguments by value so that literals can be passed on to the references op needs;
    // whatever the call writes into them is lost.
    int enter(int number, int block, int offset) { return op(RWS_DIR_ENTER, number, block, offset); }
    // A record of length words at (block, offset): the length pair is all compaction reads.
    void place_record(int number, int block, int offset, int length)
    {
        // Blocks and offsets count from 1 and a block has 2048 words, so (1, 1100) is index 1099
        // and (3, 1) is index 4096.
        const size_t at = static_cast<size_t>((block - 1) * 2048 + offset - 1);
        // Subtracting 1 first keeps the low word in 1..2048: 2048 is stored as 0, 2048 and 2100 as
        // 1, 52.
        words[at] = static_cast<int16_t>((length - 1) / 2048);
        words[at + 1] = static_cast<int16_t>(length - 2048 * ((length - 1) / 2048));
        for (int i = 2; i < length; ++i)
            words[at + static_cast<size_t>(i)] = static_cast<int16_t>(number);
        // ASSERT_EQ returns from this helper alone; the calling test goes on after a failure here.
        ASSERT_EQ(enter(number, block, offset), 0);
        int n = 0, eb = 0, eo = 0;
        op(RWS_DIR_GET_END, n, eb, eo);
        const int last = (block - 1) * 2048 + offset - 1 + length - 1;
        // The end moves forward only, so records can be placed in any file order. A record of 20
        // words at (1, 2040) has its last word at index 2058, which converts back to (2, 11).
        if (last > (eb - 1) * 2048 + eo - 1) {
            eb = last / 2048 + 1;
            eo = last % 2048 + 1;
            ASSERT_EQ(op(RWS_DIR_SET_END, n, eb, eo), 0);
        }
    }
};

TEST_F(directory_fixture, LargeNumbersAreStoredNegativeAndFoundAgain)
{
    ASSERT_EQ(enter(65534, 1, 1100), 0);
    ASSERT_EQ(enter(32768, 1, 1200), 0);
    // Numbers above 32767 do not fit a signed word and are stored minus 65535: 65534 becomes -1
    // and 32768 becomes -32767.
    EXPECT_EQ(words[72], -1);
    EXPECT_EQ(words[75], -32767);
    EXPECT_EQ(words[58], 2) << "NumChars";
    // The header's length is the directory's start plus its length: 69 + 9, where 9 is three
    // leading words and two entries of three.
    EXPECT_EQ(words[0], 78);
    EXPECT_EQ(words[69], 9);
    int number = 65534, block = 0, offset = 0;
    ASSERT_EQ(op(RWS_DIR_FIND, number, block, offset), 0);
    EXPECT_EQ(offset, 1100);
    // Numbers outside 0..65534 would land on another character: none is entered, none is there.
    for (int bad : {-1, 65535, 65536, 98303}) {
        // Unchecked, -1 would equal the stored form of 65534, which is present here, and 65535
        // would be stored as 0. n is set again before each call because op may change it.
        int n = bad;
        EXPECT_EQ(op(RWS_DIR_ENTER, n, block, offset), RWS_BLOCK_CAPACITY) << bad;
        n = bad;
        EXPECT_EQ(op(RWS_DIR_FIND, n, block, offset), RWS_BLOCK_NOT_FOUND) << bad;
        n = bad;
        EXPECT_EQ(op(RWS_DIR_DELETE, n, block, offset), RWS_BLOCK_NOT_FOUND) << bad;
    }
    EXPECT_EQ(words[58], 2);
}

TEST_F(directory_fixture, OrderedLookups)
{
    // The offsets rise in the order of entry, so file order (300, 65, 40000, 66) differs from
    // number order (65, 66, 300, 40000) and a lookup using the wrong one shows up.
    for (auto [n, off] : {std::pair{300, 1100}, {65, 1200}, {40000, 1300}, {66, 1400}})
        ASSERT_EQ(enter(n, 1, off), 0);
    // key goes in as the number, and number is what the same variable must hold afterwards.
    struct lookup {
        int operation;
        int key;
        int status;
        int number;
    };
    // Where there is no neighbour the status is 18 and the number stays as passed. A new number is
    // one above the larger of the key and the highest entry: 0 gives 40001, 50000 gives 50001, and
    // 65534 has no successor in range, hence 17.
    const lookup cases[] = {
        {RWS_DIR_NEXT, RWS_DIR_BELOW_ALL, 0, 65}, {RWS_DIR_NEXT, 65, 0, 66},      {RWS_DIR_NEXT, 300, 0, 40000},
        {RWS_DIR_NEXT, 40000, 18, 40000},         {RWS_DIR_PREVIOUS, 40000, 0, 300}, {RWS_DIR_PREVIOUS, 65, 18, 65},
        {RWS_DIR_PREVIOUS, RWS_DIR_BELOW_ALL, 18, RWS_DIR_BELOW_ALL}, {RWS_DIR_NEW_NUMBER, 0, 0, 40001},
        {RWS_DIR_NEW_NUMBER, 50000, 0, 50001},    {RWS_DIR_NEW_NUMBER, 65534, 17, 65534},
    };
    for (const lookup &c : cases) {
        int number = c.key, block = 0, offset = 0;
        EXPECT_EQ(op(c.operation, number, block, offset), c.status) << c.operation << " " << c.key;
        EXPECT_EQ(number, c.number) << c.operation << " " << c.key;
    }
    int number = 0, block = 0, offset = 0;
    ASSERT_EQ(op(RWS_DIR_FIRST, number, block, offset), 0);
    EXPECT_EQ(number, 300);
    block = 1;
    offset = 1200;
    // The search starts from the position, not the number: number still holds 300, whose successor
    // in the file would be 65, but from offset 1200 the next record is 40000 at 1300.
    ASSERT_EQ(op(RWS_DIR_NEXT_IN_FILE, number, block, offset), 0);
    EXPECT_EQ(number, 40000);
    EXPECT_EQ(offset, 1300);
}

TEST_F(directory_fixture, EmptyDirectory)
{
    int number = 0, block = 0, offset = 0;
    EXPECT_EQ(op(RWS_DIR_NEW_NUMBER, number, block, offset), 0);
    EXPECT_EQ(number, 1);
    for (int operation : {RWS_DIR_FIND, RWS_DIR_NEXT, RWS_DIR_FIRST, RWS_DIR_DELETE, RWS_DIR_PREVIOUS}) {
        number = 5;
        EXPECT_EQ(op(operation, number, block, offset), RWS_BLOCK_NOT_FOUND) << operation;
    }
    EXPECT_EQ(op(RWS_DIR_SHIFT, number, block, offset, 10), RWS_BLOCK_NOT_FOUND);
    ASSERT_EQ(op(RWS_DIR_GET_END, number, block, offset), 0);
    // The end names the last used word, so (1, 1024) is index 1023 and the first record of a new
    // font can start at offset 1025.
    EXPECT_EQ(block, 1);
    EXPECT_EQ(offset, 1024);
}

TEST_F(directory_fixture, EnteringAnExistingNumberMovesOnlyItsPosition)
{
    ASSERT_EQ(enter(65, 1, 1100), 0);
    ASSERT_EQ(enter(65, 3, 7), 0);
    // Still 69 + 6, the length for one entry: entering 65 again rewrites its block and offset in
    // place and adds no second entry.
    EXPECT_EQ(words[0], 75);
    EXPECT_EQ(words[58], 1);
    EXPECT_EQ(words[73], 3);
    EXPECT_EQ(words[74], 7);
}

TEST_F(directory_fixture, DeletingTheLastRecordMovesTheEndBack)
{
    // 66 is entered second but lies last in the file, so the deletion below has to judge "last" by
    // position and not by entry order.
    place_record(65, 1, 1025, 30);
    place_record(66, 2, 1, 30);
    place_record(67, 1, 1055, 30);
    int number = 66, block = 0, offset = 0;
    ASSERT_EQ(op(RWS_DIR_DELETE, number, block, offset), 0);
    ASSERT_EQ(op(RWS_DIR_GET_END, number, block, offset), 0);
    EXPECT_EQ(block, 1);
    // The end goes to the word before the deleted record, index 2047, and not back to the end of
    // record 67 at offset 1084.
    EXPECT_EQ(offset, 2048) << "the word before a record at offset 1";
    number = 65;
    ASSERT_EQ(op(RWS_DIR_DELETE, number, block, offset), 0);
    ASSERT_EQ(op(RWS_DIR_GET_END, number, block, offset), 0);
    EXPECT_EQ(offset, 2048) << "a record that is not the last leaves a gap";
    EXPECT_EQ(words[0], 75);
    EXPECT_EQ(words[58], 1);
    EXPECT_EQ(words[72], 67) << "the entries after the deleted one move down";
    // The slot freed at the tail is cleared once 67 has moved down to words[72].
    EXPECT_EQ(words[75], 0);
}

TEST_F(directory_fixture, ShiftMovesPositionsAcrossBlocks)
{
    place_record(65, 1, 1025, 30);
    // Index 2039 becomes 4087 after the shift by 2048 and 4097 after the further 10. 4097 is two
    // whole blocks and one word, hence block 3, offset 2.
    place_record(66, 1, 2040, 20);
    int number = 0, block = 0, offset = 0;
    ASSERT_EQ(op(RWS_DIR_SHIFT, number, block, offset, 2048), 0);
    number = 65;
    ASSERT_EQ(op(RWS_DIR_FIND, number, block, offset), 0);
    EXPECT_EQ(block, 2);
    EXPECT_EQ(offset, 1025);
    ASSERT_EQ(op(RWS_DIR_SHIFT, number, block, offset, 10), 0);
    number = 66;
    ASSERT_EQ(op(RWS_DIR_FIND, number, block, offset), 0);
    EXPECT_EQ(block, 3);
    EXPECT_EQ(offset, 2);
    // The shift by 2048 words passed above; one word more is refused.
    EXPECT_EQ(op(RWS_DIR_SHIFT, number, block, offset, 2049), RWS_BLOCK_CAPACITY);
}

TEST_F(directory_fixture, CompactionSortsByStoredNumberAndClosesGaps)
{
    place_record(66, 1, 1100, 40);
    place_record(65, 1, 1300, 25);
    place_record(40000, 2, 5, 30);
    int status = -1;
    ASSERT_EQ(rws_block_compact(words.data(), kFontWords, status), 0);
    // Entries are ordered by the signed stored value, so 40000, stored as -25535, comes before 65
    // and 66.
    EXPECT_EQ(words[72], 40000 - 65535);
    EXPECT_EQ(words[75], 65);
    EXPECT_EQ(words[78], 66);
    const int nw = words[0];
    int number = 66, block = 0, offset = 0;
    ASSERT_EQ(op(RWS_DIR_FIND, number, block, offset), 0);
    // Records keep their file order although the entries are sorted: 66 lay first and stays first.
    // With three entries nw is 81, so the records of 40, 25 and 30 words start at indexes 84, 124
    // and 149, and the last word is 178.
    EXPECT_EQ((block - 1) * 2048 + offset - 1, nw + 3);
    number = 65;
    ASSERT_EQ(op(RWS_DIR_FIND, number, block, offset), 0);
    EXPECT_EQ((block - 1) * 2048 + offset - 1, nw + 3 + 40);
    EXPECT_EQ(words[static_cast<size_t>(nw + 3 + 40 + 2)], 65) << "the record moved with its words";
    number = 40000;
    ASSERT_EQ(op(RWS_DIR_FIND, number, block, offset), 0);
    EXPECT_EQ((block - 1) * 2048 + offset - 1, nw + 3 + 65);
    ASSERT_EQ(op(RWS_DIR_GET_END, number, block, offset), 0);
    EXPECT_EQ((block - 1) * 2048 + offset - 1, nw + 3 + 95 - 1);
    EXPECT_EQ(words[static_cast<size_t>(nw)], 0);
}

// Other writers split a length n as n / 2048, n % 2048: a low word of 0 is a whole number of blocks.
TEST_F(directory_fixture, CompactionReadsLengthsWithALowWordOfZero)
{
    place_record(65, 1, 1100, 2100);
    // place_record wrote the pair 1, 52 for 2100 words; 1, 0 now makes the length 2048, so record
    // 66 must land 2048 words after the first.
    words[1099] = 1;
    words[1100] = 0;
    place_record(66, 3, 1, 30);
    int status = -1;
    ASSERT_EQ(rws_block_compact(words.data(), kFontWords, status), 0);
    int number = 66, block = 0, offset = 0;
    ASSERT_EQ(op(RWS_DIR_FIND, number, block, offset), 0);
    EXPECT_EQ((block - 1) * 2048 + offset - 1, words[0] + 3 + 2048);
}

TEST_F(directory_fixture, CompactionRefusesRecordsThatOverlapOrOverrun)
{
    place_record(65, 1, 1100, 40);
    // Record 65 covers indexes 1099 to 1138 and this one starts at 1119. The full copy taken next
    // proves that a refusal changes no word.
    place_record(66, 1, 1120, 40);
    const std::vector<int16_t> before = words;
    int status = -1;
    EXPECT_EQ(rws_block_compact(words.data(), kFontWords, status), RWS_BLOCK_READ_FAILED);
    EXPECT_EQ(words, before);
}

// What a scan of the entries finds for a number: the first entry holding it (a stored -32768 is
// read as 32767 too), or none; and the first entry with the lowest position.
struct scanned {
    // Both fields are entry indexes counted from 0, not word indexes; -1 means no such entry.
    int found_at = -1;
    int lowest_at = -1;
};

scanned scan(const std::vector<int16_t> &words, int number)
{
    const int d = 69;
    // Read as unsigned so that a length above 32767 does not turn negative; a length of 18 gives 5
    // entries.
    const int entries = (static_cast<uint16_t>(words[d]) - 3) / 3;
    const int16_t key = static_cast<int16_t>(number > 32767 ? number - 65535 : number);
    scanned s;
    long long lowest = 0;
    for (int k = 0; k < entries; ++k) {
        const size_t e = static_cast<size_t>(d + 3 + 3 * k);
        // No valid number is stored as -32768, but adding 65535 to it gives 32767, so both forms
        // match that number.
        const bool match = words[e] == key || (number == 32767 && words[e] == INT16_MIN);
        // The loop runs on after a match because the lowest position needs every entry. The strict
        // comparison below likewise keeps the first of equal positions.
        if (match && s.found_at < 0)
            s.found_at = k;
        const long long at = (words[e + 1] - 1) * 2048LL + words[e + 2] - 1;
        if (s.lowest_at < 0 || at < lowest) {
            s.lowest_at = k;
            lowest = at;
        }
    }
    return s;
}

// Lookups of absent numbers and of the lowest record go through an index of the directory; it
// must give what a scan of the words gives after every change, including changes made to the
// words behind its back and a directory in another array.
TEST_F(directory_fixture, LookupsAgreeWithAScanOfTheWords)
{
    std::vector<int16_t> other(static_cast<size_t>(kFontWords), 0);
    ASSERT_EQ(rws_block_new_header(other.data(), kFontWords, "xyz", "be"), 0);
    // words is captured by reference, so after the swap further down both the scan and op work on
    // the exchanged array.
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        for (int number : {0, 1, 5, 65, 66, 300, 32767, 32768, 40000, 65534}) {
            const scanned expected = scan(words, number);
            int n = number, block = 0, offset = 0;
            const int status = op(RWS_DIR_FIND, n, block, offset);
            if (expected.found_at < 0) {
                EXPECT_EQ(status, RWS_BLOCK_NOT_FOUND) << number;
                continue;
            }
            ASSERT_EQ(status, 0) << number;
            const size_t e = static_cast<size_t>(69 + 3 + 3 * expected.found_at);
            EXPECT_EQ(block, words[e + 1]) << number;
            EXPECT_EQ(offset, words[e + 2]) << number;
        }
        const scanned expected = scan(words, 0);
        int n = 0, block = 0, offset = 0;
        if (expected.lowest_at < 0) {
            EXPECT_EQ(op(RWS_DIR_FIRST, n, block, offset), RWS_BLOCK_NOT_FOUND);
            return;
        }
        ASSERT_EQ(op(RWS_DIR_FIRST, n, block, offset), 0);
        const size_t e = static_cast<size_t>(69 + 3 + 3 * expected.lowest_at);
        EXPECT_EQ(block, words[e + 1]);
        EXPECT_EQ(offset, words[e + 2]);
    };
    check("empty");
    for (auto [n, off] : {std::pair{300, 1500}, {65, 1200}, {40000, 1300}, {66, 1400}, {5, 1600}})
        ASSERT_EQ(enter(n, 2, off), 0);
    check("entered");
    ASSERT_EQ(enter(66, 1, 1100), 0);
    check("66 moved lowest");
    // 66 was the lowest record, so the lowest must be found anew among the others: 65 at (2,
    // 1200), which is then deleted in turn.
    ASSERT_EQ(enter(66, 3, 100), 0);
    check("66 moved up from lowest");
    int n = 65, block = 0, offset = 0;
    ASSERT_EQ(op(RWS_DIR_DELETE, n, block, offset), 0);
    check("65 deleted");
    ASSERT_EQ(op(RWS_DIR_SHIFT, n, block, offset, 2048), 0);
    check("shifted");
    // Behind the directory's back: a number changed, a position lowered, a stored -32768 and a
    // duplicate number (a damaged directory: the first entry counts).
    words[72] = 1;
    check("number changed in the words");
    // After the deletion of 65 this entry is 40000, which moves to (1, 1050) without any directory
    // call.
    words[76] = 1;
    words[77] = 1050;
    check("position lowered in the words");
    words[78] = INT16_MIN;
    check("stored -32768");
    words[81] = 5;
    check("duplicate");
    // Another directory of the same shape in another array, then this one again.
    int st = 0;
    for (auto [n2, off] : {std::pair{7, 1500}, {8, 1200}, {9, 1300}, {10, 1400}}) {
        int b2 = 2;
        ASSERT_EQ(rws_block_directory(RWS_DIR_ENTER, n2, b2, off, other.data(), kFontWords, 0, st), 0);
    }
    int seven = 7, b7 = 0, o7 = 0;
    EXPECT_EQ(rws_block_directory(RWS_DIR_FIND, seven, b7, o7, other.data(), kFontWords, 0, st), 0);
    int five = 5;
    // 5 is present in words but not in other, so an answer carried over from the first array would
    // show here.
    EXPECT_EQ(rws_block_directory(RWS_DIR_FIND, five, b7, o7, other.data(), kFontWords, 0, st), RWS_BLOCK_NOT_FOUND);
    check("after another directory");
    // Swapping vectors exchanges their storage, so words.data() now points at the directory of 7
    // to 10. None of the numbers that check looks up is there, and the lowest record is 8 at
    // offset 1200.
    std::swap(words, other);
    check("arrays exchanged");
    int c = 0;
    ASSERT_EQ(rws_block_compact(words.data(), kFontWords, c), RWS_BLOCK_READ_FAILED) << "no records behind";
    check("compaction refused");
}

TEST_F(directory_fixture, DamagedHeaderAreaGivesStatus3)
{
    int number = 65, block = 1, offset = 1100;
    words[0] = 500; // NW no longer the directory's start plus its length
    EXPECT_EQ(op(RWS_DIR_ENTER, number, block, offset), RWS_BLOCK_READ_FAILED);
    // Puts back 69 + 3, the right value for an empty directory, so that the next failure comes
    // from words[56] alone.
    words[0] = 72;
    words[56] = 3000; // section 2 reaching beyond block 1
    EXPECT_EQ(op(RWS_DIR_FIND, number, block, offset), RWS_BLOCK_READ_FAILED);
}

} // namespace
