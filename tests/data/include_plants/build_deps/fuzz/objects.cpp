#include "high/h.h"
