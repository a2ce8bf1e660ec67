#include "t1_status.h" // the status
