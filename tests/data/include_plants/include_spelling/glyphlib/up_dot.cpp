#include "./engine/t1_status.h"
