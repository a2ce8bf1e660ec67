// Font handles, the font header exchange and the character transfers, on block and chunked fonts
// made through the library.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "glyphlib/font_formats.h"
#include "glyphlib/handles/char_transfer.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/handles/font_header_exchange.h"
#include "glyphlib/font_units.h"
#include "tests/glyphlib/chunk_fixture.h"
#include "tests/support/unprivileged.h"

namespace {

// The deleter receives the handle by value and passes the address of its own copy, so anything
// rws_delete writes through that address lands in the parameter. unique_ptr calls it for non-null
// handles alone, which lets a test hold a handle in any state, open, closed or refused, and leave
// its release to the scope.
struct FontDeleter {
    void operator()(rws_font *f) const { rws_delete(&f); }
};
using FontPtr = std::unique_ptr<rws_font, FontDeleter>;

// Counts the entries of the process's descriptor directory. The result also takes in "." and ".."
// and the descriptor opendir itself holds, so the number has no meaning alone: compare two calls,
// where these extras cancel out. When the directory cannot be opened the count is 0.
int open_descriptors()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr)
            ++n;
        closedir(d);
    }
    return n;
}

// Asks the library about each unit from RWS_MIN_UNIT to RWS_MAX_UNIT, both ends included. Tests
// expect 0 once their handles are closed or destroyed; a larger result means an open or a close
// kept a unit.
int taken_units()
{
    int n = 0;
    for (int u = RWS_MIN_UNIT; u <= RWS_MAX_UNIT; ++u)
        n += rws_unit_taken(u) ? 1 : 0;
    return n;
}

// Words are counted from 0 and are two bytes wide, so word 60 is bytes 120 and 121. The copy
// avoids reading through a misaligned pointer and takes the bytes in the machine's own order. The
// caller must see to it that the word lies inside the bytes.
int16_t word_of(const Bytes &bytes, size_t word)
{
    int16_t w = 0;
    std::memcpy(&w, bytes.data() + 2 * word, 2);
    return w;
}

// One object with room for all the fields of the header exchange. The numbers start at -1, so a
// field that a read leaves out stays visible as -1 instead of passing for a real 0. The text
// arrays have one byte more than their field for the closing zero: 12, 80 and 2 characters.
struct Header {
    int font_number = -1;
    char file_name[13] = {};
    char font_name[81] = {};
    char format_id[3] = {};
    int creation[3] = {};
    int change[3] = {};
    int font_type = -1, num_chars = -1, cap_height = -1, body_size = -1, x_height = -1, base_distance = -1;
    int line_distance = -1, stroke_width = -1, point_size = -1, medium_width = -1;
    double italic_angle = -1;

    // Hands over the address of each field, so the same call fills the object on a get and
    // supplies the values on a set. The arguments are told apart by position, and most are plain
    // int pointers: two swapped ones would still compile. Note that italic_angle stands between
    // stroke_width and point_size, unlike in the declarations above.
    int exchange(rws_font *font, int mode)
    {
        return rws_font_header(font, mode, &font_number, file_name, font_name, format_id, creation, change,
                               &font_type, &num_chars, &cap_height, &body_size, &x_height, &base_distance,
                               &line_distance, &stroke_width, &italic_angle, &point_size, &medium_width);
    }
};

// A file only the superuser may read, outside the directory handed over to an unprivileged part:
// that part first proves that it cannot read it, so a test cannot pass with a child that kept the
// superuser's rights.
struct RootOnlyFile {
    // mkstemp writes the chosen name over the six X characters in place, so the string has to be a
    // modifiable member, and path then names the file that was really made.
    std::string path = "/tmp/zen-root-only-XXXXXX";
    RootOnlyFile()
    {
        const int fd = mkstemp(path.data());
        // Mode 0 denies reading even to the file's owner; the superuser gets past it, an ordinary
        // user does not. The mode is set through the descriptor, and just when there is one.
        const bool made = fd >= 0 && fchmod(fd, 0) == 0;
        if (fd >= 0)
            close(fd);
        if (!made) {
            unlink(path.c_str());
            // An empty path is the sign of failure, since a constructor has no status to return.
            // Tests assert that path is not empty before they use the object, and the destructor's
            // unlink of an empty name simply fails.
            path.clear();
        }
    }
    ~RootOnlyFile() { unlink(path.c_str()); }
    // A copy would share the path, and the first of the two destroyed would remove the file under
    // the other.
    RootOnlyFile(const RootOnlyFile &) = delete;
    RootOnlyFile &operator=(const RootOnlyFile &) = delete;
    // Tries a real open instead of looking at the mode bits, because what counts is the rights the
    // calling process has at this moment. The answer can differ between the test and its
    // unprivileged part.
    bool readable() const
    {
        const int probe = ::open(path.c_str(), O_RDONLY);
        if (probe >= 0)
            close(probe);
        return probe >= 0;
    }
};

class FontHandleTest : public HandleTest {
protected:

    // Opens a name inside the test's own directory with a handle that asks for no particular unit.
    // The handle comes back even when the open failed, so that a test can look at its unit, format
    // and words afterwards; the result is in status, or to be had from rws_is_open.
    FontPtr open(const std::string &name, int mode, const char *format = nullptr, int *status = nullptr)
    {
        FontPtr font(rws_new(0));
        const int s = rws_open(font.get(), path(name).c_str(), format, mode);
        if (status != nullptr)
            *status = s;
        return font;
    }
};

// A box with its left edge at x0, the start point first and the closing repeat last.
std::vector<TestPoint> box(float x0)
{
    // The box is 300 wide and 500 high with its foot on the baseline. Tests give characters
    // different x0 values to tell them apart, or a negative one to see the shift on writing.
    return polygon({{x0, 0}, {x0 + 300, 0}, {x0 + 300, 500}, {x0, 500}});
}

// Writes one character through the block font transfer and returns its status. The character
// number travels in the buffer's metrics, which is why they are set again after the buffer was
// made. Chunked fonts go through the overload that takes the chunk layer's font.
int write_char(rws_font *font, int number, const std::vector<TestPoint> &points, double width = 600,
               double lsb = 40)
{
    BufferPtr b = make_buffer(points, width, lsb);
    rwb_set_metrics(b.get(), number, width, lsb);
    return rwbs_write(font, b.get());
}

TEST_F(FontHandleTest, NewBeFontFlushesToOneBlockWithItsHeaderWords)
{
    int status = -1;
    FontPtr font = open("Serif.be", RWS_OPEN_READ_WRITE_CREATE, nullptr, &status);
    ASSERT_EQ(0, status);
    EXPECT_TRUE(rws_is_be(font.get()));
    // The handle was made with unit 0, which leaves the choice to the library; 99 is what the
    // first such font gets.
    EXPECT_EQ(99, font->unit);
    ASSERT_EQ(0, rws_flush(font.get()));
    const Bytes bytes = read_bytes(path("Serif.be"));
    // A new font without characters is one block: 2048 words of two bytes are 4096 bytes.
    ASSERT_EQ(4096u, bytes.size());
    // These are read from the file, not from the handle, so they prove the flush. Word 60 is the
    // body size, 59 the cap height, 61 the x height and 62 the base distance, as in the word list
    // of the round trip test further down.
    EXPECT_EQ(1000, word_of(bytes, 60));
    EXPECT_EQ(666, word_of(bytes, 59));
    EXPECT_EQ(500, word_of(bytes, 61));
    EXPECT_EQ(250, word_of(bytes, 62));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 2 * 49, "be", 2));
    // Text fields are padded with blanks, not zeros: the eight characters of the name and four
    // blanks fill words 3 to 8.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 2 * 3, "Serif.be    ", 12));

    // FileName is the first 12 characters of the 14-character name field, FontName its last two.
    Header h;
    EXPECT_EQ(0, h.exchange(font.get(), RWS_HEADER_GET));
    EXPECT_STREQ("Serif.be", h.file_name);
    EXPECT_STREQ("", h.font_name);
    EXPECT_STREQ("be", h.format_id);
    EXPECT_EQ(1000, h.body_size);
    EXPECT_EQ(1, h.font_type);
    EXPECT_EQ(0, h.num_chars);
    EXPECT_EQ(1000, rws_body_size(font.get()));
}

