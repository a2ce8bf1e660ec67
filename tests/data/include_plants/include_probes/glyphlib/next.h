#if __has_include_next(<engine/report_writer.h>)
#endif
