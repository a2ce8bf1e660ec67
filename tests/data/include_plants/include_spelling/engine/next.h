#include_next "t1_status.h"