TEST_F(FontHandleTest, HeaderDefaultsWithoutAnOpenFont)
{
    FontPtr closed(rws_new(0));
    // A null handle and one that was never opened must give the same answers, so both run through
    // the same checks.
    for (rws_font *font : {static_cast<rws_font *>(nullptr), closed.get()}) {
        Header h;
        // Text left from before shows whether the get really empties the field or merely skips it.
        // The numbers need no such step, as they start at -1.
        std::strcpy(h.font_name, "stale");
        EXPECT_EQ(0, h.exchange(font, RWS_HEADER_GET));
        EXPECT_EQ(0, h.font_number);
        EXPECT_STREQ("", h.font_name);
        // The defaults without a font are not those of a new block font: the body size here is
        // 15000, while a new "be" font has 1000. A test that sees 15000 is therefore looking at a
        // handle with no font behind it.
        EXPECT_EQ(15000, h.body_size);
        EXPECT_EQ(10000, h.cap_height);
        EXPECT_EQ(7500, h.x_height);
        EXPECT_EQ(3750, h.base_distance);
        EXPECT_EQ(12, h.point_size);
        EXPECT_EQ(1, h.font_type);
        EXPECT_EQ(0, h.change[2]);
        EXPECT_EQ(0.0, h.italic_angle);
        EXPECT_EQ(0, h.exchange(font, RWS_HEADER_SET_ALL)); // nothing to write into
    }
    EXPECT_EQ(15000, rws_body_size(nullptr));
}

TEST_F(FontHandleTest, HeaderOfAClosedFontIsTheDefaults)
{
    FontPtr font = open("a.be", RWS_OPEN_READ_WRITE_CREATE);
    ASSERT_TRUE(rws_is_open(font.get()));
    ASSERT_EQ(0, rws_close(font.get()));
    Header h;
    // The handle had a body size of 1000 while it was open, so 15000 shows that closing dropped
    // the font's words and that the get does not read old ones.
    h.exchange(font.get(), RWS_HEADER_GET);
    EXPECT_EQ(15000, h.body_size);
    EXPECT_EQ(15000, rws_body_size(font.get()));
    // Fields that do not take part are passed as null. Body size is the tenth field after the
    // mode. With no font open the set changes nothing and still returns 0.
    int body = 5;
    EXPECT_EQ(0, rws_font_header(font.get(), RWS_HEADER_SET, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, &body, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr));
}

TEST_F(FontHandleTest, HeaderFieldsRoundTripThroughTheWords)
{
    FontPtr font = open("h.tv", RWS_OPEN_READ_WRITE_CREATE);
    ASSERT_TRUE(rws_is_open(font.get()));
    Header set;
    // A set writes from the whole object, so it is first filled from the font. Without this the
    // untouched fields would go in as -1.
    set.exchange(font.get(), RWS_HEADER_GET);
    // Two blanks and 88 letters make 90 characters, cut to the 80 that the field holds: two blanks
    // and 78 letters. The read gives the 78 letters alone, so leading blanks are dropped on the
    // way.
    const std::string long_name = "  " + std::string(88, 'N');
    std::strcpy(set.font_name, long_name.substr(0, 80).c_str());
    std::strcpy(set.format_id, "XY");
    // The angle is kept in tenths of a degree in one word. 12.25 becomes 122.5 tenths, rounds to
    // 123 and reads back as 12.3.
    set.italic_angle = 12.25;
    set.line_distance = 70000; // low 16 bits: 4464
    set.num_chars = 9;
    set.change[0] = 31;
    ASSERT_EQ(0, set.exchange(font.get(), RWS_HEADER_SET));
    Header got;
    got.exchange(font.get(), RWS_HEADER_GET);
    EXPECT_EQ(std::string(78, 'N'), got.font_name);
    EXPECT_STREQ("tv", got.format_id); // mode 1 leaves FormatId, NumChars and the change date
    EXPECT_EQ(0, got.num_chars);
    EXPECT_NE(31, got.change[0]);
    EXPECT_DOUBLE_EQ(12.3, got.italic_angle);
    EXPECT_EQ(4464, got.line_distance);

    // The negative angle shows which way a half goes: -122.5 tenths becomes -123, away from zero,
    // mirroring the positive case. The word itself is checked below, since the value read back has
    // been divided again.
    set.italic_angle = -12.25;
    ASSERT_EQ(0, set.exchange(font.get(), RWS_HEADER_SET_ALL));
    got.exchange(font.get(), RWS_HEADER_GET);
    EXPECT_STREQ("XY", got.format_id);
    EXPECT_EQ(0, got.num_chars) << "the count of the characters there are";
    EXPECT_EQ(31, got.change[0]);
    EXPECT_EQ(-123, font->words[65]);
}

