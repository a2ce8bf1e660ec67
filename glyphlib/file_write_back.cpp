// Rewriting a file through a temporary file beside the real file: where it goes, who owns it,
// when it may take the file's place, and what a killed writer left behind.
#include "glyphlib/file_write_back.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>
#include <set>
#include <vector>

namespace glyphlib {

namespace {

// Process ids are written with ten digits, enough for any pid_t of 32 bits.
constexpr size_t pid_digits = 10;
// mkostemp replaces six characters.
constexpr size_t random_chars = 6;
constexpr const char *random_template = "XXXXXX";

std::string directory_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string padded_pid(long long pid)
{
    std::string digits = std::to_string(pid);
    if (digits.size() < pid_digits)
        digits.insert(0, pid_digits - digits.size(), '0');
    return digits;
}

bool member_of(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<size_t>(i)] == gid)
            return true;
    }
    return false;
}

// The writer's process id of a temporary name, or -1 when the name is not one of ours.
long long writer_of(const char *name)
{
    const size_t prefix = std::strlen(temporary_prefix);
    if (std::strlen(name) != prefix + pid_digits + 1 + random_chars || std::strncmp(name, temporary_prefix, prefix) != 0)
        return -1;
    long long pid = 0;
    for (size_t i = prefix; i < prefix + pid_digits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return -1;
        pid = pid * 10 + (name[i] - '0');
    }
    if (name[prefix + pid_digits] != '-')
        return -1;
    for (size_t i = prefix + pid_digits + 1; name[i] != '\0'; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return -1;
    }
    return pid > 0 && pid <= INT_MAX ? pid : -1;
}

// Only a process that certainly no longer exists counts as dead (one of another user answers EPERM).
bool writer_gone(long long pid)
{
    return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The process's file mode mask, read where the system shows it: setting it to learn it would give
// files other threads make meanwhile the wrong mode. The usual mask when it cannot be read.
mode_t process_umask()
{
    constexpr mode_t usual_mask = 022;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> status(std::fopen("/proc/self/status", "re"), &std::fclose);
    if (status == nullptr)
        return usual_mask;
    char line[256];
    while (std::fgets(line, sizeof line, status.get()) != nullptr) {
        unsigned int mask = 0;
        if (std::sscanf(line, "Umask: %o", &mask) == 1)
            return static_cast<mode_t>(mask & 0777);
    }
    return usual_mask;
}

// The rename is on disk only once its directory is: false when that cannot be made sure of.
[[nodiscard]] bool sync_directory(const std::string &directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Names of extended attributes that are not carried over to a new version: security labels are
// given by the system's policy for the new file, and file capabilities never travel with content.
constexpr const char *uncopied_attribute_prefix = "security.";

// The extended attribute names of an open file, each ending in a NUL; empty when it has none or the
// file system keeps none.
std::vector<char> attribute_names(int fd)
{
    std::vector<char> names;
    // The list can grow between asking its size and reading it: a few tries, then none.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size <= 0)
            return {};
        names.resize(static_cast<size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            return names;
        }
        if (errno != ERANGE)
            return {};
    }
    return {};
}

// Copies the extended attributes of one open file to another, POSIX ACLs among them (they are the
// attributes "system.posix_acl_access" and "system.posix_acl_default"). Best effort: an attribute
// the target's file system or the process's rights refuse is left out, and memory that runs out
// ends the copy; neither fails a save.
void copy_extended_attributes(int from, int to) noexcept
{
    try {
        const std::vector<char> names = attribute_names(from);
        std::vector<char> value;
        const size_t prefix = std::strlen(uncopied_attribute_prefix);
        for (size_t at = 0; at < names.size();) {
            const char *name = names.data() + at;
            const size_t length = ::strnlen(name, names.size() - at);
            at += length + 1;
            if (length == 0 || std::strncmp(name, uncopied_attribute_prefix, prefix) == 0)
                continue;
            const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
            if (size < 0)
                continue;
            value.resize(static_cast<size_t>(size));
            const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
            if (got < 0)
                continue;
            (void)::fsetxattr(to, name, value.data(), static_cast<size_t>(got), 0);
        }
    } catch (const std::bad_alloc &) {
    }
}

} // namespace

