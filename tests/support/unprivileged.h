// Test code run as a user without special rights. Permission bits do not bind the superuser, so
// when the tests run as root (as CI does) such code runs in a child process that has dropped to the
// user "nobody", with the test's directories handed over to that user; otherwise it runs in place.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zen_test {

struct unprivileged_user {
    uid_t uid;
    gid_t gid;
};

// "nobody", or its usual ids where the user database lacks it.
inline unprivileged_user nobody()
{
    constexpr uid_t nobody_id = 65534;
    if (const passwd *pw = ::getpwnam("nobody"))
        return {pw->pw_uid, pw->pw_gid};
    return {nobody_id, nobody_id};
}

inline bool running_as_root()
{
    return ::geteuid() == 0;
}

// Gives a file, or a directory with everything in it, to the user.
inline bool hand_over(const std::string &path, unprivileged_user user)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || ::lchown(path.c_str(), user.uid, user.gid) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return true;
    std::vector<std::string> names;
    if (DIR *d = ::opendir(path.c_str())) {
        while (const dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(d);
    }
    for (const std::string &name : names) {
        if (!hand_over(path + "/" + name, user))
            return false;
    }
    return true;
}

// Runs body as an unprivileged user; the directories it works in are handed over first when the
// tests run as root. A failure inside the child is printed there and fails the test here.
inline void run_unprivileged(const std::vector<std::string> &directories, const std::function<void()> &body)
{
    if (!running_as_root()) {
        body();
        return;
    }
    const unprivileged_user user = nobody();
    for (const std::string &dir : directories)
        ASSERT_TRUE(hand_over(dir, user)) << "cannot hand " << dir << " to uid " << user.uid;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        int code = 0;
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
            std::fprintf(stderr, "cannot drop to uid %u\n", static_cast<unsigned>(user.uid));
            code = 2;
        } else {
            for (const std::string &dir : directories) {
                if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0)
                    ADD_FAILURE() << dir << " cannot be reached by uid " << user.uid << " (a parent is closed)";
            }
            try {
                if (!::testing::Test::HasFailure())
                    body();
                code = ::testing::Test::HasFailure() ? 1 : 0;
            } catch (...) {
                code = 3;
            }
        }
        std::fflush(stdout);
        std::fflush(stderr);
        // No exit handlers: the test runner's state and the leak checks belong to the parent.
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as uid " << user.uid << " failed (its messages stand above)";
}

} // namespace zen_test
