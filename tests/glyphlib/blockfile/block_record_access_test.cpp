// Character records of block font files: round trips in every format and byte order, placement
// behind the end of the data, the keywords, the directory growing past block 1, block-by-block
// mode, and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "glyphlib/font_formats.h"

#include "tests/glyphlib/blockfile/block_font_fixture.h"

using namespace block_test;

namespace {

constexpr int kNumbers[] = {65, 40000, 300};

bool holds_runs(const std::string &format)
{
    const glyphlib::format::format_row *row = glyphlib::format::find_any_case(format);
    return row != nullptr && row->kind == glyphlib::format::characters::runs;
}

BufferPtr sample(const std::string &format, int n)
{
    if (holds_runs(format))
        return sc_glyph({{static_cast<int16_t>(n % 50 + 1), 90}, {5, 9, 20, 30}, {5, 9, 20, 30}, {}, {}, {3, 400}});
    return glyph(static_cast<float>(n % 40), static_cast<float>(-(n % 13)), 200 + 4 * static_cast<float>(n % 17), 500 + n % 9);
}

struct round_trip_case {
    std::string format;
    bool swapped;
};

// Every format of the block layer, the two that only a handle carrying their code reaches included.
std::vector<round_trip_case> round_trip_cases()
{
    std::vector<round_trip_case> cases;
    for (const glyphlib::format::format_row &row : glyphlib::format::formats) {
        if (row.layer != glyphlib::format::file_layer::block)
            continue;
        for (bool swapped : {false, true})
            cases.push_back({std::string(row.code), swapped});
    }
    return cases;
}

class RoundTrip : public ::testing::TestWithParam<round_trip_case> {};

TEST_P(RoundTrip, ThreeCharactersComeBackInBothByteOrders)
{
    const round_trip_case &p = GetParam();
    temp_dir dir;
    const std::string path = dir.file(std::string("abc.") + p.format);
    {
        font f(p.format);
        ASSERT_EQ(f.create(path), 0);
        for (int n : kNumbers) {
            BufferPtr g = sample(p.format, n);
            int number = n;
            ASSERT_EQ(f.write(number, g.get()), 0) << n;
        }
        ASSERT_EQ(f.write_back(), 0);
    }
    if (p.swapped)
        put_file(path, byte_swapped(file_bytes(path)));

    font f(p.format);
    ASSERT_EQ(f.open(path), 0);
    EXPECT_EQ(f.letter, p.swapped ? 'S' : 's');
    for (int n : kNumbers) {
        BufferPtr back = make_buffer();
        ASSERT_EQ(f.read(n, back.get()), 0) << n;
        BufferPtr expected = sample(p.format, n);
        if (holds_runs(p.format)) {
            EXPECT_EQ(sc_rows(back.get()), sc_rows(expected.get())) << n;
            continue;
        }
        // Read back with the smallest x at 0; y and the codes as written.
        std::vector<TestPoint> want = points_of(expected.get());
        for (TestPoint &t : want)
            t.x -= static_cast<float>(n % 40);
        EXPECT_EQ(points_of(back.get()), want) << n;
        EXPECT_EQ(back->width, 500 + n % 9);
    }
    // Stepping goes by number: 65, 300, 40000, then nothing.
    BufferPtr b = make_buffer();
    std::vector<int> seen;
    for (int number = -1; f.read(number, b.get(), "NEXT") == 0; number = b->number)
        seen.push_back(b->number);
    EXPECT_EQ(seen, (std::vector<int>{65, 300, 40000}));
    int number = 40000;
    ASSERT_EQ(f.read(number, b.get(), "prev"), 0);
    EXPECT_EQ(b->number, 300);
    EXPECT_EQ(f.read(-1, b.get(), "PREV "), RWS_BLOCK_NOT_FOUND);
    EXPECT_EQ(f.read(66, b.get()), RWS_BLOCK_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::ValuesIn(round_trip_cases()),
                         [](const auto &info) {
                             return info.param.format + (info.param.swapped ? "_swapped" : "_native");
                         });

int record_word(int block, int offset)
{
    return (block - 1) * 2048 + offset - 1;
}

TEST(Records, PlacedBehindTheEndAndNeverReused)
{
    temp_dir dir;
    font f("be");
    ASSERT_EQ(f.create(dir.file("abc.be")), 0);
    BufferPtr g = glyph(0, 0, 100);
    ASSERT_EQ(f.write(65, g.get()), 0);
    int number = 65, block = 0, offset = 0;
    ASSERT_EQ(f.dir(RWS_DIR_FIND, number, block, offset), 0);
    EXPECT_EQ(block, 1);
    EXPECT_EQ(offset, 1025);
    const int length = f.words[1024] * 2048 + f.words[1025];
    int end_block = 0, end_offset = 0;
    f.end_position(end_block, end_offset);
    EXPECT_EQ(record_word(end_block, end_offset), 1024 + length - 1);

    // WRITE of the unchanged character writes nothing.
    ASSERT_EQ(f.write(65, g.get()), 0);
    f.end_position(end_block, end_offset);
    EXPECT_EQ(record_word(end_block, end_offset), 1024 + length - 1);

    // A changed outline goes behind the first copy, which stays as a gap.
    BufferPtr h = glyph(0, 0, 120);
    ASSERT_EQ(f.write(65, h.get()), 0);
    ASSERT_EQ(f.dir(RWS_DIR_FIND, number, block, offset), 0);
    EXPECT_EQ(record_word(block, offset), 1024 + length);
    f.end_position(end_block, end_offset);
    EXPECT_EQ(record_word(end_block, end_offset), 1024 + 2 * length - 1);

    // Deleting the character stored last makes the next write use its space.
    ASSERT_EQ(f.write(66, g.get()), 0);
    number = 66;
    ASSERT_EQ(f.access("del", number, g.get()), 0);
    ASSERT_EQ(f.write(67, g.get()), 0);
    number = 67;
    ASSERT_EQ(f.dir(RWS_DIR_FIND, number, block, offset), 0);
    EXPECT_EQ(record_word(block, offset), 1024 + 2 * length);
    EXPECT_EQ(f.access("DEL", number = 66, g.get()), RWS_BLOCK_NOT_FOUND);
}

TEST(Records, KeywordsNewAppAndTheNumberRange)
{
    temp_dir dir;
    font f("be");
    ASSERT_EQ(f.create(dir.file("abc.be")), 0);
    BufferPtr g = glyph(0, 0, 100);
    ASSERT_EQ(f.write(300, g.get()), 0);
    EXPECT_EQ(f.write(300, g.get(), "NEW"), RWS_BLOCK_PRESENT);
    int number = 0;
    g->number = 0;
    rwb_update_header(g.get(), 0, 1);
    ASSERT_EQ(f.access("app", number, g.get()), 0);
    EXPECT_EQ(number, 301);
    BufferPtr back = make_buffer();
    ASSERT_EQ(f.read(301, back.get()), 0);
    EXPECT_EQ(back->header[RWB_H_KVTNUMBER], 301);
    for (int bad : {-1, 65535, 70000})
        EXPECT_EQ(f.write(bad, g.get()), RWS_BLOCK_NOT_FOUND) << bad;
    // Mixed case is no keyword: the record layer reads a present number instead of writing it.
    number = 300;
    EXPECT_EQ(f.access("Write", number, g.get()), 0);
    EXPECT_EQ(f.words[0], 72 + 6);
}

TEST(Records, DamagedRecordReadsAsStatus3)
{
    temp_dir dir;
    font f("be");
    ASSERT_EQ(f.create(dir.file("abc.be")), 0);
    BufferPtr g = glyph(0, 0, 100);
    ASSERT_EQ(f.write(65, g.get()), 0);
    BufferPtr back = make_buffer();
    f.words[1025] += 1; // the length words disagree with the sections
    EXPECT_EQ(f.read(65, back.get()), RWS_BLOCK_READ_FAILED);
    f.words[1025] -= 1;
    f.words[1026] = 500; // La beyond the record
    EXPECT_EQ(f.read(65, back.get()), RWS_BLOCK_READ_FAILED);
    f.words[1026] = 3;
    ASSERT_EQ(f.read(65, back.get()), 0);
}

// A record carries its own number (word 4): a directory entry that leads to another character's
// record, or a record whose number word was changed, is a damaged record, in every format and mode.
TEST(Records, EntryLeadingToAnotherCharactersRecordReadsAsStatus3)
{
    struct damage {
        const char *name;
        bool move_entry; // entry 65 to the record of 300, else the number word of 65's record to 66
    };
    const damage damages[] = {{"entry_to_the_record_of_300", true}, {"record_numbered_66", false}};
    for (const char *format : {"be", "tv", "sc"}) {
        for (const damage &d : damages) {
            SCOPED_TRACE(std::string(format) + " " + d.name);
            temp_dir dir;
            const std::string path = dir.file(std::string("abc.") + format);
            {
                font f(format);
                ASSERT_EQ(f.create(path), 0);
                for (int n : kNumbers) {
                    BufferPtr g = sample(format, n);
                    ASSERT_EQ(f.write(n, g.get()), 0) << n;
                }
                int number = 65, block = 0, offset = 0;
                ASSERT_EQ(f.dir(RWS_DIR_FIND, number, block, offset), 0);
                if (d.move_entry) {
                    int other = 300, other_block = 0, other_offset = 0;
                    ASSERT_EQ(f.dir(RWS_DIR_FIND, other, other_block, other_offset), 0);
                    ASSERT_EQ(f.dir(RWS_DIR_ENTER, number, other_block, other_offset), 0);
                } else {
                    f.words[static_cast<size_t>(record_word(block, offset) + RWB_H_KVTNUMBER)] = 66;
                }
                ASSERT_EQ(f.write_back(), 0);
            }
            for (char forced : {' ', 'b'}) {
                SCOPED_TRACE(std::string("mode '") + forced + "'");
                font f(format);
                ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_READ_ONLY, forced), 0);
                BufferPtr back = make_buffer();
                EXPECT_EQ(f.read(65, back.get()), RWS_BLOCK_READ_FAILED);
                EXPECT_EQ(f.read(-1, back.get(), "NEXT"), RWS_BLOCK_READ_FAILED);
                for (int n : {300, 40000}) {
                    ASSERT_EQ(f.read(n, back.get()), 0) << n;
                    EXPECT_EQ(back->header[RWB_H_KVTNUMBER], n);
                }
            }
            // Writing the character anew mends it.
            font f(format);
            ASSERT_EQ(f.open(path), 0);
            BufferPtr g = sample(format, 65);
            ASSERT_EQ(f.write(65, g.get()), 0);
            BufferPtr back = make_buffer();
            for (int n : kNumbers)
                EXPECT_EQ(f.read(n, back.get()), 0) << n;
        }
    }
}

