// Watches every fopen of the process while a fuzzed comparison runs: a write-open of anything but
// the report or a file directly inside the plot directory aborts, so that a font whose character
// names climb out of the plot directory is caught at the open, wherever it would have landed.
// Include in exactly one translation unit of an executable (it defines fopen and fopen64).
#pragma once

#include "fuzz_harness.h"

#include <dlfcn.h>

#include <cstdio>

namespace zen_fuzz {

using fopen_function = FILE *(*)(const char *, const char *);

inline fopen_function next_fopen(const char *name)
{
    return reinterpret_cast<fopen_function>(dlsym(RTLD_NEXT, name));
}

inline FILE *guarded_fopen(const char *which, fopen_function &real, const char *path, const char *mode)
{
    if (opens_for_writing(mode) && !write_allowed(path))
        fail(std::string("write outside the report and plot paths: ") + (path != nullptr ? path : "(null)"));
    if (real == nullptr)
        real = next_fopen(which);
    return real(path, mode);
}

}  // namespace zen_fuzz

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
