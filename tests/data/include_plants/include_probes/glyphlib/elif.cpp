#if 0
#elif defined(__has_include) && __has_include(<version>) && __has_include("engine/report_writer.h")
#endif