// 317 characters fill the header area to word 1022; the 318th moves every record up by one block.
void directory_growth(bool block_mode)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    BufferPtr g = glyph(0, 0, 100);
    {
        font f("be");
        ASSERT_EQ(f.create(path), 0);
        for (int n = 0; n < 317; ++n)
            ASSERT_EQ(f.write(n, g.get()), 0) << n;
        ASSERT_EQ(f.words[0], 1023);
        ASSERT_EQ(f.write_back(), 0);
    }
    font f("be");
    ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, block_mode ? 'b' : ' '), 0);
    ASSERT_EQ(f.letter, block_mode ? 'b' : 's');
    int number = 0, block = 0, offset = 0;
    ASSERT_EQ(f.dir(RWS_DIR_FIND, number, block, offset), 0);
    ASSERT_EQ(block, 1);
    ASSERT_EQ(offset, 1025);
    ASSERT_EQ(f.write(5000, g.get()), 0);
    number = 0;
    ASSERT_EQ(f.dir(RWS_DIR_FIND, number, block, offset), 0);
    EXPECT_EQ(block, 2);
    EXPECT_EQ(offset, 1025);
    EXPECT_EQ(f.words[0], 1026);
    // Block by block the moved records wait in the working copy, and the directory in memory, for the
    // write-back, as the whole image does.
    ASSERT_EQ(f.write_back(), 0);
    f.close();
    font again("be");
    ASSERT_EQ(again.open(path), 0);
    EXPECT_EQ(again.words[58], 318);
    BufferPtr back = make_buffer();
    std::vector<TestPoint> want = points_of(g.get());
    for (int n : {0, 150, 316, 5000}) {
        ASSERT_EQ(again.read(n, back.get()), 0) << n;
        EXPECT_EQ(points_of(back.get()), want) << n;
    }
}

