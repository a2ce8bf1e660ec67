#include "opentype/otf_font.h"
