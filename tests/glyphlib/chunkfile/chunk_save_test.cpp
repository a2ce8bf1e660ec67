// Interrupted saves of chunked fonts: a child process runs a save and is killed at its Nth write, or
// writes under a file-size limit; whatever it leaves must open as one of the fonts the save passed
// through, with every character readable. Also chunk tables whose chunks overlap.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/font_units.h"

namespace {

// Set in a child: the write at which the child dies (0: none), and the writes seen so far.
long g_kill_at = 0;
long g_writes = 0;
constexpr int kKilledExit = 77;

// Every byte the library sends to a file passes here or through a rename. At the chosen write the
// child dies as a killed process would, with what earlier writes put into the file.
void write_point()
{
    if (g_kill_at > 0 && ++g_writes == g_kill_at) {
        std::fflush(nullptr);
        _exit(kKilledExit);
    }
}

} // namespace

extern "C" size_t fwrite(const void *bytes, size_t size, size_t count, FILE *file)
{
    using fwrite_function = size_t (*)(const void *, size_t, size_t, FILE *);
    static fwrite_function real = reinterpret_cast<fwrite_function>(dlsym(RTLD_NEXT, "fwrite"));
    write_point();
    return real(bytes, size, count, file);
}

// Syncing decides what survives a power cut, not what a killed process leaves; skipped for speed.
extern "C" int fsync(int)
{
    return 0;
}

extern "C" int rename(const char *from, const char *to)
{
    using rename_function = int (*)(const char *, const char *);
    static rename_function real = reinterpret_cast<rename_function>(dlsym(RTLD_NEXT, "rename"));
    write_point();
    return real(from, to);
}

namespace {

// Verification reads the whole data chunk into memory.
constexpr uint32_t kVerifyMemory = 64u << 20;
constexpr int kDoneExit = 0;
// A step that fails ends the child with this plus the step's index.
constexpr int kFailedExit = 100;

// A picture of a font: each character's stored record (hashed) by number, decoded as well when
// asked, the header chunk and the pair tables.
std::string fingerprint(const std::string &p, bool decode = false)
{
    int status = 0;
    std::unique_ptr<chunk_font> font = open_font(p, 4, kVerifyMemory, &status);
    if (font == nullptr)
        return "does not open: " + std::to_string(status);
    std::vector<std::pair<uint32_t, std::string>> chars;
    BufferPtr b = make_buffer();
    for (uint32_t i = 0; i < static_cast<uint32_t>(font->char_count); ++i) {
        uint32_t key = 0;
        dir_slot slot;
        if (!chunk_dir_entry(*font, i, key, slot)) {
            chars.emplace_back(key, "no entry");
            continue;
        }
        if (const int st = GetIIChar(*font, slot); st != 0) {
            chars.emplace_back(key, "unreadable " + std::to_string(st));
            continue;
        }
        uint64_t hash = 14695981039346656037u;
        for (const auto &part : font->read_parts.part)
            for (uint8_t byte : part)
                hash = (hash ^ byte) * 1099511628211u;
        std::ostringstream text;
        text << std::hex << hash;
        int number = static_cast<int>(key);
        if (decode) {
            if (const int st = char_access(1, font.get(), number, b.get()); st != 0)
                text << " undecodable " << st;
        }
        chars.emplace_back(key, text.str());
    }
    std::sort(chars.begin(), chars.end());
    std::ostringstream out;
    out << "chars " << font->char_count << "\n";
    for (const auto &c : chars)
        out << c.first << ": " << c.second << "\n";
    for (const pair_table *t : {&font->pairs.fort, &font->pairs.fogl}) {
        out << "pairs " << t->count << ":";
        for (size_t i = 0; i < t->count; ++i)
            out << " " << t->first[i] << "/" << t->second[i];
        out << "\n";
    }
    const Bytes &fohd = font->chunks[CHUNK_FOHD].image;
    out << "FOHD";
    for (size_t i = 0; i < std::min<size_t>(132, fohd.size()); ++i)
        out << " " << int{fohd[i]};
    out << "\n";
    return out.str();
}

// The points of a character with a single contour of n points, so that records can be made large.
std::vector<TestPoint> ring(int n, int variant)
{
    std::vector<TestPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR), static_cast<float>(10 + (i * 13 + variant) % 700),
                       static_cast<float>((i * 29 + 3 * variant) % 800)});
    pts.push_back({RWB_ANCHOR, pts[0].x, pts[0].y});
    return pts;
}

