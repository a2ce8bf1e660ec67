// The block font file container: the header of a new file byte for byte, both byte orders, the
// choice between whole-font and block-by-block mode, opening errors, and write-backs that never
// leave a half-written file.
#include <gtest/gtest.h>

#include <string>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include "tests/glyphlib/blockfile/block_font_fixture.h"
#include "tests/support/unprivileged.h"

using namespace block_test;

namespace {

struct new_file_case {
    const char *format;
    int header_length;
    int section2;
    int directory;
};

class NewFile : public ::testing::TestWithParam<new_file_case> {};

TEST_P(NewFile, WrittenBackAtOnceIsOneBlockWithTheGivenHeader)
{
    const new_file_case &c = GetParam();
    temp_dir dir;
    const std::string path = dir.file(std::string("abc.") + c.format);
    font f(c.format);
    ASSERT_EQ(f.create(path), 0);
    f.close();

    const std::vector<uint8_t> bytes = file_bytes(path);
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(word_at(bytes, 0), c.header_length);
    EXPECT_EQ(word_at(bytes, 1), 55);
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 20), std::string("abc.") + c.format + "        ");
    EXPECT_EQ(std::string(bytes.begin() + 98, bytes.begin() + 100), c.format);
    EXPECT_EQ(word_at(bytes, 56), c.section2);
    EXPECT_EQ(word_at(bytes, 57), 1);
    EXPECT_EQ(word_at(bytes, 56 + c.section2), 1);
    EXPECT_EQ(word_at(bytes, c.directory), 3);
    EXPECT_EQ(word_at(bytes, c.directory + 1), 1);
    EXPECT_EQ(word_at(bytes, c.directory + 2), 1024);
    for (size_t w = 1024; w < 2048; ++w)
        ASSERT_EQ(word_at(bytes, w), 0) << "word " << w;
}

INSTANTIATE_TEST_SUITE_P(Formats, NewFile,
                         ::testing::Values(new_file_case{"be", 72, 12, 69}, new_file_case{"tv", 72, 12, 69},
                                           new_file_case{"SC", 79, 19, 76}, new_file_case{"sc", 79, 19, 76}),
                         [](const ::testing::TestParamInfo<new_file_case> &info) {
                             // "SC" and "sc" differ only in case; the suffix keeps test names apart anywhere.
                             const std::string format = info.param.format;
                             return format + (format[0] == 'S' ? "_upper" : "_lower");
                         });

TEST(NewHeader, NameFieldDropsBlanksAndTenCharacterNamesReachTheFontName)
{
    std::vector<int16_t> words(2048, 7);
    ASSERT_EQ(rws_block_new_header(words.data(), 2048, "abcdefghijklm", "tv"), 0);
    char text[14];
    std::memcpy(text, &words[3], 14);
    EXPECT_EQ(std::string(text, 14), "abcdefghij.tv ");
    EXPECT_EQ(words[1030], 0) << "the rest of block 1 is zeroed";
    EXPECT_EQ(rws_block_new_header(words.data(), 2047, "a", "be"), RWS_BLOCK_CAPACITY);
}

// A file of the other byte order opens with the upper-case letter, reads its text as written,
// and is written back in that order.
TEST(ByteOrder, SwappedFileOpensReadsAndIsWrittenBackSwapped)
{
    temp_dir dir;
    const std::string native = dir.file("abc.be");
    {
        font f("be");
        ASSERT_EQ(f.create(native), 0);
        BufferPtr g = glyph(20, -10, 300);
        ASSERT_EQ(f.write(65, g.get()), 0);
        ASSERT_EQ(f.write_back(), 0);
    }
    const std::string twin = dir.file("twin.be");
    put_file(twin, byte_swapped(file_bytes(native)));

    font f("be");
    ASSERT_EQ(f.open(twin), 0);
    EXPECT_EQ(f.letter, 'S');
    char text[6];
    std::memcpy(text, &f.words[3], 6);
    EXPECT_EQ(std::string(text, 6), "abc.be");
    BufferPtr back = make_buffer();
    ASSERT_EQ(f.read(65, back.get()), 0);
    EXPECT_EQ(points_of(back.get()).size(), 7u);
    EXPECT_EQ(f.words[0], 72 + 3);

    // Written back with the same date stamp as the native file, the twin stays its exact twin.
    {
        font n("be");
        n.unit = 8;
        ASSERT_EQ(n.open(native), 0);
        ASSERT_EQ(n.write_back(), 0);
    }
    ASSERT_EQ(f.write_back(), 0);
    EXPECT_EQ(file_bytes(twin), byte_swapped(file_bytes(native)));
    f.close();

    font forced("be");
    ASSERT_EQ(forced.open(twin, RWS_BLOCK_MODE_OPEN, 'B'), 0);
    EXPECT_EQ(forced.letter, 'B');
    ASSERT_EQ(forced.read(65, back.get()), 0);
}

