#include "high/claimed.h"