std::string real_path_of(const std::string &path)
{
    if (path.empty())
        return std::string();
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved != nullptr ? std::string(resolved.get()) : std::string();
}

bool replaceable(const std::string &real_path)
{
    const std::string directory = directory_of(real_path);
    struct stat file {};
    struct stat dir {};
    if (::access(directory.c_str(), W_OK | X_OK) != 0 || ::stat(real_path.c_str(), &file) != 0 ||
        ::stat(directory.c_str(), &dir) != 0)
        return false;
    // Giving a file away, or to a group of others, is the superuser's right only.
    if (::geteuid() == 0)
        return true;
    if (file.st_uid != ::geteuid())
        return false;
    const bool inherited_group = (dir.st_mode & S_ISGID) != 0 && dir.st_gid == file.st_gid;
    return inherited_group || member_of(file.st_gid);
}

void remove_stale_temporaries(const std::string &directory)
{
    DIR *d = ::opendir(directory.c_str());
    if (d == nullptr)
        return;
    std::vector<std::string> stale;
    while (const dirent *e = ::readdir(d)) {
        const long long pid = writer_of(e->d_name);
        if (pid > 0 && writer_gone(pid))
            stale.emplace_back(e->d_name);
    }
    ::closedir(d);
    for (const std::string &name : stale) {
        const std::string path = directory + "/" + name;
        // Opened without following a link and checked on the open file: what is removed is the file
        // that was checked. Another user's file is never ours, whatever its name.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        const bool ours = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
                          ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                          named.st_ino == opened.st_ino;
        // A live writer holds the lock on its temporary, whatever pid namespace it runs in. A second
        // name of a file is a create killed between linking the font in and removing the temporary
        // name: the font's own writer may hold the lock on it, and the font keeps its bytes.
        if (ours && (opened.st_nlink > 1 || ::flock(fd, LOCK_EX | LOCK_NB) == 0))
            (void)::unlink(path.c_str());
        ::close(fd);
    }
}

writer_lock lock_for_writing(std::FILE *file, const std::string &real_path)
{
    if (file == nullptr)
        return writer_lock::busy;
    const int fd = ::fileno(file);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return writer_lock::busy;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::stat(real_path.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        (void)::flock(fd, LOCK_UN);
        return writer_lock::moved;
    }
    return writer_lock::held;
}

file_replacement::~file_replacement()
{
    if (!committed_ && !temp_path_.empty()) {
        temp_.reset();
        ::unlink(temp_path_.c_str());
    }
}

bool file_replacement::make_temporary(const std::string &directory)
{
    if (sweep_)
        remove_stale_temporaries(directory);
    std::string name = directory + "/" + temporary_prefix + padded_pid(::getpid()) + "-" + random_template;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    temp_path_ = name;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    temp_.reset(::fdopen(fd, "w+b"));
    if (temp_ == nullptr) {
        ::close(fd);
        return false;
    }
    return true;
}

bool file_replacement::begin(const std::string &real_path, std::FILE *original)
{
    struct stat info {};
    if (real_path.empty() || original == nullptr || ::fstat(::fileno(original), &info) != 0)
        return false;
    target_ = real_path;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    if (!make_temporary(directory_of(real_path)))
        return false;
    // Owner and group first: a change of owner may clear mode bits that the mode then sets again.
    const int fd = ::fileno(temp_.get());
    struct stat made {};
    if (::fstat(fd, &made) != 0 ||
        ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) && ::fchown(fd, info.st_uid, info.st_gid) != 0))
        return false;
    // Before the mode: an access ACL sets the permission bits, which the mode then sets as they were.
    copy_extended_attributes(::fileno(original), fd);
    return ::fchmod(fd, info.st_mode & 07777) == 0;
}

