/* one; two */ #include "t1_status.h"
