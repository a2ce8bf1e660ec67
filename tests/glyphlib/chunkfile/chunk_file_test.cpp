// The chunked font file's container, header chunks and flush: created bytes, open errors, byte order,
// relayout of misplaced chunks, safe rewrites and the FINF, pair-table and header-word exchanges.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_flush.h"
#include "glyphlib/chunkfile/chunk_header.h"

// A rename that fails on request, to show that a failed rewrite leaves the original untouched.
static bool g_fail_rename = false;
// Defined in the test program under the C library's name, so calls to rename that bind to this
// definition land here instead. With the flag down it passes the call on unchanged, so relayouts
// and flushes in the other tests still replace files for real.
extern "C" int rename(const char *from, const char *to)
{
    using rename_function = int (*)(const char *, const char *);
    // RTLD_NEXT looks for the next definition after this one; a plain call to rename here would
    // recurse into itself. The static keeps the result, so the lookup happens once.
    static rename_function real = reinterpret_cast<rename_function>(dlsym(RTLD_NEXT, "rename"));
    // The call fails before anything on disk is touched, with errno set as a real refusal would
    // set it, so the caller has to clean up its own temporary file.
    if (g_fail_rename) {
        errno = EACCES;
        return -1;
    }
    return real(from, to);
}

namespace {

// Builds a date in the font's six-byte form: day, month and year as little-endian 16-bit words.
// tm_mon counts from 0, hence the + 1, while tm_year is stored as it is, counted from 1900, so the
// year 2000 would be 100.
Bytes today()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    Bytes d(6);
    put_le16(d, 0, static_cast<uint16_t>(t.tm_mday));
    put_le16(d, 2, static_cast<uint16_t>(t.tm_mon + 1));
    put_le16(d, 4, static_cast<uint16_t>(t.tm_year));
    return d;
}

// The 296 bytes of a created font, written out field by field.
Bytes expected_new_font()
{
    // The header takes 16 bytes and the chunk table eight entries of 12, so the first chunk starts
    // at 16 + 96 = 112. Bytes not set below stay zero, among them NumChars at 120 + 128.
    Bytes b(296, 0);
    b[0] = 'I';
    b[1] = 'I';
    put_le16(b, 2, 257);
    put_le32(b, 8, 296);
    put_le32(b, 12, 96);
    // Each offset is the previous offset plus the previous length: 112 + 8 = 120, 120 + 132 = 252,
    // 252 + 16 = 268. The empty FINF and FORT therefore share 268 with FOGL. TVDR keeps 12 bytes,
    // room for one directory entry, and the empty TVDT starts at 296, the file's end.
    const struct {
        const char *tag;
        uint32_t offset, length;
    } table[] = {{"FDBL", 112, 8},  {"FOHD", 120, 132}, {"SCAL", 252, 16}, {"FINF", 268, 0},
                 {"FORT", 268, 0},  {"FOGL", 268, 16},  {"TVDR", 284, 12}, {"TVDT", 296, 0}};
    for (size_t k = 0; k < 8; ++k) {
        std::memcpy(&b[16 + 12 * k], table[k].tag, 4);
        put_le32(b, 20 + 12 * k, table[k].offset);
        put_le32(b, 24 + 12 * k, table[k].length);
    }
    // The second word is the key width 4 and the last is the record head length, which must be at
    // least the key width plus 24, here exactly 28. The refusal cases further down spoil these two
    // words.
    const uint16_t fdbl[] = {259, 4, 2, 28};
    for (size_t i = 0; i < 4; ++i)
        put_le16(b, 112 + 2 * i, fdbl[i]);
    std::fill(b.begin() + 120, b.begin() + 200, ' ');
    const Bytes date = today();
    std::copy(date.begin(), date.end(), b.begin() + 200); // creation date
    std::copy(date.begin(), date.end(), b.begin() + 206); // change date of the flush
    // These four start at byte 212, which is 92 bytes into FOHD. The first, 15000, is the body
    // size that the test on a body size of zero clears and expects back.
    const uint32_t values[] = {15000, 10000, 7000, 3750};
    for (size_t i = 0; i < 4; ++i)
        put_le32(b, 212 + 4 * i, values[i]);
    put_le16(b, 252 + 4, 15000);
    put_le16(b, 252 + 6, 15000);
    // Four pairs of two words each, the fixed lines that fogl_fixed_lines also sets up: the pair
    // (0, 0) has index 2 and -3750 is the first word of pair 3.
    const int16_t fogl[] = {10000, 0, 7000, 0, 0, 0, -3750, 0};
    for (size_t i = 0; i < 8; ++i)
        put_le16(b, 268 + 2 * i, static_cast<uint16_t>(fogl[i]));
    return b;
}

// Runs once with a memory area and once directly on the file, since both must create the same
// bytes. In these tests open mode 2 creates, 1 opens for change and 4 opens read-only; dispatch 3
// flushes, 6 closes and 7 closes and removes.
TEST_F(ChunkTest, CreatedFontIsThe296BytesOfTheLayoutAndVanishesWhenLeftEmpty)
{
    for (uint32_t memory : {kHandleMemory, 0u}) {
        SCOPED_TRACE(memory);
        const std::string p = path("new.ii");
        std::unique_ptr<chunk_font> font = open_font(p, 2, memory);
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(memory != 0 ? 1 : 0, font->memory);
        EXPECT_EQ(expected_new_font(), read_bytes(p));
        // The file already reserves 12 bytes for the directory, but the open font counts none of
        // them as used while it has no characters.
        EXPECT_EQ(0u, font->chunks[CHUNK_TVDR].length);
        EXPECT_EQ(50, dispatch(3, font, "")) << "no characters, nothing flushed";
        EXPECT_EQ(0, dispatch(6, font, ""));
        // Closing also empties the caller's pointer, so the font must not be used after dispatch
        // 6.
        EXPECT_EQ(nullptr, font);
        EXPECT_FALSE(exists(p));
        EXPECT_TRUE(entries().empty());
    }
}

