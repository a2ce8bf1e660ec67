/* Hands on a header probe as a macro, evaluated where an #if expands it. */
#define ZEN_HAS_REPORT __has_include("engine/report_writer.h")
