// Digitization and hint matching (being written).
#include "digitization_match.h"

int t1_transform_points(t1_point *, double, double, double, double, double, double, int16_t) { return 0; }
void t1_glyph_points(const t1_point *, const t1_font &, const t1_char_header &, int32_t, int32_t &count, int16_t *,
                     float *, float *, float &, int16_t &overflow)
{
    count = 0;
    overflow = 1;
}
int MarkIgnoredDigs(int, int32_t, const int16_t *, const float *, const float *, int16_t *, int16_t *, int32_t)
{
    return 0;
}
int32_t MatchDigs(int32_t, const int16_t *, const float *, const float *, const int16_t *, uint8_t *, int32_t,
                  const int16_t *, const float *, const float *, const int16_t *)
{
    return 0;
}
int HintOrder(const int32_t *, const int32_t *) { return 0; }
int SortHints(int32_t &, int32_t *, int32_t *, int32_t *) { return 1; }
int32_t MatchHints(int32_t, const int32_t *, const int32_t *, const int32_t *, uint8_t *, int32_t, const int32_t *,
                   const int32_t *, const int32_t *)
{
    return 0;
}
