// Test entry for the glyph display widgets: a widget application on the offscreen platform.
#include <QApplication>

#include "tests/support/qt_test_main.h"

int main(int argc, char **argv)
{
    return run_qt_tests<QApplication>(argc, argv);
}
