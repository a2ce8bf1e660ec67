// Helpers shared by the engine tests.
#include "engine_test_support.h"
