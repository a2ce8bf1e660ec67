#include "low/copied.h"