TEST(OpenErrors, StatusesAndTheUnitLeftFree)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    {
        font f("be");
        ASSERT_EQ(f.create(path), 0);
    }
    font f("be");
    EXPECT_EQ(f.open(dir.file("missing.be")), RWS_BLOCK_NO_FILE);
    EXPECT_FALSE(rws_unit_taken(f.unit));

    std::vector<int16_t> small(2047);
    char letter = ' ';
    int status = 0;
    EXPECT_EQ(rws_block_file(RWS_BLOCK_MODE_OPEN, 3, path, small.data(), 2047, letter, status), RWS_BLOCK_CAPACITY);
    for (int unit : {0, 100}) {
        for (int mode = 1; mode <= 5; ++mode)
            EXPECT_EQ(rws_block_file(mode, unit, path, f.words.data(), f.capacity(), letter, status), RWS_BLOCK_BAD_UNIT)
                << "unit " << unit << " mode " << mode;
    }
    // Paths are refused, never cut, beyond 255 bytes.
    const std::string long_path = dir.file(std::string(260, 'x'));
    EXPECT_EQ(f.open(long_path), RWS_BLOCK_NO_FILE);
    letter = ' ';
    EXPECT_EQ(rws_block_file(RWS_BLOCK_MODE_CREATE, 3, long_path, f.words.data(), f.capacity(), letter, status),
              RWS_BLOCK_BAD_UNIT);
    EXPECT_EQ(rws_block_file(9, 3, dir.file("missing.be"), f.words.data(), f.capacity(), letter, status),
              RWS_BLOCK_NO_FILE);
}

TEST(OpenErrors, ReadOnlyOpenCannotBeWrittenBack)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    {
        font f("be");
        ASSERT_EQ(f.create(path), 0);
    }
    font f("be");
    ASSERT_EQ(f.open(path, RWS_BLOCK_MODE_READ_ONLY), 0);
    const std::vector<uint8_t> before = file_bytes(path);
    BufferPtr g = glyph(0, 0, 100);
    ASSERT_EQ(f.write(66, g.get()), 0) << "whole-font mode changes memory only";
    EXPECT_EQ(f.write_back(), RWS_BLOCK_WRITE_FAILED);
    EXPECT_EQ(file_bytes(path), before);
}

TEST(OpenErrors, ReadOnlyFileOpensOnlyForReading)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    {
        font f("be");
        ASSERT_EQ(f.create(path), 0);
    }
    chmod(path.c_str(), 0444);
    zen_test::run_unprivileged({dir.path()}, [&] {
        font f("be");
        EXPECT_EQ(f.open(path, RWS_BLOCK_MODE_OPEN), RWS_BLOCK_NO_ACCESS);
        EXPECT_EQ(f.open(path, RWS_BLOCK_MODE_READ_ONLY), 0);
    });
}