// Every field goes to its own words and comes back from them: reading and writing share one field
// list, and a field moved or left out of it shows here.
TEST_F(FontHandleTest, EveryHeaderFieldRoundTripsThroughItsWords)
{
    FontPtr font = open("r.be", RWS_OPEN_READ_WRITE_CREATE);
    ASSERT_TRUE(rws_is_open(font.get()));
    Header set;
    // The numbers differ from field to field, so a value that ends up in a neighbour's word cannot
    // pass unnoticed. The file name fills its 12 characters exactly, while the font name is
    // shorter than its field and shows the padding.
    set.font_number = 101;
    std::strcpy(set.file_name, "ABCDEFGHIJKL");
    std::strcpy(set.font_name, "Round Trip");
    std::strcpy(set.format_id, "QZ");
    const int creation[3] = {11, 12, 1913};
    const int change[3] = {21, 22, 2023};
    std::copy(creation, creation + 3, set.creation);
    std::copy(change, change + 3, set.change);
    set.font_type = 102;
    set.num_chars = 103;
    set.cap_height = 104;
    set.body_size = 105;
    set.x_height = 106;
    set.base_distance = 107;
    set.line_distance = 108;
    set.stroke_width = 109;
    // In tenths this is 110, which fits between stroke width 109 and point size 111 and keeps the
    // run of word values free of repeats.
    set.italic_angle = 11.0;
    set.point_size = 111;
    set.medium_width = 112;
    ASSERT_EQ(0, set.exchange(font.get(), RWS_HEADER_SET_ALL));

    struct Word {
        size_t at;
        int16_t value;
    };
    // Word numbers count from 0 at the start of the font. The two dates take three words each, 50
    // to 52 and 53 to 55. Word 58 is the character count: 103 was given, but the font has no
    // characters, so 0 is stored.
    const Word words[] = {
        {2, 101},  {50, 11},  {51, 12},  {52, 1913}, {53, 21},  {54, 22},  {55, 2023}, {57, 102}, {58, 0},
        {59, 104}, {60, 105}, {61, 106}, {62, 107},  {63, 108}, {64, 109}, {65, 110},  {66, 111}, {67, 112},
    };
    for (const Word &w : words)
        EXPECT_EQ(w.value, font->words[w.at]) << "word " << w.at;
    EXPECT_EQ(0, std::memcmp(font->words.data() + 3, "ABCDEFGHIJKL", 12));
    // The font name follows the file name directly, from word 9; the ten characters are filled up
    // with two blanks.
    EXPECT_EQ(0, std::memcmp(font->words.data() + 9, "Round Trip  ", 12));
    EXPECT_EQ(0, std::memcmp(font->words.data() + 49, "QZ", 2));

    Header got;
    ASSERT_EQ(0, got.exchange(font.get(), RWS_HEADER_GET));
    EXPECT_EQ(101, got.font_number);
    EXPECT_STREQ("ABCDEFGHIJKL", got.file_name);
    EXPECT_STREQ("Round Trip", got.font_name);
    EXPECT_STREQ("QZ", got.format_id);
    EXPECT_TRUE(std::equal(creation, creation + 3, got.creation));
    EXPECT_TRUE(std::equal(change, change + 3, got.change));
    // NumChars stays the count of the characters there are, none.
    const int expected[] = {102, 0, 104, 105, 106, 107, 108, 109, 111, 112};
    const int read[] = {got.font_type,     got.num_chars,     got.cap_height,   got.body_size,  got.x_height,
                        got.base_distance, got.line_distance, got.stroke_width, got.point_size, got.medium_width};
    EXPECT_TRUE(std::equal(expected, expected + 10, read));
    EXPECT_DOUBLE_EQ(11.0, got.italic_angle);

    // The ordinary set leaves exactly FormatId, the change date and NumChars.
    Header other = set;
    // The three fields that this mode must leave alone get new values, and so do the first and the
    // last number of the list. The latter two must arrive, which shows that the set ran from end
    // to end and did not just do nothing.
    std::strcpy(other.format_id, "XX");
    other.change[0] = 1;
    other.num_chars = 1;
    other.font_number = 201;
    other.medium_width = 212;
    ASSERT_EQ(0, other.exchange(font.get(), RWS_HEADER_SET));
    ASSERT_EQ(0, got.exchange(font.get(), RWS_HEADER_GET));
    EXPECT_STREQ("QZ", got.format_id);
    EXPECT_EQ(21, got.change[0]);
    EXPECT_EQ(0, got.num_chars);
    EXPECT_EQ(201, got.font_number);
    EXPECT_EQ(212, got.medium_width);
}

// NumChars given with the header written whole (or the ordinary set) is not taken: reading the
// header gives the count of the characters there are, before the flush and after it, held whole,
// block by block and chunked, and so does the file.
TEST_F(FontHandleTest, NumCharsReadsTheCountOfTheCharactersThereAre)
{
    struct kind {
        const char *name;
        char letter;
    };
    // The three kinds cover the three ways of holding a font: whole in memory, block by block, and
    // chunked. The letter tells the first two apart, as both are "be" fonts.
    for (const kind k : {kind{"w.be", ' '}, kind{"b.be", 'b'}, kind{"c.ii", ' '}}) {
        for (const int mode : {RWS_HEADER_SET_ALL, RWS_HEADER_SET}) {
            // None of the given counts is 3, the true one. They lie below and above it, at zero,
            // below zero and at the largest value a 16-bit word can hold.
            for (const int given : {999, 0, -1, 2, 4, 32767}) {
                SCOPED_TRACE(std::string(k.name) + ", mode " + std::to_string(mode) + ", NumChars " +
                             std::to_string(given));
                // The same name serves all rounds. Without the removal the create mode would open
                // the font of the round before, and its three characters and cap height of 640
                // would already be there.
                unlink(path(k.name).c_str());
                {
                    FontPtr font(rws_new(0));
                    // The letter has to be on the handle before rws_open runs, since the open is
                    // what sets the font up.
                    font->letter = k.letter;
                    ASSERT_EQ(0, rws_open(font.get(), path(k.name).c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE));
                    for (int n : {65, 66, 67}) {
                        // The transfers serve block fonts; a chunked font takes characters through its layer.
                        ASSERT_EQ(0, font->chunk != nullptr ? write_char(font->chunk.get(), n, box(10.0f * n))
                                                            : write_char(font.get(), n, box(10.0f * n)));
                    }
                    Header h;
                    ASSERT_EQ(0, h.exchange(font.get(), RWS_HEADER_GET));
                    EXPECT_EQ(3, h.num_chars);
                    h.num_chars = given;
                    // Changed in the same call as the count, so the checks can tell a set that
                    // refused just the count from one that wrote nothing.
                    h.cap_height = 640;
                    ASSERT_EQ(0, h.exchange(font.get(), mode));
                    Header got;
                    ASSERT_EQ(0, got.exchange(font.get(), RWS_HEADER_GET));
                    EXPECT_EQ(3, got.num_chars) << "before the flush";
                    EXPECT_EQ(640, got.cap_height);
                    EXPECT_EQ(3, rws_num_chars(font.get()));
                    ASSERT_EQ(0, rws_flush(font.get()));
                    ASSERT_EQ(0, got.exchange(font.get(), RWS_HEADER_GET));
                    EXPECT_EQ(3, got.num_chars) << "after the flush";
                    ASSERT_EQ(0, rws_close(font.get()));
                }
                // The first handle has been closed and destroyed by now, so what this one reports
                // comes from the file and not from words still in memory.
                FontPtr back = open(k.name, RWS_OPEN_READ_ONLY);
                ASSERT_TRUE(rws_is_open(back.get()));
                Header got;
                ASSERT_EQ(0, got.exchange(back.get(), RWS_HEADER_GET));
                EXPECT_EQ(3, got.num_chars) << "reopened";
                EXPECT_EQ(640, got.cap_height);
                EXPECT_EQ(3, rws_num_chars(back.get()));
                EXPECT_EQ(3, back->num_chars);
            }
        }
    }
}

TEST_F(FontHandleTest, FormatFromTheFileName)
{
    // The directory has a dot in its name to show that the suffix is looked for in the last part
    // of the path: "dir.v2/e" has none and becomes a "be" font.
    ASSERT_EQ(0, mkdir(path("dir.v2").c_str(), 0700));
    struct Case {
        const char *name;
        const char *format;
        int status;
    };
    // The letters keep the case they have in the name. No suffix, or a dot with nothing after it,
    // gives "be". A single letter is filled up with a blank, and "b " is no known format, so the
    // open gives 104 while the handle still shows what was asked for.
    const Case cases[] = {
        {"a.tv", "tv", 0},      {"b.TV", "TV", 0},   {"c", "be", 0},    {"d.", "be", 0},
        {"dir.v2/e", "be", 0},  {"f.b", "b ", 104},  {"g.sc", "sc", 0}, {"h.ii", "ii", 0},
    };
    for (const Case &c : cases) {
        int status = -1;
        FontPtr font = open(c.name, RWS_OPEN_READ_WRITE_CREATE, nullptr, &status);
        EXPECT_EQ(c.status, status) << c.name;
        EXPECT_STREQ(c.format, font->format) << c.name;
        EXPECT_EQ(c.status == 0, rws_is_open(font.get())) << c.name;
    }
    // Each handle was destroyed at the end of its round, the refused one included, so no unit may
    // be left in use.
    EXPECT_EQ(0, taken_units());
}

