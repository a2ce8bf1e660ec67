// Reading font files into memory and joining PFB segments.
#include "tests/engine/engine_test_support.h"
#include "engine/t1_font_loader.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zen_test;

namespace {

// Feeds t1_load_file with built byte strings, a real font and files of chosen sizes, and checks
// status, length and bytes. segment builds one PFB segment: 0x80, the type, the data length in
// four bytes with the lowest first (300 gives 2c 01 00 00), then the data. load_memory and
// load_path pass a memory block or a path to the loader and return the outcome as a Loaded. The
// tests expect segment data joined without headers, while the length stays that of the input.
std::string segment(uint8_t type, const std::string &data)
{
    std::string header = {static_cast<char>(0x80), static_cast<char>(type)};
    auto n = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        header += static_cast<char>((n >> (8 * i)) & 0xff);
    return header + data;
}
// The end segment is two bytes long and carries no length field.
const std::string end_segment = {static_cast<char>(0x80), 3};

struct Loaded {
    int status = -99;
    std::string bytes;
    size_t length = 0;
};

Loaded load_memory(const std::string &content)
{
    t1_source source;
    source.path = "";
    source.length = static_cast<uint32_t>(content.size());
    // Borrows the bytes of content, which outlives the load call.
    source.data = reinterpret_cast<const uint8_t *>(content.data());
    std::unique_ptr<uint8_t[]> data;
    Loaded loaded;
    loaded.status = t1_load_file(source, data, loaded.length);
    // Without a buffer, bytes stays empty. The explicit length keeps NUL bytes in the data.
    if (data)
        loaded.bytes.assign(reinterpret_cast<const char *>(data.get()), loaded.length);
    return loaded;
}

Loaded load_path(const std::string &path)
{
    t1_source source;
    source.path = path.c_str();
    std::unique_ptr<uint8_t[]> data;
    Loaded loaded;
    loaded.status = t1_load_file(source, data, loaded.length);
    if (data)
        loaded.bytes.assign(reinterpret_cast<const char *>(data.get()), loaded.length);
    return loaded;
}

}  // namespace

// A PFA has no segment headers, so nothing may be removed or changed.
TEST(FontLoader, PfaFileComesBackByteForByte)
{
    TempDir dir;
    std::string pfb = urw_font("NimbusSans-Regular.pfb");
    ASSERT_TRUE(file_exists(pfb)) << "missing font " << pfb;
    std::string pfa = make_pfa(pfb, dir);
    ASSERT_FALSE(pfa.empty());
    Loaded loaded = load_path(pfa);
    EXPECT_EQ(loaded.status, 0);
    EXPECT_EQ(loaded.bytes, read_file(pfa));
}

TEST(FontLoader, RealPfbJoinsToItsSegments)
{
    std::string pfb = urw_font("NimbusSans-Regular.pfb");
    ASSERT_TRUE(file_exists(pfb)) << "missing font " << pfb;
    std::string raw = read_file(pfb);
    // Joined data computed independently from the segment headers.
    std::string joined;
    // at stands on the 0x80 of a header, so at + 1 is the type, and type 3 ends the walk. Each
    // step skips the six header bytes and the n data bytes.
    for (size_t at = 0; static_cast<uint8_t>(raw[at + 1]) != 3;) {
        uint32_t n = 0;
        // Goes from the highest length byte down: 2c 01 00 00 gives 0x12c, which is 300.
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<uint8_t>(raw[at + 2 + static_cast<size_t>(i)]);
        joined += raw.substr(at + 6, n);
        at += 6 + n;
    }
    Loaded loaded = load_path(pfb);
    ASSERT_EQ(loaded.status, 0);
    // The reported length is the full file size although the joined data is shorter, so only the
    // leading joined.size() bytes are compared.
    EXPECT_EQ(loaded.length, raw.size());
    EXPECT_EQ(loaded.bytes.substr(0, joined.size()), joined);
    // File offset 6 is the first byte behind the first header, which must now be at offset 0.
    EXPECT_EQ(loaded.bytes.substr(0, 18), raw.substr(6, 18));
}

