// The one way both font files are rewritten: a complete new version in a temporary file beside the
// file that was opened, which takes that file's place by a rename only when it is on disk. Not part
// of the library's interface.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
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
// (a writer in another pid namespace keeps its lock). Errors are ignored: a leftover never blocks a
// write.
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
    enum class result { done, write_failed, not_renamed };

    file_replacement() = default;
    ~file_replacement();
    file_replacement(const file_replacement &) = delete;
    file_replacement &operator=(const file_replacement &) = delete;

    // A new, exclusive temporary file in the directory of real_path with the owner, group and mode
    // of original (the file open at real_path); false when it cannot be made so. The temporary
    // holds the writer's lock from the start, so that it is the locked font once it takes the
    // font's place.
    [[nodiscard]] bool begin(const std::string &real_path, std::FILE *original);
    // A temporary for a file that does not exist yet at path (with the mode a new file gets); its
    // commit_new puts it there only while nothing else is there.
    [[nodiscard]] bool begin_new(const std::string &path);
    std::FILE *file() const { return temp_.get(); }
    // The resolved path the temporary is to take.
    const std::string &target() const { return target_; }
    // Makes the temporary file durable and renames it over real_path, unless real_path no longer
    // names the original (moved or replaced since it was opened): then nothing is replaced.
    [[nodiscard]] result commit();
    // Makes the temporary file durable and gives it the name of begin_new, unless that name has
    // been taken since: a new font never replaces a file, and never appears half written.
    [[nodiscard]] result commit_new();
    // After a commit that is done: the stream of the new file at real_path, for the caller to keep,
    // so that no reopen (which the file's permissions may refuse) is needed.
    std::FILE *release() { return temp_.release(); }

private:
    [[nodiscard]] bool make_temporary(const std::string &directory);
    [[nodiscard]] bool sync_temporary();

    std::string target_;
    std::string temp_path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::unique_ptr<std::FILE, stdio_closer> temp_;
    bool committed_ = false;
};

} // namespace glyphlib
