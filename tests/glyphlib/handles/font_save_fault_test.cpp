// Saves of both font files under faults: every call that changes a file fails once (EIO, then
// ENOSPC), or the process is killed at it, during adds, replaces and deletes of fonts held in memory
// and written in the file (chunked on the file, block by block). Whatever happens, the font on disk is
// the old one or the new one, every character reads, none is listed twice, and a save that did not
// complete says so. Also: second writers, fonts replaced while open, killed creates, leftovers of
// killed writers and the growth of fonts replaced over and over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "tests/glyphlib/chunk_fixture.h"
#include "tests/glyphlib/handles/file_call_faults.h"
#include "glyphlib/blockfile/block_font_file.h"
#include "glyphlib/handles/char_transfer.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/font_units.h"

namespace {

// What a font holds, read through a read-only handle: every character's number and points in
// directory order sorted by number, numbers listed twice and unreadable characters marked.
std::string fingerprint(const std::string &p)
{
    if (access(p.c_str(), F_OK) != 0)
        return "absent";
    FontPtr font(rws_new(0));
    if (const int st = rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_ONLY); st != 0)
        return "does not open: " + std::to_string(st);
    std::map<int, std::string> chars;
    std::ostringstream out;
    const int n = rws_num_chars(font.get());
    out << "chars " << n << "\n";
    for (int i = 0; i < n; ++i) {
        const int number = rws_char_number(font.get(), i);
        BufferPtr b = make_buffer();
        std::ostringstream text;
        if (const int st = rwbs_read(font.get(), b.get(), number, 0); st != 0) {
            text << "unreadable " << st;
        } else {
            for (const TestPoint &t : points_of(b.get()))
                text << t.code << ":" << t.x << "," << t.y << " ";
        }
        if (chars.count(number) != 0)
            out << "listed twice: " << number << "\n";
        chars[number] = text.str();
    }
    for (const auto &c : chars)
        out << c.first << ": " << c.second << "\n";
    return out.str();
}

// The kinds of font a save works on.
enum class Kind { chunk_memory, chunk_leaving_memory, chunk_file, block_whole, block_by_block };
// replace_last replaces the character whose record was written last, which a block font worked
// block by block writes where that record lies.
enum class Op { add, replace, remove, replace_all, replace_last };

const char *name_of(Kind k)
{
    switch (k) {
    case Kind::chunk_memory:
        return "chunked font in memory";
    case Kind::chunk_leaving_memory:
        return "chunked font that outgrows its memory";
    case Kind::chunk_file:
        return "chunked font on the file";
    case Kind::block_whole:
        return "block font held whole";
    case Kind::block_by_block:
        return "block font block by block";
    }
    return "";
}

const char *name_of(Op o)
{
    return o == Op::add            ? "add"
           : o == Op::replace      ? "replace"
           : o == Op::replace_all  ? "replace every character"
           : o == Op::replace_last ? "replace the character stored last"
                                   : "delete";
}

bool chunked(Kind k)
{
    return k == Kind::chunk_memory || k == Kind::chunk_leaving_memory || k == Kind::chunk_file;
}

// The steps of one save, each giving its status: open, the change, flush, close. Chunked fonts are
// driven through their layer (memory size 0 keeps one on the file), block fonts through a handle
// (letter "b" forces block-by-block mode). With `more`, another character is added and one deleted
// between the change and the flush.
using Steps = std::vector<std::function<int()>>;

constexpr int kAddedLater = 301;
constexpr int kDeletedLater = 70;

Steps save_steps(Kind kind, Op op, const std::string &p, bool more = false, int replaced = 20)
{
    const int number = op == Op::add ? 300 : op == Op::replace_last ? 84 : 66;
    const auto with_more = [more](Steps steps, const std::function<int(int)> &add, const std::function<int(int)> &remove) {
        if (more)
            steps.insert(steps.begin() + 2, {[=] { return add(kAddedLater); }, [=] { return remove(kDeletedLater); }});
        return steps;
    };
    if (chunked(kind)) {
        auto font = std::make_shared<std::unique_ptr<chunk_font>>();
        // A memory area just larger than the data: a larger record sends the font to the file.
        const Bytes bytes = read_bytes(p);
        const uint32_t memory = kind == Kind::chunk_file             ? 0
                                : kind == Kind::chunk_leaving_memory ? le32(bytes, offset_word(8) + 4) + 20
                                                                     : kHandleMemory;
        return with_more(
            Steps{
                [=] { return dispatch(1, *font, p, memory); },
                [=] {
                    if (*font == nullptr)
                        return -1;
                    if (op == Op::remove)
                        return chunk_char_delete(**font, number);
                    return write_char(font->get(), number, ring(op == Op::add ? 40 : 90, 7));
                },
                [=] { return dispatch(3, *font, p, memory); },
                [=] { return dispatch(6, *font, p, memory); },
            },
            [=](int n) { return *font == nullptr ? -1 : write_char(font->get(), n, ring(30, n)); },
            [=](int n) { return *font == nullptr ? -1 : chunk_char_delete(**font, static_cast<uint32_t>(n)); });
    }
    rws_init_units();
    auto font = std::shared_ptr<rws_font>(rws_new(0), [](rws_font *f) { rws_delete(&f); });
    if (kind == Kind::block_by_block)
        font->letter = 'b';
    const auto add = [=](int n) {
        BufferPtr b = make_buffer(ring(30, n), 600, 20);
        rwb_set_metrics(b.get(), n, 600, 20);
        return rwbs_write(font.get(), b.get());
    };
    return with_more(Steps{
        [=] { return rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE); },
        [=] {
            if (op == Op::remove)
                return rwbs_delete(font.get(), number);
            if (op == Op::replace_all) {
                // Every character of the font made by make(), in the same sizes: the gaps left equal
                // the records, and the save compacts them.
                for (int i = 0; i < replaced; ++i) {
                    BufferPtr b = make_buffer(ring(20 + 3 * i, i + 50), 600, 20);
                    rwb_set_metrics(b.get(), 65 + i, 600, 20);
                    if (const int st = rwbs_write(font.get(), b.get()); st != 0)
                        return st;
                }
                return 0;
            }
            BufferPtr b = make_buffer(ring(op == Op::add ? 40 : 90, 7), 600, 20);
            rwb_set_metrics(b.get(), number, 600, 20);
            return rwbs_write(font.get(), b.get());
        },
        [=] { return rws_flush(font.get()); },
        [=] { return rws_close(font.get()); },
    }, add, [=](int n) { return rwbs_delete(font.get(), n); });
}

