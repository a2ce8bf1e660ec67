// The one way files are rewritten: a complete new version in a temporary file beside the file it
// replaces, which takes that file's place by a rename only when it is on disk. Both font files
// replace the file they opened; output files a user names (the comparison's report and plot files)
// go through output_file, which also writes to what is not a regular file directly and in place
// what must keep its inode.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace glyphlib {

// The path of an existing file with links, "." and ".." resolved against today's working
// directory; empty when it cannot be resolved. Kept from the open on, so that a later change of
// the working directory, or a link, still leads the write-back to the file that was opened.
std::string real_path_of(const std::string &path);

// Whether the file at a resolved path can be replaced by a new version that keeps its owner and
// group: its directory takes new files and the process may give them that owner and group.
bool replaceable(const std::string &real_path);

// Removes the temporary files that writers no longer running left in a directory (a writer killed
// mid-write). Only what is certainly such a leftover goes: a regular file with a temporary's name,
// owned by this process's user, whose writer's process is gone and whose lock no live writer holds
// (a writer in another pid namespace keeps its lock). A leftover that is a second name of a file (a
// create killed between linking the new file in and removing its temporary name) goes whoever holds
// that file's lock: removing one of two names loses no byte. Errors are ignored: a leftover never
// blocks a write.
void remove_stale_temporaries(const std::string &directory);

// The lock a font open for writing holds from its open to its close, on the open file itself:
// a second writer is refused, readers are not. Locks belong to the open file, so two handles of
// one process exclude each other as two processes do, and a killed writer's lock goes with it.
enum class writer_lock { held, busy, moved };
// Takes the lock on file, which was opened at real_path; moved when real_path names another file
// by the time the lock is held (a writer replaced it meanwhile: open again).
[[nodiscard]] writer_lock lock_for_writing(std::FILE *file, const std::string &real_path);

// Temporary names are a fixed prefix, the writer's process id in ten digits, "-" and six random
// characters: short enough for any directory entry, whatever the font's own name.
constexpr const char *temporary_prefix = ".zen-tmp-";

struct stdio_closer {
    void operator()(std::FILE *file) const
    {
        if (file != nullptr)
            std::fclose(file);
    }
};

// One replacement of a file. Dropped before its commit succeeds, the temporary file is removed and
// the original stays as it was.
class file_replacement {
public:
    // not_synced: the new file took the path, but its directory could not be synced, so a crash may
    // still bring the old file back; the caller keeps the new file and reports the failure.
    enum class result { done, write_failed, not_renamed, not_synced };

    file_replacement() = default;
    ~file_replacement();
    file_replacement(const file_replacement &) = delete;
    file_replacement &operator=(const file_replacement &) = delete;

    // A new, exclusive temporary file in the directory of real_path with the owner, group and mode
    // of original (the file open at real_path); false when it cannot be made so. The extended
    // attributes of original (user attributes, POSIX ACLs) come along where the file system takes
    // them; one that cannot be copied does not fail the begin. The temporary
    // holds the writer's lock from the start, so that it is the locked font once it takes the
    // font's place.
    [[nodiscard]] bool begin(const std::string &real_path, std::FILE *original);
    std::FILE *file() const { return temp_.get(); }
    // Makes the temporary file durable and renames it over real_path, unless real_path no longer
    // names the original (moved or replaced since it was opened): then nothing is replaced.
    [[nodiscard]] result commit();
    // Whether a commit's result put the new file at the path (done, or not_synced).
    static bool placed(result r) { return r == result::done || r == result::not_synced; }
    // After a commit that placed the file: the stream of the new file at real_path, for the caller to keep,
    // so that no reopen (which the file's permissions may refuse) is needed.
    std::FILE *release() { return temp_.release(); }
    // A temporary for a file that does not exist yet at path (with the mode a new file gets); its
    // commit (or commit_new) puts it there only while nothing else is there: a new file never
    // replaces one that has appeared at path since, and never appears half written.
    [[nodiscard]] bool begin_new(const std::string &path);
    [[nodiscard]] result commit_new();
    // The resolved path the temporary is to take.
    const std::string &target() const { return target_; }
    // Leaves writing the new file to the disk to the system instead of syncing it and its directory
    // in the commit: for files made again by running again (reports, plots), where a sync of each
    // cost more than the whole comparison. The rename still comes only after every byte is written
    // and the temporary is closed: a close that fails (where a file system that writes back later
    // reports a failed write) fails the commit. After such a commit, release() gives no stream.
    void skip_syncs() { durable_ = false; }
    // Leaves the sweep for leftovers of dead writers, which each begin makes in the temporary's
    // folder, to the caller: for writers of many files in one folder.
    void skip_sweep() { sweep_ = false; }

private:
    std::string target_;
    std::string temp_path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::unique_ptr<std::FILE, stdio_closer> temp_;
    bool committed_ = false;
    bool creating_ = false;
    bool durable_ = true;
    bool sweep_ = true;