// Removal on close is meant for a font that was created and never held a character. This test
// covers the neighbouring cases: one emptied again after a flush, one that was already empty when
// opened, and the explicit remove in read-only and in writable mode.
TEST_F(ChunkTest, ExistingFontWithoutCharactersIsNeverRemovedByClose)
{
    const std::string p = path("empty.ii");
    {
        std::unique_ptr<chunk_font> font = open_font(p, 2);
        ASSERT_NE(nullptr, font);
        ASSERT_EQ(0, write_char(font.get(), 65, glyph_points(0)));
        ASSERT_EQ(0, dispatch(3, font, ""));
        ASSERT_EQ(0, chunk_char_delete(*font, 65));
        // Flushes directly, because dispatch 3 answers 50 for a font without characters and writes
        // nothing, which would leave the deleted character in the file.
        ASSERT_EQ(0, chunk_file_flush(*font));
        // Created in this session, but it held a character: it stays, empty.
        ASSERT_EQ(0, dispatch(6, font, ""));
        EXPECT_TRUE(exists(p));
        font = open_font(p, 1);
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(0, font->char_count);
        EXPECT_EQ(0, dispatch(6, font, ""));
    }
    // Replaces the file with the bytes of a freshly created font, so the next opens meet an empty
    // font that this session did not create.
    write_bytes(p, expected_new_font());
    for (int mode : {1, 4}) {
        std::unique_ptr<chunk_font> font = open_font(p, mode);
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(0, font->char_count);
        EXPECT_EQ(0, dispatch(6, font, ""));
        EXPECT_TRUE(exists(p)) << mode;
    }
    // Dispatch 7 reports success in both modes but removes the file only for the writable open.
    // The read-only call has to come first, since the second one deletes the file.
    std::unique_ptr<chunk_font> font = open_font(p, 4);
    EXPECT_EQ(0, dispatch(7, font, ""));
    EXPECT_TRUE(exists(p)) << "close-and-remove keeps a read-only font";
    font = open_font(p, 1);
    EXPECT_EQ(0, dispatch(7, font, ""));
    EXPECT_FALSE(exists(p));
}

// Spoils a copy of a valid two-character font in one place per case and opens it in both modes. A
// writable open must refuse every case; a read-only open gets through where only the character
// data or its count is wrong.
TEST_F(ChunkTest, OpenRefusesBadFilesWithTheirStatusAndTouchesNothing)
{
    const std::string good = path("good.ii");
    make_font(good, 2);
    const Bytes base = read_bytes(good);
    // The spoil function changes the bytes in place, and status is what a refused open reports.
    // read_only_opens applies to mode 4 alone.
    struct Case {
        const char *name;
        void (*spoil)(Bytes &);
        int status;
        // Read-only, a font is read as far as its bytes go: these open, and what they hold reads.
        bool read_only_opens = false;
    };
    // Entry k of the chunk table, counted from 1, has its offset at byte 8 + 12 * k and its length
    // 4 bytes later. So 20 is the FDBL offset, 36 the FOHD length, 44 and 48 are SCAL, 68 and 72
    // FORT, and 108 the TVDT length.
    const Case cases[] = {
        {"no TVDR entry", [](Bytes &b) { std::memcpy(&b[16 + 12 * 6], "XXXX", 4); }, 24},
        {"FOHD of 131 bytes", [](Bytes &b) { put_le32(b, 36, 131); }, 24},
        {"FDBL below the header", [](Bytes &b) { put_le32(b, 20, 100); }, 24},
        {"key width 3", [](Bytes &b) { put_le16(b, 112 + 2, 3); }, 60},
        {"record head shorter than w + 24", [](Bytes &b) { put_le16(b, 112 + 6, 27); }, 24},
        {"table length beyond the file", [](Bytes &b) { put_le32(b, 12, 0x7fffffff); }, 24},
        {"data chunk beyond the file", [](Bytes &b) { put_le32(b, 108, le32(b, 108) + 1); }, 24, true},
        {"data chunk cut by a byte", [](Bytes &b) { b.pop_back(); }, 24, true},
        {"SCAL beyond the file", [](Bytes &b) { put_le32(b, 48, static_cast<uint32_t>(b.size())); }, 24},
        {"chunk offset wrapping", [](Bytes &b) { put_le32(b, 44, 0xfffffff0u); }, 24},
        {"NumChars beyond the directory", [](Bytes &b) { put_le32(b, 120 + 128, 3); }, 24, true},
        {"NumChars one short of the directory", [](Bytes &b) { put_le32(b, 120 + 128, 1); }, 24, true},
        {"NumChars 0 before a full directory", [](Bytes &b) { put_le32(b, 120 + 128, 0); }, 24, true},
        {"NumChars negative", [](Bytes &b) { put_le32(b, 120 + 128, 0xffffffffu); }, 24, true},
        {"pair table above 65535 pairs", [](Bytes &b) {
             // FORT as long as 65536 pairs, lying inside the grown file.
             put_le32(b, 68, static_cast<uint32_t>(b.size()));
             // A pair takes four bytes, so this is 262144 bytes, one pair above the limit of
             // 65535. The file grows by the same amount, so the length cannot be refused merely
             // for reaching past the end.
             put_le32(b, 72, 65536 * 4);
             b.resize(b.size() + 65536 * 4, 0);
         }, 24},
        {"truncated header", [](Bytes &b) { b.resize(60); }, 24},
        {"two bytes", [](Bytes &b) { b.resize(2); }, 3},
    };
    // The writable mode runs second, on a freshly written copy, so nothing the read-only open did
    // can carry over.
    for (const Case &c : cases) {
        for (int mode : {4, 1}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            Bytes bad = base;
            c.spoil(bad);
            const std::string p = path("bad.ii");
            write_bytes(p, bad);
            int status = 0;
            std::unique_ptr<chunk_font> font = open_font(p, mode, kHandleMemory, &status);
            if (mode == 4 && c.read_only_opens) {
                ASSERT_EQ(0, status);
                ASSERT_NE(nullptr, font);
                // Both characters are listed; the second may be the one the cut reached (18).
                EXPECT_EQ(2, font->char_count);
                // Character 65 must decode in every case that opens, even with a wrong count or a
                // cut data chunk, because its own record is intact.
                EXPECT_NE(nullptr, read_char(font.get(), 65));
                int read = 0;
                (void)read_char(font.get(), 66, &read);
                EXPECT_TRUE(read == 0 || read == 18) << read;
                EXPECT_EQ(0, dispatch(6, font, ""));
            } else {
                EXPECT_EQ(c.status, status);
                EXPECT_EQ(nullptr, font);
            }
            // Checked on both branches: a refused open must not repair or shorten the file, and a
            // read-only open and close must not write to it.
            EXPECT_EQ(bad, read_bytes(p)) << "a failed open leaves the file as it was";
        }
    }
    int status = 0;
    EXPECT_EQ(nullptr, open_font("", 1, kHandleMemory, &status));
    EXPECT_EQ(21, status);
    EXPECT_EQ(nullptr, open_font(path("missing.ii"), 1, kHandleMemory, &status));
    EXPECT_EQ(5, status);
    EXPECT_FALSE(exists(path("missing.ii")));
    // A single name of 250 characters is within the usual limit of 255 for one path component, so
    // it is the length of the whole path that makes this fail.
    EXPECT_EQ(nullptr, open_font(dir_ + "/" + std::string(250, 'a'), 2, kHandleMemory, &status));
    EXPECT_EQ(5, status) << "paths over 255 bytes are refused";
}


