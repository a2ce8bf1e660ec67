// Test entry for the framework pieces: one QApplication with the program's names and a settings
// directory of its own, so that parallel test processes never share a settings file.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Must be in place before the first settings call creates the store.
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return EXIT_FAILURE;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("HVN"));
    QCoreApplication::setApplicationName(QStringLiteral("Zendiffo Orvo"));
    return RUN_ALL_TESTS();
}
