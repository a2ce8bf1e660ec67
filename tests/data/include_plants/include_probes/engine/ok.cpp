#if __has_include("glyphlib/own.h") && __has_include("engine/report_writer.h")
#include "glyphlib/own.h"
#endif