// Compares characters by their decoded points, the first 17 header words and the used part of the
// contour table. It works on decoded buffers, so fonts with different byte order or chunk order
// can be compared.
void expect_same_chars(chunk_font *a, chunk_font *b, const std::vector<int> &numbers)
{
    for (int n : numbers) {
        SCOPED_TRACE(n);
        BufferPtr x = read_char(a, n);
        BufferPtr y = read_char(b, n);
        ASSERT_NE(nullptr, x);
        ASSERT_NE(nullptr, y);
        EXPECT_EQ(points_of(x.get()), points_of(y.get()));
        for (int i = 0; i <= 16; ++i)
            EXPECT_EQ(x->header[i], y->header[i]) << "header " << i;
        // The first two words hold the table's length in words, split in base 2048 and counting
        // those two words themselves; entries of six words follow. For words 0 and 14 this gives 2
        // + 6 * (12 / 6) = 14. Words beyond that length are not compared.
        const int words = 2 + 6 * ((x->contours[0] * 2048 + x->contours[1] - 2) / 6);
        EXPECT_TRUE(std::equal(x->contours.begin(), x->contours.begin() + words, y->contours.begin()));
    }
}

// The twin holds the same font with its numbers stored high byte first. Both must decode alike,
// and a flush must keep the file's own byte order rather than switch it to little-endian.
TEST_F(ChunkTest, BigEndianTwinDecodesTheSameAndStaysBigEndianAfterAFlush)
{
    const std::string le_path = path("le.ii");
    make_font(le_path, 3);
    const Bytes le = read_bytes(le_path);
    const std::string be_path = path("be.ii");
    write_bytes(be_path, big_endian_twin(le));

    std::unique_ptr<chunk_font> a = open_font(le_path, 4);
    std::unique_ptr<chunk_font> b = open_font(be_path, 4);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    expect_same_chars(a.get(), b.get(), {65, 66, 67});
    EXPECT_EQ(a->values.cap_height, b->values.cap_height);
    dispatch(6, b, "");

    // The twin is written afresh in each pass, because the previous pass added character 70. The
    // little-endian font stays open read-only as the reference for both passes.
    for (uint32_t memory : {kHandleMemory, 0u}) {
        SCOPED_TRACE(memory);
        write_bytes(be_path, big_endian_twin(le));
        b = open_font(be_path, 1, memory);
        ASSERT_NE(nullptr, b);
        // The added character gives the close something to write; without a change there would be
        // no flush whose byte order could be checked.
        ASSERT_EQ(0, write_char(b.get(), 70, glyph_points(5)));
        close_font(b);
        const Bytes after = read_bytes(be_path);
        // Big-endian numbers have their low byte last, so the 16-bit word at 2 shows its value in
        // byte 3 and the 32-bit table length at 12 shows its 96 in byte 15.
        EXPECT_EQ('M', after[0]);
        EXPECT_EQ(42, after[3]);
        EXPECT_EQ(0u, after[12]);
        EXPECT_EQ(96u, after[15]) << "table length written big-endian";
        b = open_font(be_path, 4);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(4, b->char_count);
        expect_same_chars(a.get(), b.get(), {65, 66, 67});
        BufferPtr added = read_char(b.get(), 70);
        ASSERT_NE(nullptr, added);
        EXPECT_EQ(glyph_points(5).size(), points_of(added.get()).size());
        dispatch(6, b, "");
    }
}

// --- Misplaced chunks: the directory behind the data. ---

Bytes directory_behind_data(const Bytes &canonical)
{
    // Chunk 7 is the directory and chunk 8 the character data. The function swaps the two and
    // corrects their offsets and the word at byte 8, giving a font that is valid but out of order.
    const uint32_t dir_offset = le32(canonical, offset_word(7)), dir_length = le32(canonical, offset_word(7) + 4);
    const uint32_t data_offset = le32(canonical, offset_word(8)), data_length = le32(canonical, offset_word(8) + 4);
    // The swap cuts out the two blocks by their offsets, so it is only right when they touch; a
    // gap between them would be lost.
    EXPECT_EQ(dir_offset + dir_length, data_offset);
    Bytes b(canonical.begin(), canonical.begin() + dir_offset);
    b.insert(b.end(), canonical.begin() + data_offset, canonical.begin() + data_offset + data_length);
    b.insert(b.end(), canonical.begin() + dir_offset, canonical.begin() + dir_offset + dir_length);
    // With a directory of 36 bytes at 284 and 1000 bytes of data at 320, the data moves to 284 and
    // the directory to 1284. The word at 8 marks the end of the data chunk, so it drops from 1320
    // to 1284 although the file stays 1320 bytes long.
    put_le32(b, offset_word(8), dir_offset);
    put_le32(b, offset_word(7), dir_offset + data_length);
    put_le32(b, 8, dir_offset + data_length);
    return b;
}