// A save as a list of steps, each returning its status; run in a child so that it can be killed.
using Steps = std::vector<std::function<int()>>;

struct ChildEnd {
    bool killed = false;
    int failed_step = -1; // index of the step that failed, -1 when none did
};

// Runs the steps in a child: killed at write kill_at (0: never), under a file-size limit (0: none),
// stopping after stop_after steps (-1: all).
ChildEnd run_child(const std::function<Steps()> &make_steps, long kill_at, rlim_t size_limit = 0,
                   int stop_after = -1)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (size_limit != 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{size_limit, size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const Steps steps = make_steps();
        g_writes = 0;
        g_kill_at = kill_at;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (stop_after >= 0 && static_cast<int>(i) >= stop_after)
                break;
            if (steps[i]() != 0)
                _exit(kFailedExit + static_cast<int>(i));
        }
        _exit(kDoneExit);
    }
    int status = 0;
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    ChildEnd end;
    EXPECT_TRUE(WIFEXITED(status)) << status;
    const int code = WEXITSTATUS(status);
    end.killed = code == kKilledExit;
    if (code >= kFailedExit)
        end.failed_step = code - kFailedExit;
    else
        EXPECT_TRUE(code == kDoneExit || code == kKilledExit) << code;
    return end;
}

class ChunkSaveTest : public ChunkTest {
protected:
    // The fonts a save passes through: the original and the one after each step.
    std::vector<std::string> states(const std::string &p, const Bytes &original,
                                    const std::function<Steps()> &make_steps)
    {
        std::vector<std::string> seen;
        const size_t count = make_steps().size();
        for (size_t k = 0; k <= count; ++k) {
            reset(p, original);
            const ChildEnd end = run_child(make_steps, 0, 0, static_cast<int>(k));
            EXPECT_EQ(-1, end.failed_step) << "uninterrupted step " << end.failed_step;
            // Decoding every character is slow in a large font; the first and last fonts are decoded
            // in full, and the others share their records.
            seen.push_back(fingerprint(p, k == 0 || k == count));
        }
        return seen;
    }

    // Only the font itself in the directory, as it was before the save.
    void reset(const std::string &p, const Bytes &original)
    {
        for (const std::string &name : entries())
            unlink(path(name).c_str());
        write_bytes(p, original);
    }

    // Kills the save at every write in turn, then limits the file size to each of the sizes; each
    // end must be one of the fonts the save passes through. Returns the number of kill points.
    long expect_old_or_new(const std::string &p, const std::function<Steps()> &make_steps,
                           const std::vector<rlim_t> &limits)
    {
        const Bytes original = read_bytes(p);
        const std::vector<std::string> good = states(p, original, make_steps);
        EXPECT_NE(good.front(), good.back()) << "the save changes the font";
        for (const std::string &s : good)
            EXPECT_EQ(std::string::npos, s.find("read")) << s;
        long n = 1;
        for (;; ++n) {
            reset(p, original);
            if (!run_child(make_steps, n).killed)
                break;
            const std::string now = fingerprint(p);
            EXPECT_NE(good.end(), std::find(good.begin(), good.end(), now))
                << "killed at write " << n << ":\n" << now;
        }
        EXPECT_EQ(good.back(), fingerprint(p)) << "a save that ran to the end";
        for (rlim_t limit : limits) {
            reset(p, original);
            const ChildEnd end = run_child(make_steps, 0, limit);
            const std::string now = fingerprint(p);
            EXPECT_NE(good.end(), std::find(good.begin(), good.end(), now))
                << "file size limit " << limit << ", failed step " << end.failed_step << ":\n" << now;
            if (end.failed_step < 0) {
                EXPECT_EQ(good.back(), now) << "a save that reports success under the limit " << limit;
            }
        }
        return n - 1;
    }
};

