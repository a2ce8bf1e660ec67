// Included only from above, so no object of low reads it but the header's own.
#pragma once
#include "high/h.h"
