// Test entry for the shell classes that need the program's own application object: one QKVTApplication with
// the program's names and a settings directory of its own.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include "qkvtapplication.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir configHome;
    if (!configHome.isValid())
        return EXIT_FAILURE;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());

    QKVTApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("HVN"));
    QCoreApplication::setApplicationName(QStringLiteral("Zendiffo Orvo"));
    return RUN_ALL_TESTS();
}
