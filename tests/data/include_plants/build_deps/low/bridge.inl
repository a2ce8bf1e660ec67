// Included only from above, so its includes are read from its text.
#include "high/h.h"