    [[nodiscard]] bool make_temporary(const std::string &directory);
    [[nodiscard]] bool sync_temporary();
};

// The path a file written under this name lands at: an existing file's real path, as real_path_of
// gives it; for a name that does not exist yet, the name's links followed to their end, then the
// real directory joined with the last name. Empty when no file can be made there: a missing
// directory, a name ending in "/", "." or "..", or a loop of links.
std::string real_target_of(const std::string &path);

// While one lives, a write of the calling thread that breaks a pipe or passes the file size limit
// fails with EPIPE or EFBIG instead of ending the process: SIGPIPE and SIGXFSZ, whose default
// action kills, are blocked for the thread, and an instance the writes raised is taken back before
// the earlier signal mask returns. Signals that were pending before stay pending.
class write_signals_held {
public:
    write_signals_held();
    ~write_signals_held();
    write_signals_held(const write_signals_held &) = delete;
    write_signals_held &operator=(const write_signals_held &) = delete;

private:
    sigset_t earlier_mask_{};
    bool blocked_ = false;
    bool pipe_was_pending_ = false;
    bool size_was_pending_ = false;
};

// A file a user names as output, written whole. It goes where the name leads, links followed. A
// regular file with one name, or a name that does not exist yet, is written through a
// file_replacement, so that a failed write leaves the earlier file as it was. A regular file that
// must keep its inode (it has more than one name, its directory takes no new files, or its owner or
// group could not be kept) is written in place: the new content is held in memory until finish,
// which cuts the earlier content and writes the new one from the start (one past the file size limit
// is refused before the file is touched) and, when that fails, writes the earlier content back.
// Anything else (a pipe, a terminal, a device) is written directly. No write ends the process with
// a signal. Dropped before finish, a replacement goes and the earlier file stays.
class output_file {
public:
    output_file() = default;
    ~output_file();
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    // False when the name leads nowhere the process may write: a missing directory, a directory, a
    // file it may not write, or a directory that takes no new file for a new name. Opening a pipe
    // waits for its reader, as any writer's open does.
    [[nodiscard]] bool open(const std::string &path);
    // Appends bytes; false once any write has failed (what follows is dropped, and finish fails).
    bool write(const char *data, std::size_t size);
    // Puts the file in its place; false when a write, the close or the rename failed (a file written
    // through a replacement then stays as it was, one written in place gets its earlier content
    // back, unless the close failed after the write: the file is closed then and earlier_lost says
    // so). Either way the file is closed afterwards.
    [[nodiscard]] bool finish();
    // After a finish that failed in place: the failed write changed the earlier content, and it could
    // not be written back (or could not be read to keep it), so the file holds neither version whole.
    // False when the file holds its earlier bytes, untouched or written back.
    bool earlier_lost() const { return earlier_lost_; }
    // Drops what was written without putting it in place.
    void discard();

private:
    // changed: whether the file's content was touched (cut), so that the earlier one was at stake.
    [[nodiscard]] bool finish_in_place(int fd, bool &changed);
    void close_target();

    std::optional<file_replacement> replacement_;
    // A pipe, terminal or device written directly, or a regular file written in place.
    int target_fd_ = -1;
    bool in_place_ = false;
    // In place: the new content, written over the file only when it is complete.
    std::string held_;
    bool failed_ = false;
    bool earlier_lost_ = false;
};

} // namespace glyphlib
