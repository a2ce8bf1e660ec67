#inc\
lude "t1_status.h"
