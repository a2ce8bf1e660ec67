// Character header exchange and the blank-padded text fields.
#include "glyphlib/buffer/char_header.h"

#include <cstring>

#include "glyphlib/buffer/internal/buffer_internal.h"
#include "glyphlib/numeric.h"

// Moves a character's header values between the buffer's float array and the caller's plain
// numbers, and converts text to and from blank-padded fields. Two local tables pair each caller
// pointer with its header slot, so one loop per number type serves both reading and writing. The
// slots must exist before they are touched, hence the allocation first; if it fails, its status is
// returned and no value has moved. The two text functions work on the caller's memory alone.
int rwb_char_header(rwb_buffer *buffer, int mode, int *kvt_number, int *kvt_next, int *char_type, int *num_digs,
                    double *twidth, double *lsb, double *cwidth, double *rsb, double *xmin, double *xmax, double *ymin,
                    double *ymax, int *unit)
{
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    std::vector<float> &h = buffer->header;
    struct IntField {
        int *value;
        int index;
        bool all_only;
    };
    struct RealField {
        double *value;
        int index;
    };
    const IntField ints[] = {{kvt_number, RWB_H_KVTNUMBER, true},
                             {kvt_next, RWB_H_KVTNEXT, false},
                             {char_type, RWB_H_CHARTYPE, false},
                             {num_digs, RWB_H_NUMDIGS, true},
                             {unit, RWB_H_UNIT, false}};
    const RealField reals[] = {{twidth, RWB_H_TWIDTH}, {lsb, RWB_H_LSB},   {cwidth, RWB_H_CWIDTH}, {rsb, RWB_H_RSB},
                               {xmin, RWB_H_XMIN},     {xmax, RWB_H_XMAX}, {ymin, RWB_H_YMIN},     {ymax, RWB_H_YMAX}};
    for (const IntField &f : ints) {
        if (f.value == nullptr)
            continue;
        // Slots are floats, so an integer beyond 16777216 in magnitude can come back changed after
        // a write and a read.
        float &slot = h[static_cast<size_t>(f.index)];
        if (mode == 0)
            *f.value = glyphlib::round_to_int(slot);
        else if (!f.all_only || mode == 2)
            slot = static_cast<float>(*f.value);
    }
    for (const RealField &f : reals) {
        if (f.value == nullptr)
            continue;
        float &slot = h[static_cast<size_t>(f.index)];
        if (mode == 0)
            *f.value = slot;
        else
            slot = glyphlib::to_float(*f.value);
    }
    return RWB_OK;
}

// Text longer than n is cut, and a null source gives a field of blanks. With n = 5, "AB" becomes
// AB and three blanks.
int pad_blank(char *target, const char *source, int n)
{
    if (target == nullptr || n <= 0)
        return n;
    int i = 0;
    if (source != nullptr)
        for (; i < n && source[i] != '\0'; ++i)
            target[i] = source[i];
    for (; i < n; ++i)
        target[i] = ' ';
    return n;
}

void trim_blank(const char *source, char *target, int n)
{
    if (target == nullptr)
        return;
    if (source == nullptr || n <= 0) {
        target[0] = '\0';
        return;
    }
    // A terminator inside the field ends it early.
    int end = static_cast<int>(strnlen(source, static_cast<size_t>(n)));
    // For an all-blank field this leaves end at 0, so the scan from the front stops at once and
    // the result is empty.
    while (end > 0 && source[end - 1] == ' ')
        --end;
    int begin = 0;
    while (begin < end && source[begin] == ' ')
        ++begin;
    int k = 0;
    for (int i = begin; i < end; ++i)
        target[k++] = source[i];
    target[k] = '\0';
}