// The steps run in a child process under the fault; the bit of every step that failed comes back.
struct ChildEnd {
    bool killed = false;
    bool faulted = false; // the fault was reached
    int failed = 0;       // bit i: step i returned non-zero
};

ChildEnd run_child(const std::function<Steps()> &make, Fault fault, long at, int error = EIO)
{
    if (fault != Fault::kill && fault != Fault::full) {
        // A failed call ends no process: the steps run here, which is much faster than a child.
        ChildEnd end;
        {
            const Steps steps = make();
            g_calls = 0;
            g_at = at;
            g_errno = error;
            g_fault = fault;
            for (size_t i = 0; i < steps.size(); ++i)
                if (steps[i]() != 0)
                    end.failed |= 1 << i;
            g_fault = Fault::none;
            end.faulted = fault != Fault::none && g_calls >= at;
        }
        rws_init_units();
        return end;
    }
    std::fflush(nullptr);
    int pipe_fds[2];
    EXPECT_EQ(0, pipe(pipe_fds));
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        const Steps steps = make();
        if (fault == Fault::full) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(at), static_cast<rlim_t>(at)};
            setrlimit(RLIMIT_FSIZE, &limit);
            fault = Fault::none;
        }
        g_calls = 0;
        g_at = at;
        g_errno = error;
        g_fault = fault;
        int failed = 0;
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i]() != 0)
                failed |= 1 << i;
        g_fault = Fault::none;
        const char reached = g_calls >= at || fault == Fault::none ? 1 : 0;
        (void)!write(pipe_fds[1], &reached, 1);
        _exit(failed);
    }
    close(pipe_fds[1]);
    int status = 0;
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    char reached = 0;
    ChildEnd end;
    end.faulted = read(pipe_fds[0], &reached, 1) == 1 && reached != 0;
    close(pipe_fds[0]);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    end.killed = WEXITSTATUS(status) == kKilledExit;
    end.faulted = end.faulted || end.killed;
    end.failed = end.killed ? 0 : WEXITSTATUS(status);
    return end;
}

// A small character written into either layer of an open handle: the transfers serve block fonts,
// chunked fonts take it through their buffer arrays.
int put_char(rws_font *font, int number)
{
    const std::vector<TestPoint> pts = ring(12, number);
    if (font->chunk != nullptr)
        return write_char(font->chunk.get(), number, pts);
    BufferPtr b = make_buffer(pts, 600, 20);
    rwb_set_metrics(b.get(), number, 600, 20);
    return rwbs_write(font, b.get());
}

class FontSaveFaultTest : public HandleTest {
protected:

