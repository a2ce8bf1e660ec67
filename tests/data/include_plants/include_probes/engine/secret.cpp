#if __has_include("glyphlib/internal/secret.h")
#endif