// Every format of the table, named by the file's suffix in upper case: the handles open exactly the
// rows with files of their own (on the row's layer), and refuse the others as an unknown format.
TEST_F(FontHandleTest, EveryFormatOfTheTableOpensByItsRow)
{
    for (const glyphlib::format::format_row &row : glyphlib::format::formats) {
        const std::string upper = {glyphlib::format::upper(row.code[0]), glyphlib::format::upper(row.code[1])};
        SCOPED_TRACE(upper);
        int status = -1;
        // Opened under a create mode, so a row with a suffix succeeds although no file is there,
        // and a refusal can come from the format alone.
        FontPtr font = open("row." + upper, RWS_OPEN_READ_WRITE_CREATE, nullptr, &status);
        EXPECT_EQ(row.suffix.empty() ? RWB_BAD_FORMAT : 0, status);
        EXPECT_EQ(!row.suffix.empty(), rws_is_open(font.get()));
        EXPECT_EQ(!row.suffix.empty() && row.layer == glyphlib::format::file_layer::chunked, font->chunk != nullptr);
        const bool is_row[] = {rws_is_be(font.get()), rws_is_tv(font.get()), rws_is_sc(font.get()),
                               rws_is_ib(font.get()), rws_is_ii(font.get())};
        // A font that opened answers to exactly one of the five questions, a refused one to none.
        // A format that two of them claimed would give 2 here.
        EXPECT_EQ(row.suffix.empty() ? 0 : 1, std::count(std::begin(is_row), std::end(is_row), true));
    }
    EXPECT_EQ(0, taken_units());
}

TEST_F(FontHandleTest, UnitsRequestedTakenAndExhausted)
{
    // A unit given to rws_new is a request that rws_open honours or fails: the second handle is
    // not moved to a free unit but gets 103, and keeps the number for a later try.
    FontPtr first(rws_new(42));
    ASSERT_EQ(0, rws_open(first.get(), path("a.be").c_str(), "be", RWS_OPEN_READ_WRITE_CREATE));
    EXPECT_EQ(42, first->unit);
    FontPtr second(rws_new(42));
    EXPECT_EQ(103, rws_open(second.get(), path("b.be").c_str(), "be", RWS_OPEN_READ_WRITE_CREATE));
    EXPECT_FALSE(rws_is_open(second.get()));
    EXPECT_EQ(42, second->unit); // still asks for the same unit

    // Uses up the units that are still free by marking them, which needs no font or file for each.
    // After that, a handle that would take any unit gets the same 103 as one whose requested unit
    // is in use, and its unit stays 0.
    for (int u = RWS_MIN_UNIT; u <= RWS_MAX_UNIT; ++u)
        if (!rws_unit_taken(u))
            rws_unit_mark_chunked(u);
    FontPtr any(rws_new(0));
    EXPECT_EQ(103, rws_open(any.get(), path("c.be").c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE));
    EXPECT_EQ(0, any->unit);
}

TEST_F(FontHandleTest, MissingFilesFailOrAreCreatedByMode)
{
    struct Case {
        const char *name;
        int mode;
        int status;
    };
    // A missing file is status 2 for block fonts and 5 for chunked ones ("ii", "ib"). Both modes
    // with create in their name make the font, the read-only one too.
    const Case cases[] = {
        {"m0.be", RWS_OPEN_READ_WRITE, 2},        {"m2.tv", RWS_OPEN_READ_ONLY, 2},
        {"m1.be", RWS_OPEN_READ_WRITE_CREATE, 0}, {"m3.sc", RWS_OPEN_READ_ONLY_CREATE, 0},
        {"m0.ii", RWS_OPEN_READ_WRITE, 5},        {"m1.ib", RWS_OPEN_READ_WRITE_CREATE, 0},
    };
    for (const Case &c : cases) {
        int status = -1;
        FontPtr font = open(c.name, c.mode, nullptr, &status);
        EXPECT_EQ(c.status, status) << c.name;
        // The file must exist exactly when the open succeeded, so a refused open may not leave an
        // empty file behind.
        EXPECT_EQ(c.status == 0, exists(path(c.name))) << c.name;
    }
}

TEST_F(FontHandleTest, AnUnreadableFileIsNeverReplacedByANewFont)
{
    // The bytes are no font at all, but the open has to stop before that matters. They serve to
    // show afterwards that the file was not touched.
    for (const char *name : {"locked.be", "locked.ii"})
        write_bytes(path(name), Bytes(100, 7));
    RootOnlyFile root_only;
    ASSERT_FALSE(root_only.path.empty());
    // The superuser can read a file of mode 0, so the case exists only for an ordinary user. The
    // test directory is handed over so that this user could put a new font there, which is what
    // must not happen.
    zen_test::run_unprivileged({dir_}, [&] {
        ASSERT_FALSE(root_only.readable()) << "the unprivileged part can read a file only the superuser may read";
        for (const char *name : {"locked.be", "locked.ii"}) {
            ASSERT_EQ(0, chmod(path(name).c_str(), 0));
            int status = -1;
            FontPtr font = open(name, RWS_OPEN_READ_WRITE_CREATE, nullptr, &status);
            EXPECT_NE(0, status) << name;
            // The rights are given back before the comparison, because read_bytes could not open
            // the file otherwise.
            ASSERT_EQ(0, chmod(path(name).c_str(), 0600));
            EXPECT_EQ(Bytes(100, 7), read_bytes(path(name))) << name;
        }
    });
}

