#if __has_include("engine/report_writer.h") && __has_include("glyphlib/internal/secret.h")
#include "engine/report_writer.h"
#endif
