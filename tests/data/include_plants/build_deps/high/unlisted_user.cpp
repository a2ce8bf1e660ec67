#include "low/unlisted.h"