TEST_F(FontHandleTest, ExistingFontWithoutMetricsGetsThemInMemory)
{
    {
        FontPtr font = open("m.be", RWS_OPEN_READ_WRITE_CREATE);
        // Sets cap height, body size, x height and base distance to 0 and leaves the other fields
        // out. The flush then puts a font without metrics on disk, and the inner scope closes it
        // before it is opened again.
        int zero = 0, body = 0;
        rws_font_header(font.get(), RWS_HEADER_SET, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, &zero, &body, &zero, &zero, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(0, rws_flush(font.get()));
    }
    FontPtr font = open("m.be", RWS_OPEN_READ_ONLY);
    Header h;
    h.exchange(font.get(), RWS_HEADER_GET);
    // The zeros are replaced by the values a new block font starts with: 1000, 666, 500 and 250.
    EXPECT_EQ(1000, h.body_size);
    EXPECT_EQ(666, h.cap_height);
    EXPECT_EQ(500, h.x_height);
    EXPECT_EQ(250, h.base_distance);
    EXPECT_EQ(0, word_of(read_bytes(path("m.be")), 60)); // the file keeps its own until written back
}

TEST_F(FontHandleTest, CloseTwiceAndReopen)
{
    FontPtr font = open("r.be", RWS_OPEN_READ_WRITE_CREATE);
    ASSERT_EQ(0, write_char(font.get(), 65, box(0)));
    ASSERT_EQ(0, rws_flush(font.get()));
    ASSERT_EQ(0, rws_close(font.get()));
    // A closed handle has no path and no unit, and closing it again is no error. It can be used
    // for another open, as the next lines do with the same file.
    EXPECT_EQ(nullptr, rws_path(font.get()));
    EXPECT_EQ(0, font->unit);
    EXPECT_EQ(0, rws_close(font.get()));
    EXPECT_EQ(0, rws_num_chars(font.get()));
    EXPECT_EQ(0, taken_units());

    ASSERT_EQ(0, rws_open(font.get(), path("r.be").c_str(), nullptr, RWS_OPEN_READ_ONLY));
    EXPECT_EQ(1, rws_num_chars(font.get()));
    EXPECT_EQ(1, font->num_chars);
    EXPECT_EQ(65, rws_char_number(font.get(), 0));
    EXPECT_EQ(0, rws_char_index(font.get(), 65));
    // Index and number are different things: the index counts from 0 in the directory, the number
    // is the character's own. A number the font lacks and an index before or past the directory
    // both give -1.
    EXPECT_EQ(-1, rws_char_index(font.get(), 0));
    EXPECT_EQ(-1, rws_char_number(font.get(), -1));
    EXPECT_EQ(-1, rws_char_number(font.get(), 1));
    EXPECT_EQ(100, rws_close(nullptr));
    EXPECT_EQ(100, rws_flush(nullptr));
    EXPECT_EQ(100, rws_open(nullptr, "x", nullptr, 0));
}

TEST_F(FontHandleTest, WrittenCharacterIsShiftedSoThatXMinIsZero)
{
    for (const char *name : {"s.be", "s.tv", "s.tV"}) {
        FontPtr font = open(name, RWS_OPEN_READ_WRITE_CREATE);
        // The box runs from -20 to 280. Writing moves it by 20 to 0 to 300, which makes it equal
        // to box(0) below; width and left side bearing go in separately as metrics.
        BufferPtr b = make_buffer(box(-20), 600, 40);
        rwb_set_metrics(b.get(), 66, 600, 40);
        ASSERT_EQ(0, rwbs_write(font.get(), b.get())) << name;
        EXPECT_EQ(0.0f, rwb_x(b.get())[0]) << name; // the caller's buffer holds the shifted points

        BufferPtr r = make_buffer();
        ASSERT_EQ(0, rwbs_read(font.get(), r.get(), 66, 0)) << name;
        EXPECT_EQ(box(0), points_of(r.get())) << name;
        EXPECT_EQ(66, r->number);
        EXPECT_EQ(600.0, rwb_width(r.get()));
        EXPECT_EQ(1000, r->body_size);
        EXPECT_EQ(rws_is_be(font.get()) ? RWB_KIND_BE : RWB_KIND_TV, rwb_outline_kind(r.get()));
    }
}

TEST_F(FontHandleTest, NextStepsThroughTheCharactersAndFailsPastTheLast)
{
    FontPtr font = open("n.be", RWS_OPEN_READ_WRITE_CREATE);
    // Written out of order on purpose: stepping must follow the character numbers, not the order
    // of writing.
    for (int number : {70, 65, 68})
        ASSERT_EQ(0, write_char(font.get(), number, box(static_cast<float>(number))));
    BufferPtr b = make_buffer();
    std::vector<int> seen;
    int number = -1;
    // With 1 as the last argument the read takes the first character whose number is greater than
    // the given one. So -1 starts at the beginning, and handing back the number just read moves
    // on: 65, 68, 70, then status 18.
    while (rwbs_read(font.get(), b.get(), number, 1) == 0) {
        seen.push_back(b->number);
        number = b->number;
    }
    EXPECT_EQ((std::vector<int>{65, 68, 70}), seen);
    EXPECT_EQ(18, rwb_last_error(b.get()));
    // A failed read empties the buffer, so the character read before cannot be mistaken for a
    // result.
    EXPECT_EQ(-1, b->number);
    EXPECT_EQ(0, b->count);
    EXPECT_EQ(0.0, b->width);

    // With 0 as the last argument the number must match exactly: after the delete, asking for 68
    // fails and does not slide on to 70. Deleting it again gives the same 18.
    ASSERT_EQ(0, rwbs_delete(font.get(), 68));
    EXPECT_EQ(18, rwbs_read(font.get(), b.get(), 68, 0));
    EXPECT_EQ(18, rwbs_delete(font.get(), 68));
    EXPECT_EQ(2, rws_num_chars(font.get()));
}

// Two contours of n / 2 points each: more than a fresh buffer holds.
std::vector<TestPoint> many_points(int n)
{
    std::vector<TestPoint> pts;
    for (int c = 0; c < 2; ++c) {
        // x runs from 0 to 999 and y goes up by one for each thousand points, with the second
        // contour 1000 higher. Of 40000 points the last is at 999, 1019. No two points of the set
        // coincide, so a lost or misplaced one shows, and the smallest x is 0, so writing shifts
        // nothing.
        for (int i = 0; i < n / 2; ++i)
            pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR), static_cast<float>(i % 1000),
                           static_cast<float>(c * 1000 + i / 1000)});
    }
    return pts;
}

BufferPtr grown_buffer(const std::vector<TestPoint> &pts, int number)
{
    BufferPtr b = make_buffer();
    // The buffer must have room before the points are set, as a fresh one is too small for them.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(0, rwb_resize(b.get(), 1, static_cast<int>(pts.size())));
    std::vector<int16_t> codes;
    std::vector<float> x, y;
    for (const TestPoint &p : pts) {
        codes.push_back(p.code);
        x.push_back(p.x);
        y.push_back(p.y);
    }
    EXPECT_EQ(0, rwb_set_points(b.get(), static_cast<int>(pts.size()), codes.data(), x.data(), y.data()));
    rwb_set_metrics(b.get(), number, 1200, 0);
    return b;
}

TEST_F(FontHandleTest, RecordLargerThanAFreshBufferGrowsIt)
{
    // More than the 32767 that a signed 16-bit word can hold, so a count kept in one such word
    // would not come back.
    constexpr int n = 40000;
    const std::vector<TestPoint> pts = many_points(n);
    {
        FontPtr font = open("big.be", RWS_OPEN_READ_WRITE_CREATE);
        ASSERT_EQ(0, rwbs_write(font.get(), grown_buffer(pts, 90).get()));
        ASSERT_EQ(0, rws_flush(font.get()));
    }
    {
        // The chunked font is written through its own layer, because rwbs_write refuses chunked
        // fonts. Both files are then read back through the same handle calls.
        std::unique_ptr<chunk_font> font = open_font(path("big.ii"), 2);
        ASSERT_NE(nullptr, font);
        BufferPtr b = grown_buffer(pts, 90);
        rwb_update_header(b.get(), 0, 1);
        int number = 90;
        ASSERT_EQ(0, char_access(3, font.get(), number, b.get()));
        close_font(font);
    }
    for (const char *name : {"big.be", "big.ii"}) {
        FontPtr font = open(name, RWS_OPEN_READ_ONLY);
        BufferPtr r = make_buffer();
        // Asks for the character after 89, so stepping and growing the buffer are tested together:
        // the record is found as 90 and then has to fit.
        ASSERT_EQ(0, rwbs_read(font.get(), r.get(), 89, 1)) << name;
        EXPECT_EQ(90, r->number) << name;
        EXPECT_EQ(n, r->count) << name;
        EXPECT_EQ(pts, points_of(r.get())) << name;
    }
}

TEST_F(FontHandleTest, StoredCountOutsideTheBufferIsADamagedRecord)
{
    FontPtr font = open("rows.sc", RWS_OPEN_READ_WRITE_CREATE);
    BufferPtr b = make_buffer();
    rwb_set_metrics(b.get(), 70, 500, 0);
    ASSERT_EQ(0, rwbs_write(font.get(), b.get()));
    int count = 0;
    const int16_t *entry = rws_block_index(font.get(), &count);
    ASSERT_EQ(1, count);
    // A directory entry holds the block and the word of the record, both counted from 1, and a
    // block has 2048 words. An entry with block 3 and word 101 would give 2 * 2048 + 100 = 4196 as
    // the index into the words.
    const size_t record = static_cast<size_t>(entry[1] - 1) * 2048 + static_cast<size_t>(entry[2] - 1);
    // A count of 0 is a valid character without points and keeps its number. 30001 and -5 must be
    // refused with 3 before anything is copied, and leave the buffer without points or number.
    for (int16_t stored : {int16_t{0}, int16_t{30001}, int16_t{-5}}) {
        font->words[record + RWB_H_NUMDIGS] = stored;
        BufferPtr r = make_buffer();
        const int status = rwbs_read(font.get(), r.get(), 70, 0);
        EXPECT_EQ(stored == 0 ? 0 : 3, status) << stored;
        EXPECT_EQ(0, r->count) << stored;
        EXPECT_EQ(stored == 0 ? 70 : -1, r->number) << stored;
        EXPECT_EQ(RWB_KIND_SC, rwb_outline_kind(r.get()));
    }
}

