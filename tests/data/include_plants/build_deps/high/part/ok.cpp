#include "high/part/p.h"
#include "low/l.h"