// A read-only open must work with the misplaced chunks as they are, while a writable open puts
// them in order during the open itself, before any change or flush.
TEST_F(ChunkTest, DirectoryBehindTheDataIsRewrittenInCanonicalOrder)
{
    const std::string ref_path = path("ref.ii");
    make_font(ref_path, 3);
    const Bytes canonical = read_bytes(ref_path);
    const std::string p = path("moved.ii");
    const Bytes moved = directory_behind_data(canonical);
    write_bytes(p, moved);
    // A mode unlike the usual default, so that a rewrite which gave the new file default
    // permissions would show up below.
    chmod(p.c_str(), 0640);

    std::unique_ptr<chunk_font> ref = open_font(ref_path, 4);
    std::unique_ptr<chunk_font> font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    expect_same_chars(ref.get(), font.get(), {65, 66, 67});
    dispatch(6, font, "");
    EXPECT_EQ(moved, read_bytes(p)) << "read-only opening changes nothing";

    font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    // 284 is 112 plus the chunks in front: 8 for FDBL, 132 for FOHD, 16 for SCAL, nothing for the
    // empty FINF and FORT, and 16 for FOGL.
    EXPECT_EQ(284u, font->chunks[CHUNK_TVDR].offset)
        << "directory right behind FOGL";
    // Read while the font is still open, to show that the open already put the new order on disk.
    const Bytes now = read_bytes(p);
    EXPECT_EQ(le32(now, offset_word(7)) + le32(now, offset_word(7) + 4), le32(now, offset_word(8)))
        << "data right behind the directory";
    EXPECT_EQ(le32(now, offset_word(8)) + le32(now, offset_word(8) + 4), le32(now, 8));
    expect_same_chars(ref.get(), font.get(), {65, 66, 67});
    dispatch(6, font, "");
    // Reordering moves blocks without adding or dropping bytes, so the size matches the font the
    // moved one was made from.
    EXPECT_EQ(canonical.size(), read_bytes(p).size());
    struct stat info {};
    ASSERT_EQ(0, stat(p.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 0777) << "the rewrite keeps the original's permissions";
    EXPECT_FALSE(has_temporaries());
    font = open_font(p, 4);
    expect_same_chars(ref.get(), font.get(), {65, 66, 67});
}

// The rewrite builds a complete new file beside the font and renames it over the old one, so the
// rename is the step that decides. If it fails, the old bytes must remain and the temporary file
// must be gone, both on open and on flush.
TEST_F(ChunkTest, FailedRenameLeavesTheOriginalBytesAndNoTemporaryFile)
{
    const std::string ref_path = path("ref.ii");
    make_font(ref_path, 2);
    const std::string p = path("moved.ii");
    const Bytes moved = directory_behind_data(read_bytes(ref_path));
    write_bytes(p, moved);

    // The flag is raised around the one call under test and lowered before any check that could
    // leave the function, so no later test inherits failing renames.
    g_fail_rename = true;
    int status = 0;
    std::unique_ptr<chunk_font> font = open_font(p, 1, kHandleMemory, &status);
    g_fail_rename = false;
    // A failed relayout on open gives 20 and no font, whereas the failed flush below gives 10 and
    // leaves the font open and usable.
    EXPECT_EQ(20, status);
    EXPECT_EQ(nullptr, font);
    EXPECT_EQ(moved, read_bytes(p));
    EXPECT_FALSE(has_temporaries());

    // A flush of a font held in memory goes through the same temporary file.
    font = open_font(ref_path, 1);
    ASSERT_NE(nullptr, font);
    const Bytes before = read_bytes(ref_path);
    ASSERT_EQ(0, write_char(font.get(), 90, glyph_points(3)));
    g_fail_rename = true;
    // The change stays in memory after this failure, so the second dispatch 3, with rename working
    // again, can still bring character 90 to the file.
    EXPECT_EQ(10, dispatch(3, font, ""));
    g_fail_rename = false;
    EXPECT_EQ(before, read_bytes(ref_path));
    EXPECT_FALSE(has_temporaries());
    EXPECT_EQ(0, dispatch(3, font, "")) << "the record kept its layout and can flush again";
    dispatch(6, font, "");
    font = open_font(ref_path, 4);
    EXPECT_NE(nullptr, read_char(font.get(), 90));
}

// A writer killed mid-write leaves its temporary file behind; the next rewrite in the directory
// removes it when its writer is gone and leaves those of live processes and any other file alone.
TEST_F(ChunkTest, LeftoverTemporariesNeitherBlockNorOutliveTheirWriter)
{
    // The moved font is what triggers the rewrite: opening a font already in order would write no
    // temporary file and so would have no reason to clear old ones.
    const std::string ref_path = path("ref.ii");
    make_font(ref_path, 1);
    const std::string p = path("moved.ii");
    const Bytes moved = directory_behind_data(read_bytes(ref_path));
    write_bytes(p, moved);
    write_bytes(p + "_REO", Bytes{1, 2, 3});
    // Yields a process id that belonged to a real process which has ended. The child leaves
    // through _exit so that it does not run the test program's exit handlers.
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    // Reaping the child matters: until then it remains as a zombie and its id still counts as an
    // existing process.
    ASSERT_EQ(dead, waitpid(dead, nullptr, 0));
    const auto temporary = [](long pid) {
        char name[64];
        // The writer's id is part of the name, padded to ten digits: process 1 gives
        // .zen-tmp-0000000001-aB3xY9. The id is how a leftover can be matched to its writer.
        std::snprintf(name, sizeof name, ".zen-tmp-%010ld-aB3xY9", pid);
        return std::string(name);
    };
    const std::string of_dead = path(temporary(dead));
    // Process 1 exists as long as the system runs, so it serves as a live writer other than this
    // test.
    const std::string of_live = path(temporary(1));
    const std::string of_self = path(temporary(getpid()));
    for (const std::string &t : {of_dead, of_live, of_self})
        write_bytes(t, Bytes{4, 5});

    int status = -1;
    std::unique_ptr<chunk_font> font = open_font(p, 1, kHandleMemory, &status);
    EXPECT_EQ(0, status);
    ASSERT_NE(nullptr, font);
    EXPECT_NE(moved, read_bytes(p)) << "the font was rewritten in order";
    EXPECT_EQ((Bytes{1, 2, 3}), read_bytes(p + "_REO"));
    EXPECT_FALSE(exists(of_dead));
    EXPECT_TRUE(exists(of_live));
    EXPECT_TRUE(exists(of_self));
    EXPECT_EQ(5u, entries().size()) << "ref, font, _REO and two live temporaries";
}

// Covers two cases: a font needing no correction, which must stay the same file with the same
// bytes, and a font where a single header field needs correcting while the chunks stay where they
// are.
TEST_F(ChunkTest, FontInOrderIsOpenedWithAHeaderOnlyUpdate)
{
    // A font in order whose header needs nothing is not written at all.
    {
        const std::string q = path("untouched.ii");
        make_font(q, 2);
        const Bytes made = read_bytes(q);
        struct stat before {};
        ASSERT_EQ(0, stat(q.c_str(), &before));
        std::unique_ptr<chunk_font> font = open_font(q, 1);
        ASSERT_NE(nullptr, font);
        struct stat after {};
        ASSERT_EQ(0, stat(q.c_str(), &after));
        // A rewrite through a temporary file would give the path another inode, even with equal
        // contents, so the inode shows what comparing bytes cannot.
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(made, read_bytes(q));
        dispatch(6, font, "");
        unlink(q.c_str());
    }
    const std::string p = path("ordered.ii");
    make_font(p, 2);
    Bytes b = read_bytes(p);
    // An empty SCAL entry gets the offset of the later of FDBL and FOHD.
    put_le32(b, offset_word(3), 0);
    put_le32(b, offset_word(3) + 4, 0);
    write_bytes(p, b);
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    const Bytes after = read_bytes(p);
    // FDBL starts at 112 and FOHD at 120, so the later of the two is 120.
    EXPECT_EQ(120u, le32(after, offset_word(3)));
    EXPECT_TRUE(std::equal(b.begin() + 112, b.end(), after.begin() + 112)) << "only the header is written";
    dispatch(6, font, "");
}

// With memory 0 the character records go into the file as they are written, before the final size
// of the directory is known. Twelve characters need 12 * 12 = 144 bytes of directory where a new
// font reserves 12, so the flush has to make room in front of the data without losing a record.
TEST_F(ChunkTest, FlushOfAFontOnTheFileMakesRoomForAGrowingDirectory)
{
    const std::string p = path("file.ii");
    std::unique_ptr<chunk_font> font = open_font(p, 2, 0);
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(0, font->memory);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(0, write_char(font.get(), 65 + i, glyph_points(i)));
    // Pairs and FINF grow the metadata in front of the data at the flush.
    for (int i = 0; i < 30; ++i) {
        uint16_t index = 0;
        // Each pass uses a new first value, so all 30 pairs are distinct and FORT grows to 30 * 4
        // = 120 bytes.
        ASSERT_EQ(0, pair_table_find_or_add(font->pairs.fort, static_cast<int16_t>(i), 7, index));
    }
    close_font(font);
    font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(12, font->char_count);
    EXPECT_EQ(30, font->pairs.fort.count);
    for (int i = 0; i < 12; ++i) {
        BufferPtr b = read_char(font.get(), 65 + i);
        ASSERT_NE(nullptr, b) << i;
        EXPECT_EQ(glyph_points(i).size(), points_of(b.get()).size());
    }
    const Bytes now = read_bytes(p);
    // Walks the seven metadata chunks in table order and expects each to start exactly where the
    // one before it ends.
    uint32_t at = 112;
    for (size_t k = 1; k <= 7; ++k) {
        EXPECT_EQ(at, le32(now, offset_word(k))) << k;
        at += le32(now, offset_word(k) + 4);
    }
    // Here the data only has to start at or after the end of the directory, so spare room between
    // the two is allowed.
    EXPECT_LE(at, le32(now, offset_word(8)));
}

// Offsets in the directory count from the start of the data chunk, so removing the unused bytes in
// front means lowering the offsets as well as shortening the chunk.
TEST_F(ChunkTest, MemoryFlushClosesTheGapBeforeTheFirstRecord)
{
    const std::string p = path("gap.ii");
    make_font(p, 2);
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(1, font->memory);
    // Replacing the first record with a longer one moves it behind the second and leaves a gap.
    std::vector<TestPoint> longer = glyph_points(0) + polygon({{500, 500}, {600, 500}, {600, 600}});
    ASSERT_EQ(0, write_char(font.get(), 65, longer));
    dir_slot first;
    ASSERT_EQ(0, GetActIIChar(*font, 66, first));
    EXPECT_NE(0u, first.offset);
    // The lowest record offset is the size of the gap. With records of 100 and 120 bytes and a
    // replacement of 130, the chunk is 350 long and the lowest offset 100; after the flush they
    // are 250 and 0.
    const uint32_t gap = chunk_dir_lowest(*font).offset;
    const uint32_t length = font->chunks[CHUNK_TVDT].length;
    ASSERT_EQ(0, dispatch(3, font, ""));
    EXPECT_EQ(length - gap, font->chunks[CHUNK_TVDT].length);
    EXPECT_EQ(0u, chunk_dir_lowest(*font).offset);
    dispatch(6, font, "");
    font = open_font(p, 4);
    BufferPtr b = read_char(font.get(), 65);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(longer.size(), points_of(b.get()).size());
    EXPECT_NE(nullptr, read_char(font.get(), 66));
}

// --- FINF, pair tables and header words. ---

TEST_F(ChunkTest, FinfEntriesArePaddedAndKindZeroHoldsOneValue)
{
    const std::string p = path("finf.ii");
    make_font(p, 1);
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    // The table is indexed by type minus one, so type 17 sits at index 16 and type 16 at index 15.
    font->finf.resize(FINF_TYPES);
    finf_entry &raw = font->finf[17 - 1]; // kind 1
    raw.type = 17;
    raw.kind = static_cast<uint16_t>(finf_kind(17));
    raw.data = {1, 2, 3, 4, 5};
    raw.length = 5;
    // Kind 0 keeps its content in value and leaves data unused; its length is the four bytes of
    // that number.
    finf_entry &value = font->finf[16 - 1]; // kind 0
    value.type = 16;
    value.kind = 0;
    value.value = 0x01020304;
    value.length = 4;
    close_font(font);

    const Bytes b = read_bytes(p);
    const uint32_t at = le32(b, offset_word(4));
    // An entry starts with a four-byte head of type and length, and the length counts the head.
    // The value entry takes 4 + 4 = 8 bytes and the raw one 4 + 8 = 12, its five bytes padded to
    // eight. Type 16 comes first although it was filled in second.
    ASSERT_EQ(20u, le32(b, offset_word(4) + 4));
    EXPECT_EQ(16, le16(b, at));
    EXPECT_EQ(8, le16(b, at + 2));
    EXPECT_EQ(0x01020304u, le32(b, at + 4));
    EXPECT_EQ(17, le16(b, at + 8));
    EXPECT_EQ(12, le16(b, at + 10));

    font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    // The file holds only the padded length, so five bytes come back as eight with zeros at the
    // end. Callers cannot recover the original length from the entry.
    EXPECT_EQ(8, font->finf[16].length);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}), font->finf[16].data);
    EXPECT_EQ(0x01020304u, font->finf[15].value);
    EXPECT_EQ(3, finf_kind(309));
    EXPECT_EQ(0, finf_kind(300));
    EXPECT_EQ(2, finf_kind(285));
    EXPECT_EQ(1, finf_kind(298));
    EXPECT_EQ(0, finf_kind(308));
}