// Sizes from 0 to a little above the largest file, in the given step.
std::vector<rlim_t> sizes_up_to(uint64_t largest, uint64_t step)
{
    std::vector<rlim_t> sizes;
    for (uint64_t s = step; s < largest + 2 * step; s += step)
        sizes.push_back(static_cast<rlim_t>(s));
    return sizes;
}

TEST_F(ChunkSaveTest, FlushThatGrowsTheMetadataLeavesTheOldOrTheNewFont)
{
    const std::string p = path("grow.ii");
    make_font(p, 40, 0);
    const auto steps = [&p] {
        auto font = std::make_shared<std::unique_ptr<chunk_font>>();
        return Steps{
            [=] {
                int st = 0;
                *font = open_font(p, 1, 0, &st);
                return st;
            },
            [=] { return write_char(font->get(), 300, glyph_points(5)); },
            [=] { return write_char(font->get(), 66, glyph_points(0) + glyph_points(7)); },
            [=] {
                // Thirty new pairs grow the metadata in front of the data at the flush.
                for (int i = 0; i < 30; ++i) {
                    uint16_t index = 0;
                    if (const int st = pair_table_find_or_add((*font)->pairs.fort, static_cast<int16_t>(i), 9, index);
                        st != 0)
                        return st;
                }
                return dispatch(3, *font, "");
            },
            [=] { return dispatch(6, *font, ""); },
        };
    };
    const uint64_t size = read_bytes(p).size();
    const long kills = expect_old_or_new(p, steps, sizes_up_to(size + 2000, (size + 2000) / 14));
    EXPECT_GT(kills, 10);
}

TEST_F(ChunkSaveTest, FlushAfterDeletingTheFirstRecordKeepsTheOtherCharacters)
{
    // Character 65's record opens the data chunk; its bytes are no one's after the delete.
    const std::string p = path("first.ii");
    make_font(p, 40, 0);
    const auto points = [&p] {
        std::vector<std::vector<float>> all;
        std::unique_ptr<chunk_font> font = open_font(p, 4, kVerifyMemory);
        for (int number = 66; number < 105; ++number) {
            BufferPtr b = read_char(font.get(), number);
            all.emplace_back();
            for (int k = 0; b != nullptr && k < b->count; ++k) {
                all.back().push_back(b->x[static_cast<size_t>(k)]);
                all.back().push_back(b->y[static_cast<size_t>(k)]);
            }
        }
        close_font(font, false);
        return all;
    };
    const auto before = points();
    std::unique_ptr<chunk_font> font = open_font(p, 1, 0);
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(0, font->memory);
    ASSERT_EQ(0, chunk_char_delete(*font, 65));
    close_font(font);
    EXPECT_EQ(before, points());
    EXPECT_EQ("chars 39", fingerprint(p, true).substr(0, 8));
    EXPECT_EQ(std::string::npos, fingerprint(p, true).find("able"));
}

TEST_F(ChunkSaveTest, SaveThroughTheHandlesOfALargeFontLeavesTheOldOrTheNewFont)
{
    // 1,300 characters of about 290 bytes: more than the handles keep in memory.
    const std::string p = path("large.ii");
    {
        std::unique_ptr<chunk_font> font = open_font(p, 2, kVerifyMemory);
        ASSERT_NE(nullptr, font);
        for (int i = 0; i < 1300; ++i)
            ASSERT_EQ(0, write_char(font.get(), 32 + i, ring(60, i)));
        close_font(font);
    }
    const uint64_t size = read_bytes(p).size();
    ASSERT_GT(size, kHandleMemory);
    const auto steps = [&p] {
        rws_init_units();
        auto font = std::shared_ptr<rws_font>(rws_new(0), [](rws_font *f) { rws_delete(&f); });
        // Characters of a chunked font are written by its layer's character access on the handle's record.
        const auto put = [font](int number, const std::vector<TestPoint> &pts) {
            return write_char(font->chunk.get(), number, pts);
        };
        return Steps{
            [=] { return rws_open(font.get(), p.c_str(), "ii", RWS_OPEN_READ_WRITE); },
            [=] { return put(5000, ring(70, 1)); },
            [=] { return put(40, ring(90, 2)); },
            [=] { return rws_flush(font.get()); },
            [=] { return rws_close(font.get()); },
        };
    };
    const long kills = expect_old_or_new(p, steps, sizes_up_to(size + 20000, (size + 20000) / 9));
    EXPECT_GT(kills, 5);
}

} // namespace