TEST(Records, The318thCharacterGrowsTheDirectoryInMemory) { directory_growth(false); }
TEST(Records, The318thCharacterGrowsTheDirectoryBlockByBlock) { directory_growth(true); }

TEST(Records, BlockByBlockWritesAndDeletesReachTheFileAtTheWriteBack)
{
    temp_dir dir;
    const std::string path = dir.file("abc.tv");
    BufferPtr g = glyph(3, 4, 100);
    {
        font f("tv");
        ASSERT_EQ(f.create(path), 0);
        ASSERT_EQ(f.write(65, g.get()), 0);
        ASSERT_EQ(f.write_back(), 0);
    }
    {
        font f("tv");
        ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, 'b'), 0);
        BufferPtr h = glyph(0, 0, 2000);
        const std::vector<uint8_t> before = file_bytes(path);
        ASSERT_EQ(f.write(66, h.get()), 0);
        int number = 65;
        ASSERT_EQ(f.access("del", number, g.get()), 0);
        EXPECT_EQ(before, file_bytes(path)) << "the font changes only at the write-back";
        BufferPtr back = make_buffer();
        ASSERT_EQ(f.read(66, back.get()), 0) << "read from the working copy";
        EXPECT_EQ(back->x[1], 2000);
        ASSERT_EQ(f.write_back(), 0);
    }
    font f("tv");
    ASSERT_EQ(f.open(path), 0);
    BufferPtr back = make_buffer();
    EXPECT_EQ(f.read(65, back.get()), RWS_BLOCK_NOT_FOUND);
    ASSERT_EQ(f.read(66, back.get()), 0);
    EXPECT_EQ(back->x[1], 2000);
}