bool file_replacement::begin_new(const std::string &path)
{
    if (path.empty() || path.back() == '/')
        return false;
    const size_t slash = path.rfind('/');
    const std::string directory = real_path_of(directory_of(path));
    if (directory.empty())
        return false;
    target_ = (directory == "/" ? directory : directory + "/") + path.substr(slash == std::string::npos ? 0 : slash + 1);
    creating_ = true;
    if (!make_temporary(directory))
        return false;
    // The mode an ordinary new file gets: 0666 less the umask.
    return ::fchmod(::fileno(temp_.get()), 0666 & ~process_umask()) == 0;
}

bool file_replacement::sync_temporary()
{
    if (temp_ == nullptr || committed_ || std::fflush(temp_.get()) != 0 || std::ferror(temp_.get()) != 0)
        return false;
    if (durable_)
        return ::fsync(::fileno(temp_.get())) == 0;
    // Unsynced, the close is where a file system that writes back later (NFS) says that a write failed:
    // it comes before the rename, so that a failed one leaves the earlier file in its place.
    return std::fclose(temp_.release()) == 0;
}

file_replacement::result file_replacement::commit()
{
    if (creating_)
        return commit_new();
    if (!sync_temporary())
        return result::write_failed;
    // The path must still name the file that was opened: a font moved away or replaced since is
    // never overwritten by this one's content.
    struct stat now {};
    if (::lstat(target_.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != device_ || now.st_ino != inode_)
        return result::write_failed;
    if (std::rename(temp_path_.c_str(), target_.c_str()) != 0)
        return result::not_renamed;
    committed_ = true;
    if (durable_ && !sync_directory(directory_of(target_)))
        return result::not_synced;
    return result::done;
}

file_replacement::result file_replacement::commit_new()
{
    if (!sync_temporary())
        return result::write_failed;
    // A second name for the complete file, which fails when the name exists; the temporary name
    // then goes. A file system without links gets the same through a rename that never replaces.
    if (::link(temp_path_.c_str(), target_.c_str()) == 0) {
        (void)::unlink(temp_path_.c_str());
    } else if (errno == EEXIST ||
               ::renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        return result::not_renamed;
    }
    committed_ = true;
    if (durable_ && !sync_directory(directory_of(target_)))
        return result::not_synced;
    return result::done;
}

namespace {

// Links followed from one name before it counts as a loop: the kernel's own limit in one lookup.
constexpr int max_link_hops = 40;

std::string last_name_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string &directory, const std::string &name)
{
    return directory == "/" ? "/" + name : directory + "/" + name;
}

} // namespace

std::string real_target_of(const std::string &path)
{
    std::string name = path;
    for (int hop = 0; hop <= max_link_hops && !name.empty(); ++hop) {
        const std::string real = real_path_of(name);
        if (!real.empty())
            return real;
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0) {
            // A link whose target does not exist yet: a writer creates that target.
            if (!S_ISLNK(info.st_mode))
                return std::string();
            std::vector<char> target(static_cast<size_t>(PATH_MAX) + 1);
            const ssize_t length = ::readlink(name.c_str(), target.data(), target.size() - 1);
            if (length <= 0 || static_cast<size_t>(length) >= target.size() - 1)
                return std::string();
            const std::string to(target.data(), static_cast<size_t>(length));
            name = to[0] == '/' ? to : joined(directory_of(name), to);
            continue;
        }
        if (errno != ENOENT)
            return std::string();
        const std::string last = last_name_of(name);
        if (last.empty() || last == "." || last == "..")
            return std::string();
        const std::string directory = real_path_of(directory_of(name));
        return directory.empty() ? std::string() : joined(directory, last);
    }
    return std::string();
}

