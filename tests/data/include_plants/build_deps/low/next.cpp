#include "low/next.h"