TEST_F(FontHandleTest, TransfersRefuseMissingClosedAndChunkedTargets)
{
    BufferPtr b = make_buffer(box(0));
    // A missing font is noticed before a missing buffer. The delete has its own code for a null
    // handle, 100, where the transfers give 101.
    EXPECT_EQ(101, rwbs_write(nullptr, nullptr));
    EXPECT_EQ(101, rwbs_read(nullptr, b.get(), 65, 0));
    EXPECT_EQ(100, rwbs_delete(nullptr, 65));

    // A handle that was never opened is told apart from a closed one: 104 against the 101 below.
    // With a null buffer the answer is 102, so the buffer is looked at before the font's format.
    FontPtr never(rws_new(0));
    EXPECT_EQ(102, rwbs_read(never.get(), nullptr, 65, 0));
    EXPECT_EQ(104, rwbs_read(never.get(), b.get(), 65, 0));
    EXPECT_EQ(104, rwbs_write(never.get(), b.get()));

    FontPtr closed = open("c.be", RWS_OPEN_READ_WRITE_CREATE);
    ASSERT_EQ(0, rws_close(closed.get()));
    EXPECT_EQ(101, rwbs_read(closed.get(), b.get(), 65, 0));
    EXPECT_EQ(-1, b->number);
    EXPECT_EQ(101, rwbs_write(closed.get(), b.get()));
    EXPECT_EQ(101, rwbs_delete(closed.get(), 65));

    make_font(path("k.ib"), 2);
    FontPtr chunked = open("k.ib", RWS_OPEN_READ_WRITE);
    ASSERT_TRUE(rws_is_open(chunked.get()));
    // The file is compared as a whole afterwards, so a refusal that came after part of a write
    // would show.
    const Bytes before = read_bytes(path("k.ib"));
    EXPECT_EQ(110, rwbs_write(chunked.get(), b.get()));
    EXPECT_EQ(110, rwbs_delete(chunked.get(), 65));
    EXPECT_EQ(before, read_bytes(path("k.ib")));
}

TEST_F(FontHandleTest, ChunkedFontReadsStepsAndExchangesItsHeader)
{
    make_font(path("c.ii"), 3);
    FontPtr font = open("c.ii", RWS_OPEN_READ_ONLY);
    ASSERT_TRUE(rws_is_open(font.get()));
    EXPECT_TRUE(rws_unit_taken(font->unit));
    EXPECT_EQ(nullptr, rws_unit_open_file(font->unit)); // the chunked layer keeps its own file
    EXPECT_EQ(3, rws_num_chars(font.get()));
    EXPECT_EQ(66, rws_char_number(font.get(), 1));
    EXPECT_EQ(2, rws_char_index(font.get(), 67));
    EXPECT_EQ(-1, rws_char_index(font.get(), 0));

    BufferPtr b = make_buffer();
    // The starting number need not belong to a character: the first one above -5 is 65. The read
    // after 67 with the same mode fails, since the font holds 65 to 67.
    ASSERT_EQ(0, rwbs_read(font.get(), b.get(), -5, 1));
    EXPECT_EQ(65, b->number);
    EXPECT_EQ(RWB_KIND_TV, rwb_outline_kind(b.get()));
    EXPECT_EQ(static_cast<int>(glyph_points(0).size()), b->count);
    EXPECT_EQ(600.0, b->width);
    EXPECT_EQ(20.0, b->lsb);
    EXPECT_EQ(rws_body_size(font.get()), b->body_size);
    ASSERT_EQ(0, rwbs_read(font.get(), b.get(), 67, 0));
    EXPECT_EQ(18, rwbs_read(font.get(), b.get(), 67, 1));
    EXPECT_EQ(-1, b->number);
    EXPECT_EQ(0, b->count);

    Header h;
    h.exchange(font.get(), RWS_HEADER_GET);
    EXPECT_EQ(3, h.num_chars);
    EXPECT_STREQ("TV", h.format_id);
    std::strcpy(h.font_name, "Chunky");
    h.cap_height = 700;
    // The font was opened read-only, and the set still takes: it changes the header held by the
    // handle, which the next get reads. Nothing is flushed here.
    h.exchange(font.get(), RWS_HEADER_SET);
    Header back;
    back.exchange(font.get(), RWS_HEADER_GET);
    EXPECT_STREQ("Chunky", back.font_name);
    EXPECT_EQ(700, back.cap_height);
}

TEST_F(FontHandleTest, FailedOpensOfACorruptFileLeaveNothingBehind)
{
    // A block font whose directory ends in block 0, and a chunked font whose FDBL chunk lies
    // outside the file: both pass the first reads and fail after the file is open.
    {
        FontPtr font = open("bad.be", RWS_OPEN_READ_WRITE_CREATE);
        ASSERT_EQ(0, rws_flush(font.get()));
    }
    Bytes bad_block = read_bytes(path("bad.be"));
    ASSERT_EQ(1, word_of(bad_block, 70));
    // Clearing the low byte alone turns the stored 1 into 0, because the high byte is 0 already.
    bad_block[2 * 70] = 0; // the directory's end block: no block 0
    write_bytes(path("bad.be"), bad_block);
    make_font(path("bad.ii"), 1);
    Bytes bad_chunked = read_bytes(path("bad.ii"));
    put_le32(bad_chunked, offset_word(2), 0x7fffffff);
    write_bytes(path("bad.ii"), bad_chunked);

    // Taken after both damaged files are written, so the difference measured at the end comes from
    // the failed opens alone.
    const int descriptors = open_descriptors();
    for (const char *name : {"bad.be", "bad.ii"}) {
        FontPtr font(rws_new(0));
        // The same handle is used again each time, so a failed open must leave it fit for the next
        // one. Over 200 rounds even a single descriptor or unit kept per failure adds up. Modes 0
        // and 3 take turns.
        for (int i = 0; i < 200; ++i) {
            const int status = rws_open(font.get(), path(name).c_str(), nullptr, i % 2 == 0 ? 0 : 3);
            ASSERT_NE(0, status) << name;
            ASSERT_FALSE(rws_is_open(font.get()));
        }
        EXPECT_EQ(0, font->unit) << name;
        EXPECT_TRUE(font->words.empty()) << name;
        EXPECT_EQ(nullptr, font->chunk) << name;
    }
    EXPECT_EQ(0, taken_units());
    EXPECT_EQ(descriptors, open_descriptors());
    EXPECT_EQ(bad_block, read_bytes(path("bad.be")));
    EXPECT_EQ(bad_chunked, read_bytes(path("bad.ii")));
}

