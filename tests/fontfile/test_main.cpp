// Test entry for the font-file classes: a GUI application, since the outlines paint and measure text.
#include <QGuiApplication>

#include "tests/support/qt_test_main.h"

int main(int argc, char **argv)
{
    return run_qt_tests<QGuiApplication>(argc, argv);
}
