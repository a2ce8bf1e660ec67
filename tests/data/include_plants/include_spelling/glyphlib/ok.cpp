#include "glyphlib/buffer/char_buffer.h"
#include <vector>
// #include "../engine/t1_status.h" was dropped
/* #include "../engine/t1_status.h" */
