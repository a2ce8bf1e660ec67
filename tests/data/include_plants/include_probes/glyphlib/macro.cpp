// Probes for a header whose path reaches __has_include through a macro.
#define ZEN_PROBED "engine/report_writer.h"
#if __has_include(ZEN_PROBED)
#endif
