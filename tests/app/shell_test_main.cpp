// Test entry for the shell classes that need the program's own application object.
#include "tests/support/qt_test_main.h"
#include "framework/qkvtapplication.h"

int main(int argc, char **argv)
{
    return run_qt_tests<QKVTApplication>(argc, argv);
}
