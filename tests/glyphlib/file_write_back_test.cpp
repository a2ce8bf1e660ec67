// Output files a user names: where a name leads (links, new names, loops), a regular file replaced
// only when complete and keeping its mode, owner and group, a pipe written directly, and every way a
// write can fail leaving the earlier file as it was.
#include "glyphlib/file_write_back.h"

#include "tests/support/output_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

using namespace zen_test;
namespace fs = std::filesystem;

namespace {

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
    return out.file() != nullptr && std::fwrite(text.data(), 1, text.size(), out.file()) == text.size();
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
                    ASSERT_EQ(std::fflush(out.file()), 0);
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
        ASSERT_EQ(std::fflush(out.file()), 0);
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
        EXPECT_EQ(out.file(), nullptr) << name;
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

} // namespace
