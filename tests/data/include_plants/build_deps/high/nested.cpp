#include "high/part/p.h"