namespace {

// Output files are made again by running again, and a comparison writes one plot file for each
// character: a sync of each cost more than the whole comparison, and a sweep for leftovers before
// each made plotting grow with the square of the characters. One sweep per folder and process
// finds what earlier runs left.
void prepare_output(file_replacement &replacement, const std::string &target)
{
    static std::set<std::string> swept;
    replacement.skip_syncs();
    replacement.skip_sweep();
    const std::string directory = directory_of(target);
    if (!target.empty() && swept.insert(directory).second)
        remove_stale_temporaries(directory);
}

} // namespace

write_signals_held::write_signals_held()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
    blocked_ = ::pthread_sigmask(SIG_BLOCK, &signals, &earlier_mask_) == 0;
    sigset_t pending;
    sigemptyset(&pending);
    if (blocked_ && ::sigpending(&pending) == 0) {
        pipe_was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        size_was_pending_ = sigismember(&pending, SIGXFSZ) == 1;
    }
}

write_signals_held::~write_signals_held()
{
    if (!blocked_)
        return;
    sigset_t pending;
    sigemptyset(&pending);
    if (::sigpending(&pending) == 0) {
        for (const auto &[signal_number, was_pending] :
             {std::pair{SIGPIPE, pipe_was_pending_}, std::pair{SIGXFSZ, size_was_pending_}}) {
            if (was_pending || sigismember(&pending, signal_number) != 1)
                continue;
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal_number);
            const timespec no_wait{};
            while (::sigtimedwait(&one, nullptr, &no_wait) < 0 && errno == EINTR) {
            }
        }
    }
    (void)::pthread_sigmask(SIG_SETMASK, &earlier_mask_, nullptr);
}

namespace {

// Writes all of data at the descriptor's position, or at offset when it is not negative. When done
// is given, it counts the bytes that reached the file, also when a later write failed.
[[nodiscard]] bool write_whole(int fd, const char *data, size_t size, off_t offset = -1, size_t *done = nullptr)
{
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
        if (offset >= 0)
            offset += n;
        if (done != nullptr)
            *done += static_cast<size_t>(n);
    }
    return true;
}

// The whole content of the regular file open (for writing) at fd, read through a second open of the
// same file; false when the process may not read it, or it changes size while being read.
[[nodiscard]] bool read_whole(int fd, std::string &content)
{
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int reader = ::open(self.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (reader < 0)
        return false;
    struct stat read_from {};
    bool ok = ::fstat(reader, &read_from) == 0 && read_from.st_dev == opened.st_dev &&
              read_from.st_ino == opened.st_ino;
    try {
        content.assign(ok ? static_cast<size_t>(read_from.st_size) : 0, '\0');
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    size_t got = 0;
    while (ok && got < content.size()) {
        const ssize_t n = ::pread(reader, content.data() + got, content.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            got += static_cast<size_t>(n);
    }
    // One byte more would mean the file grew meanwhile: what was read is not all of it.
    char beyond = 0;
    ok = ok && ::pread(reader, &beyond, 1, static_cast<off_t>(got)) == 0;
    ::close(reader);
    return ok;
}

// Whether a file of size bytes would pass the process's file size limit (`ulimit -f`), so that writing
// it would fail part-way.
bool past_size_limit(size_t size)
{
    rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<rlim_t>(size) > limit.rlim_cur;
}

// Whether the regular file open at fd holds exactly content.
[[nodiscard]] bool holds(int fd, const std::string &content)
{
    std::string now;
    return read_whole(fd, now) && now == content;
}

} // namespace

output_file::~output_file()
{
    close_target();
}

void output_file::close_target()
{
    if (target_fd_ >= 0)
        ::close(target_fd_);
    target_fd_ = -1;
    in_place_ = false;
    std::string().swap(held_);
}

bool output_file::open(const std::string &path)
{
    replacement_.reset();
    close_target();
    failed_ = false;
    earlier_lost_ = false;
    if (path.empty())
        return false;
    // Neither created nor truncated here: the open only finds what the name leads to and whether the
    // process may write it. A pipe's open waits for its reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            return false;
        const std::string target = real_target_of(path);
        replacement_.emplace();
        prepare_output(*replacement_, target);
        if (!replacement_->begin_new(target)) {
            replacement_.reset();
            return false;
        }
        return true;
    }
    target_fd_ = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        close_target();
        return false;
    }
    if (!S_ISREG(info.st_mode))
        return true;
    // A file with several names is one file: every name must see the new content, which a rename
    // would give to one name only.
    if (info.st_nlink > 1) {
        in_place_ = true;
        return true;
    }
    const std::string target = real_path_of(path);
    std::unique_ptr<std::FILE, stdio_closer> original(::fdopen(::dup(fd), "w"));
    replacement_.emplace();
    prepare_output(*replacement_, target);
    if (original != nullptr && replacement_->begin(target, original.get())) {
        close_target();
        return true;
    }
    const int refused = errno;
    replacement_.reset();
    // Only a directory closed to new files or an owner that cannot be kept makes the file one to
    // write in place; any other failure (no room, no file handles) would fail that write as well.
    if (original == nullptr || (refused != EACCES && refused != EPERM)) {
        close_target();
        return false;
    }
    in_place_ = true;
    return true;
}

