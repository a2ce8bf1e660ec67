%:include "high/h.h"
