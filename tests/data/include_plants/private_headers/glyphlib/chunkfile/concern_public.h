#include "internal/hidden.h"
