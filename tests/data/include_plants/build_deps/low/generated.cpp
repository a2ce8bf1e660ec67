#include "high/generated.h"