    // A font of 20 characters of different sizes, and a copy of its bytes.
    Bytes make(Kind kind, const std::string &p)
    {
        for (const std::string &name : entries())
            unlink(path(name).c_str());
        if (chunked(kind)) {
            std::unique_ptr<chunk_font> font = open_font(p, 2, kHandleMemory);
            EXPECT_NE(nullptr, font);
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(0, write_char(font.get(), 65 + i, ring(20 + 3 * i, i)));
            close_font(font);
        } else {
            FontPtr font(rws_new(0));
            EXPECT_EQ(0, rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE));
            for (int i = 0; i < 20; ++i) {
                BufferPtr b = make_buffer(ring(20 + 3 * i, i), 600, 20);
                rwb_set_metrics(b.get(), 65 + i, 600, 20);
                EXPECT_EQ(0, rwbs_write(font.get(), b.get()));
            }
            EXPECT_EQ(0, rws_flush(font.get()));
        }
        return read_bytes(p);
    }

    void reset(const std::string &p, const Bytes &original)
    {
        for (const std::string &name : entries())
            unlink(path(name).c_str());
        write_bytes(p, original);
    }

    // The fonts a save may leave besides the old one and the new one: replacing every character is
    // a save per character, and the flush after one that failed keeps those saved before it.
    std::set<std::string> saved_before_a_failure(Kind kind, Op op, const std::string &p, const Bytes &original)
    {
        std::set<std::string> fonts;
        for (int replaced = 1; op == Op::replace_all && replaced < 20; ++replaced) {
            reset(p, original);
            EXPECT_EQ(0, run_child([&] { return save_steps(kind, op, p, false, replaced); }, Fault::none, 0).failed);
            fonts.insert(fingerprint(p));
        }
        return fonts;
    }

    // Every fault at every call of the save; returns the number of calls the save makes.
    long sweep(Kind kind, Op op, Fault fault, int error = EIO)
    {
        const std::string p = path(chunked(kind) ? "font.ii" : "font.be");
        const Bytes original = make(kind, p);
        const std::string old_font = fingerprint(p);
        const std::set<std::string> partly = saved_before_a_failure(kind, op, p, original);
        const auto steps = [&] { return save_steps(kind, op, p); };
        reset(p, original);
        EXPECT_EQ(0, run_child(steps, Fault::none, 0).failed);
        const std::string new_font = fingerprint(p);
        EXPECT_NE(old_font, new_font);
        for (const std::string &f : {old_font, new_font}) {
            EXPECT_EQ(std::string::npos, f.find("twice")) << f;
            EXPECT_EQ(std::string::npos, f.find("unreadable")) << f;
        }
        long at = 1;
        for (;; ++at) {
            reset(p, original);
            const ChildEnd end = run_child(steps, fault, at, error);
            if (!end.faulted)
                break;
            const std::string now = fingerprint(p);
            SCOPED_TRACE(std::string(name_of(kind)) + ", " + name_of(op) + ", call " + std::to_string(at) +
                         (fault == Fault::kill ? " killed" : error == EIO ? " failed with EIO" : " failed with ENOSPC"));
            EXPECT_TRUE(now == old_font || now == new_font || partly.count(now) != 0) << now;
            if (fault == Fault::fail && now != new_font) {
                EXPECT_NE(0, end.failed) << "a save that did not complete reported success";
            }
            // The next writer opens the font whatever was left, and what a killed writer left goes.
            FontPtr next(rws_new(0));
            EXPECT_EQ(0, rws_open(next.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE));
            EXPECT_EQ(0, rws_close(next.get()));
            EXPECT_FALSE(has_temporaries());
        }
        return at - 1;
    }

    // A full disk at sizes from nothing to beyond the new font: the font on disk is the old one or
    // the new one, and a save that did not make the new one says so.
    long full_disk(Kind kind, Op op)
    {
        const std::string p = path(chunked(kind) ? "font.ii" : "font.be");
        const Bytes original = make(kind, p);
        const std::string old_font = fingerprint(p);
        const std::set<std::string> partly = saved_before_a_failure(kind, op, p, original);
        const auto steps = [&] { return save_steps(kind, op, p); };
        reset(p, original);
        EXPECT_EQ(0, run_child(steps, Fault::none, 0).failed);
        const std::string new_font = fingerprint(p);
        const long largest = static_cast<long>(std::max(original.size(), read_bytes(p).size())) + 4096;
        constexpr long steps_to_largest = 24;
        long runs = 0;
        for (long limit = 1; limit <= largest; limit += largest / steps_to_largest + 1, ++runs) {
            reset(p, original);
            const ChildEnd end = run_child(steps, Fault::full, limit);
            const std::string now = fingerprint(p);
            SCOPED_TRACE(std::string(name_of(kind)) + ", " + name_of(op) + ", file size limit " + std::to_string(limit));
            EXPECT_TRUE(now == old_font || now == new_font || partly.count(now) != 0) << now;
            if (now != new_font) {
                EXPECT_NE(0, end.failed) << "a save that did not complete reported success";
            }
        }
        return runs;
    }
};

constexpr Kind kKinds[] = {Kind::chunk_memory, Kind::chunk_leaving_memory, Kind::chunk_file, Kind::block_whole,
                           Kind::block_by_block};
constexpr Op kOps[] = {Op::add, Op::replace, Op::remove};

// The sweeps, one font kind at a time: adds, replaces and deletes with every call failing once or
// killing the process.
class SaveSweep : public FontSaveFaultTest, public ::testing::WithParamInterface<Kind> {
protected:
    long sweep_all(Fault fault, int error, const char *what)
    {
        long calls = 0;
        for (Op op : kOps)
            calls += sweep(GetParam(), op, fault, error);
        std::printf("%s, %s: %ld calls over adds, replaces and deletes\n", name_of(GetParam()), what, calls);
        return calls;
    }
};

TEST_P(SaveSweep, EveryCallFailingOnceWithEIOLeavesTheOldOrTheNewFontAndSaysSo)
{
    EXPECT_GT(sweep_all(Fault::fail, EIO, "fail-once EIO"), 15);
}

TEST_P(SaveSweep, EveryCallFailingOnceWithENOSPCLeavesTheOldOrTheNewFontAndSaysSo)
{
    EXPECT_GT(sweep_all(Fault::fail, ENOSPC, "fail-once ENOSPC"), 15);
}

