#include_next <glyphlib/internal/secret.h>
