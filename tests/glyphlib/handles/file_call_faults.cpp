// The replaced file-changing calls of the save fault tests: each counts itself and fails or kills the
// process when its turn comes; otherwise it forwards to the C library's own.
#include "tests/glyphlib/handles/file_call_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Fault g_fault = Fault::none;
long g_at = 0;
long g_calls = 0;
int g_errno = EIO;
bool g_fail_folder_sync = false;
bool g_kill_at_temporary_unlink = false;

namespace {

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// True when the call must fail; never returns when the child is to die here.
bool fault_here(FILE *file = nullptr)
{
    if (g_fault == Fault::none || file == stdout || file == stderr)
        return false;
    if (++g_calls != g_at)
        return false;
    if (g_fault == Fault::kill) {
        // Dies with what the earlier calls handed to the system, as a killed process leaves it.
        _exit(kKilledExit);
    }
    errno = g_errno;
    return true;
}

} // namespace

extern "C" size_t fwrite(const void *bytes, size_t size, size_t count, FILE *file)
{
    static auto f = real<size_t (*)(const void *, size_t, size_t, FILE *)>("fwrite");
    if (fault_here(file))
        return 0;
    return f(bytes, size, count, file);
}

extern "C" int fflush(FILE *file)
{
    static auto f = real<int (*)(FILE *)>("fflush");
    if (file != nullptr && fault_here(file))
        return EOF;
    return f(file);
}

// Syncing decides what survives a power cut, not what a failed call or a killed process leaves;
// the real one is skipped for speed.
extern "C" int fsync(int fd)
{
    struct stat info {};
    if (g_fail_folder_sync && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    return fault_here() ? -1 : 0;
}

extern "C" int rename(const char *from, const char *to)
{
    static auto f = real<int (*)(const char *, const char *)>("rename");
    if (fault_here())
        return -1;
    return f(from, to);
}

extern "C" int unlink(const char *name)
{
    static auto f = real<int (*)(const char *)>("unlink");
    if (g_kill_at_temporary_unlink && std::strstr(name, ".zen-tmp-") != nullptr)
        _exit(kKilledExit);
    return f(name);
}

extern "C" int link(const char *from, const char *to)
{
    static auto f = real<int (*)(const char *, const char *)>("link");
    if (fault_here())
        return -1;
    return f(from, to);
}

extern "C" int mkostemp(char *name, int flags)
{
    static auto f = real<int (*)(char *, int)>("mkostemp");
    if (fault_here())
        return -1;
    return f(name, flags);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    static auto f = real<int (*)(int, mode_t)>("fchmod");
    if (fault_here())
        return -1;
    return f(fd, mode);
}
