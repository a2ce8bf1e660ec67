#include "../../glyphlib/internal/secret.h"