TEST_P(SaveSweep, AFullDiskAtAnySizeLeavesTheOldOrTheNewFontAndSaysSo)
{
    long runs = 0;
    for (Op op : kOps)
        runs += full_disk(GetParam(), op);
    std::printf("%s, full disk: %ld sizes over adds, replaces and deletes\n", name_of(GetParam()), runs);
}

TEST_P(SaveSweep, AKillAtEveryCallLeavesTheOldOrTheNewFont)
{
    EXPECT_GT(sweep_all(Fault::kill, EIO, "kill"), 15);
}

// One call failing once, and the step it failed tried once more: the save goes on as if nothing
// had failed, and the steps after it (another save, a delete, the flush) are not refused, so the
// font ends as a fault-free run leaves it. A failed write that no entry names changes nothing the
// font holds. Only a write over a live record (block by block, the character stored last is
// written where its record lies) may leave the working copy damaged: every later change and the
// flush are then refused, and the font on disk stays the old one.
TEST_P(SaveSweep, EveryCallFailingOnceAndTheStepTriedAgainEndsWithTheNewFont)
{
    const Kind kind = GetParam();
    long calls = 0;
    long damaged = 0;
    for (Op op : {Op::add, Op::replace, Op::remove, Op::replace_last}) {
        const std::string p = path(chunked(kind) ? "font.ii" : "font.be");
        const Bytes original = make(kind, p);
        const std::string old_font = fingerprint(p);
        reset(p, original);
        EXPECT_EQ(0, run_child([&] { return save_steps(kind, op, p, true); }, Fault::none, 0).failed);
        const std::string new_font = fingerprint(p);
        EXPECT_NE(std::string::npos, new_font.find(std::to_string(kAddedLater) + ": ")) << new_font;
        for (long at = 1;; ++at) {
            SCOPED_TRACE(std::string(name_of(kind)) + ", " + name_of(op) + ", call " + std::to_string(at) + " failed");
            reset(p, original);
            bool faulted = false;
            // The first step that failed again, and every step after it that failed.
            size_t refused_from = SIZE_MAX;
            std::vector<size_t> failed_after;
            {
                const Steps steps = save_steps(kind, op, p, true);
                g_calls = 0;
                g_at = at;
                g_errno = EIO;
                g_fault = Fault::fail;
                for (size_t i = 0; i < steps.size(); ++i) {
                    if (steps[i]() == 0)
                        continue;
                    if (refused_from != SIZE_MAX)
                        failed_after.push_back(i);
                    else if (steps[i]() != 0)
                        refused_from = i;
                }
                g_fault = Fault::none;
                faulted = g_calls >= at;
            }
            rws_init_units();
            if (!faulted)
                break;
            ++calls;
            const std::string now = fingerprint(p);
            EXPECT_FALSE(has_temporaries());
            if (refused_from == SIZE_MAX) {
                EXPECT_TRUE(new_font == now);
                continue;
            }
            ++damaged;
            EXPECT_TRUE(kind == Kind::block_by_block && op == Op::replace_last) << "step " << refused_from << " refused";
            EXPECT_TRUE(old_font == now);
            // Every later change and the flush are refused (the close is not).
            EXPECT_EQ(save_steps(kind, op, p, true).size() - 2 - refused_from, failed_after.size());
        }
    }
    std::printf("%s, fail-once and again: %ld calls over adds, replaces and deletes, %ld left the working copy "
                "damaged\n",
                name_of(kind), calls, damaged);
    EXPECT_GT(calls, 15);
    if (kind == Kind::block_by_block) {
        EXPECT_GT(damaged, 0) << "a failed write over the record stored last";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveSweep, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind> &info) {
                             std::string name;
                             for (char c : std::string(name_of(info.param)))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Replacing every character of a block font, whose save then compacts the records (in memory, or
// into a fresh working copy block by block), under every fault: the old font, the new one, or the
// font with the characters saved before a save that failed, no larger than the old.
TEST_F(FontSaveFaultTest, ReplacingEveryCharacterOfABlockFontUnderEveryFault)
{
    for (Kind kind : {Kind::block_whole, Kind::block_by_block}) {
        const std::string p = path("font.be");
        const Bytes original = make(kind, p);
        const Steps steps = save_steps(kind, Op::replace_all, p);
        for (const auto &step : steps)
            ASSERT_EQ(0, step()) << name_of(kind);
        EXPECT_LE(read_bytes(p).size(), original.size()) << name_of(kind) << ": the save compacts";
        long calls = 0;
        calls += sweep(kind, Op::replace_all, Fault::fail, EIO);
        calls += sweep(kind, Op::replace_all, Fault::fail, ENOSPC);
        calls += sweep(kind, Op::replace_all, Fault::kill);
        const long sizes = full_disk(kind, Op::replace_all);
        std::printf("%s, replace every character: %ld calls over fail-once and kill, %ld full-disk sizes\n",
                    name_of(kind), calls, sizes);
        EXPECT_GT(calls, 15);
    }
}

// A font open for writing refuses a second writer, in this process or another, with a status of
// its own; readers still open it, and the next writer may open it once the first has closed.
TEST_F(FontSaveFaultTest, ASecondWriterIsRefusedAndReadersAreNot)
{
    for (Kind kind : {Kind::chunk_memory, Kind::block_whole}) {
        SCOPED_TRACE(name_of(kind));
        const std::string p = path(chunked(kind) ? "font.ii" : "font.be");
        make(kind, p);
        const int locked = chunked(kind) ? CHUNK_LOCKED : RWS_BLOCK_LOCKED;
        FontPtr first(rws_new(0));
        ASSERT_EQ(0, rws_open(first.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE));
        for (int mode : {RWS_OPEN_READ_WRITE, RWS_OPEN_READ_WRITE_CREATE}) {
            FontPtr second(rws_new(0));
            EXPECT_EQ(locked, rws_open(second.get(), p.c_str(), nullptr, mode));
            EXPECT_FALSE(rws_is_open(second.get()));
        }
        // Another process is refused as well.
        const pid_t pid = fork();
        if (pid == 0) {
            rws_init_units();
            FontPtr other(rws_new(0));
            _exit(rws_open(other.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE) == locked ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        FontPtr reader(rws_new(0));
        EXPECT_EQ(0, rws_open(reader.get(), p.c_str(), nullptr, RWS_OPEN_READ_ONLY));
        // The lock follows the font through its saves, which put a new file in its place.
        EXPECT_EQ(0, put_char(first.get(), 300));
        EXPECT_EQ(0, rws_flush(first.get()));
        FontPtr second(rws_new(0));
        EXPECT_EQ(locked, rws_open(second.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE));
        EXPECT_EQ(0, rws_close(first.get()));
        EXPECT_EQ(0, rws_open(second.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE));
        EXPECT_GE(rws_char_index(second.get(), 300), 0);
    }
}

// A font moved away, removed or replaced under its name while open is never written over: the save
// that would have put the changes there fails, and the file now at the path stays as it is.
TEST_F(FontSaveFaultTest, AFontReplacedOrRemovedWhileOpenIsNeverSavedOverTheNewFile)
{
    for (Kind kind : kKinds) {
        for (bool removed : {false, true}) {
            SCOPED_TRACE(std::string(name_of(kind)) + (removed ? ", removed" : ", replaced"));
            const std::string p = path(chunked(kind) ? "font.ii" : "font.be");
            const Bytes original = make(kind, p);
            const Steps steps = save_steps(kind, Op::add, p);
            ASSERT_EQ(0, steps[0]());
            ASSERT_EQ(0, steps[1]());
            const std::string other = path("other");
            write_bytes(other, Bytes(50, 9));
            if (removed)
                ASSERT_EQ(0, unlink(p.c_str()));
            else
                ASSERT_EQ(0, ::rename(other.c_str(), p.c_str()));
            EXPECT_NE(0, steps[2]()) << "flush";
            (void)steps[3]();
            if (removed)
                EXPECT_FALSE(exists(p));
            else
                EXPECT_EQ(Bytes(50, 9), read_bytes(p));
            EXPECT_FALSE(has_temporaries());
            unlink(p.c_str());
            unlink(other.c_str());
            (void)original;
        }
    }
}

// A create killed at any call leaves no font, the empty new font or the saved one, and a path that
// every later open, create mode included, accepts.
TEST_F(FontSaveFaultTest, AKilledCreateNeverLeavesAFileThatBlocksLaterOpens)
{
    long calls = 0;
    for (const char *name : {"new.ii", "new.be"}) {
        const std::string p = path(name);
        const auto steps = [&p] {
            rws_init_units();
            auto font = std::shared_ptr<rws_font>(rws_new(0), [](rws_font *f) { rws_delete(&f); });
            return Steps{
                [=] { return rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE); },
                [=] { return put_char(font.get(), 65); },
                [=] { return rws_flush(font.get()); },
                [=] { return rws_close(font.get()); },
            };
        };
        for (const std::string &n : entries())
            unlink(path(n).c_str());
        ASSERT_EQ(0, run_child(steps, Fault::none, 0).failed);
        const std::string saved = fingerprint(p);
        ASSERT_NE(std::string::npos, saved.find("chars 1")) << saved;
        for (long at = 1;; ++at) {
            for (const std::string &n : entries())
                unlink(path(n).c_str());
            const ChildEnd end = run_child(steps, Fault::kill, at);
            if (!end.killed)
                break;
            ++calls;
            const std::string now = fingerprint(p);
            SCOPED_TRACE(std::string(name) + " killed at call " + std::to_string(at));
            EXPECT_TRUE(now == "absent" || now == "chars 0\n" || now == saved) << now;
            FontPtr next(rws_new(0));
            EXPECT_EQ(0, rws_open(next.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE));
            EXPECT_EQ(0, put_char(next.get(), 66));
            EXPECT_EQ(0, rws_flush(next.get()));
            EXPECT_EQ(0, rws_close(next.get()));
            EXPECT_NE(std::string::npos, fingerprint(p).find("66: ")) << fingerprint(p);
            EXPECT_FALSE(has_temporaries());
        }
    }
    EXPECT_GT(calls, 10);
}

// A new font, written beside its place and put there whole, has the mode any new file would have.
TEST_F(FontSaveFaultTest, ANewFontHasTheModeOfAnOrdinaryNewFile)
{
    const mode_t old_mask = umask(027);
    for (const char *name : {"new.ii", "new.be"}) {
        FontPtr font(rws_new(0));
        ASSERT_EQ(0, rws_open(font.get(), path(name).c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE)) << name;
        ASSERT_EQ(0, put_char(font.get(), 65));
        ASSERT_EQ(0, rws_close(font.get()));
        struct stat info {};
        ASSERT_EQ(0, stat(path(name).c_str(), &info)) << name;
        EXPECT_EQ(0640u, info.st_mode & 07777) << name;
    }
    umask(old_mask);
}

// What a killed writer left beside a font goes at the next open for writing; what may still be a live
// writer's, or is another user's, stays whatever its name says.
TEST_F(FontSaveFaultTest, OnlyLeftoversOfDeadWritersOfThisUserAreRemoved)
{
    const std::string p = path("font.ii");
    make(Kind::chunk_memory, p);
    // A process id that is certainly gone: a child that has been waited for.
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010d", static_cast<int>(dead));
    const std::string stale = path(std::string(".zen-tmp-") + digits + "-abcdef");
    const std::string locked = path(std::string(".zen-tmp-") + digits + "-ghijkl");
    const std::string foreign = path(std::string(".zen-tmp-") + digits + "-mnopqr");
    for (const std::string &f : {stale, locked, foreign})
        write_bytes(f, Bytes(400, 1));
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, chown(foreign.c_str(), 65534, 65534));
    }
    // A writer in another pid namespace: its process id means nothing here, its lock does.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = ::open(locked.c_str(), O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(1);
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    FontPtr font(rws_new(0));
    ASSERT_EQ(0, rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE));
    EXPECT_FALSE(exists(stale));
    EXPECT_TRUE(exists(locked)) << "a live writer's temporary";
    EXPECT_EQ(root, exists(foreign)) << "another user's file";
    EXPECT_EQ(0, rws_close(font.get()));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

// Replacing one character a thousand times, saving now and then, leaves the font at most twice
// its size, in memory, on the file and block by block.
TEST_F(FontSaveFaultTest, AThousandReplacementsOfOneCharacterLeaveTheFontAtMostTwiceItsSize)
{
    for (Kind kind : kKinds) {
        SCOPED_TRACE(name_of(kind));
        const std::string p = path(chunked(kind) ? "font.ii" : "font.be");
        const size_t before = make(kind, p).size();
        std::unique_ptr<chunk_font> chunk;
        FontPtr block(rws_new(0));
        if (chunked(kind)) {
            chunk = open_font(p, 1, kind == Kind::chunk_file ? 0 : kHandleMemory);
            ASSERT_NE(nullptr, chunk);
        } else {
            block->letter = kind == Kind::block_by_block ? 'b' : ' ';
            ASSERT_EQ(0, rws_open(block.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE));
        }
        // The same character in sizes that go up and down, so that a record seldom fits where the
        // last one was.
        for (int i = 0; i < 1000; ++i) {
            const std::vector<TestPoint> pts = ring(20 + (i * 37) % 90, i);
            if (chunked(kind)) {
                ASSERT_EQ(0, write_char(chunk.get(), 66, pts)) << i;
                if (i % 100 == 99) {
                    ASSERT_EQ(0, dispatch(3, chunk, p)) << i;
                }
            } else {
                BufferPtr b = make_buffer(pts, 600, 20);
                rwb_set_metrics(b.get(), 66, 600, 20);
                ASSERT_EQ(0, rwbs_write(block.get(), b.get())) << i;
                if (i % 100 == 99) {
                    ASSERT_EQ(0, rws_flush(block.get())) << i;
                }
            }
        }
        if (chunked(kind)) {
            close_font(chunk);
        } else {
            ASSERT_EQ(0, rws_flush(block.get()));
            ASSERT_EQ(0, rws_close(block.get()));
        }
        const size_t after = read_bytes(p).size();
        std::printf("%s: %zu bytes, after 1,000 replacements %zu (%.2f)\n", name_of(kind), before, after,
                    static_cast<double>(after) / static_cast<double>(before));
        EXPECT_LE(after, 2 * before);
        const std::string now = fingerprint(p);
        EXPECT_EQ(std::string::npos, now.find("unreadable"));
        EXPECT_NE(std::string::npos, now.find("chars 20"));
    }
}

// --- Sequences of a chunked font's program: deletes alone, every character deleted, a header change
// alone, a delete after a flush, each with every ending. ---

enum class Seq { deletes, delete_all, header, flush_then_delete };
enum class End { close, flush_close, flush_twice, flush_delete_close };

const char *name_of(Seq s)
{
    switch (s) {
    case Seq::deletes:
        return "deletes alone";
    case Seq::delete_all:
        return "every character deleted";
    case Seq::header:
        return "a header change alone";
    case Seq::flush_then_delete:
        return "a save, a flush and a delete";
    }
    return "";
}

const char *name_of(End e)
{
    switch (e) {
    case End::close:
        return "close";
    case End::flush_close:
        return "flush and close";
    case End::flush_twice:
        return "flush twice";
    case End::flush_delete_close:
        return "flush, delete and close";
    }
    return "";
}

// What a chunked font holds, its cap height included.
std::string chunk_fingerprint(const std::string &p)
{
    std::string f = fingerprint(p);
    std::unique_ptr<chunk_font> font = open_font(p, 4, 0);
    if (font != nullptr)
        f += "cap height " + std::to_string(font->values.cap_height) + "\n";
    dispatch(6, font, "");
    return f;
}

// Open, the sequence, the ending, close; a flush of an emptied font (50) and the delete of a
// character already gone (18) are no failures. A font that leaves its memory does so before the ending.
Steps sequence_steps(Kind kind, Seq seq, End end, const std::string &p)
{
    auto font = std::make_shared<std::unique_ptr<chunk_font>>();
    const uint32_t memory = kind == Kind::chunk_file ? 0 : kHandleMemory;
    const auto remove = [font](int n) {
        if (*font == nullptr)
            return -1;
        const int st = chunk_char_delete(**font, static_cast<uint32_t>(n));
        return st == CHUNK_NOT_FOUND ? 0 : st;
    };
    const auto flush = [=] {
        const int st = dispatch(3, *font, p, memory);
        return st == CHUNK_NO_DATA ? 0 : st;
    };
    Steps steps{[=] { return dispatch(1, *font, p, memory); }};
    switch (seq) {
    case Seq::deletes:
        steps.push_back([=] { return remove(66); });
        steps.push_back([=] { return remove(70); });
        break;
    case Seq::delete_all:
        steps.push_back([=] {
            for (int n = 65; n < 85; ++n)
                if (const int st = remove(n); st != 0)
                    return st;
            return 0;
        });
        break;
    case Seq::header:
        steps.push_back([=] {
            if (*font == nullptr)
                return -1;
            std::vector<int16_t> words(CHUNK_BLOCK_WORDS, 0);
            chunk_header_to_block_words(**font, words.data());
            words[59] = 321;
            chunk_header_from_block_words(words.data(), **font);
            return 0;
        });
        break;
    case Seq::flush_then_delete:
        steps.push_back([=] { return *font == nullptr ? -1 : write_char(font->get(), 300, ring(40, 3)); });
        steps.push_back(flush);
        steps.push_back([=] { return remove(67); });
        break;
    }
    if (kind == Kind::chunk_leaving_memory)
        steps.push_back([=] { return *font == nullptr ? -1 : chunk_leave_memory(**font); });
    if (end != End::close)
        steps.push_back(flush);
    if (end == End::flush_twice)
        steps.push_back(flush);
    if (end == End::flush_delete_close)
        steps.push_back([=] { return remove(68); });
    steps.push_back([=] { return dispatch(6, *font, p, memory); });
    return steps;
}

struct SequenceCase {
    Kind kind;
    Seq seq;
    End end;
};

class SequenceSweep : public FontSaveFaultTest, public ::testing::WithParamInterface<Kind> {
protected:
    // The fonts a fault-free run leaves on disk after each of its steps, without the step skipped.
    std::set<std::string> states_of(const std::function<Steps()> &steps, const std::string &p, const Bytes &original,
                                    size_t skipped, std::string *last = nullptr)
    {
        reset(p, original);
        std::set<std::string> states{chunk_fingerprint(p)};
        const Steps run = steps();
        for (size_t i = 0; i < run.size(); ++i) {
            if (i == skipped)
                continue;
            EXPECT_EQ(0, run[i]()) << "step " << i;
            states.insert(chunk_fingerprint(p));
        }
        if (last != nullptr)
            *last = chunk_fingerprint(p);
        return states;
    }

    // Every fault at every call of the sequence: the font on disk is one the fault-free run passed
    // through (or, for a step that failed, the run without that step), and a run that did not end
    // with the fault-free run's font says so.
    long sweep_sequence(Seq seq, End end, Fault fault)
    {
        const Kind kind = GetParam();
        const std::string p = path("font.ii");
        const Bytes original = make(kind, p);
        const std::string old_font = chunk_fingerprint(p);
        const auto steps = [&] { return sequence_steps(kind, seq, end, p); };
        std::string last;
        const std::set<std::string> states = states_of(steps, p, original, SIZE_MAX, &last);
        EXPECT_EQ(std::string::npos, last.find("unreadable")) << last;
        if (kind != Kind::chunk_memory || end != End::close) {
            EXPECT_NE(old_font, last);
        }
        std::map<size_t, std::set<std::string>> without;
        long at = 1;
        for (;; ++at) {
            reset(p, original);
            const ChildEnd run = run_child(steps, fault, at, EIO);
            if (!run.faulted)
                break;
            const std::string now = chunk_fingerprint(p);
            SCOPED_TRACE(std::string(name_of(kind)) + ", " + name_of(seq) + ", " + name_of(end) + ", call " +
                         std::to_string(at) + (fault == Fault::kill ? " killed" : " failed"));
            // What a killed or failed writer left opens for the next writer, and no temporary stays.
            {
                FontPtr next(rws_new(0));
                EXPECT_EQ(0, rws_open(next.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE));
                EXPECT_EQ(0, rws_close(next.get()));
                EXPECT_FALSE(has_temporaries());
            }
            bool known = states.count(now) != 0;
            for (size_t i = 1; i < 31 && !known; ++i) {
                if ((run.failed & (1 << i)) == 0)
                    continue;
                if (without.count(i) == 0)
                    without[i] = states_of(steps, p, original, i);
                known = without[i].count(now) != 0;
            }
            EXPECT_TRUE(known) << now;
            if (fault == Fault::fail && now != last) {
                EXPECT_NE(0, run.failed) << "a sequence that did not complete reported success";
            }
        }
        return at - 1;
    }

    // Kills at every call of every ending would take minutes of child processes; a kill leaves what
    // the calls before it wrote, so the two endings that write at the close (the close alone, and a
    // delete after a flush) stand for the others there.
    void sweep_all(Fault fault, const char *what)
    {
        long calls = 0;
        const std::vector<End> every_end = {End::close, End::flush_close, End::flush_twice, End::flush_delete_close};
        const std::vector<End> closing_ends = {End::close, End::flush_delete_close};
        for (Seq seq : {Seq::deletes, Seq::delete_all, Seq::header, Seq::flush_then_delete})
            for (End end : fault == Fault::kill ? closing_ends : every_end)
                calls += sweep_sequence(seq, end, fault);
        std::printf("%s, %s: %ld calls over the sequences and endings\n", name_of(GetParam()), what, calls);
        EXPECT_GT(calls, 30);
    }
};

TEST_P(SequenceSweep, EveryCallFailingOnceLeavesAFontTheSequencePassedThroughAndSaysSo)
{
    sweep_all(Fault::fail, "fail-once EIO");
}

TEST_P(SequenceSweep, AKillAtEveryCallLeavesAFontTheSequencePassedThrough)
{
    sweep_all(Fault::kill, "kill");
}

constexpr Kind kChunkKinds[] = {Kind::chunk_memory, Kind::chunk_leaving_memory, Kind::chunk_file};

INSTANTIATE_TEST_SUITE_P(Kinds, SequenceSweep, ::testing::ValuesIn(kChunkKinds),
                         [](const ::testing::TestParamInfo<Kind> &info) {
                             std::string name;
                             for (char c : std::string(name_of(info.param)))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A create killed after linking the new font in, before removing its temporary name, leaves that
// name as a second link of the font: the font's own next open for writing removes it, although it
// holds the lock of that very file.
TEST_F(FontSaveFaultTest, AKilledCreatesSecondNameGoesAtTheFontsOwnOpen)
{
    for (const char *name : {"new.ii", "new.be"}) {
        SCOPED_TRACE(name);
        const std::string p = path(name);
        for (const std::string &n : entries())
            unlink(path(n).c_str());
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            rws_init_units();
            g_kill_at_temporary_unlink = true;
            FontPtr font(rws_new(0));
            (void)rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kKilledExit);
        struct stat info {};
        ASSERT_EQ(0, stat(p.c_str(), &info));
        ASSERT_EQ(2u, info.st_nlink) << "the temporary name is a second link of the font";
        ASSERT_TRUE(has_temporaries());
        FontPtr font(rws_new(0));
        ASSERT_EQ(0, rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE));
        EXPECT_FALSE(has_temporaries()) << "gone at the open, before any save";
        ASSERT_EQ(0, stat(p.c_str(), &info));
        EXPECT_EQ(1u, info.st_nlink);
        EXPECT_EQ(0, rws_close(font.get()));
        EXPECT_EQ("chars 0\n", fingerprint(p));
    }
}

// The rename of a save reaches the disk only with its folder: a folder that cannot be synced makes
// the save fail, and the font still works (the new file is in place and the next save may succeed).
TEST_F(FontSaveFaultTest, AFolderThatCannotBeSyncedFailsTheSave)
{
    for (Kind kind : {Kind::chunk_memory, Kind::chunk_file, Kind::block_whole, Kind::block_by_block}) {
        SCOPED_TRACE(name_of(kind));
        const std::string p = path(chunked(kind) ? "font.ii" : "font.be");
        make(kind, p);
        const Steps steps = save_steps(kind, Op::add, p);
        ASSERT_EQ(0, steps[0]());
        ASSERT_EQ(0, steps[1]());
        g_fail_folder_sync = true;
        EXPECT_NE(0, steps[2]()) << "flush";
        g_fail_folder_sync = false;
        EXPECT_NE(std::string::npos, fingerprint(p).find("300: ")) << "the new file is in place";
        EXPECT_EQ(0, steps[2]()) << "the next flush";
        EXPECT_EQ(0, steps[3]());
        EXPECT_FALSE(has_temporaries());
    }
    // A create whose folder cannot be synced fails and leaves nothing.
    const std::string fresh = path("new.ii");
    g_fail_folder_sync = true;
    FontPtr font(rws_new(0));
    EXPECT_NE(0, rws_open(font.get(), fresh.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE));
    g_fail_folder_sync = false;
    EXPECT_FALSE(exists(fresh));
    EXPECT_FALSE(has_temporaries());
}

} // namespace
