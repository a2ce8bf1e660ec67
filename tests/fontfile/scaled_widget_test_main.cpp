// Test entry for the glyph display on a screen scaled by 2: the scale factor is set before the
// widget application starts, so the tests see it however they are run.
#include <QApplication>

#include "tests/support/qt_test_main.h"

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    return run_qt_tests<QApplication>(argc, argv);
}
