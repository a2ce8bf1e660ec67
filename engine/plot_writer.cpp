// Plot file writers (being written).
#include "plot_writer.h"

int ps_open(FILE *) { return 0; }
int ps_path(FILE *, const int16_t *, const float *, const float *, int32_t) { return 0; }
int ps_marks(FILE *, const int16_t *, const float *, const float *, int32_t, const int16_t *) { return 0; }
int ps_close(FILE **, int32_t) { return 0; }
int svg_open(FILE *) { return 0; }
int svg_path(FILE *, const int16_t *, const float *, const float *, int32_t, const char *) { return 0; }
int svg_marks(FILE *, const int16_t *, const float *, const float *, int32_t, const int16_t *, const char *)
{
    return 0;
}
int svg_close(FILE **) { return 0; }
