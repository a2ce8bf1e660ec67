// Test entry for the node model's selection and nested-array tests: a core application is enough.
#include <QCoreApplication>

#include "tests/support/qt_test_main.h"

int main(int argc, char **argv)
{
    return run_qt_tests<QCoreApplication>(argc, argv);
}
