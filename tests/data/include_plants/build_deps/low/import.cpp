#import "high/h.h"