// A word area too small for the image: compaction first, then block-by-block mode.
TEST(Records, ShortMemorySwitchesToBlockByBlock)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    font f("be", 4 * 2048);
    ASSERT_EQ(f.create(path), 0);
    BufferPtr g = glyph(0, 0, 100);
    std::vector<TestPoint> pts;
    for (int i = 0; i < 1000; ++i)
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR), static_cast<float>(i), 0});
    BufferPtr big = make_buffer(pts, 700);
    ASSERT_EQ(f.write(9, g.get()), 0);
    // Three records of 2025 words fit behind the header area; the fourth does not, even compacted.
    for (int n = 0; n < 4; ++n) {
        ASSERT_EQ(f.letter, 's') << n;
        ASSERT_EQ(f.write(n, big.get()), 0) << n;
    }
    EXPECT_EQ(f.letter, 'b');
    ASSERT_EQ(f.write(10, g.get()), 0);
    ASSERT_EQ(f.write_back(), 0);
    f.close();
    font again("be");
    ASSERT_EQ(again.open(path), 0);
    BufferPtr back = make_buffer();
    for (int n : {9, 10, 0, 1, 2, 3})
        ASSERT_EQ(again.read(n, back.get()), 0) << n;
    EXPECT_EQ(back->count, 1000);
}

// Compaction moves records down in file order. A damaged directory whose records overlap or
// share words must not let it copy one record over another still to be moved: every character
// that read before compaction (by a write-back with many gaps, or by a write that finds memory
// short) reads the same afterwards, in memory and from the file.
TEST(DamagedFiles, CompactionNeverSpoilsACharacterThatReads)
{
    constexpr int first = 10;
    constexpr int count = 8;
    enum class damage { none, shared_record, entry_inside_a_record, record_reaching_into_the_next };
    enum class trigger { write_back, short_memory };
    const std::pair<const char *, damage> damages[] = {{"none", damage::none},
                                                       {"shared_record", damage::shared_record},
                                                       {"entry_inside_a_record", damage::entry_inside_a_record},
                                                       {"record_reaching_into_the_next", damage::record_reaching_into_the_next}};
    for (trigger t : {trigger::write_back, trigger::short_memory}) {
        for (const auto &[name, d] : damages) {
            SCOPED_TRACE(std::string(name) + (t == trigger::write_back ? " write-back" : " short memory"));
            temp_dir dir;
            const std::string path = dir.file("abc.be");
            // Records longer than the free words between the header area and the lowest record,
            // so that a record moved down lands on its own old place.
            constexpr int points = 400;
            // Three times the characters kept are written, then two of every three deleted: two
            // thirds of the data area are gaps.
            const auto fill = [&](font &f) {
                for (int n = first; n < first + 3 * count; ++n) {
                    const int round = n % 3;
                    {
                        std::vector<TestPoint> pts;
                        for (int i = 0; i < points; ++i)
                            pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR),
                                           static_cast<float>(7 * i + n), static_cast<float>((i * i + 3 * round) % 50)});
                        BufferPtr g = make_buffer(pts, 500 + n);
                        ASSERT_EQ(f.write(n, g.get()), 0) << n;
                    }
                }
                for (int n = first + count; n < first + 3 * count; ++n) {
                    BufferPtr none = make_buffer();
                    ASSERT_EQ(f.access("DEL", n, none.get()), 0) << n;
                }
            };
            int image_words = 0;
            {
                font trial("be");
                ASSERT_EQ(trial.create(dir.file("trial.be")), 0);
                fill(trial);
                int end_block = 0, end_offset = 0;
                trial.end_position(end_block, end_offset);
                image_words = record_word(end_block, end_offset) + 1;
            }
            // Room behind the data for a small record but not for a large one.
            font f("be", t == trigger::short_memory ? image_words + 200 : kFontWords);
            ASSERT_EQ(f.create(path), 0);
            fill(f);
            ASSERT_EQ(f.letter, 's');
            int block = 0, offset = 0, other_block = 0, other_offset = 0;
            // The lowest record is the first character's.
            int victim = first + 2, other = first;
            ASSERT_EQ(f.dir(RWS_DIR_FIND, victim, block, offset), 0);
            ASSERT_EQ(f.dir(RWS_DIR_FIND, other, other_block, other_offset), 0);
            const int other_at = record_word(other_block, other_offset);
            switch (d) {
            case damage::none:
                break;
            case damage::shared_record: {
                // The victim's entry comes first, so that compaction takes it first.
                ASSERT_EQ(f.dir(RWS_DIR_ENTER, victim, other_block, other_offset), 0);
                int n = other;
                ASSERT_EQ(f.dir(RWS_DIR_DELETE, n, block, offset), 0);
                ASSERT_EQ(f.dir(RWS_DIR_ENTER, n, other_block, other_offset), 0);
                break;
            }
            case damage::entry_inside_a_record: {
                int inside_block = (other_at + 5) / 2048 + 1;
                int inside_offset = (other_at + 5) % 2048 + 1;
                ASSERT_EQ(f.dir(RWS_DIR_ENTER, victim, inside_block, inside_offset), 0);
                break;
            }
            case damage::record_reaching_into_the_next: {
                // Further into the next record than the move down.
                const size_t at = static_cast<size_t>(other_at);
                const int length = f.words[at] * 2048 + f.words[at + 1] + other_at - f.words[0] + 30;
                f.words[at] = static_cast<int16_t>((length - 1) / 2048);
                f.words[at + 1] = static_cast<int16_t>(length - 2048 * ((length - 1) / 2048));
                break;
            }
            }
            std::vector<character_reading> before;
            for (int n = first; n < first + count; ++n)
                before.push_back(reading_of(f, n));
            int status = 0;
            if (t == trigger::short_memory) {
                std::vector<TestPoint> pts;
                for (int i = 0; i < 100; ++i)
                    pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR), static_cast<float>(i), 0});
                BufferPtr big = make_buffer(pts, 700);
                status = f.write(first + count, big.get());
            }
            const int written_back = f.write_back();
            if (d == damage::none) {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(written_back, 0);
                int end_block = 0, end_offset = 0;
                f.end_position(end_block, end_offset);
                EXPECT_LT(record_word(end_block, end_offset) + 1, image_words) << "compacted";
            }
            for (int n = first; n < first + count; ++n) {
                if (before[static_cast<size_t>(n - first)].status == 0) {
                    EXPECT_EQ(reading_of(f, n), before[static_cast<size_t>(n - first)]) << "in memory " << n;
                }
            }
            f.close();
            if (written_back != 0)
                continue;
            font again("be");
            ASSERT_EQ(again.open(path), 0);
            for (int n = first; n < first + count; ++n) {
                if (before[static_cast<size_t>(n - first)].status == 0) {
                    EXPECT_EQ(reading_of(again, n), before[static_cast<size_t>(n - first)]) << "from the file " << n;
                }
            }
        }
    }
}

