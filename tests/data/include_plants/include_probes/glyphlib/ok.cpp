#if __has_include(<version>)
#include <version>
#endif
#if defined(__has_include) && __has_include("glyphlib/own.h") && __has_include(<glyphlib/internal/secret.h>)
#include "glyphlib/own.h"
#endif
// #if __has_include("engine/report_writer.h") was dropped
/* #if __has_include("engine/report_writer.h") */
const char *ok_text = "__has_include(\"engine/report_writer.h\")";
