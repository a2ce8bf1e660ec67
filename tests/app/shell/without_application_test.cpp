// The message service when the running application object is not the program's own: messages still reach
// the standard output, and the level and sink entry points do nothing.
#include <QApplication>

#include <gtest/gtest.h>

#include <string>

#include "app/qkvtapplication.h"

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
