// Type 1 charstring decoder (being written).
#include "t1_charstring.h"

int16_t t1_allocate_hints(t1_hint_output &, int32_t) { return t1_status_hint_alloc; }
int t1_init_char_header(t1_char_header &header)
{
    header.values.fill(0);
    return 0;
}
int16_t t1_run_charstring(int32_t, t1_char_header &, t1_font &, int, int, const std::vector<t1_subr_stems> &,
                          t1_hint_output &, int32_t)
{
    return t1_status_no_entry;
}
int16_t t1_charstring_op(int32_t, int32_t, t1_operands &, t1_cursor &, t1_char_header &, t1_font &, int, int,
                         const std::vector<t1_subr_stems> &, t1_hint_output &)
{
    return t1_status_unknown_op;
}
void t1_clear_args(t1_operands &operands)
{
    for (int i = 0; i < 6; ++i) operands[i] = 0;
}
