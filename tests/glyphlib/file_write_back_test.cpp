// Output files a user names: where a name leads (links, new names, loops), a regular file replaced
// only when complete and keeping its mode, owner, group and extended attributes, a file with several
// names or in a closed folder written in place, a pipe written directly, and every way a write can
// fail leaving the earlier file as it was, without a signal ending the process.
#include "glyphlib/file_write_back.h"

#include "tests/support/output_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace zen_test;
namespace fs = std::filesystem;

// The calls that change a file written in place, replaced for this whole test program: while one file is
// armed, its calls are recorded in order, and chosen ones fail (a write after handing half its bytes to the
// system, as a full disk met mid-way leaves them) or end the process (a kill; a write again after half its
// bytes, as a signal met mid-copy leaves them). Calls on other files, and all calls while nothing is armed,
// go straight to the C library.
namespace {

struct in_place_faults {
    dev_t device = 0;
    ino_t inode = 0;  // the armed file; 0 when none is
    std::vector<std::string> calls;
    std::set<long> fail_at;  // 1-based numbers of the armed file's calls
    long kill_at = 0;
    int fail_errno = ENOSPC;
};
in_place_faults faults;
constexpr int killed_exit = 200;

bool on_armed_file(int fd)
{
    struct stat info {};
    return faults.inode != 0 && ::fstat(fd, &info) == 0 && info.st_ino == faults.inode &&
           info.st_dev == faults.device;
}

template <typename F>
F c_library(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t pwrite(int fd, const void *data, size_t size, off_t offset)
{
    static const auto real = c_library<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (!on_armed_file(fd))
        return real(fd, data, size, offset);
    faults.calls.push_back("write " + std::to_string(offset) + " " + std::to_string(size));
    const long call = static_cast<long>(faults.calls.size());
    if (call != faults.kill_at && faults.fail_at.count(call) == 0)
        return real(fd, data, size, offset);
    (void)real(fd, data, size / 2, offset);
    if (call == faults.kill_at)
        ::_exit(killed_exit);
    errno = faults.fail_errno;
    return -1;
}

extern "C" int ftruncate(int fd, off_t length)
{
    static const auto real = c_library<int (*)(int, off_t)>("ftruncate");
    if (!on_armed_file(fd))
        return real(fd, length);
    faults.calls.push_back("cut " + std::to_string(length));
    const long call = static_cast<long>(faults.calls.size());
    if (call == faults.kill_at)
        ::_exit(killed_exit);
    if (faults.fail_at.count(call) != 0) {
        errno = faults.fail_errno;
        return -1;
    }
    return real(fd, length);
}

// The closes of written files, replaced as well: while a folder is armed, every close of a regular file in it
// that was open for writing closes the file and then fails, as a network file system that learns only at the
// close that the bytes never reached the disk. fclose is replaced beside close, since the C library's own
// streams close their descriptor without calling close.
namespace {

struct close_faults {
    std::string folder;  // the armed folder, real path; empty when none is
    int failed = 0;      // closes failed so far
};
close_faults closes;

bool written_file_in_armed_folder(int fd)
{
    if (closes.folder.empty() || fd < 0)
        return false;
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return false;
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    const std::string prefix = closes.folder + "/";
    return length > 0 && std::string(target, static_cast<size_t>(length)).compare(0, prefix.size(), prefix) == 0;
}

} // namespace

extern "C" int close(int fd)
{
    static const auto real = c_library<int (*)(int)>("close");
    const bool fail = written_file_in_armed_folder(fd);
    const int result = real(fd);
    if (!fail)
        return result;
    ++closes.failed;
    errno = EIO;
    return -1;
}

extern "C" int fclose(std::FILE *stream)
{
    static const auto real = c_library<int (*)(std::FILE *)>("fclose");
    const bool fail = stream != nullptr && written_file_in_armed_folder(::fileno(stream));
    const int result = real(stream);
    if (!fail)
        return result;
    ++closes.failed;
    errno = EIO;
    return EOF;
}

namespace {

// Arms the file at path: its calls are recorded from now on, the given ones failing or ending the process.
void arm(const std::string &path, std::set<long> fail_at = {}, long kill_at = 0)
{
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    faults = in_place_faults{};
    faults.device = info.st_dev;
    faults.inode = info.st_ino;
    faults.fail_at = std::move(fail_at);
    faults.kill_at = kill_at;
}

void disarm()
{
    faults.inode = 0;
}

std::set<std::string> names_in(const std::string &directory)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

struct stat status_of(const std::string &path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

mode_t current_umask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool write_text(glyphlib::output_file &out, const std::string &text)
{
    return out.write(text.data(), text.size());
}

std::string real(const std::string &path)
{
    return fs::canonical(path).string();
}

TEST(RealTargetOf, FollowsEveryLinkToWhereAWriterWouldCreateTheFile)
{
    TempDir dir;
    const std::string root = real(dir.path());
    fs::create_directories(root + "/other");
    ASSERT_TRUE(write_file(root + "/other/old.txt", "old"));
    fs::create_symlink("other/old.txt", root + "/to-old");
    fs::create_symlink("other/new.txt", root + "/to-new");
    fs::create_symlink("to-new", root + "/to-to-new");
    fs::create_symlink(root + "/other/abs.txt", root + "/to-abs");
    fs::create_directory_symlink("other", root + "/linked-dir");
    fs::create_symlink("loop-b", root + "/loop-a");
    fs::create_symlink("loop-a", root + "/loop-b");

    struct Case {
        const char *what;
        std::string name;
        std::string target;  // empty: nothing can be written there
    } cases[] = {
        {"existing file", root + "/other/old.txt", root + "/other/old.txt"},
        {"link to an existing file", root + "/to-old", root + "/other/old.txt"},
        {"new name", root + "/fresh.txt", root + "/fresh.txt"},
        {"new name in a linked folder", root + "/linked-dir/fresh.txt", root + "/other/fresh.txt"},
        {"dangling relative link", root + "/to-new", root + "/other/new.txt"},
        {"dangling link through a link", root + "/to-to-new", root + "/other/new.txt"},
        {"dangling absolute link", root + "/to-abs", root + "/other/abs.txt"},
        {"dots inside the name", root + "/other/../other/./fresh.txt", root + "/other/fresh.txt"},
        {"loop of links", root + "/loop-a", ""},
        {"missing folder", root + "/missing/fresh.txt", ""},
        {"folder name with a slash", root + "/fresh/", ""},
        {"ends in a dot", root + "/missing/.", ""},
        {"ends in two dots", root + "/missing/..", ""},
        {"empty", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(glyphlib::real_target_of(c.name), c.target) << c.what;
}

TEST(OutputFile, ANewNameAppearsOnlyWhenFinishedWithTheModeOfANewFile)
{
    TempDir dir;
    const std::string name = dir.file("report.txt");
    glyphlib::output_file out;
    ASSERT_TRUE(out.open(name));
    ASSERT_TRUE(write_text(out, "complete\n"));
    EXPECT_FALSE(file_exists(name)) << "visible before it is complete";
    ASSERT_TRUE(out.finish());
    EXPECT_EQ(read_file(name), "complete\n");
    EXPECT_EQ(status_of(name).st_mode & 07777, 0666 & ~current_umask());
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.txt"});
}

TEST(OutputFile, DroppedOrFailedWritesLeaveTheEarlierFileOrNothing)
{
    enum class end { dropped, discarded, write_failed };
    for (const bool earlier : {false, true}) {
        for (const end how : {end::dropped, end::discarded, end::write_failed}) {
            SCOPED_TRACE(std::string(earlier ? "earlier file, " : "new name, ") +
                         (how == end::dropped ? "dropped" : how == end::discarded ? "discarded" : "write failed"));
            TempDir dir;
            const std::string name = dir.file("out.txt");
            const std::string old_text(3000, 'o');
            if (earlier) {
                ASSERT_TRUE(write_file(name, old_text));
            }
            {
                glyphlib::output_file out;
                ASSERT_TRUE(out.open(name));
                if (how == end::write_failed) {
                    // Every write beyond 1000 bytes fails: the new text never fits.
                    file_size_limit limit(1000);
                    ASSERT_TRUE(limit.active());
                    (void)write_text(out, std::string(5000, 'n'));
                    EXPECT_FALSE(out.finish());
                } else {
                    ASSERT_TRUE(write_text(out, std::string(5000, 'n')));
                    if (how == end::discarded)
                        out.discard();
                }
            }
            if (earlier) {
                EXPECT_EQ(read_file(name), old_text);
                EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.txt"});
            } else {
                EXPECT_TRUE(names_in(dir.path()).empty());
            }
        }
    }
}

TEST(OutputFile, AnExistingFileIsReplacedWholeKeepingItsMode)
{
    for (const mode_t mode : {0600, 0640, 0604, 0664, 0660}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string name = dir.file("report.txt");
        ASSERT_TRUE(write_file(name, std::string(10000, 'o')));
        ASSERT_EQ(::chmod(name.c_str(), mode), 0);
        glyphlib::output_file out;
        ASSERT_TRUE(out.open(name));
        ASSERT_TRUE(write_text(out, "short\n"));
        EXPECT_EQ(read_file(name), std::string(10000, 'o')) << "changed before it is complete";
        ASSERT_TRUE(out.finish());
        EXPECT_EQ(read_file(name), "short\n");
        EXPECT_EQ(status_of(name).st_mode & 07777, mode);
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.txt"});
    }
}

TEST(OutputFile, AReplacementKeepsTheOwnerAndGroupOfTheFile)
{
    if (!running_as_root())
        GTEST_SKIP() << "only the superuser can hand a file to another user";
    TempDir dir;
    const std::string name = dir.file("report.txt");
    ASSERT_TRUE(write_file(name, "old"));
    const unprivileged_user user = nobody();
    ASSERT_EQ(::chown(name.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
    glyphlib::output_file out;
    ASSERT_TRUE(out.open(name));
    ASSERT_TRUE(write_text(out, "new"));
    ASSERT_TRUE(out.finish());
    EXPECT_EQ(read_file(name), "new");
    const struct stat info = status_of(name);
    EXPECT_EQ(info.st_uid, user.uid);
    EXPECT_EQ(info.st_gid, user.gid);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(OutputFile, ALinkLeadsToItsTargetAndStaysALink)
{
    for (const bool target_exists : {true, false}) {
        SCOPED_TRACE(target_exists ? "existing target" : "new target");
        TempDir dir;
        fs::create_directories(dir.file("out"));
        fs::create_directories(dir.file("kept"));
        const std::string target = dir.file("kept/report.txt");
        if (target_exists) {
            ASSERT_TRUE(write_file(target, "old report"));
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        }
        const std::string link = dir.file("out/report.txt");
        fs::create_symlink("../kept/report.txt", link);
        glyphlib::output_file out;
        ASSERT_TRUE(out.open(link));
        ASSERT_TRUE(write_text(out, "new report"));
        ASSERT_TRUE(out.finish());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), "../kept/report.txt");
        EXPECT_EQ(read_file(target), "new report");
        EXPECT_EQ(status_of(target).st_mode & 07777, target_exists ? 0640 : 0666 & ~current_umask());
        EXPECT_EQ(names_in(dir.file("out")), std::set<std::string>{"report.txt"});
        EXPECT_EQ(names_in(dir.file("kept")), std::set<std::string>{"report.txt"});
    }
}

TEST(OutputFile, APipeIsWrittenDirectlyToItsReader)
{
    TempDir dir;
    fs::create_directories(dir.file("out"));
    const std::string name = dir.file("out/pipe");
    fifo_reader reader(name, dir.path());
    ASSERT_TRUE(reader.made());
    // More than a pipe holds, so the writer must wait for the reader on the way.
    const std::string text(300000, 'p');
    {
        glyphlib::output_file out;
        ASSERT_TRUE(out.open(name));
        ASSERT_TRUE(write_text(out, text));
        EXPECT_TRUE(out.finish());
    }
    EXPECT_EQ(reader.take(), text);
    struct stat info {};
    ASSERT_EQ(::lstat(name.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(names_in(dir.file("out")), std::set<std::string>{"pipe"});
}

TEST(OutputFile, AFileThatAppearsMeanwhileUnderANewNameIsNotReplaced)
{
    TempDir dir;
    const std::string name = dir.file("report.txt");
    glyphlib::output_file out;
    ASSERT_TRUE(out.open(name));
    ASSERT_TRUE(write_text(out, "ours"));
    ASSERT_TRUE(write_file(name, "someone else's"));
    EXPECT_FALSE(out.finish());
    EXPECT_EQ(read_file(name), "someone else's");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.txt"});
}

TEST(OutputFile, NamesThatLeadNowhereWritableAreNotOpened)
{
    TempDir dir;
    fs::create_directories(dir.file("folder"));
    ASSERT_TRUE(write_file(dir.file("folder/inside"), "x"));
    for (const std::string &name : {dir.file("folder"), dir.file("missing/report.txt"), dir.file("folder/"),
                                    dir.file("folder/inside/report.txt"), std::string()}) {
        glyphlib::output_file out;
        EXPECT_FALSE(out.open(name)) << name;
        EXPECT_FALSE(write_text(out, "x")) << name;
        EXPECT_FALSE(out.finish()) << name;
    }
    EXPECT_EQ(names_in(dir.file("folder")), std::set<std::string>{"inside"});
}

// Permission bits do not bind the superuser: these run as an unprivileged user.
TEST(OutputFile, AFileThatMayNotBeWrittenStaysAsItWas)
{
    TempDir dir;
    const std::string name = dir.file("report.txt");
    ASSERT_TRUE(write_file(name, "read only"));
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    run_unprivileged({dir.path()}, [&] {
        ASSERT_NE(::access(name.c_str(), W_OK), 0) << "the file is writable after all";
        glyphlib::output_file out;
        EXPECT_FALSE(out.open(name));
        EXPECT_EQ(read_file(name), "read only");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.txt"});
    });
}

TEST(OutputFile, AWritableFileInAClosedFolderIsWrittenInPlace)
{
    TempDir dir;
    fs::create_directories(dir.file("closed"));
    const std::string name = dir.file("closed/report.txt");
    ASSERT_TRUE(write_file(name, std::string(5000, 'o')));
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
    const ino_t inode = status_of(name).st_ino;
    run_unprivileged({dir.path()}, [&] {
        ASSERT_EQ(::chmod(dir.file("closed").c_str(), 0555), 0);
        ASSERT_NE(::access(dir.file("closed").c_str(), W_OK), 0) << "the folder takes new files after all";
        glyphlib::output_file out;
        ASSERT_TRUE(out.open(name));
        ASSERT_TRUE(write_text(out, "in place\n"));
        EXPECT_TRUE(out.finish());
        EXPECT_EQ(read_file(name), "in place\n");
        EXPECT_EQ(status_of(name).st_ino, inode);
        EXPECT_EQ(status_of(name).st_mode & 07777, 0640u);
        ::chmod(dir.file("closed").c_str(), 0755);
    });
}

// Neither signal a failed write can raise is left pending or blocked behind it.
void expect_no_signal_left()
{
    sigset_t pending;
    sigset_t mask;
    ASSERT_EQ(::sigpending(&pending), 0);
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &mask), 0);
    for (const int signal_number : {SIGPIPE, SIGXFSZ}) {
        EXPECT_NE(sigismember(&pending, signal_number), 1) << "pending: " << signal_number;
        EXPECT_NE(sigismember(&mask, signal_number), 1) << "blocked: " << signal_number;
    }
}

// `ln old new`: a second name of one file.
ino_t second_name(const std::string &name, const std::string &other)
{
    EXPECT_EQ(::link(name.c_str(), other.c_str()), 0) << std::strerror(errno);
    return status_of(name).st_ino;
}

// A write past a file size limit (`ulimit -f`) or into a pipe whose reader left raises a signal
// whose default action ends the process: here the write fails instead, the earlier file stays as it
// was under every name, and no temporary file is left.
TEST(OutputFile, WritesThatWouldEndTheProcessFailInstead)
{
    enum class kind { pipe_reader_leaves, limit_new_name, limit_earlier_file, limit_file_with_two_names };
    const struct {
        const char *what;
        kind how;
    } cases[] = {
        {"pipe whose reader leaves", kind::pipe_reader_leaves},
        {"size limit, new name", kind::limit_new_name},
        {"size limit, earlier file", kind::limit_earlier_file},
        {"size limit, file with two names", kind::limit_file_with_two_names},
    };
    constexpr rlim_t limit_bytes = 4000;
    const std::string earlier(3000, 'o');
    const std::string text(300000, 'n');
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir.file("out"));
        const std::string name = dir.file("out/report.txt");
        std::set<std::string> left;
        if (c.how == kind::limit_earlier_file || c.how == kind::limit_file_with_two_names) {
            ASSERT_TRUE(write_file(name, earlier));
            left.insert("report.txt");
        }
        if (c.how == kind::limit_file_with_two_names) {
            second_name(name, dir.file("out/other-name.txt"));
            left.insert("other-name.txt");
        }
        std::optional<leaving_pipe_reader> reader;
        if (c.how == kind::pipe_reader_leaves) {
            reader.emplace(name, 1000);
            ASSERT_TRUE(reader->made());
            left.insert("report.txt");
        }
        bool written = true;
        {
            signals_at_default fatal;
            raw_file_size_limit limit(c.how == kind::pipe_reader_leaves ? RLIM_INFINITY : limit_bytes);
            ASSERT_TRUE(limit.active());
            glyphlib::output_file out;
            ASSERT_TRUE(out.open(name));
            // The reader leaves after its first bytes; the pipe holds 64 KiB, the text more.
            written = write_text(out, text);
            written = out.finish() && written;
            EXPECT_FALSE(out.earlier_lost());
        }
        EXPECT_FALSE(written);
        expect_no_signal_left();
        EXPECT_EQ(names_in(dir.file("out")), left);
        if (reader) {
            EXPECT_EQ(reader->taken(), std::string(1000, 'n'));
        } else {
            for (const std::string &kept : left)
                EXPECT_EQ(read_file(dir.file("out/" + kept)), earlier) << kept;
        }
    }
}

// A rename would give the new content to one name and leave the other with the old file: a file with
// several names is written in place, and every name sees the new content.
TEST(OutputFile, AFileWithSeveralNamesIsWrittenInPlaceForEveryName)
{
    for (const size_t new_size : {size_t{10}, size_t{200000}}) {
        SCOPED_TRACE(new_size);
        TempDir dir;
        const std::string name = dir.file("r1.txt");
        ASSERT_TRUE(write_file(name, std::string(5000, 'o')));
        ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
        const ino_t inode = second_name(name, dir.file("r2.txt"));
        const std::string text(new_size, 'n');
        glyphlib::output_file out;
        ASSERT_TRUE(out.open(name));
        ASSERT_TRUE(write_text(out, text));
        EXPECT_EQ(read_file(name), std::string(5000, 'o')) << "changed before it is complete";
        ASSERT_TRUE(out.finish());
        for (const char *each : {"r1.txt", "r2.txt"}) {
            EXPECT_EQ(read_file(dir.file(each)), text) << each;
            EXPECT_EQ(status_of(dir.file(each)).st_ino, inode) << each;
            EXPECT_EQ(status_of(dir.file(each)).st_nlink, 2u) << each;
        }
        EXPECT_EQ(status_of(name).st_mode & 07777, 0640u);
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"r1.txt", "r2.txt"}));
    }
}

// Written in place, a new content past a file size limit is refused before the file is touched: the
// earlier content stays under every name, also where it is longer than the limit now allows, and also
// where the writer may write the file but not read it, so that it could not be written back.
TEST(OutputFile, AWriteInPlacePastTheSizeLimitLeavesTheFileUntouched)
{
    constexpr rlim_t limit_bytes = 4000;
    enum class place { second_name, closed_folder };
    const struct {
        const char *what;
        place where;
        size_t earlier_size;
        std::string new_text;
        bool readable;
        rlim_t limit;
    } cases[] = {
        {"two names, earlier fits", place::second_name, 3000, std::string(6000, 'n'), true, limit_bytes},
        {"two names, earlier past the limit too", place::second_name, 6000, std::string(8000, 'n'), true,
         limit_bytes},
        {"closed folder, earlier fits", place::closed_folder, 3000, std::string(6000, 'n'), true, limit_bytes},
        {"closed folder, earlier past the limit too", place::closed_folder, 6000, std::string(8000, 'n'), true,
         limit_bytes},
        {"new text the same as the earlier up to the limit", place::second_name, 6000,
         std::string(5000, 'o') + std::string(3000, 'n'), true, limit_bytes},
        {"new text the same as the earlier, shorter, past the limit", place::second_name, 6000,
         std::string(4500, 'o'), true, limit_bytes},
        {"unreadable, no byte allowed", place::second_name, 6000, std::string(8000, 'n'), false, 0},
        {"unreadable, earlier past the limit", place::second_name, 6000, std::string(8000, 'n'), false, limit_bytes},
        {"unreadable, earlier within the limit", place::second_name, 3000, std::string(8000, 'n'), false,
         limit_bytes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir.file("folder"));
        const std::string name = dir.file("folder/report.txt");
        const std::string earlier(c.earlier_size, 'o');
        ASSERT_TRUE(write_file(name, earlier));
        std::set<std::string> names{"report.txt"};
        if (c.where == place::second_name) {
            second_name(name, dir.file("folder/linked.txt"));
            names.insert("linked.txt");
        }
        const ino_t inode = status_of(name).st_ino;
        const auto attempt = [&] {
            if (c.where == place::closed_folder) {
                ASSERT_EQ(::chmod(dir.file("folder").c_str(), 0555), 0);
                ASSERT_NE(::access(dir.file("folder").c_str(), W_OK), 0) << "the folder takes new files after all";
            }
            if (!c.readable) {
                ASSERT_EQ(::chmod(name.c_str(), 0200), 0);
                ASSERT_NE(::access(name.c_str(), R_OK), 0) << "the file can be read after all";
            }
            bool finished = true;
            bool lost = false;
            {
                signals_at_default fatal;
                raw_file_size_limit limit(c.limit);
                ASSERT_TRUE(limit.active());
                glyphlib::output_file out;
                ASSERT_TRUE(out.open(name));
                ASSERT_TRUE(write_text(out, c.new_text));
                finished = out.finish();
                lost = out.earlier_lost();
            }
            EXPECT_FALSE(finished);
            EXPECT_FALSE(lost);
            expect_no_signal_left();
            ::chmod(dir.file("folder").c_str(), 0755);
        };
        if (c.where == place::closed_folder || !c.readable)
            run_unprivileged({dir.path()}, attempt);
        else
            attempt();
        ::chmod(name.c_str(), 0644);
        for (const std::string &each : names)
            EXPECT_EQ(read_file(dir.file("folder/" + each)), earlier) << each;
        EXPECT_EQ(status_of(name).st_ino, inode);
        EXPECT_EQ(names_in(dir.file("folder")), names);
    }
}

// A file written in place (here: one with a second name), whose earlier content is longer than, as long as, or
// shorter than the new one.
struct in_place_case {
    const char *what;
    std::string earlier;
    std::string text;
};

std::vector<in_place_case> in_place_cases()
{
    return {
        {"earlier longer", std::string(9000, 'o'), std::string(5000, 'n')},
        {"earlier as long", std::string(5000, 'o'), std::string(5000, 'n')},
        {"earlier shorter", std::string(3000, 'o'), std::string(7000, 'n')},
        {"earlier empty", std::string(), std::string(4000, 'n')},
    };
}

// The file with a second name, so that it is written in place; returns its path.
std::string file_with_two_names(const TempDir &dir, const std::string &content)
{
    const std::string name = dir.file("report.txt");
    EXPECT_TRUE(write_file(name, content));
    second_name(name, dir.file("linked.txt"));
    return name;
}

// Writing in place cannot be atomic, so its calls come in the order that leaves least to a kill: first the
// earlier content is cut, in one call; then the new content is written from the start, at offsets that follow
// on, and nothing comes after its last byte.
TEST(OutputFile, AWriteInPlaceCutsTheEarlierContentThenWritesTheNewOneFromTheStart)
{
    for (const in_place_case &c : in_place_cases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = file_with_two_names(dir, c.earlier);
        glyphlib::output_file out;
        ASSERT_TRUE(out.open(name));
        ASSERT_TRUE(write_text(out, c.text));
        arm(name);
        EXPECT_TRUE(out.finish());
        const std::vector<std::string> calls = faults.calls;
        disarm();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "cut 0");
        size_t next = 0;
        for (size_t i = 1; i < calls.size(); ++i) {
            size_t offset = 0;
            size_t size = 0;
            ASSERT_EQ(std::sscanf(calls[i].c_str(), "write %zu %zu", &offset, &size), 2) << calls[i];
            EXPECT_EQ(offset, next) << calls[i];
            next = offset + size;
        }
        EXPECT_EQ(next, c.text.size());
        EXPECT_EQ(read_file(name), c.text);
        EXPECT_EQ(read_file(dir.file("linked.txt")), c.text);
    }
}

// A process killed at any call of a write in place (before the call, or, for a write, half-way through it)
// leaves under every name the earlier content, the new one, or the new one's beginning: never the new content
// followed by the earlier one's tail, never bytes of both.
TEST(OutputFile, AWriteInPlaceKilledAnywhereLeavesTheEarlierContentOrABeginningOfTheNewOne)
{
    for (const in_place_case &c : in_place_cases()) {
        SCOPED_TRACE(c.what);
        for (long kill_at = 1;; ++kill_at) {
            SCOPED_TRACE("killed at call " + std::to_string(kill_at));
            ASSERT_LT(kill_at, 20) << "the write never ends";
            TempDir dir;
            const std::string name = file_with_two_names(dir, c.earlier);
            std::fflush(nullptr);
            const pid_t child = ::fork();
            if (child == 0) {
                glyphlib::output_file out;
                if (!out.open(name) || !write_text(out, c.text))
                    ::_exit(1);
                arm(name, {}, kill_at);
                ::_exit(out.finish() ? 0 : 2);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            const std::string left = read_file(name);
            EXPECT_EQ(read_file(dir.file("linked.txt")), left);
            if (WEXITSTATUS(status) == 0) {
                EXPECT_EQ(left, c.text);
                break;
            }
            ASSERT_EQ(WEXITSTATUS(status), killed_exit);
            const bool earlier = left == c.earlier;
            const bool beginning = left.size() <= c.text.size() && c.text.compare(0, left.size(), left) == 0;
            EXPECT_TRUE(earlier || beginning) << left.size() << " bytes left, starting with "
                                              << left.substr(0, 1) << " and ending with "
                                              << (left.empty() ? std::string() : left.substr(left.size() - 1));
        }
    }
}

// A write in place that fails (a full disk, an I/O error) gives the earlier content back under every name; a
// cut that fails leaves it untouched. The earlier content is lost only where it cannot be written back either, or
// where the writer may write the file but not read it, so that it was never kept (an empty one comes back by a
// cut all the same); and the writer says it is lost exactly when the file does not hold it.
TEST(OutputFile, AFailedWriteInPlaceGivesTheEarlierContentBack)
{
    const struct {
        const char *what;
        std::set<long> fail_at;
        int error;
        bool readable;
        bool keeps;  // the earlier content comes back, whatever it is
    } rows[] = {
        {"new content's write, full disk", {2}, ENOSPC, true, true},
        {"new content's write, I/O error", {2}, EIO, true, true},
        {"cut", {1}, EIO, true, true},
        {"new content's write and the write-back", {2, 3}, ENOSPC, true, false},
        {"new content's write and the cut after the write-back", {2, 4}, EIO, true, false},
        {"new content's write, unreadable file", {2}, ENOSPC, false, false},
    };
    for (const auto &row : rows) {
        for (const in_place_case &c : in_place_cases()) {
            SCOPED_TRACE(std::string(row.what) + ", " + c.what);
            TempDir dir;
            const std::string name = file_with_two_names(dir, c.earlier);
            bool lost = false;
            const auto attempt = [&] {
                if (!row.readable) {
                    ASSERT_EQ(::chmod(name.c_str(), 0200), 0);
                    ASSERT_NE(::access(name.c_str(), R_OK), 0) << "the file can be read after all";
                }
                glyphlib::output_file out;
                ASSERT_TRUE(out.open(name));
                ASSERT_TRUE(write_text(out, c.text));
                arm(name, row.fail_at);
                faults.fail_errno = row.error;
                EXPECT_FALSE(out.finish());
                disarm();
                lost = out.earlier_lost();
                if (!row.readable) {
                    EXPECT_EQ(lost, !c.earlier.empty());
                }
            };
            if (row.readable)
                attempt();
            else
                run_unprivileged({dir.path()}, attempt);
            ::chmod(name.c_str(), 0644);
            const std::string left = read_file(name);
            EXPECT_EQ(read_file(dir.file("linked.txt")), left);
            if (row.keeps) {
                EXPECT_EQ(left, c.earlier);
            }
            if (row.readable) {
                EXPECT_EQ(lost, left != c.earlier);
            } else {
                EXPECT_EQ(left == c.earlier, c.earlier.empty());
            }
        }
    }
}

// A close that fails after the bytes went out fails the write, however the file was written: a new name then
// never appears, a file replaced stays as it was, and a file written in place (whose earlier content the write
// changed, and which can no longer be written once closed) says that its earlier content is lost.
TEST(OutputFile, AWriteWhoseCloseFailsFails)
{
    enum class kind { new_name, replaced, in_place };
    const struct {
        const char *what;
        kind how;
    } rows[] = {
        {"new name", kind::new_name},
        {"file replaced", kind::replaced},
        {"file with two names, written in place", kind::in_place},
    };
    const std::string earlier(300, 'o');
    const std::string text(500, 'n');
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string name = dir.file("report.txt");
        if (row.how == kind::replaced) {
            ASSERT_TRUE(write_file(name, earlier));
        } else if (row.how == kind::in_place) {
            (void)file_with_two_names(dir, earlier);
        }
        const std::set<std::string> names_before = names_in(dir.path());
        glyphlib::output_file out;
        ASSERT_TRUE(out.open(name));
        ASSERT_TRUE(write_text(out, text));
        closes = close_faults{real(dir.path()), 0};
        EXPECT_FALSE(out.finish());
        const int failed = closes.failed;
        closes = close_faults{};
        EXPECT_GE(failed, 1) << "no close of the written file was met";
        EXPECT_EQ(names_in(dir.path()), names_before) << "a name appeared or a temporary file was left";
        EXPECT_EQ(out.earlier_lost(), row.how == kind::in_place);
        if (row.how == kind::replaced) {
            EXPECT_EQ(read_file(name), earlier);
        }
    }
}

// The bytes of a POSIX access ACL as the kernel keeps it in "system.posix_acl_access": owner rw-,
// the given user r--, group r--, mask r--, others ---.
std::vector<char> access_acl_for(uid_t user)
{
    constexpr uint32_t acl_version = 2;
    constexpr uint32_t undefined_id = 0xFFFFFFFFu;
    struct entry {
        uint16_t tag;
        uint16_t permissions;
        uint32_t id;
    };
    const entry entries[] = {{0x01, 6, undefined_id}, {0x02, 4, static_cast<uint32_t>(user)},
                             {0x04, 4, undefined_id}, {0x10, 4, undefined_id}, {0x20, 0, undefined_id}};
    std::vector<char> bytes(sizeof acl_version);
    std::memcpy(bytes.data(), &acl_version, sizeof acl_version);
    for (const entry &e : entries) {
        char raw[8];
        std::memcpy(raw, &e.tag, 2);
        std::memcpy(raw + 2, &e.permissions, 2);
        std::memcpy(raw + 4, &e.id, 4);
        bytes.insert(bytes.end(), raw, raw + sizeof raw);
    }
    return bytes;
}

std::vector<char> attribute_of(const std::string &path, const char *name)
{
    std::vector<char> value(4096);
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<size_t>(size));
    return value;
}