// The working directory for one scope, the old one back at its end.
class working_directory {
public:
    // The old directory is held as a descriptor, not as a path, so the way back does not depend on
    // names. It is opened in the initializer, before the body changes the directory; the other way
    // round it would record the new one.
    explicit working_directory(const std::string &dir) : old_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        EXPECT_EQ(0, chdir(dir.c_str())) << dir;
    }
    ~working_directory()
    {
        // Objects in nested scopes are undone in reverse order, each going back to the directory
        // that was current when it was made.
        EXPECT_EQ(0, fchdir(old_));
        ::close(old_);
    }
    // A copy would go back twice and close the same descriptor twice.
    working_directory(const working_directory &) = delete;
    working_directory &operator=(const working_directory &) = delete;

private:
    int old_;
};

// One suffix for each layer: "be" is a block font, "ii" a chunked one. Where the layers give
// different status codes for the same failure, the tests pick the code by this name.
constexpr const char *kBothLayers[] = {"be", "ii"};

// A character written into either layer: the transfers serve block fonts, chunked fonts take it
// through their buffer arrays.
int put_char(rws_font *font, int number)
{
    if (font->chunk != nullptr)
        return write_char(font->chunk.get(), number, box(0));
    return write_char(font, number, box(0));
}

// Whether the font at path holds character number, read through a fresh read-only handle.
bool holds(const std::string &path, int number)
{
    // Reads what is on disk, independent of a handle the caller may still have open. A font that
    // cannot be opened counts as not holding the character, so a false result does not tell which
    // of the two it was.
    FontPtr font(rws_new(0));
    return rws_open(font.get(), path.c_str(), nullptr, RWS_OPEN_READ_ONLY) == 0 &&
           rws_char_index(font.get(), number) >= 0;
}

// A saved font with the given characters, closed.
void make_handle_font(const std::string &path, std::initializer_list<int> numbers)
{
    // An ASSERT that fails here leaves just this function; the calling test is marked as failed
    // but runs on. The handle closes the font on the way out.
    FontPtr font(rws_new(0));
    ASSERT_EQ(0, rws_open(font.get(), path.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE)) << path;
    for (int n : numbers)
        ASSERT_EQ(0, put_char(font.get(), n)) << path;
    ASSERT_EQ(0, rws_flush(font.get())) << path;
}

std::string file_name_of(const std::string &name, const char *format, size_t length = 0)
{
    // With a length the name itself is not used: 255 with "be" gives 252 letters n and the three
    // characters of the suffix. A length smaller than the suffix would wrap around, as the
    // subtraction is unsigned.
    const std::string suffix = std::string(".") + format;
    return length == 0 ? name + suffix : std::string(length - suffix.size(), 'n') + suffix;
}

// A save lands in the file that was opened: through a link (which stays a link), after the working
// directory changed under a relative path, and under a file name as long as a name may be.
TEST_F(FontHandleTest, WriteBackReachesTheFileThatWasOpened)
{
    ASSERT_EQ(0, mkdir(path("elsewhere").c_str(), 0755));
    for (const char *format : kBothLayers) {
        SCOPED_TRACE(format);
        const std::string real = path(file_name_of("real", format));
        make_handle_font(real, {65});
        const std::string link = path(file_name_of("link", format));
        // The link's target is a bare file name, which is looked up in the directory of the link
        // and not in the working directory.
        ASSERT_EQ(0, symlink(file_name_of("real", format).c_str(), link.c_str()));
        {
            FontPtr font = open(file_name_of("link", format), RWS_OPEN_READ_WRITE);
            ASSERT_EQ(0, put_char(font.get(), 66));
            EXPECT_EQ(0, rws_flush(font.get()));
        }
        struct stat info {};
        // lstat describes the link itself; stat would follow it and report a regular file even if
        // the link were intact.
        ASSERT_EQ(0, lstat(link.c_str(), &info));
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
        EXPECT_TRUE(holds(real, 66)) << "the font behind the link is saved";

        // 0 stands for the ordinary name. 255 is the longest file name common Linux file systems
        // take, so a temporary name made by adding to the font's name would be refused.
        for (const size_t length : {size_t{0}, size_t{255}}) {
            const std::string name = file_name_of("relative", format, length);
            {
                working_directory here(dir_);
                FontPtr font(rws_new(0));
                ASSERT_EQ(0, rws_open(font.get(), name.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE)) << length;
                ASSERT_EQ(0, put_char(font.get(), 67));
                // From here the relative name would lead into the other directory. At the end of
                // the scope this object goes first, then the font, then the outer one, so the font
                // is closed in the directory it was opened from.
                working_directory moved(path("elsewhere"));
                EXPECT_EQ(0, rws_flush(font.get())) << length;
            }
            // The name is relative, so looking for the saved font needs the directory in which it
            // was opened.
            working_directory here(dir_);
            EXPECT_TRUE(holds(name, 67)) << length;
        }
    }
    for (const std::string &entry : entries())
        EXPECT_EQ(std::string::npos, entry.find("tmp")) << entry;
    DIR *elsewhere = opendir(path("elsewhere").c_str());
    ASSERT_NE(nullptr, elsewhere);
    int count = 0;
    while (readdir(elsewhere) != nullptr)
        ++count;
    closedir(elsewhere);
    // The two entries are "." and "..", which readdir also reports.
    EXPECT_EQ(2, count) << "no font was made in the new working directory";
}

// A font moved away, with another file put at its path, is never overwritten by the save.
TEST_F(FontHandleTest, WriteBackRefusesAPathThatNoLongerNamesTheFont)
{
    for (const char *format : kBothLayers) {
        SCOPED_TRACE(format);
        const std::string p = path(file_name_of("font", format));
        FontPtr font(rws_new(0));
        ASSERT_EQ(0, rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE));
        ASSERT_EQ(0, put_char(font.get(), 65));
        ASSERT_EQ(0, rws_flush(font.get()));
        // The handle is still open on the font, whose file now has another name, and the path
        // leads to ten foreign bytes. The flush has to notice that the two differ and return 4.
        ASSERT_EQ(0, rename(p.c_str(), (p + ".moved").c_str()));
        write_bytes(p, Bytes(10, 9));
        ASSERT_EQ(0, put_char(font.get(), 66));
        EXPECT_EQ(4, rws_flush(font.get()));
        EXPECT_EQ(Bytes(10, 9), read_bytes(p));
        // The handle stays open after the refusal, so the character that could not be saved is
        // still in memory.
        EXPECT_TRUE(rws_is_open(font.get()));
    }
    // Two files for each of the two formats: the font that was moved and the one put in its place.
    EXPECT_EQ(4u, entries().size()) << "no temporary file is left";
}

