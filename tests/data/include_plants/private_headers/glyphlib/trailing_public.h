#include "glyphlib/internal/secret.h" // why