// Damaged files give a status, never a read outside the arrays.
TEST(DamagedFiles, OpenAndReadGiveStatuses)
{
    temp_dir dir;
    const std::string good = dir.file("good.be");
    {
        font f("be");
        ASSERT_EQ(f.create(good), 0);
        for (int n : kNumbers) {
            BufferPtr g = sample("be", n);
            ASSERT_EQ(f.write(n, g.get()), 0);
        }
        ASSERT_EQ(f.write_back(), 0);
    }
    const std::vector<uint8_t> bytes = file_bytes(good);
    auto set_word = [](std::vector<uint8_t> b, size_t w, int16_t v) {
        std::memcpy(&b[2 * w], &v, 2);
        return b;
    };
    // The bytes up to the stored end (block 1, offset at word 71).
    const std::ptrdiff_t end_bytes = 2 * (static_cast<std::ptrdiff_t>(word_at(bytes, 71)));
    ASSERT_EQ(word_at(bytes, 70), 1);
    ASSERT_LT(end_bytes + 1, 4096);
    struct damage {
        const char *name;
        std::vector<uint8_t> file;
        int open_status;       // in memory
        int block_open_status; // block by block: only the header area is read
        int read_status;
    };
    const damage cases[] = {
        {"empty", {}, RWS_BLOCK_READ_FAILED, RWS_BLOCK_READ_FAILED, 0},
        // A file that ends inside block 1 holds the font when it reaches the stored end; cut before
        // it, the font is refused for writing (read-only opens are tried elsewhere).
        {"cut_behind_the_end", std::vector<uint8_t>(bytes.begin(), bytes.begin() + end_bytes + 1), 0, 0, 0},
        {"cut_before_the_end", std::vector<uint8_t>(bytes.begin(), bytes.begin() + end_bytes - 2), RWS_BLOCK_READ_FAILED, RWS_BLOCK_READ_FAILED, 0},
        {"header_length_disagrees", set_word(bytes, 0, 100), RWS_BLOCK_READ_FAILED, RWS_BLOCK_READ_FAILED, 0},
        {"section_beyond_block_1", set_word(bytes, 56, 3000), RWS_BLOCK_READ_FAILED, RWS_BLOCK_READ_FAILED, 0},
        {"end_block_0", set_word(bytes, 70, 0), RWS_BLOCK_READ_FAILED, RWS_BLOCK_READ_FAILED, 0},
        {"end_offset_2049", set_word(bytes, 71, 2049), RWS_BLOCK_READ_FAILED, RWS_BLOCK_READ_FAILED, 0},
        // Block by block only the header area is read, but a save would go behind an end the file
        // does not reach: refused for writing (read-only opens are tried elsewhere).
        {"end_in_block_3", set_word(bytes, 70, 3), RWS_BLOCK_READ_FAILED, RWS_BLOCK_READ_FAILED, 0},
        {"entry_offset_0", set_word(bytes, 74, 0), RWS_BLOCK_READ_FAILED, RWS_BLOCK_READ_FAILED, 0},
        {"entry_behind_the_end", set_word(bytes, 74, 2000), RWS_BLOCK_READ_FAILED, RWS_BLOCK_READ_FAILED, 0},
        {"entry_in_the_header", set_word(bytes, 74, 10), RWS_BLOCK_READ_FAILED, RWS_BLOCK_READ_FAILED, 0},
        {"record_length_short", set_word(bytes, 1025, 5), 0, 0, RWS_BLOCK_READ_FAILED},
        {"record_length_beyond_the_end", set_word(bytes, 1024, 40), 0, 0, RWS_BLOCK_READ_FAILED},
        {"contour_length_huge", set_word(bytes, 1024 + 17, 30000), 0, 0, RWS_BLOCK_READ_FAILED},
    };
    for (const damage &c : cases) {
        for (char forced : {' ', 'b'}) {
            const std::string path = dir.file(std::string(c.name) + ".be");
            put_file(path, c.file);
            font f("be");
            const int expected = forced == 'b' ? c.block_open_status : c.open_status;
            EXPECT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, forced), expected) << c.name << " '" << forced << "'";
            EXPECT_EQ(rws_unit_taken(f.unit), expected == 0) << c.name;
            if (expected != 0)
                continue;
            BufferPtr back = make_buffer();
            EXPECT_EQ(f.read(65, back.get()), c.read_status) << c.name << " '" << forced << "'";
        }
    }
}