// A save keeps the owner, group and mode of another user's font; a font that cannot keep them is
// refused for writing at open.
TEST_F(FontHandleTest, AnotherUsersFontKeepsItsOwner)
{
    if (!zen_test::running_as_root())
        GTEST_SKIP() << "a font of another user can only be made by the superuser";
    const zen_test::unprivileged_user user = zen_test::nobody();
    for (const char *format : kBothLayers) {
        SCOPED_TRACE(format);
        const std::string theirs = path(file_name_of("theirs", format));
        make_handle_font(theirs, {65});
        ASSERT_EQ(0, chown(theirs.c_str(), user.uid, user.gid));
        // 0640 is neither wide open nor a usual default, so a file made anew with default rights
        // would be noticed. The save below runs as the superuser, who would own such a file.
        ASSERT_EQ(0, chmod(theirs.c_str(), 0640));
        {
            FontPtr font = open(file_name_of("theirs", format), RWS_OPEN_READ_WRITE);
            ASSERT_EQ(0, put_char(font.get(), 66));
            EXPECT_EQ(0, rws_flush(font.get()));
        }
        struct stat info {};
        ASSERT_EQ(0, stat(theirs.c_str(), &info));
        EXPECT_EQ(user.uid, info.st_uid);
        EXPECT_EQ(user.gid, info.st_gid);
        // The mask keeps the permission bits and drops the file type, which st_mode holds as well.
        EXPECT_EQ(0640u, info.st_mode & 07777);
        const std::string roots = path(file_name_of("roots", format));
        make_handle_font(roots, {65});
        // Anyone may write this font, so the refusal below cannot come from the rights on the
        // file. What stands in the way is the owner, which an ordinary user cannot give to a new
        // file.
        ASSERT_EQ(0, chmod(roots.c_str(), 0666));
    }
    // The user gets the directory and can make files there. The fonts in it keep the owners set
    // above, which is what the test is about.
    ASSERT_EQ(0, chown(dir_.c_str(), user.uid, user.gid));
    zen_test::run_unprivileged({}, [&] {
        for (const char *format : kBothLayers) {
            SCOPED_TRACE(format);
            int status = -1;
            FontPtr font = open(file_name_of("theirs", format), RWS_OPEN_READ_WRITE, nullptr, &status);
            EXPECT_EQ(0, status) << "the owner still writes the font";
            ASSERT_EQ(0, put_char(font.get(), 67));
            EXPECT_EQ(0, rws_flush(font.get()));
            const Bytes before = read_bytes(path(file_name_of("roots", format)));
            FontPtr other = open(file_name_of("roots", format), RWS_OPEN_READ_WRITE, nullptr, &status);
            EXPECT_EQ(std::string(format) == "be" ? 1 : 5, status) << "a save could not keep the owner";
            EXPECT_FALSE(rws_is_open(other.get()));
            EXPECT_EQ(before, read_bytes(path(file_name_of("roots", format))));
            // The returned handle is dropped at once, which closes the font again; just the status
            // is of interest. Reading needs no promise about the owner, so it succeeds.
            open(file_name_of("roots", format), RWS_OPEN_READ_ONLY, nullptr, &status);
            EXPECT_EQ(0, status);
        }
    });
    EXPECT_TRUE(holds(path("theirs.be"), 67));
    EXPECT_TRUE(holds(path("theirs.ii"), 67));
}

// A writable font whose directory takes no new file cannot be saved; the open says so, as it does
// for a read-only font.
TEST_F(FontHandleTest, AWritableFontInAClosedDirectorySaysSoAtOpen)
{
    zen_test::run_unprivileged({dir_}, [&] {
        for (const char *format : kBothLayers)
            make_handle_font(path(file_name_of("font", format)), {65});
        // Without write permission on the directory no file can be made or renamed in it, although
        // the fonts themselves stay writable for their owner. The superuser would not be held back
        // by this, hence the unprivileged part.
        ASSERT_EQ(0, chmod(dir_.c_str(), 0555));
        for (const char *format : kBothLayers) {
            SCOPED_TRACE(format);
            const Bytes before = read_bytes(path(file_name_of("font", format)));
            int status = -1;
            // The create mode is tried as well: it must report the same failure for a font that
            // exists, and not make a new one.
            for (int mode : {RWS_OPEN_READ_WRITE, RWS_OPEN_READ_WRITE_CREATE}) {
                FontPtr font = open(file_name_of("font", format), mode, nullptr, &status);
                EXPECT_EQ(std::string(format) == "be" ? 1 : 5, status) << mode;
            }
            EXPECT_EQ(before, read_bytes(path(file_name_of("font", format))));
            FontPtr font = open(file_name_of("font", format), RWS_OPEN_READ_ONLY, nullptr, &status);
            EXPECT_EQ(0, status);
        }
        // Write permission goes back on, so that the files in the directory can be removed again.
        ASSERT_EQ(0, chmod(dir_.c_str(), 0755));
    });
}

// The owner makes an open font read-only: its save still lands, and the handle keeps its unit and
// file, so no other font can be given the same unit.
TEST_F(FontHandleTest, AFontMadeReadOnlyWhileOpenIsSavedAndKeepsItsUnit)
{
    RootOnlyFile root_only;
    ASSERT_FALSE(root_only.path.empty());
    zen_test::run_unprivileged({dir_}, [&] {
        ASSERT_FALSE(root_only.readable()) << "the unprivileged part can read a file only the superuser may read";
        for (const char *format : kBothLayers) {
            SCOPED_TRACE(format);
            const std::string p = path(file_name_of("locked", format));
            FontPtr font(rws_new(0));
            ASSERT_EQ(0, rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE));
            ASSERT_EQ(0, put_char(font.get(), 65));
            ASSERT_EQ(0, rws_flush(font.get()));
            // Takes the owner's write permission from the file while the handle is open. Replacing
            // a file by renaming needs rights on the directory, not on the old file, so the save
            // can still succeed.
            ASSERT_EQ(0, chmod(p.c_str(), 0444));
            ASSERT_EQ(0, put_char(font.get(), 66));
            EXPECT_EQ(0, rws_flush(font.get())) << "the new font is on disk";
            EXPECT_TRUE(holds(p, 66));
            EXPECT_TRUE(rws_is_open(font.get()));
            EXPECT_TRUE(rws_unit_taken(font->unit));

            // Opened while the first font is still open after its save. If that save had given up
            // its unit, this handle could be given the same one.
            FontPtr second = open(file_name_of("second", format), RWS_OPEN_READ_WRITE_CREATE);
            ASSERT_TRUE(rws_is_open(second.get()));
            EXPECT_NE(font->unit, second->unit);
            // The first font is closed before the second is written. With a shared unit this close
            // would take the second font's file away, and its save would fail.
            EXPECT_EQ(0, rws_close(font.get()));
            ASSERT_EQ(0, put_char(second.get(), 67));
            EXPECT_EQ(0, rws_flush(second.get()));
            EXPECT_EQ(0, rws_close(second.get()));
            EXPECT_TRUE(holds(path(file_name_of("second", format)), 67));
            EXPECT_EQ(0, taken_units());
        }
    });
}

// Opening over an open handle is refused before anything of the open font is touched.
TEST_F(FontHandleTest, OpeningAnOpenHandleRefusesAndKeepsTheFont)
{
    for (const char *format : kBothLayers) {
        SCOPED_TRACE(format);
        const std::string p = path(file_name_of("first", format));
        FontPtr font(rws_new(0));
        ASSERT_EQ(0, rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE));
        ASSERT_EQ(0, put_char(font.get(), 65));
        const int unit = font->unit;
        const std::string other = path(file_name_of("other", format));
        // The path names a file that does not exist, under a mode that would create it. That it is
        // still missing afterwards shows the handle was checked before the file was touched.
        EXPECT_EQ(103, rws_open(font.get(), other.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE));
        EXPECT_FALSE(exists(other));
        ASSERT_TRUE(rws_is_open(font.get()));
        EXPECT_EQ(p, rws_path(font.get()));
        EXPECT_EQ(unit, font->unit);
        // Character 65 has not been flushed yet, so it exists in memory alone; finding it proves
        // the refused open did not discard unsaved work.
        EXPECT_EQ(0, rws_char_index(font.get(), 65));
        EXPECT_EQ(0, put_char(font.get(), 66));
        EXPECT_EQ(0, rws_flush(font.get()));
        EXPECT_EQ(0, rws_close(font.get()));
        EXPECT_EQ(0, taken_units());
        EXPECT_TRUE(holds(p, 66));
    }
}

} // namespace
