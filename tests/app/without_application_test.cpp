// The message service when the running application object is not the program's own: messages still reach
// the standard output, and the level and sink entry points do nothing.
#include <QApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "framework/qkvtapplication.h"

namespace {

TEST(WithoutApplication, MessageGoesToStandardOutputWithOneLineFeed)
{
    ::testing::internal::CaptureStdout();
    QKVTApplication::message(QStringLiteral("[NOTE] plain \u00e4"), true);
    QKVTApplication::message(QStringLiteral("no break"), false);
    QKVTApplication::messageFromChars("from chars\n", 1);
    QKVTApplication::messageCallback(nullptr, "callback\n");
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("[NOTE] plain \u00e4\nno breakfrom chars\ncallback\n"));
}

// Standard output on a pipe: a text without line break is held back by neither full nor line
// buffering, so only a flush after the message lets it through at once.
TEST(WithoutApplication, MessageReachesAPipeOnStandardOutputAtOnce)
{
    std::fflush(stdout);
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(ends[1], STDOUT_FILENO), 0);

    QKVTApplication::message(QStringLiteral("[NOTE] no line break"), false);
    char chunk[64] = {};
    const ssize_t got = ::read(ends[0], chunk, sizeof chunk - 1);

    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(ends[1]);
    ::close(ends[0]);
    EXPECT_EQ(std::string(chunk, got > 0 ? static_cast<size_t>(got) : 0), "[NOTE] no line break");
}

TEST(WithoutApplication, LevelAndSinkEntryPointsDoNothing)
{
    QKVTApplication::hideGuiMessages();
    QKVTApplication::reopenLogs();
    QKVTApplication::showGuiMessages();
    EXPECT_EQ(QKVTApplication::nodeClipboard(), nullptr);
    ::testing::internal::CaptureStdout();
    QKVTApplication::message(QStringLiteral("still printed"), true);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "still printed\n");
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