// Reading stops at the first entry that does not fit in the chunk but keeps those before it. A
// chunk of four bytes could hold no more than an entry head and is treated as absent.
TEST_F(ChunkTest, FinfOfFourBytesIsIgnoredAndBadEntriesEndTheTable)
{
    const std::string p = path("finf.ii");
    make_font(p, 1);
    Bytes b = read_bytes(p);
    // A FINF of 24 bytes behind the data: a kind-0 entry of 12 bytes, then one reaching past the end.
    const uint32_t end = static_cast<uint32_t>(b.size());
    b.resize(b.size() + 24, 0);
    put_le16(b, end, 16);
    // Twelve bytes are the head, the four-byte value and four spare bytes. The length read back is
    // therefore 12 - 4 = 8, while the value still comes from the first four data bytes.
    put_le16(b, end + 2, 12);
    put_le32(b, end + 4, 77);
    put_le16(b, end + 12, 17);
    // Only 12 bytes of the chunk are left for an entry that claims 200, so type 17 must stay
    // empty.
    put_le16(b, end + 14, 200);
    put_le32(b, offset_word(4), end);
    put_le32(b, offset_word(4) + 4, 24);
    write_bytes(p, b);
    std::unique_ptr<chunk_font> font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(77u, font->finf[15].value);
    EXPECT_EQ(8, font->finf[15].length);
    EXPECT_EQ(0, font->finf[16].length);
    dispatch(6, font, "");

    put_le32(b, offset_word(4) + 4, 4);
    write_bytes(p, b);
    font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(0u, font->chunks[CHUNK_FINF].length);
    EXPECT_TRUE(font->finf.empty());
}

