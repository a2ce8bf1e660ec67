/* the secret */ #include "glyphlib/internal/secret.h"