namespace {

TEST_F(ChunkTest, ChunksThatShareBytesAreADamagedTableAndTheFileIsLeftAlone)
{
    const std::string ref = path("ref.ii");
    make_font(ref, 3);
    const Bytes canonical = read_bytes(ref);
    const uint32_t fohd = le32(canonical, offset_word(2));
    const uint32_t dir = le32(canonical, offset_word(7));
    const uint32_t data = le32(canonical, offset_word(8));
    const uint32_t fogl = le32(canonical, offset_word(6));
    struct Case {
        const char *what;
        size_t chunk; // 1 FDBL ... 8 TVDT
        uint32_t offset, length;
    };
    const Case cases[] = {
        {"FORT inside the directory", 5, dir + 4, 8},
        {"FOGL inside the character data", 6, data + 8, 16},
        {"FORT across FOGL", 5, fogl + 8, 16},
        {"SCAL inside FOHD", 3, fohd + 100, 16},
        {"FINF inside the chunk table", 4, 40, 8},
        {"directory reaching into the data", 7, dir, data - dir + 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = canonical;
        put_le32(b, offset_word(c.chunk), c.offset);
        put_le32(b, offset_word(c.chunk) + 4, c.length);
        const std::string p = path("overlap.ii");
        write_bytes(p, b);
        for (int mode : {4, 1}) {
            int status = 0;
            EXPECT_EQ(nullptr, open_font(p, mode, kHandleMemory, &status));
            EXPECT_EQ(24, status) << mode;
        }
        EXPECT_EQ(b, read_bytes(p));
        EXPECT_EQ(2u, entries().size()) << "no temporary file";
        unlink(p.c_str());
    }
    // An empty chunk has no bytes to share, wherever its offset points.
    Bytes b = canonical;
    put_le32(b, offset_word(5), dir + 4);
    put_le32(b, offset_word(5) + 4, 0);
    write_bytes(path("empty.ii"), b);
    std::unique_ptr<chunk_font> font = open_font(path("empty.ii"), 1);
    ASSERT_NE(nullptr, font);
    for (int n : {65, 66, 67})
        EXPECT_NE(nullptr, read_char(font.get(), n)) << n;
}

TEST_F(ChunkTest, ShortChunkTableWithAChunkBelow112IsRewrittenNotCoveredByTheHeader)
{
    const std::string ref = path("ref.ii");
    make_font(ref, 2);
    const Bytes canonical = read_bytes(ref);
    // A table of seven entries (84 bytes) without FINF; every chunk starts 12 bytes earlier.
    Bytes b(canonical.begin(), canonical.begin() + 16);
    put_le32(b, 12, 84);
    for (size_t k = 1; k <= 8; ++k) {
        if (k == 4)
            continue;
        Bytes entry(canonical.begin() + 16 + 12 * (k - 1), canonical.begin() + 28 + 12 * (k - 1));
        put_le32(entry, 4, le32(entry, 4) - 12);
        b.insert(b.end(), entry.begin(), entry.end());
    }
    b.insert(b.end(), canonical.begin() + 112, canonical.end());
    put_le32(b, 8, le32(b, 8) - 12);
    const std::string p = path("short.ii");
    write_bytes(p, b);
    std::unique_ptr<chunk_font> font = open_font(p, 1);
    ASSERT_NE(nullptr, font);
    dispatch(6, font, "");
    font = open_font(p, 4);
    ASSERT_NE(nullptr, font);
    std::unique_ptr<chunk_font> original = open_font(ref, 4);
    EXPECT_EQ(original->chunks[CHUNK_FDBL].image, font->chunks[CHUNK_FDBL].image);
    for (int n : {65, 66}) {
        BufferPtr a = read_char(font.get(), n);
        BufferPtr o = read_char(original.get(), n);
        ASSERT_NE(nullptr, a) << n;
        EXPECT_EQ(points_of(o.get()), points_of(a.get())) << n;
    }
}

} // namespace
