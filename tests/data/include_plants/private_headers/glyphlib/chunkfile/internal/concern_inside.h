#include "glyphlib/chunkfile/internal/hidden.h"
