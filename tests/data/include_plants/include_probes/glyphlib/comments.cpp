/* a */ #if /* b */ __has_include /* c */ ( /* d */ "engine/report_writer.h" /* e */ ) // f
#endif
