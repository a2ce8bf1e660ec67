#include "tests/support/helper.h"