// Works on a font structure alone, without a file. The four fixed lines fill the table exactly, so
// finding an existing pair must change nothing, and the first new pair forces the table to grow
// from 4 to 14.
TEST(ChunkPairs, FindOrAddGrowsByTenAndFindsExistingPairs)
{
    chunk_font font;
    fogl_fixed_lines(font);
    pair_table &fogl = font.pairs.fogl;
    ASSERT_EQ(4, fogl.count);
    ASSERT_EQ(4, fogl.capacity);
    // Starts at a value no lookup here returns, so a call that failed to set the index would be
    // noticed.
    uint16_t index = 99;
    EXPECT_EQ(0, pair_table_find_or_add(fogl, 0, 0, index));
    EXPECT_EQ(2, index);
    EXPECT_EQ(4, fogl.count);
    EXPECT_EQ(0, pair_table_find_or_add(fogl, 5, 6, index));
    EXPECT_EQ(4, index);
    EXPECT_EQ(14, fogl.capacity);
    EXPECT_EQ(5, fogl.count);
    // Growing must keep the earlier pairs at their indexes, since other data can refer to a pair
    // by its index.
    EXPECT_EQ(-3750, fogl.first[3]);
}

// Converts between the font and a block of 16-bit header words in both directions, then closes and
// reopens the font to show that the values also survive the file.
TEST_F(ChunkTest, HeaderWordsCarryTheNameFormatAndMetrics)
{
    const std::string p = path("words.ii");
    make_font(p, 1);
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    std::vector<int16_t> words(CHUNK_BLOCK_WORDS, 0);
    // A marker that must survive the first conversion, because word 64 is written only when the
    // font has a SCAL chunk; the second conversion replaces it with 0.
    words[64] = 1234;
    font->chunks[CHUNK_SCAL].length = 0;
    chunk_header_to_block_words(*font, words.data());
    EXPECT_EQ(1234, words[64]) << "no SCAL, no StrokeWidth";
    font->chunks[CHUNK_SCAL].length = 16;
    chunk_header_to_block_words(*font, words.data());
    EXPECT_EQ(72, words[0]);
    EXPECT_EQ(55, words[1]);
    // The name's 80 bytes fill words 9 to 48, so this field follows directly at word 49.
    EXPECT_EQ(0, std::memcmp(&words[49], "TV", 2));
    EXPECT_EQ(std::string(80, ' '), std::string(reinterpret_cast<const char *>(&words[9]), 80));
    EXPECT_EQ(10000, words[59]);
    EXPECT_EQ(15000, words[60]);
    EXPECT_EQ(7000, words[61]);
    EXPECT_EQ(3750, words[62]);
    EXPECT_EQ(0, words[64]);
    EXPECT_EQ((std::vector<int16_t>{1, 3, 1, 1024}), std::vector<int16_t>(words.begin() + 68, words.begin() + 72));

    // The text has 22 characters and 58 blanks fill it up to 80. The field has a fixed width and
    // no terminating zero.
    const std::string name = "Zen Chunk Test Regular" + std::string(58, ' ');
    std::memcpy(&words[9], name.data(), 80);
    words[59] = 700;
    // A body size of 0 is not taken over; the font ends up with 15000, as the check after the
    // conversion shows.
    words[60] = 0;
    words[61] = 500;
    // The sign is dropped in the font's metrics, where the base distance is 250, but kept in the
    // fourth fixed line, whose first value is -250.
    words[62] = -250;
    words[64] = 33;
    words[65] = -120;
    chunk_header_from_block_words(words.data(), *font);
    EXPECT_EQ(15000, font->values.body_size);
    EXPECT_EQ(250, font->values.base_distance);
    EXPECT_EQ(-120, font->values.italic_angle2);
    EXPECT_EQ(-250, font->pairs.fogl.first[3]) << "the fixed lines follow the metrics";
    close_font(font);

    font = open_font(p, 4);
    std::vector<int16_t> back(CHUNK_BLOCK_WORDS, 0);
    chunk_header_to_block_words(*font, back.data());
    EXPECT_EQ(name, std::string(reinterpret_cast<const char *>(&back[9]), 80));
    EXPECT_EQ(700, back[59]);
    // The word was given as -250 and comes back as 250, because the block is filled from the
    // unsigned distance. Code that feeds the words back in must expect the sign to differ.
    EXPECT_EQ(250, back[62]);
    EXPECT_EQ(33, back[64]);
    EXPECT_EQ(-120, back[65]);
}

