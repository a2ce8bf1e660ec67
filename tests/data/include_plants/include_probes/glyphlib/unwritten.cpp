#if __has_include("engine/not_written_yet.h")
#endif
