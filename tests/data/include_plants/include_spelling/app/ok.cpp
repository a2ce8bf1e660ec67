#include "app/framework/clipboard.h"
#include "engine/t1diff.h"
