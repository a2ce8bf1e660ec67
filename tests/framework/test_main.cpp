// Test entry for the framework pieces: a plain QApplication is all they need.
#include <QApplication>

#include "tests/support/qt_test_main.h"

int main(int argc, char **argv)
{
    return run_qt_tests<QApplication>(argc, argv);
}