// The directory entry k of a font in memory: its word index.
size_t entry_word(font &f, int k)
{
    size_t d = 1;
    for (int section = 0; section < 3; ++section)
        d += static_cast<size_t>(f.words[d]);
    return d + 3 + 3 * static_cast<size_t>(k);
}

// A 50-character font written back at path; character n has outline sample(format, n).
void make_fifty(const std::string &format, const std::string &path, const std::function<void(font &)> &damage)
{
    font f(format);
    ASSERT_EQ(f.create(path), 0);
    for (int n = 31; n < 81; ++n) {
        BufferPtr g = sample(format, n);
        ASSERT_EQ(f.write(n, g.get()), 0) << n;
    }
    damage(f);
    ASSERT_EQ(f.write_back(), 0);
}

// A number listed twice finds the first entry in directory order, on every lookup, in both modes,
// before and after a save: the second entry's record is never reached through it.
TEST(DamagedFiles, ANumberListedTwiceAlwaysFindsTheFirstEntry)
{
    for (char forced : {' ', 'b'}) {
        SCOPED_TRACE(forced == 'b' ? "block by block" : "held whole");
        temp_dir dir;
        const std::string path = dir.file("abc.tv");
        // Entry 5 (character 36) takes the number of entry 1 (character 32).
        make_fifty("tv", path, [](font &f) { f.words[entry_word(f, 5)] = 32; });
        font f("tv");
        ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, forced), 0);
        const character_reading want = reading_of(f, 32);
        ASSERT_EQ(want.status, 0);
        const auto every_entry_then_32 = [&](font &on, const char *when) {
            const int entries = (static_cast<uint16_t>(on.words[entry_word(on, 0) - 3]) - 3) / 3;
            for (int round = 0; round < 3; ++round) {
                for (int k = 0; k < entries; ++k) {
                    const int n = on.words[entry_word(on, k)];
                    if (n == 32) {
                        EXPECT_EQ(reading_of(on, n), want) << when << ", entry " << k;
                    } else {
                        EXPECT_EQ(reading_of(on, n).status, 0) << when << ", entry " << k;
                    }
                }
                EXPECT_EQ(reading_of(on, 32), want) << when;
                BufferPtr b = make_buffer();
                EXPECT_EQ(on.read(31, b.get(), "NEXT"), 0);
                EXPECT_EQ(b->number, 32);
                EXPECT_EQ(reading_of(on, 36).status, RWS_BLOCK_NOT_FOUND) << when;
            }
        };
        every_entry_then_32(f, "opened");
        BufferPtr other = sample("tv", 500);
        ASSERT_EQ(f.write(500, other.get()), 0);
        // Every other character replaced twice: the write-back compacts the records.
        for (int round = 1; round <= 2; ++round) {
            for (int n = 40; n < 81; ++n) {
                BufferPtr again = sample("tv", n + round);
                ASSERT_EQ(f.write(n, again.get()), 0) << n;
            }
        }
        every_entry_then_32(f, "after writes");
        ASSERT_EQ(f.write_back(), 0);
        every_entry_then_32(f, "after the write-back");
        f.close();
        for (char mode : {' ', 'b'}) {
            font back("tv");
            ASSERT_EQ(back.open(path, RWS_BLOCK_MODE_OPEN, mode), 0);
            every_entry_then_32(back, mode == 'b' ? "reopened block by block" : "reopened whole");
        }
    }
}

