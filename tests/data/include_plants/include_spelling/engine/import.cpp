#import "t1_status.h"
