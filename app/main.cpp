// The program's entry: everything it sets up is in the start-up routine.
#include "app/t1diffstartup.h"

int main(int argc, char **argv)
{
    return runT1diff(argc, argv);
}
