// The settings object is written and released while the application object goes down, and the slot is
// reset, so a later application (or a late helper call) never meets a dangling pointer.
#include "framework/settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<QCoreApplication> startApplication()
{
    static int argc = 1;
    static char name[] = "settings_exit_test";
    static char *argv[] = {name, nullptr};
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("HVN"));
    QCoreApplication::setApplicationName(QStringLiteral("Zendiffo Orvo"));
    return app;
}

} // namespace

TEST(SettingsStoreAtExit, IsWrittenReleasedAndResetWhenTheApplicationEnds)
{
    QTemporaryDir configHome;
    ASSERT_TRUE(configHome.isValid());
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    const QString file = configHome.path() + QStringLiteral("/HVN/Zendiffo Orvo.conf");

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        auto app = startApplication();
        settingsSetValue(&settingsStore, QStringLiteral("/directory/text"), QStringLiteral("/run/%1").arg(run));
        ASSERT_NE(settingsStore, nullptr);
        app.reset();
        EXPECT_EQ(settingsStore, nullptr);

        // What the released store wrote is in the file.
        QSettings check(file, QSettings::IniFormat);
        EXPECT_EQ(check.value(QStringLiteral("directory/text")).toString(), QStringLiteral("/run/%1").arg(run));
    }
}
