/* one; two */ #include "glyphlib/internal/secret.h"
