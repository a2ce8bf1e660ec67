// Watches every fopen and open of the process while a fuzzed comparison runs: a write-open of
// anything but the report, its temporary file, or a file directly inside the plot directory aborts,
// so that a font whose character names climb out of the plot directory is caught at the open,
// wherever it would have landed. Include in exactly one translation unit of an executable (it
// defines fopen, fopen64, open and open64).
#pragma once

#include "fuzz/fuzz_harness.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zen_fuzz {

using fopen_function = FILE *(*)(const char *, const char *);

inline fopen_function next_fopen(const char *name)
{
    return reinterpret_cast<fopen_function>(dlsym(RTLD_NEXT, name));
}

// The process's arguments, read once before any run (a crash handler is no place to read them).
inline std::vector<std::string> command_line()
{
    std::vector<std::string> args;
    if (FILE *f = std::fopen("/proc/self/cmdline", "rb")) {
        std::string arg;
        for (int c; (c = std::fgetc(f)) != EOF;) {
            if (c == '\0') {
                args.push_back(arg);
                arg.clear();
            } else {
                arg += static_cast<char>(c);
            }
        }
        std::fclose(f);
    }
    return args;
}
inline const std::vector<std::string> process_arguments = command_line();

// libFuzzer writes its crash, leak and timeout inputs from inside the failing run: those files
// (behind -artifact_prefix, or -exact_artifact_path, or a bare name in the working directory) are
// its own, never the engine's, which opens only absolute paths under the run directory.
inline bool fuzzer_artifact(const char *path)
{
    const std::vector<std::string> &flags = process_arguments;
    std::string_view p(path);
    bool prefixed = false;
    for (const std::string &flag : flags) {
        for (std::string_view name : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (flag.compare(0, name.size(), name) != 0)
                continue;
            std::string_view value = std::string_view(flag).substr(name.size());
            bool exact = name == "-exact_artifact_path=";
            if (exact ? p == value : (!value.empty() && p.substr(0, value.size()) == value))
                return true;
            prefixed = prefixed || !exact;
        }
    }
    return !prefixed && p.find('/') == std::string_view::npos;
}

inline FILE *guarded_fopen(const char *which, fopen_function &real, const char *path, const char *mode)
{
    if (opens_for_writing(mode) && !write_allowed(path) && !fuzzer_artifact(path))
        fail(std::string("write outside the report and plot paths: ") + (path != nullptr ? path : "(null)"));
    if (real == nullptr)
        real = next_fopen(which);
    return real(path, mode);
}

// The output files of the engine are opened with open(): flags that write, create or truncate.
using open_function = int (*)(const char *, int, ...);

inline bool open_flags_write(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

inline int guarded_open(const char *which, open_function &real, const char *path, int flags, mode_t mode)
{
    if (open_flags_write(flags) && !write_allowed(path) && !fuzzer_artifact(path))
        fail(std::string("write outside the report and plot paths: ") + (path != nullptr ? path : "(null)"));
    if (real == nullptr)
        real = reinterpret_cast<open_function>(dlsym(RTLD_NEXT, which));
    return real(path, flags, mode);
}

// The mode argument exists only for flags that create a file.
inline mode_t open_mode(int flags, va_list args)
{
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        return static_cast<mode_t>(va_arg(args, unsigned int));
    return 0;
}

}  // namespace zen_fuzz

extern "C" int open(const char *path, int flags, ...)
{
    static zen_fuzz::open_function real = nullptr;
    va_list args;
    va_start(args, flags);
    const mode_t mode = zen_fuzz::open_mode(flags, args);
    va_end(args);
    return zen_fuzz::guarded_open("open", real, path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    static zen_fuzz::open_function real = nullptr;
    va_list args;
    va_start(args, flags);
    const mode_t mode = zen_fuzz::open_mode(flags, args);
    va_end(args);
    return zen_fuzz::guarded_open("open64", real, path, flags, mode);
}

extern "C" FILE *fopen(const char *path, const char *mode)
{
    static zen_fuzz::fopen_function real = nullptr;
    return zen_fuzz::guarded_fopen("fopen", real, path, mode);
}

extern "C" FILE *fopen64(const char *path, const char *mode)
{
    static zen_fuzz::fopen_function real = nullptr;
    return zen_fuzz::guarded_fopen("fopen64", real, path, mode);
}
