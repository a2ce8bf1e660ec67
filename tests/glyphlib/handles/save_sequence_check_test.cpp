// Every sequence of up to three calls from save, delete, header change and (chunked fonts) leaving
// memory, with every ending (close; flush and close; two flushes; a flush, more changes and the
// close), through the font handles, on chunked fonts of both byte orders and both key widths in
// each memory mode and on tv and be block fonts held whole and block by block. After the close a
// read-only open must find exactly what the calls that returned 0 promised (every change of a font
// worked on in the file; what the flushes wrote of one held in memory, or of a block font, whose
// close writes nothing), no number listed twice, no temporary left. A sample of the sequences then runs with every file-changing call failing once
// and a kill at every call: the font is the old or the new one and a failure never reports 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "tests/glyphlib/chunk_fixture.h"
#include "tests/glyphlib/handles/file_call_faults.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_font_file.h"
#include "glyphlib/handles/char_transfer.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/handles/font_header_exchange.h"
#include "glyphlib/font_units.h"
#include "glyphlib/status_codes.h"

namespace {

// What a font holds, as a read-only handle finds it.
struct Held {
    std::map<int, std::vector<TestPoint>> chars;
    int cap_height = 0;
    int x_height = 0;
    int body_size = 0;
    bool operator==(const Held &o) const
    {
        return chars == o.chars && cap_height == o.cap_height && x_height == o.x_height && body_size == o.body_size;
    }
};

std::ostream &operator<<(std::ostream &os, const Held &h)
{
    os << "cap height " << h.cap_height << ", characters";
    for (const auto &c : h.chars)
        os << " " << c.first << " (" << c.second.size() << ")";
    return os;
}

// Opens read-only and reads every listed character; problems go into *problem.
Held held_in(const std::string &p, std::string *problem)
{
    Held h;
    FontPtr font(rws_new(0));
    if (const int st = rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_ONLY); st != 0) {
        *problem += "does not open: " + std::to_string(st) + "; ";
        return h;
    }
    rws_font_header(font.get(), RWS_HEADER_GET, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    &h.cap_height, &h.body_size, &h.x_height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const int n = rws_num_chars(font.get());
    for (int i = 0; i < n; ++i) {
        const int number = rws_char_number(font.get(), i);
        BufferPtr b = make_buffer();
        if (const int st = rwbs_read(font.get(), b.get(), number, 0); st != 0)
            *problem += "character " + std::to_string(number) + " unreadable: " + std::to_string(st) + "; ";
        else if (h.chars.count(number) != 0)
            *problem += "listed twice: " + std::to_string(number) + "; ";
        else
            h.chars[number] = points_of(b.get());
    }
    rws_close(font.get());
    return h;
}

enum class Op { save, remove, header, leave, flush };
enum class Memory { file, memory, outgrow, whole, by_block };

const char *name_of(Memory m)
{
    switch (m) {
    case Memory::file:
        return "memory size 0";
    case Memory::memory:
        return "in memory";
    case Memory::outgrow:
        return "outgrowing memory";
    case Memory::whole:
        return "held whole";
    case Memory::by_block:
        return "block by block";
    }
    return "";
}

std::string name_of(const std::vector<Op> &ops)
{
    static const char *const names[] = {"save", "delete", "header", "leave", "flush"};
    std::string s;
    for (Op o : ops)
        s += std::string(s.empty() ? "" : " ") + names[static_cast<int>(o)];
    return s.empty() ? "nothing" : s;
}

// The numbers the k-th save and delete of a sequence touch: later deletes hit saved characters.
constexpr int kSaveNumbers[] = {71, 66, 72, 69};
constexpr int kDeleteNumbers[] = {67, 71, 66, 65};

struct Font {
    std::string what;
    std::string name;
    Bytes bytes;
    Memory memory;
    int save_points; // size of a saved character
};

enum class Ending { close, flush_close, flush_twice, flush_more_close };
const char *name_of(Ending e)
{
    return e == Ending::close ? "close" : e == Ending::flush_close ? "flush and close" : e == Ending::flush_twice ? "flush twice" : "flush, changes, close";
}

std::vector<Op> ending_ops(Ending e)
{
    switch (e) {
    case Ending::close:
        return {};
    case Ending::flush_close:
        return {Op::flush};
    case Ending::flush_twice:
        return {Op::flush, Op::flush};
    case Ending::flush_more_close:
        return {Op::flush, Op::remove, Op::save};
    }
    return {};
}

// A character written through whichever layer the handle holds: chunked fonts take it through
// their buffer arrays, block fonts through the transfers.
int put_char(rws_font *font, int number, const std::vector<TestPoint> &pts)
{
    if (font->chunk != nullptr)
        return write_char(font->chunk.get(), number, pts);
    BufferPtr b = make_buffer(pts, 600, 20);
    rwb_set_metrics(b.get(), number, 600, 20);
    return rwbs_write(font, b.get());
}

// The result of one run: what the model expects the file to hold, and any status that broke a rule.
struct RunResult {
    Held expected;
    Held old_font;
    std::string problems;
    bool any_failed = false;
};

// Runs open, the calls and the close on the font at p; faults may be armed around it.
RunResult run_calls(const Font &font, const std::string &p, const std::vector<Op> &ops, const Held &original)
{
    RunResult r;
    r.old_font = original;
    FontPtr f(rws_new(0));
    if (font.memory == Memory::by_block)
        f->letter = 'b';
    if (const int st = rws_open(f.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE); st != 0) {
        r.problems += "open " + std::to_string(st) + "; ";
        r.any_failed = true;
        r.expected = original;
        return r;
    }
    const bool chunked = f->chunk != nullptr;
    Held now = original;
    Held flushed = original;
    bool left = chunked && f->chunk->memory == 0;
    int saves = 0, deletes = 0, headers = 0;
    for (Op op : ops) {
        switch (op) {
        case Op::save: {
            const int number = kSaveNumbers[saves++ % 4];
            const int st = put_char(f.get(), number, ring(font.save_points + number % 7, number + 100 * saves));
            if (st == 0) {
                BufferPtr back = make_buffer();
                if (rwbs_read(f.get(), back.get(), number, 0) == 0)
                    now.chars[number] = points_of(back.get());
                else
                    r.problems += "a saved character does not read back; ";
            } else {
                r.any_failed = true;
                r.problems += "save " + std::to_string(st) + "; ";
            }
            break;
        }
        case Op::remove: {
            const int number = kDeleteNumbers[deletes++ % 4];
            const bool there = now.chars.count(number) != 0;
            const int st = chunked ? chunk_char_delete(*f->chunk, static_cast<uint32_t>(number))
                                   : rwbs_delete(f.get(), number);
            if (st == 0) {
                if (!there)
                    r.problems += "the delete of an absent character gave 0; ";
                now.chars.erase(number);
            } else if (there) {
                r.any_failed = true;
                r.problems += "delete " + std::to_string(st) + "; ";
            }
            break;
        }
        case Op::header: {
            int cap = 700 + 11 * ++headers;
            int x = 400 + headers;
            rws_font_header(f.get(), RWS_HEADER_SET, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, &cap, nullptr, &x, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            int back = 0;
            rws_font_header(f.get(), RWS_HEADER_GET, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, &back, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (back != cap)
                r.problems += "a header change does not read back; ";
            now.cap_height = cap;
            now.x_height = x;
            break;
        }
        case Op::leave:
            if (!chunked)
                break;
            // A font already on the file has no memory to leave.
            if (const int st = chunk_leave_memory(*f->chunk); st == 0 || (st == CHUNK_NOT_IN_MEMORY && left))
                left = true;
            else {
                r.any_failed = true;
                r.problems += "leave " + std::to_string(st) + "; ";
            }
            break;
        case Op::flush: {
            const int st = rws_flush(f.get());
            if (st == 0 || (st == CHUNK_NO_DATA && chunked && now.chars.empty()))
                flushed = now;
            else {
                r.any_failed = true;
                r.problems += "flush " + std::to_string(st) + "; ";
            }
            break;
        }
        }
        // A save that outgrows the memory leaves it, carrying every change as a flush does.
        if (chunked && f->chunk != nullptr && f->chunk->memory == 0)
            left = true;
    }
    // Worked on in the file (or left memory), a chunked font keeps every change at its close; held
    // in memory, what its flushes wrote. A block font's close writes nothing, in either mode: it
    // keeps what its flushes wrote.
    r.expected = chunked && left ? now : flushed;
    if (const int st = rws_close(f.get()); st != 0) {
        r.any_failed = true;
        r.problems += "close " + std::to_string(st) + "; ";
    }
    return r;
}

class SaveSequenceCheck : public HandleTest {
protected:

    // Chunked characters 65..70 of the given size (layer with memory 0, so any size is written).
    Bytes chunk_font_of(int points, int filler_points = 0)
    {
        const std::string p = path("make.ii");
        unlink(p.c_str());
        std::unique_ptr<chunk_font> font = open_font(p, 2, 0);
        EXPECT_NE(nullptr, font);
        for (int n = 65; n <= 70; ++n)
            EXPECT_EQ(0, write_char(font.get(), n, ring(points + n, n)));
        if (filler_points > 0) {
            EXPECT_EQ(0, write_char(font.get(), 90, ring(filler_points, 90)));
        }
        close_font(font);
        const Bytes b = read_bytes(p);
        unlink(p.c_str());
        return b;
    }

    Bytes block_font_of(const char *ext)
    {
        const std::string p = path(std::string("make.") + ext);
        unlink(p.c_str());
        FontPtr font(rws_new(0));
        EXPECT_EQ(0, rws_open(font.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE_CREATE));
        for (int n = 65; n <= 70; ++n) {
            BufferPtr b = make_buffer(ring(20 + n % 9, n), 600, 20);
            rwb_set_metrics(b.get(), n, 600, 20);
            EXPECT_EQ(0, rwbs_write(font.get(), b.get()));
        }
        EXPECT_EQ(0, rws_flush(font.get()));
        EXPECT_EQ(0, rws_close(font.get()));
        const Bytes b = read_bytes(p);
        unlink(p.c_str());
        return b;
    }

    uint32_t data_length(const Bytes &b) { return le32(b, offset_word(8) + 4); }

    std::vector<Font> fonts()
    {
        static std::vector<Font> made;
        if (made.empty())
            made = make_fonts();
        return made;
    }

    std::vector<Font> make_fonts()
    {
        std::vector<Font> out;
        // Bytes per point of a chunked record, to size the fonts against the handle's memory.
        const Bytes probe_a = chunk_font_of(20), probe_b = chunk_font_of(1020);
        const double per_point = (data_length(probe_b) - data_length(probe_a)) / 6000.0;
        const int over = static_cast<int>(RWS_CHUNK_CAPACITY / per_point / 6) + 50;
        const Bytes small = probe_a;
        const Bytes large = chunk_font_of(over);
        EXPECT_GT(data_length(large), RWS_CHUNK_CAPACITY);
        // Just under the memory: the first saved character takes it over.
        const int margin_points = static_cast<int>(1500 / per_point);
        const int filler = static_cast<int>((RWS_CHUNK_CAPACITY - data_length(small)) / per_point) - margin_points;
        const Bytes near = chunk_font_of(20, filler);
        EXPECT_LT(data_length(near), RWS_CHUNK_CAPACITY);
        const int big_save = 2 * margin_points;
        struct Order {
            const char *what;
            std::function<Bytes(const Bytes &)> make;
        };
        const Order orders[] = {{"little-endian 4-byte keys", [](const Bytes &b) { return b; }},
                                {"big-endian", [](const Bytes &b) { return big_endian_twin(b); }},
                                {"2-byte keys", [](const Bytes &b) { return with_two_byte_keys(b); }}};
        for (const Order &o : orders) {
            out.push_back({o.what, "font.ii", o.make(large), Memory::file, 30});
            out.push_back({o.what, "font.ii", o.make(small), Memory::memory, 30});
            out.push_back({o.what, "font.ii", o.make(near), Memory::outgrow, big_save});
        }
        for (const char *ext : {"tv", "be"}) {
            const Bytes b = block_font_of(ext);
            out.push_back({ext, std::string("font.") + ext, b, Memory::whole, 30});
            out.push_back({ext, std::string("font.") + ext, b, Memory::by_block, 30});
        }
        return out;
    }

    // Every sequence of up to three calls over the given operations.
    static std::vector<std::vector<Op>> sequences(bool chunked)
    {
        std::vector<Op> alphabet = {Op::save, Op::remove, Op::header};
        if (chunked)
            alphabet.push_back(Op::leave);
        std::vector<std::vector<Op>> all{{}};
        std::vector<std::vector<Op>> last{{}};
        for (int len = 1; len <= 3; ++len) {
            std::vector<std::vector<Op>> next;
            for (const auto &s : last)
                for (Op o : alphabet) {
                    auto t = s;
                    t.push_back(o);
                    next.push_back(t);
                }
            all.insert(all.end(), next.begin(), next.end());
            last = next;
        }
        return all;
    }
};

constexpr Ending kEndings[] = {Ending::close, Ending::flush_close, Ending::flush_twice, Ending::flush_more_close};

// One font kind per test: 3 byte orders and key widths x 3 memory modes, then tv and be x 2 modes.
class EverySequence : public SaveSequenceCheck, public ::testing::WithParamInterface<int> {};

TEST_P(EverySequence, WithEveryEndingKeepsWhatReturnedZeroAndNothingElse)
{
    long runs = 0, failures = 0;
    {
        const Font font = fonts().at(static_cast<size_t>(GetParam()));
        const std::string p = path(font.name);
        write_bytes(p, font.bytes);
        std::string problem;
        const Held original = held_in(p, &problem);
        ASSERT_EQ("", problem) << font.what;
        const bool chunked = font.name == "font.ii";
        for (const auto &seq : sequences(chunked)) {
            for (Ending e : kEndings) {
                std::vector<Op> ops = seq;
                for (Op o : ending_ops(e))
                    ops.push_back(o);
                write_bytes(p, font.bytes);
                RunResult r = run_calls(font, p, ops, original);
                std::string after;
                const Held now = held_in(p, &after);
                ++runs;
                const bool ok = r.problems.empty() && after.empty() && !r.any_failed && now == r.expected &&
                                !has_temporaries();
                if (!ok && ++failures <= 20) {
                    ADD_FAILURE() << font.what << ", " << name_of(font.memory) << ", " << name_of(seq) << ", "
                                  << name_of(e) << ": " << r.problems << after << (r.any_failed ? "a call failed; " : "")
                                  << "\n  expected " << r.expected << "\n  found    " << now;
                }
            }
        }
    }
    std::printf("%ld sequences run, %ld differ\n", runs, failures);
    EXPECT_EQ(0, failures);
}

INSTANTIATE_TEST_SUITE_P(Fonts, EverySequence, ::testing::Range(0, 13));

// Fault runs: a sample of sequences, each file-changing call failing once (EIO, ENOSPC) and a kill
// at each call. The font is the old one or the fault-free run's, every character reads, none is
// listed twice, and a run that did not leave the new font reports a failure.
class FaultedSequence : public SaveSequenceCheck, public ::testing::WithParamInterface<int> {};

TEST_P(FaultedSequence, LeavesTheOldOrTheNewFontAndNeverReportsAFailureAsZero)
{
    // Each with a write at the flush and one at the close; the kills cost a child process each.
    const std::vector<std::vector<Op>> sample = {
        {Op::save, Op::remove},
        {Op::header, Op::leave, Op::remove},
        {Op::remove, Op::header, Op::save},
    };
    long fault_runs = 0, kill_points = 0, failures = 0;
    {
        const Font font = fonts().at(static_cast<size_t>(GetParam()));
        const bool chunked = font.name == "font.ii";
        const std::string p = path(font.name);
        write_bytes(p, font.bytes);
        std::string problem;
        const Held original = held_in(p, &problem);
        for (const auto &seq : sample) {
            if (!chunked && std::find(seq.begin(), seq.end(), Op::leave) != seq.end())
                continue;
            if (chunked && seq.size() == 3 && seq[2] == Op::save)
                continue;
            for (Ending e : {Ending::flush_more_close}) {
                std::vector<Op> ops = seq;
                for (Op o : ending_ops(e))
                    ops.push_back(o);
                write_bytes(p, font.bytes);
                const Held fresh = run_calls(font, p, ops, original).expected;
                // The fonts the run passes through: its first k calls and the close.
                std::vector<Held> passed;
                for (size_t k = 0; k <= ops.size(); ++k) {
                    write_bytes(p, font.bytes);
                    passed.push_back(run_calls(font, p, std::vector<Op>(ops.begin(), ops.begin() + static_cast<long>(k)), original).expected);
                }
                for (Fault fault : {Fault::fail, Fault::kill}) {
                    for (int error : fault == Fault::fail ? std::vector<int>{EIO, ENOSPC} : std::vector<int>{EIO}) {
                        for (long at = 1;; ++at) {
                            write_bytes(p, font.bytes);
                            bool reached = false, failed = false, killed = false;
                            Held promised; // what the calls that returned 0 promise
                            if (fault == Fault::fail) {
                                g_calls = 0;
                                g_at = at;
                                g_errno = error;
                                g_fault = fault;
                                const RunResult r = run_calls(font, p, ops, original);
                                g_fault = Fault::none;
                                reached = g_calls >= at;
                                failed = r.any_failed;
                                promised = r.expected;
                                rws_init_units();
                            } else {
                                std::fflush(nullptr);
                                const pid_t pid = fork();
                                if (pid == 0) {
                                    g_calls = 0;
                                    g_at = at;
                                    g_fault = fault;
                                    run_calls(font, p, ops, original);
                                    g_fault = Fault::none;
                                    _exit(0);
                                }
                                int status = 0;
                                waitpid(pid, &status, 0);
                                killed = WIFEXITED(status) && WEXITSTATUS(status) == kKilledExit;
                                reached = killed;
                            }
                            if (!reached)
                                break;
                            (fault == Fault::kill ? kill_points : fault_runs)++;
                            std::string after;
                            const Held now = held_in(p, &after);
                            // Old or new, or a font the run passed through on its way (what a flush
                            // before the fault wrote).
                            const bool passed_through = std::find(passed.begin(), passed.end(), now) != passed.end();
                            // A failed call is reported and the others keep what they promised; a failed
                            // flush or close may leave a font the run passed through, but says so.
                            bool ok = after.empty() && (fault == Fault::kill ? passed_through
                                                                              : now == promised || (failed && passed_through));
                            if (fault == Fault::fail && !failed && !(now == fresh))
                                ok = false;
                            // Whatever a kill left, the next writer opens it and no temporary stays.
                            FontPtr next(rws_new(0));
                            if (rws_open(next.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE) != 0 ||
                                rws_close(next.get()) != 0 || has_temporaries())
                                ok = false;
                            if (!ok && ++failures <= 20) {
                                ADD_FAILURE() << font.what << ", " << name_of(font.memory) << ", " << name_of(seq)
                                              << ", " << name_of(e) << ", call " << at
                                              << (fault == Fault::kill ? " killed" : error == EIO ? " EIO" : " ENOSPC")
                                              << ": " << after << (failed ? "reported; " : "reported 0; ")
                                              << "\n  old   " << original << "\n  new   " << fresh << "\n  found " << now;
                            }
                        }
                    }
                }
            }
        }
    }
    std::printf("%ld fail-once runs, %ld kill points, %ld failures\n", fault_runs, kill_points, failures);
    EXPECT_EQ(0, failures);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FaultedSequence, ::testing::Range(0, 13));

// A second writer is refused with the lock status; a reader opened before the writer's saves keeps
// reading the old font whole, during the saves and after the writer's close.
TEST_F(SaveSequenceCheck, ASecondHandleIsRefusedForWritingAndReadsTheOldFontConsistently)
{
    for (const Font &font : fonts()) {
        SCOPED_TRACE(font.what + std::string(", ") + name_of(font.memory));
        const std::string p = path(font.name);
        write_bytes(p, font.bytes);
        std::string problem;
        const Held original = held_in(p, &problem);
        FontPtr writer(rws_new(0));
        if (font.memory == Memory::by_block)
            writer->letter = 'b';
        ASSERT_EQ(0, rws_open(writer.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE));
        FontPtr second(rws_new(0));
        EXPECT_EQ(26, rws_open(second.get(), p.c_str(), nullptr, RWS_OPEN_READ_WRITE));
        FontPtr reader(rws_new(0));
        ASSERT_EQ(0, rws_open(reader.get(), p.c_str(), nullptr, RWS_OPEN_READ_ONLY));
        const auto reads_old = [&](const char *when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(static_cast<int>(original.chars.size()), rws_num_chars(reader.get()));
            for (const auto &c : original.chars) {
                BufferPtr b = make_buffer();
                ASSERT_EQ(0, rwbs_read(reader.get(), b.get(), c.first, 0)) << c.first;
                EXPECT_EQ(c.second, points_of(b.get())) << c.first;
            }
        };
        reads_old("before the saves");
        const auto remove = [&](int n) {
            return writer->chunk != nullptr ? chunk_char_delete(*writer->chunk, static_cast<uint32_t>(n))
                                            : rwbs_delete(writer.get(), n);
        };
        for (int n : {66, 80})
            ASSERT_EQ(0, put_char(writer.get(), n, ring(font.save_points, n + 7)));
        ASSERT_EQ(0, remove(67));
        reads_old("after the writer's changes");
        ASSERT_EQ(0, rws_flush(writer.get()));
        reads_old("after the writer's flush");
        ASSERT_EQ(0, remove(68));
        ASSERT_EQ(0, rws_close(writer.get()));
        reads_old("after the writer's close");
        EXPECT_EQ(0, rws_close(reader.get()));
        const Held after = held_in(p, &problem);
        EXPECT_EQ("", problem);
        EXPECT_EQ(0u, after.chars.count(67));
        EXPECT_EQ(1u, after.chars.count(80));
        EXPECT_FALSE(has_temporaries());
    }
}

} // namespace
