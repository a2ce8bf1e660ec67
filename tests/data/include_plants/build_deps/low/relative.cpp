#include "../high/h.h"