// A file that takes another's place carries that file's extended attributes: its user attributes and
// its access ACL, where the file system keeps them. Both the output files and the font files' write-back
// replace files so.
TEST(OutputFile, AReplacedFileKeepsItsExtendedAttributes)
{
    const std::string note = "kept across saves";
    for (const bool font : {false, true}) {
        SCOPED_TRACE(font ? "font written back" : "output file");
        TempDir dir;
        const std::string name = dir.file("file.txt");
        ASSERT_TRUE(write_file(name, "earlier"));
        if (::setxattr(name.c_str(), "user.zen.note", note.data(), note.size(), 0) != 0)
            GTEST_SKIP() << "the temporary folder keeps no user attributes: " << std::strerror(errno);
        const std::vector<char> acl = access_acl_for(nobody().uid);
        const bool with_acl = ::setxattr(name.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
        const mode_t mode = status_of(name).st_mode & 07777;
        if (font) {
            const std::string real = glyphlib::real_path_of(name);
            std::unique_ptr<std::FILE, glyphlib::stdio_closer> original(std::fopen(name.c_str(), "rb"));
            ASSERT_NE(original, nullptr);
            glyphlib::file_replacement replacement;
            ASSERT_TRUE(replacement.begin(real, original.get()));
            ASSERT_GE(std::fputs("new", replacement.file()), 0);
            ASSERT_EQ(replacement.commit(), glyphlib::file_replacement::result::done);
            original.reset(replacement.release());
        } else {
            glyphlib::output_file out;
            ASSERT_TRUE(out.open(name));
            ASSERT_TRUE(write_text(out, "new"));
            ASSERT_TRUE(out.finish());
        }
        EXPECT_EQ(read_file(name), "new");
        const std::vector<char> kept = attribute_of(name, "user.zen.note");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), note);
        if (with_acl) {
            EXPECT_EQ(attribute_of(name, "system.posix_acl_access"), acl);
        }
        EXPECT_EQ(status_of(name).st_mode & 07777, mode);
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"file.txt"});
    }
}

} // namespace
