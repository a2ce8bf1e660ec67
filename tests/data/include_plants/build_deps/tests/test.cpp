/*
 * Includes three headers and supplies a main that reports success.
 */
#include "high/h.h"
#include "high/part/p.h"
#include "tests/support/x.h"
int main() { return 0; }