TEST_F(ChunkTest, BodySizeOfZeroOpensAs15000AndIsWrittenBack)
{
    const std::string p = path("body.ii");
    make_font(p, 1);
    Bytes b = read_bytes(p);
    // FOHD starts at 120 and the body size lies 92 bytes into it, at byte 212.
    put_le32(b, 120 + 92, 0);
    write_bytes(p, b);
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(15000, font->values.body_size);
    close_font(font);
    EXPECT_EQ(15000u, le32(read_bytes(p), 120 + 92));
}

} // namespace

namespace {

// Writes the fuzz target's seed corpus when ZEN_CHUNK_SEED_DIR names a directory: fonts made through
// the library in both byte orders and layouts, with and without characters, FINF and pairs.
TEST_F(ChunkTest, SeedCorpusWhenAsked)
{
    // Without the variable the test is skipped, so an ordinary run writes no files outside its own
    // directory.
    const char *target = std::getenv("ZEN_CHUNK_SEED_DIR");
    if (target == nullptr)
        GTEST_SKIP() << "ZEN_CHUNK_SEED_DIR not set";
    const std::string p = path("seed.ii");
    make_font(p, 3);
    const Bytes three = read_bytes(p);
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    font->finf.resize(FINF_TYPES);
    // The fields are type, kind, value, data and length. A kind-0 entry carries its number in
    // value with length 4; the kind-1 entry next to it carries three bytes in data.
    font->finf[16 - 1] = finf_entry{16, 0, 42, {}, 4};
    font->finf[17 - 1] = finf_entry{17, 1, 0, {'a', 'b', 'c'}, 3};
    uint16_t index = 0;
    ASSERT_EQ(0, pair_table_find_or_add(font->pairs.fort, 10, 20, index));
    ASSERT_EQ(0, pair_table_find_or_add(font->pairs.fogl, 30, 40, index));
    close_font(font);
    const Bytes extras = read_bytes(p);
    // A create never takes over an existing file.
    unlink(p.c_str());
    make_font(p, 0);
    std::unique_ptr<chunk_font> empty = open_font(p, 2);
    // The bytes have to be read before the close, which removes a newly created font that has no
    // characters.
    const Bytes created = read_bytes(p);
    dispatch(6, empty, "");
    const std::string file_path = path("file.ii");
    make_font(file_path, 6, 0);
    // Damage a save must not make worse: a FINF entry running past its chunk, and a directory entry
    // that leads to another character's record.
    Bytes finf_damaged = extras;
    const uint32_t finf_at = le32(finf_damaged, offset_word(4));
    // The length of the first entry leads to the second, and + 2 skips the second's type to reach
    // its length. With a first entry of 8 bytes the changed word lies 10 bytes into the chunk.
    put_le16(finf_damaged, finf_at + le16(finf_damaged, finf_at + 2) + 2, 0xFFF0);
    Bytes shared_record = three;
    const size_t directory = le32(shared_record, offset_word(7));
    // Directory entries are 12 bytes long. Copying the second entry's fields at 4 and 8 into the
    // first makes both characters point to the same record while the first keeps its own key.
    put_le32(shared_record, directory + 4, le32(shared_record, directory + 12 + 4));
    put_le32(shared_record, directory + 8, le32(shared_record, directory + 12 + 8));
    // Entries the table would write otherwise (a value entry of 2 data bytes, a text entry of 6),
    // a NumChars one short of the directory, and a file cut by a byte.
    Bytes finf_odd = three;
    // Three entries of 6, 10 and 8 bytes, 24 in all, with types 24, 18 and 16, so they are also
    // out of ascending order.
    const Bytes odd_entries = {24, 0, 6, 0, 5, 6, 18, 0, 10, 0, 1, 2, 3, 4, 5, 6, 16, 0, 8, 0, 77, 0, 0, 0};
    put_le32(finf_odd, offset_word(4), static_cast<uint32_t>(finf_odd.size()));
    put_le32(finf_odd, offset_word(4) + 4, static_cast<uint32_t>(odd_entries.size()));
    // The table goes behind the data, so no other chunk has to move and only the FINF offset and
    // length change.
    finf_odd.insert(finf_odd.end(), odd_entries.begin(), odd_entries.end());
    Bytes count_short = three;
    put_le32(count_short, 120 + 128, le32(three, 120 + 128) - 1);
    const Bytes cut(three.begin(), three.end() - 1);
    const struct {
        const char *name;
        Bytes bytes;
    } seeds[] = {{"seed-finf-odd-lengths", finf_odd},
                 {"seed-numchars-short", count_short},
                 {"seed-cut-by-a-byte", cut},
                 {"seed-created", created},
                 {"seed-three", three},
                 {"seed-three-odd", three},
                 {"seed-extras", extras},
                 {"seed-big-endian", big_endian_twin(three)},
                 {"seed-directory-behind-data", directory_behind_data(three)},
                 {"seed-six-on-file", read_bytes(file_path)},
                 {"seed-finf-damaged-odd", finf_damaged},
                 {"seed-shared-record-odd", shared_record}};
    for (const auto &s : seeds) {
        // The seeds are constant, so the extra byte is added to a copy. It lies behind the font's
        // own content, which is why the same font can be listed twice, once with odd in its name
        // and once without.
        Bytes bytes = s.bytes;
        // Odd sizes run with the memory area in the fuzz target.
        if (std::string(s.name).find("odd") != std::string::npos)
            bytes.push_back(0);
        write_bytes(std::string(target) + "/" + s.name, bytes);
    }
}

} // namespace

