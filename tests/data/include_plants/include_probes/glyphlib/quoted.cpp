#if __has_include("engine/report_writer.h")
#endif
