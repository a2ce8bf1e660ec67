# /* the status */ include "t1_status.h"
