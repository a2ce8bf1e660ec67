#include "low/alias.h"
