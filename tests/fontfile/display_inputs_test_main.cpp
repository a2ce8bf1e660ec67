// Test entry for the inputs of a glyph display's paint: a widget application on offscreen screens of
// the device-pixel ratio that ZEN_DISPLAY_RATIO names (1 when unset), with a second screen of
// another ratio to move a window to. Both screens have a resolution of 120 dots per inch, so that
// texts change size when the application falls back to 96. The screens are written into a
// configuration file of the offscreen platform before the application starts.
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/qt_test_main.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const QByteArray ratio = qEnvironmentVariableIsEmpty("ZEN_DISPLAY_RATIO") ? QByteArray("1")
                                                                             : qgetenv("ZEN_DISPLAY_RATIO");
    // The second screen: a whole ratio beside a fractional one, a fractional one beside a whole one.
    const QByteArray other = ratio.toDouble() == 1.0 ? QByteArray("1.25") : QByteArray("2");
    QTemporaryDir directory;
    if (!directory.isValid())
        return EXIT_FAILURE;
    const QString path = directory.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return EXIT_FAILURE;
    file.write("{\"screens\": [{\"name\": \"first\", \"x\": 0, \"y\": 0, \"width\": 1200, \"height\": 900, "
               "\"logicalDpi\": 120, \"logicalBaseDpi\": 120, \"dpr\": "
               + ratio
               + "}, {\"name\": \"second\", \"x\": 1200, \"y\": 0, \"width\": 1200, \"height\": 900, "
                 "\"logicalDpi\": 120, \"logicalBaseDpi\": 120, \"dpr\": "
               + other + "}]}\n");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    return run_qt_tests<QApplication>(argc, argv);
}
