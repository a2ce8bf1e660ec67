#include \
"high/h.h"
