#include "../glyphlib/fixture.h"
