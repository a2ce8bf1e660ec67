// Includes its header through a macro, so the directive shows no path.
#define HEADER "high/h.h"
#include HEADER
