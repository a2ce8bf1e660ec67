#if __has_inc\
lude("engine/report_\
writer.h")
#endif
