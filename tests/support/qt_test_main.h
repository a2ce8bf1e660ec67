// Shared body of the Qt test entries: the offscreen platform, a settings directory of the process's
// own (parallel test processes never share a settings file) and the program's names, under the
// application class the tests need.
#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

template <class Application>
int run_qt_tests(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Must be in place before the first settings call creates the store.
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return EXIT_FAILURE;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());

    Application application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("HVN"));
    QCoreApplication::setApplicationName(QStringLiteral("Zendiffo Orvo"));
    return RUN_ALL_TESTS();
}
