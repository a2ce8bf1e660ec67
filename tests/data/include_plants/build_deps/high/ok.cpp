#include "high/h.h"
#include "low/l.h"
#include "high/generated.h"