// An entry whose position lies outside the data area: a font opened for writing is refused (no save
// may lose what it leads to), one opened only for reading reads every other character and gives 3
// for that one, in both modes and through the font handle.
TEST(DamagedFiles, ReadOnlyOpensSalvageEveryIntactCharacter)
{
    struct damage {
        const char *name;
        int word; // 0 number, 1 block, 2 offset of the entry
        int16_t value;
    };
    const damage damages[] = {{"offset_0", 2, 0},         {"offset_2049", 2, 2049}, {"block_0", 1, 0},
                              {"block_beyond_the_end", 1, 300}, {"negative_block", 1, -4}, {"in_the_header", 2, 5}};
    for (const char *format : {"be", "tv"}) {
        for (const damage &d : damages) {
            SCOPED_TRACE(std::string(format) + " " + d.name);
            temp_dir dir;
            const std::string path = dir.file(std::string("abc.") + format);
            std::vector<character_reading> want;
            {
                font f(format);
                ASSERT_EQ(f.create(path), 0);
                for (int n = 31; n < 81; ++n) {
                    BufferPtr g = sample(format, n);
                    ASSERT_EQ(f.write(n, g.get()), 0) << n;
                }
                for (int n = 31; n < 81; ++n)
                    want.push_back(reading_of(f, n));
                f.words[entry_word(f, 7) + static_cast<size_t>(d.word)] = d.value;
                ASSERT_EQ(f.write_back(), 0);
            }
            const std::vector<uint8_t> bytes = file_bytes(path);
            for (char forced : {' ', 'b'}) {
                font w(format);
                EXPECT_EQ(w.open(path, RWS_BLOCK_MODE_OPEN, forced), RWS_BLOCK_READ_FAILED);
                w.close();
                font f(format);
                ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_READ_ONLY, forced), 0) << forced;
                for (int n = 31; n < 81; ++n) {
                    if (n == 38) {
                        EXPECT_EQ(reading_of(f, n).status, RWS_BLOCK_READ_FAILED) << forced;
                    } else {
                        EXPECT_EQ(reading_of(f, n), want[static_cast<size_t>(n - 31)]) << forced << " " << n;
                    }
                }
                BufferPtr b = make_buffer();
                int seen = 0;
                for (int number = -1; f.read(number, b.get(), "NEXT") == 0; number = b->number)
                    ++seen;
                EXPECT_EQ(seen, 7) << "stepping stops at the damaged character";
            }
            EXPECT_EQ(file_bytes(path), bytes);
        }
    }
}

// A font held whole with a damaged record, whose image fills its word area: compaction refuses it,
// so a new character goes on block by block, and the font keeps taking characters.
TEST(DamagedFiles, AFullFontWithADamagedRecordStillTakesNewCharacters)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    constexpr int capacity = 4 * 2048;
    std::vector<TestPoint> pts;
    for (int i = 0; i < 60; ++i)
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR), static_cast<float>(3 * i), static_cast<float>(i % 7)});
    BufferPtr g = make_buffer(pts, 700);
    std::vector<character_reading> want;
    int filled = 0;
    {
        font f("be", capacity);
        ASSERT_EQ(f.create(path), 0);
        // Characters until the image nearly fills the word area, then one record reaching into the next.
        for (int n = 0;; ++n) {
            int end_block = 0, end_offset = 0;
            f.end_position(end_block, end_offset);
            if (record_word(end_block, end_offset) + 200 > 3 * 2048)
                break;
            ASSERT_EQ(f.write(n, g.get()), 0) << n;
            filled = n + 1;
        }
        for (int n = 0; n < filled; ++n)
            want.push_back(reading_of(f, n));
        int number = 3, block = 0, offset = 0;
        ASSERT_EQ(f.dir(RWS_DIR_FIND, number, block, offset), 0);
        f.words[static_cast<size_t>(record_word(block, offset) + 1)] += 50;
        ASSERT_EQ(f.letter, 's');
        ASSERT_EQ(f.write_back(), 0);
    }
    font f("be", capacity);
    ASSERT_EQ(f.open(path), 0);
    ASSERT_EQ(f.letter, 's');
    for (int n = filled; n < filled + 20; ++n)
        ASSERT_EQ(f.write(n, g.get()), 0) << n;
    EXPECT_EQ(f.letter, 'b');
    BufferPtr again = make_buffer(pts, 650);
    ASSERT_EQ(f.write(1, again.get()), 0);
    ASSERT_EQ(f.write_back(), 0);
    f.close();
    for (char forced : {' ', 'b'}) {
        font back("be");
        ASSERT_EQ(back.open(path, RWS_BLOCK_MODE_READ_ONLY, forced), 0);
        EXPECT_EQ(reading_of(back, 3).status, RWS_BLOCK_READ_FAILED);
        for (int n = 0; n < filled + 20; ++n) {
            if (n == 3)
                continue;
            const character_reading r = reading_of(back, n);
            ASSERT_EQ(r.status, 0) << n;
            if (n < filled && n != 1) {
                EXPECT_EQ(r, want[static_cast<size_t>(n)]) << n;
            }
        }
        BufferPtr b = make_buffer();
        ASSERT_EQ(back.read(1, b.get()), 0);
        EXPECT_EQ(b->width, 650);
    }
}

} // namespace

