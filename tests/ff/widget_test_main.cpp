// Test entry for the node model's widget parts: a widget application on the offscreen platform;
// messages go to the standard output, where the tests read them.
#include <QApplication>

#include <cstdlib>
#include <ctime>

#include "tests/app/qt_test_main.h"

int main(int argc, char **argv)
{
    qputenv("TZ", "UTC");
    tzset();
    return run_qt_tests<QApplication>(argc, argv);
}
