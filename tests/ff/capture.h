// Reads what a piece of code writes to the standard output and error streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

struct Captured {
    std::string out;
    std::string err;
};

template <class Action>
Captured capture_output(Action action)
{
    std::fflush(stdout);
    std::fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    action();
    std::fflush(stdout);
    std::fflush(stderr);
    Captured captured;
    captured.err = testing::internal::GetCapturedStderr();
    captured.out = testing::internal::GetCapturedStdout();
    return captured;
}