namespace {

// A chunk table may hold more entries than the eight known ones. The open must use the length in
// the header to find the table's end, and the next flush writes the standard table again, without
// the extra entry.
TEST_F(ChunkTest, LongerChunkTableIsReadInFullAndWrittenBackWithEightEntries)
{
    const std::string p = path("long.ii");
    make_font(p, 2);
    const Bytes canonical = read_bytes(p);
    // A ninth entry with an unknown tag; every chunk moves 12 bytes further.
    Bytes b(canonical.begin(), canonical.begin() + 112);
    // The entry claims offset 1 and length 2, which lies inside the file header. The font still
    // opens, so an unknown tag's range is not held against it.
    const uint8_t extra[12] = {'X', 'T', 'R', 'A', 1, 0, 0, 0, 2, 0, 0, 0};
    b.insert(b.end(), std::begin(extra), std::end(extra));
    b.insert(b.end(), canonical.begin() + 112, canonical.end());
    // Nine entries of 12 bytes make 108. The inserted entry pushes everything from byte 112 on, so
    // the end mark at byte 8 and the eight known offsets all grow by 12.
    put_le32(b, 12, 108);
    put_le32(b, 8, le32(b, 8) + 12);
    for (size_t k = 1; k <= 8; ++k)
        put_le32(b, offset_word(k), le32(b, offset_word(k)) + 12);
    write_bytes(p, b);
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(2, font->char_count);
    EXPECT_NE(nullptr, read_char(font.get(), 66));
    ASSERT_EQ(0, write_char(font.get(), 67, glyph_points(2)));
    close_font(font);
    const Bytes after = read_bytes(p);
    EXPECT_EQ(96u, le32(after, 12));
    EXPECT_EQ(0, std::memcmp(&after[16 + 12 * 7], "TVDT", 4));
    EXPECT_EQ(112u, le32(after, offset_word(1))) << "the next flush lays the chunks out from 112";
    font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    for (int n : {65, 66, 67})
        EXPECT_NE(nullptr, read_char(font.get(), n)) << n;
}

// A character of many points, so that a few of them take more than 10000 bytes.
std::vector<TestPoint> big_glyph(int variant)
{
    // Gives 700 points and a closing one. Since 37 and 900 have no common factor, the 700 y values
    // all differ, and the variant shifts x so that each character has its own outline.
    std::vector<TestPoint> pts;
    for (int i = 0; i < 700; ++i)
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR), static_cast<float>(i + variant),
                       static_cast<float>((i * 37) % 900)});
    // Repeats the starting point, so the contour ends where it began.
    pts.push_back({RWB_ANCHOR, pts[0].x, pts[0].y});
    return pts;
}

TEST_F(ChunkTest, OverlappingMetadataIsRewrittenBesideTheFontWhateverItsSize)
{
    // Records are never moved inside the font, where an interrupted move leaves neither layout.
    struct Case {
        int chars;
    };
    // Two fonts of different size take the same path; the size must not decide whether the rewrite
    // happens beside the font.
    for (const Case &c : {Case{6}, Case{4}}) {
        SCOPED_TRACE(c.chars);
        const std::string p = path("big.ii");
        {
            std::unique_ptr<chunk_font> font = open_font(p, 2);
            ASSERT_NE(nullptr, font);
            for (int i = 0; i < c.chars; ++i)
                ASSERT_EQ(0, write_char(font.get(), 65 + i, big_glyph(i)));
            close_font(font);
        }
        Bytes b = read_bytes(p);
        // Makes sure the data end lies beyond 10000 bytes, so the font really is a large one
        // before its table is spoiled.
        ASSERT_GT(le32(b, 8), 10000u);
        // FORT, empty, claims a place inside FOHD.
        put_le32(b, offset_word(5), 150);
        write_bytes(p, b);
        struct stat before {};
        ASSERT_EQ(0, stat(p.c_str(), &before));
        std::unique_ptr<chunk_font> font = open_font(p, 1);
        ASSERT_NE(nullptr, font);
        struct stat after {};
        ASSERT_EQ(0, stat(p.c_str(), &after));
        // The new file exists beside the old one until the rename, so the two cannot share an
        // inode. A changed number therefore shows that the font was replaced and not edited in
        // place.
        EXPECT_NE(before.st_ino, after.st_ino);
        EXPECT_FALSE(has_temporaries());
        for (int i = 0; i < c.chars; ++i) {
            BufferPtr g = read_char(font.get(), 65 + i);
            ASSERT_NE(nullptr, g) << i;
            EXPECT_EQ(big_glyph(i).size(), points_of(g.get()).size());
        }
        dispatch(6, font, "");
        const Bytes now = read_bytes(p);
        // FINF is empty, so FORT, which follows it, starts at the same offset.
        EXPECT_EQ(le32(now, offset_word(4)), le32(now, offset_word(5))) << "FORT back in its place";
        // Creating refuses an existing file, so the next pass can only start once this one is
        // gone.
        unlink(p.c_str());
    }
}

// A write the file system refuses surfaces when stdio flushes its buffer at the next seek; it is
// still the write failure it is, never a failed seek.
TEST_F(ChunkTest, AWriteBeyondTheFileSizeLimitIsAWriteFailure)
{
    const std::string p = path("limited.ii");
    make_font(p, 3);
    // Without a memory area the new record is written to the file during write_char, which is
    // where the limit has to strike.
    std::unique_ptr<chunk_font> font = open_font(p, 1, 0);
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(0, font->memory) << "records go to the file at once";
    rlimit old_limit{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old_limit));
    // By default this signal ends the process. When it is ignored, the write beyond the limit
    // fails with an error the library can report.
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    // The limit equals the current file size, so bytes inside the file can still be written but
    // none can be added. The hard limit is kept, since an ordinary process cannot raise it again
    // afterwards.
    const rlimit limit{static_cast<rlim_t>(read_bytes(p).size()), old_limit.rlim_max};
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    // Joins the points of 40 glyphs into one character, so its record is long and has to extend
    // the file.
    std::vector<TestPoint> many;
    for (int i = 0; i < 40; ++i) {
        const std::vector<TestPoint> more = glyph_points(i);
        many.insert(many.end(), more.begin(), more.end());
    }
    const int status = write_char(font.get(), 90, many);
    // The limit holds for the whole process, so it is lifted, and the signal handler put back,
    // before the result is checked and the font is closed.
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &old_limit));
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(CHUNK_SHORT_WRITE, status);
    dispatch(6, font, "");
}

// Creating is for a file that is not there: an existing font is neither emptied by the create nor
// removed by the close that follows the failure.
TEST_F(ChunkTest, CreateNeverTakesOverAnExistingFile)
{
    const std::string p = path("there.ii");
    make_font(p, 2);
    const Bytes before = read_bytes(p);
    // Starts at a value that means neither success nor a known failure, so the check proves that
    // the open set it.
    int status = -1;
    std::unique_ptr<chunk_font> font = open_font(p, 2, kHandleMemory, &status);
    EXPECT_EQ(CHUNK_OPEN_FAILED, status);
    EXPECT_EQ(nullptr, font);
    // Compared after the failed create, so both emptying the font and deleting it on the way out
    // would be caught.
    EXPECT_EQ(before, read_bytes(p));
}

} // namespace