namespace {

// A record that starts in the last word of a block has its second length word in the next block.
TEST(Records, RecordStartingAtOffset2048ReadsInBothModes)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    std::vector<TestPoint> pts;
    for (int i = 0; i < 498; ++i)
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR), static_cast<float>(i % 50), static_cast<float>(i / 50)});
    BufferPtr filler = make_buffer(pts, 500);
    BufferPtr g = glyph(0, 0, 100);
    {
        font f("be");
        ASSERT_EQ(f.create(path), 0);
        ASSERT_EQ(f.write(1, filler.get()), 0);
        int block = 0, offset = 0;
        f.end_position(block, offset);
        ASSERT_EQ(offset, 2047);
        ASSERT_EQ(f.write(2, g.get()), 0);
        int number = 2;
        ASSERT_EQ(f.dir(RWS_DIR_FIND, number, block, offset), 0);
        ASSERT_EQ(offset, 2048);
        ASSERT_EQ(f.write_back(), 0);
    }
    for (char forced : {' ', 'b'}) {
        font f("be");
        ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN, forced), 0);
        BufferPtr back = make_buffer();
        ASSERT_EQ(f.read(2, back.get()), 0) << forced;
        EXPECT_EQ(points_of(back.get()), points_of(g.get()));
    }
}

// be keeps metrics unscaled with unit 1 and the record holds them truncated; tv rounds them.
TEST(Records, FractionalMetricsTruncatedForBeRoundedForTv)
{
    temp_dir dir;
    for (const auto &[format, width] : {std::pair<std::string, float>{"be", 500}, {"tv", 501}}) {
        font f(format);
        ASSERT_EQ(f.create(dir.file("abc." + format)), 0);
        BufferPtr g = glyph(0, 0, 100, 500.5);
        ASSERT_EQ(f.write(65, g.get()), 0);
        BufferPtr back = make_buffer();
        ASSERT_EQ(f.read(65, back.get()), 0);
        EXPECT_EQ(back->header[RWB_H_TWIDTH], width) << format;
    }
}

TEST(Records, ScWwrfWritesEveryRowAndBecomesWrite)
{
    temp_dir dir;
    font f("sc");
    ASSERT_EQ(f.create(dir.file("abc.sc")), 0);
    BufferPtr g = sc_glyph({{5, 9}, {5, 9}, {5, 9}});
    g->number = 65;
    rwb_update_header(g.get(), 0, 1);
    std::string keyword = "WWRF";
    int number = 65;
    ASSERT_EQ(sc_record_access(keyword, f.unit, number, f.letter, f.words.data(), f.capacity(), g->header.data(),
                               g->contours.data(), g->contour_capacity, f.work.data(), kFontWords, g->run_words,
                               g->run_word_capacity, g->row_table, f.status),
              0);
    EXPECT_EQ(keyword, "write");
    EXPECT_EQ(f.work[1], 7) << "4, 4, 0 three times: nine bytes in five words";
    BufferPtr back = sc_glyph({});
    ASSERT_EQ(f.read(65, back.get()), 0);
    EXPECT_EQ(sc_rows(back.get()), sc_rows(g.get()));
}

TEST(Units, FindUnitAndRelease)
{
    rws_init_units();
    EXPECT_EQ(rws_find_unit(0), 99);
    EXPECT_EQ(rws_find_unit(5), 5);
    EXPECT_EQ(rws_find_unit(100), 0);
    EXPECT_EQ(rws_find_unit(-1), 0);
    rws_unit_mark_chunked(5);
    EXPECT_EQ(rws_find_unit(5), 0);
    EXPECT_EQ(rws_unit_open_file(5), nullptr);
    for (int u = 1; u <= 99; ++u)
        rws_unit_mark_chunked(u);
    EXPECT_EQ(rws_find_unit(0), 0);
    rws_init_units();
    EXPECT_EQ(rws_find_unit(0), 99);
}

} // namespace
