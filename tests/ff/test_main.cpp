// Test entry for the node model: a plain core application, so that messages go to the standard
// output where the tests read them; local time is UTC for the date forms.
#include <QCoreApplication>

#include <cstdlib>
#include <ctime>

#include "tests/support/qt_test_main.h"

int main(int argc, char **argv)
{
    qputenv("TZ", "UTC");
    tzset();
    return run_qt_tests<QCoreApplication>(argc, argv);
}