// Creating never empties an existing file, even one that could not be opened.
TEST(Create, RefusesAnExistingFile)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    put_file(path, {1, 2, 3});
    font f("be");
    char letter = ' ';
    EXPECT_EQ(rws_block_file(RWS_BLOCK_MODE_CREATE, f.unit, path, f.words.data(), f.capacity(), letter, f.status),
              RWS_BLOCK_BAD_UNIT);
    EXPECT_EQ(file_bytes(path), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Close, WithoutWriteBackLeavesTheFileUnchanged)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    font f("be");
    ASSERT_EQ(f.create(path), 0);
    const std::vector<uint8_t> before = file_bytes(path);
    BufferPtr g = glyph(0, 0, 100);
    ASSERT_EQ(f.write(66, g.get()), 0);
    f.close();
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_FALSE(rws_unit_taken(f.unit));
}

// Characters of 2039 words each; n of them behind the first record at word 1024.
void fill_font(font &f, int n)
{
    std::vector<TestPoint> pts;
    for (int i = 0; i < 1006; ++i)
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR), static_cast<float>(i), static_cast<float>(i % 7)});
    BufferPtr g = make_buffer(pts, 1000, 0);
    for (int c = 0; c < n; ++c)
        ASSERT_EQ(f.write(c, g.get()), 0) << c;
}

// Whole-font mode holds fonts whose data ends in block 146 with 300000 words; one more block
// and the font is read block by block.
TEST(Modes, EndInBlock146IsHeldWholeAndBlock147BlockByBlock)
{
    temp_dir dir;
    const std::string path = dir.file("big.be");
    int end_block = 0, end_offset = 0;
    {
        font f("be", 400000);
        ASSERT_EQ(f.create(path), 0);
        fill_font(f, 146);
        f.end_position(end_block, end_offset);
        ASSERT_EQ(end_block, 146);
        ASSERT_EQ(f.write_back(), 0);
    }
    {
        font f("be");
        ASSERT_EQ(f.open(path), 0);
        EXPECT_EQ(f.letter, 's');
    }
    {
        font f("be", 400000);
        ASSERT_EQ(f.open(path), 0);
        fill_font(f, 147);
        f.end_position(end_block, end_offset);
        ASSERT_EQ(end_block, 147);
        ASSERT_EQ(f.write_back(), 0);
    }
    font f("be");
    ASSERT_EQ(f.open(path), 0);
    EXPECT_EQ(f.letter, 'b');
    BufferPtr back = make_buffer();
    int number = -1;
    int seen = 0;
    while (f.read(number, back.get(), "next ") == 0) {
        number = back->number;
        EXPECT_EQ(back->count, 1006);
        ++seen;
    }
    EXPECT_EQ(seen, 147);
}

std::vector<std::string> names_in(const std::string &directory)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(directory.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// Writes the font back with files limited to two blocks; exits with the status.
void limited_write_back(font &f, bool ignore_signal)
{
    if (ignore_signal)
        signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::exit(f.write_back());
}

// A write-back killed before its rename (here by the file size limit, as a full disk or a power
// cut would stop it) leaves the original byte for byte.
TEST(WriteBack, InterruptedBeforeTheRenameLeavesTheOriginal)
{
    temp_dir dir;
    const std::string path = dir.file("abc.be");
    {
        font f("be");
        ASSERT_EQ(f.create(path), 0);
        fill_font(f, 6);
        ASSERT_EQ(f.write_back(), 0);
    }
    const std::vector<uint8_t> before = file_bytes(path);
    ASSERT_GT(before.size(), 8192u);
    font f("be");
    ASSERT_EQ(f.open(path), 0);
    BufferPtr g = glyph(0, 0, 100);
    ASSERT_EQ(f.write(300, g.get()), 0);
    EXPECT_EXIT(limited_write_back(f, false), ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(file_bytes(path), before);
    // The killed writer's copy stays until the next write-back in the directory removes it.
    EXPECT_EQ(names_in(dir.path()).size(), 2u);

    // The same limit with the signal ignored: the write fails, the copy is removed, the status says so.
    EXPECT_EXIT(limited_write_back(f, true), ::testing::ExitedWithCode(RWS_BLOCK_WRITE_FAILED), "");
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"abc.be"});
}

} // namespace