bool output_file::write(const char *data, std::size_t size)
{
    if (failed_ || size == 0)
        return !failed_;
    if (in_place_) {
        try {
            held_.append(data, size);
        } catch (const std::bad_alloc &) {
            failed_ = true;
        }
        return !failed_;
    }
    const int fd = replacement_ ? (replacement_->file() != nullptr ? ::fileno(replacement_->file()) : -1) : target_fd_;
    const write_signals_held held;
    failed_ = fd < 0 || !write_whole(fd, data, size);
    return !failed_;
}

bool output_file::finish_in_place(int fd, bool &changed)
{
    changed = false;
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return false;
    std::string earlier;
    const bool earlier_kept = read_whole(fd, earlier);
    const write_signals_held held;
    // A new content past the file size limit would fail part-way: refused before the file is touched, so
    // that an earlier content longer than the limit now allows is never to be written back.
    if (past_size_limit(held_.size()))
        return false;
    // Writing in place cannot be atomic. The earlier content goes first, in one call, then the new one is
    // written from the start and nothing follows: a process killed meanwhile leaves the earlier content,
    // the new one, or the new one's beginning (nothing at all, at worst), never bytes of both.
    if (::ftruncate(fd, 0) != 0)
        return false;
    changed = true;
    if (write_whole(fd, held_.data(), held_.size(), 0))
        return true;
    if (!earlier_kept) {
        // Unread, the earlier content cannot be written back; an empty one comes back by a cut.
        earlier_lost_ = before.st_size > 0 || ::ftruncate(fd, 0) != 0;
        return false;
    }
    // Written over what the failed write left, then cut to its length: the blocks that write took are
    // used again, so a full disk has room for the earlier content.
    const bool written_back = write_whole(fd, earlier.data(), earlier.size(), 0) &&
                              ::ftruncate(fd, static_cast<off_t>(earlier.size())) == 0;
    earlier_lost_ = !written_back && !holds(fd, earlier);
    return false;
}

bool output_file::finish()
{
    if (replacement_) {
        const bool placed = !failed_ && replacement_->commit() == file_replacement::result::done;
        // Closes the new file's stream, or removes the temporary file when it was not placed.
        replacement_.reset();
        return placed;
    }
    if (target_fd_ < 0)
        return false;
    const int fd = target_fd_;
    target_fd_ = -1;
    const bool in_place = in_place_;
    bool written = !failed_;
    bool changed = false;
    if (written && in_place)
        written = finish_in_place(fd, changed);
    close_target();
    // A close that fails (a file system that writes back later says there that a write failed) fails the
    // write. A file changed in place can no longer be written back once it is closed.
    if (::close(fd) != 0) {
        earlier_lost_ = earlier_lost_ || (in_place && changed);
        return false;
    }
    return written;
}

void output_file::discard()
{
    replacement_.reset();
    close_target();
}

} // namespace glyphlib
