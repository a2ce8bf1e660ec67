#include "t1_status.h"