TEST(FontLoader, SegmentChains)
{
    std::string text1 = "%!PS-AdobeFont-1.0: T\ncurrentfile eexec\n";
    // Holds a NUL, hence the explicit length 5, and ends in 0x80 0x02, which looks like a header:
    // the loader has to follow the lengths, not search for 0x80.
    std::string binary = std::string("\xd9\x01\x00\x80\x02", 5);
    std::string text2 = "0000\ncleartomark\n";
    // Broken chains give status 1. Length ffffffff plus the six header bytes would wrap to the
    // header's position plus 5 in 32 bits; 00 00 01 00 is 65536, far past the end. The last case
    // is not recognised as a PFB and loads as plain data.
    struct Case {
        const char *what;
        std::string file;
        int status;
    } cases[] = {
        {"complete", segment(1, text1) + segment(2, binary) + segment(1, text2) + end_segment, 0},
        {"no end segment", segment(1, text1) + segment(2, binary) + segment(1, text2), 1},
        {"garbage where a header belongs", segment(1, text1) + "xx", 1},
        {"header cut short", segment(1, text1) + std::string("\x80\x02\x10", 3), 1},
        {"length wraps 32 bits", segment(1, text1) + std::string("\x80\x02\xff\xff\xff\xff", 6) + "abc" + end_segment, 1},
        {"length past the end", segment(1, text1) + std::string("\x80\x02\x00\x00\x01\x00", 6) + "abc" + end_segment, 1},
        {"0x80 without %! at offset 6", std::string("\x80\x01xxxxNo font here"), 0},
    };
    for (const Case &c : cases) {
        Loaded loaded = load_memory(c.file);
        EXPECT_EQ(loaded.status, c.status) << c.what;
        // Holds for the broken chains too.
        EXPECT_EQ(loaded.length, c.file.size()) << c.what;
    }
    // The checks below pick cases by index, 0 for the complete chain and 6 for the plain data, so
    // the order of the table matters.
    Loaded complete = load_memory(cases[0].file);
    EXPECT_EQ(complete.bytes.substr(0, text1.size() + binary.size() + text2.size()), text1 + binary + text2);
    Loaded untouched = load_memory(cases[6].file);
    EXPECT_EQ(untouched.bytes, cases[6].file);
}

TEST(FontLoader, ShortFilesAreRefused)
{
    for (size_t n = 0; n < 8; ++n) {
        // Takes the first n bytes of a PFB start, so lengths 0 to 7 are tried, each one too short
        // to hold the header and "%!".
        Loaded loaded = load_memory(std::string("\x80\x01\x00\x00\x00\x00%!", n));
        EXPECT_NE(loaded.status, 0) << n << " bytes";
    }
    TempDir dir;
    ASSERT_TRUE(write_file(dir.file("empty.pfa"), ""));
    EXPECT_NE(load_path(dir.file("empty.pfa")).status, 0);
}

TEST(FontLoader, BlockBoundaries)
{
    TempDir dir;
    // Exactly one block of 16384 bytes, one byte more, three full blocks, and less than one block.
    for (size_t size : {size_t(16384), size_t(16385), size_t(3 * 16384), size_t(100)}) {
        std::string content = "%!PS-AdobeFont-1.0\n";
        // The letters repeat every 26 bytes and 16384 % 26 is 4, so a block that is lost, doubled
        // or swapped shifts the letters and shows up in the comparison.
        while (content.size() < size)
            content += static_cast<char>('a' + content.size() % 26);
        ASSERT_TRUE(write_file(dir.file("f.pfa"), content));
        Loaded loaded = load_path(dir.file("f.pfa"));
        EXPECT_EQ(loaded.status, 0) << size;
        EXPECT_EQ(loaded.bytes, content) << size;
    }
}

TEST(FontLoader, MissingFileAndDirectory)
{
    TempDir dir;
    // A missing file has its own status, while a directory only has to give something other than
    // 0.
    EXPECT_EQ(load_path(dir.file("missing.pfb")).status, t1_load_not_opened);
    // A directory opens on Linux but cannot be read like a file.
    EXPECT_NE(load_path(dir.path()).status, 0);
}

TEST(FontLoader, MemoryBlockIsCopied)
{
    // Four blanks follow the end segment, and the load must still succeed.
    std::string content = segment(1, "%!x\n") + end_segment + std::string(4, ' ');
    std::string before = content;
    Loaded loaded = load_memory(content);
    EXPECT_EQ(loaded.status, 0);
    // The caller's block keeps its header, while the loaded bytes start directly with the text.
    EXPECT_EQ(content, before);
    EXPECT_EQ(loaded.bytes.substr(0, 4), "%!x\n");
}
