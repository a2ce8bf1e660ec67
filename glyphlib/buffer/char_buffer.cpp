// Character buffer lifecycle, accessors, header update and flat copy.
#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/internal/buffer_internal.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/geometry.h"
#include "glyphlib/numeric.h"

using glyphlib::has_arrays;
using glyphlib::set_status;
using glyphlib::usable_points;

namespace {

// Flat copy layout: two doubles, then 2 + 4 + 4 bytes per point.
constexpr size_t flat_head = 2 * sizeof(double);
constexpr size_t flat_per_point = sizeof(int16_t) + 2 * sizeof(float);

// Lays the run words over the memory of x and the row table over that of y: a float has room for
// two run words or one row entry, so capacity 100 gives 200 run words and 100 entries. Writing
// runs therefore overwrites the coordinates. Has to run after a change of capacity or of the
// storage of x or y, or the views would point at released memory.
void refresh_views(rwb_buffer *b)
{
    b->run_word_capacity = 2 * b->capacity;
    b->row_table_capacity = b->capacity;
    b->run_words = rwb_word_view<int16_t>(b->x.empty() ? nullptr : b->x.data(), b->run_word_capacity);
    b->row_table = rwb_word_view<int32_t>(b->y.empty() ? nullptr : b->y.data(), b->row_table_capacity);
}

// Turns a failed allocation into false, as the callers report by status code. Both growing and
// shrinking can move the elements, which ends the life of pointers taken earlier.
template <typename T>
[[nodiscard]] bool resize_array(std::vector<T> &v, int n)
{
    try {
        v.resize(static_cast<size_t>(n));
        v.shrink_to_fit();
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

} // namespace

// Null when memory runs out, not an exception. The arrays come with the first call that passes
// through rwb_alloc.
rwb_buffer *rwb_new()
{
    return new (std::nothrow) rwb_buffer();
}

// The record must already be constructed, since the assignment works on its old vectors. Pointers
// into its arrays are invalid afterwards.
void rwb_init(rwb_buffer *buffer)
{
    if (buffer != nullptr)
        *buffer = rwb_buffer();
}

// Takes the address of the caller's pointer to set it to null, so a second call does nothing. The
// record has to come from rwb_new or rwb_clone.
void rwb_delete(rwb_buffer **buffer)
{
    if (buffer == nullptr || *buffer == nullptr)
        return;
    std::unique_ptr<rwb_buffer> owned(*buffer);
    *buffer = nullptr;
}

void rwb_free_arrays(rwb_buffer *buffer)
{
    rwb_init(buffer); // the arrays are the record's own; resetting it releases them
}

// The entry step of functions that need the arrays: creates them once, leaves existing ones alone
// and resets the status to RWB_OK. That reset wipes an earlier error, so rwb_clear has to collect
// failures itself.
int rwb_alloc(rwb_buffer *buffer)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    buffer->status = RWB_OK;
    if (has_arrays(buffer))
        return RWB_OK;
    try {
        buffer->header.assign(RWB_HEADER_VALUES, 0.0f);
        buffer->contours.assign(RWB_CONTOUR_WORDS, 0);
        buffer->codes.resize(RWB_POINT_CAPACITY);
        buffer->x.resize(RWB_POINT_CAPACITY);
        buffer->y.resize(RWB_POINT_CAPACITY);
    } catch (const std::exception &) {
        // Drops whatever arrays were already made, along with the rest of the record. The status
        // is set after this, because the reset would erase it.
        rwb_free_arrays(buffer);
        return set_status(buffer, RWB_NO_MEMORY);
    }
    buffer->contour_capacity = RWB_CONTOUR_WORDS;
    buffer->capacity = RWB_POINT_CAPACITY;
    buffer->count = 0;
    refresh_views(buffer);
    return RWB_OK;
}

// Bit 1 of mode permits growing, bit 2 shrinking. With capacity 100, asking for 60 in mode 1
// succeeds and changes nothing, while asking for 150 in mode 2 fails with RWB_CAPACITY. Changing
// the capacity can move the arrays, so pointers from rwb_x and its like must be fetched again. The
// contour table is not rebuilt here.
int rwb_resize(rwb_buffer *buffer, int mode, int n)
{
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    n = std::max(n, 0);
    const int old = buffer->capacity;
    const bool grow = n > old && (mode & 1) != 0;
    const bool shrink = n < old && (mode & 2) != 0;
    if (n > old && !grow)
        return set_status(buffer, RWB_CAPACITY);
    if (grow && n > RWB_MAX_POINTS)
        return set_status(buffer, RWB_CAPACITY);
    if (!grow && !shrink)
        return RWB_OK;

    // Stops at the first array that fails, which can leave the arrays with different lengths.
    bool ok = resize_array(buffer->codes, n) && resize_array(buffer->x, n) && resize_array(buffer->y, n);
    // New selection entries come zeroed: points that appear by growing are never selected.
    if (ok && !buffer->selection.empty())
        ok = resize_array(buffer->selection, n);
    // After a failure some arrays have n entries and others still the old number, so the smaller
    // of the two is what they share: 100 when growing from 100 to 150 fails, 60 when shrinking
    // from 100 to 60 does.
    buffer->capacity = ok ? n : std::min(old, n);
    // Points beyond a shrunk capacity are gone.
    buffer->count = std::min(buffer->count, buffer->capacity);
    refresh_views(buffer);
    return ok ? RWB_OK : set_status(buffer, RWB_NO_MEMORY);
}

// Empties the character but keeps the arrays and their capacity. The points go first, so that the
// metrics set afterwards overwrite what the header update derived from the old width.
int rwb_clear(rwb_buffer *buffer)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    // Every step runs, but a failing one (memory) is what the caller hears about.
    int first_failure = rwb_set_points(buffer, 0, nullptr, nullptr, nullptr);
    // Needed because the steps reset the buffer's status: without it a later success would hide an
    // earlier failure.
    auto keep = [&first_failure](int s) {
        if (first_failure == RWB_OK)
            first_failure = s;
    };
    keep(rwb_set_metrics(buffer, -1, 0.0, 0.0));
    keep(rwb_set_body_size(buffer, 0));
    keep(rwb_set_selection(buffer, nullptr, 0));
    keep(rwb_assign_flags(buffer, 0));
    return set_status(buffer, first_failure);
}

// Copies into dst's own arrays, growing them when needed but not shrinking them. A null src clears
// dst.
int rwb_copy(rwb_buffer *dst, const rwb_buffer *src)
{
    if (dst != nullptr && dst == src)
        return RWB_OK;
    if (src == nullptr)
        return rwb_clear(dst);
    if (dst == nullptr)
        return RWB_NO_BUFFER;
    const int n = usable_points(src);
    const int grown = rwb_resize(dst, 1, n);
    if (grown != RWB_OK)
        return grown;
    // Checked before the first array is written, so that a table too large for dst does not leave
    // a half-copied character.
    if (dst->contour_capacity < src->contour_capacity)
        return set_status(dst, RWB_NO_MEMORY);

    if (has_arrays(src)) {
        std::copy_n(src->header.begin(), std::min(src->header.size(), dst->header.size()), dst->header.begin());
        // Header and contour table are taken over as they stand, not rebuilt, which keeps
        // direction, order and color values set through rwb_contour_info.
        const size_t words = static_cast<size_t>(glyphlib::usable_contour_words(src));
        std::copy_n(src->contours.begin(), std::min(words, dst->contours.size()), dst->contours.begin());
        std::copy_n(src->codes.begin(), n, dst->codes.begin());
        std::copy_n(src->x.begin(), n, dst->x.begin());
        std::copy_n(src->y.begin(), n, dst->y.begin());
    }
    dst->body_size = src->body_size;
    dst->number = src->number;
    dst->count = n;
    dst->width = src->width;
    dst->lsb = src->lsb;
    dst->open_start = src->open_start;
    dst->flags = src->flags;
    // The selection comes last: its length depends on the points and the contour table, which must
    // already be in dst. The mode is passed on even when src has no flags.
    const int mode = static_cast<int>(src->flags & RWB_SELECTION_MASK);
    if (src->selection.empty())
        return rwb_set_selection(dst, nullptr, mode);
    // dst's selection count can exceed the flags src holds: a source shrunk with rwb_resize keeps
    // capacity flags, while its contour table may still list more (empty) contours. rwb_set_selection
    // reads up to dst's selection room, so short flags are handed on padded with unselected entries.
    const size_t room = std::max(static_cast<size_t>(std::max(dst->capacity, 0)), dst->selection.size());
    // Enough flags for whatever dst may read, so they can be handed over directly. Otherwise, with
    // room 500 and 300 flags in src, the padded copy holds those 300 and 200 zeros.
    if (src->selection.size() >= room)
        return rwb_set_selection(dst, src->selection.data(), mode);
    std::vector<int32_t> flags;
    try {
        flags.assign(room, 0);
    } catch (const std::exception &) {
        return set_status(dst, RWB_NO_MEMORY);
    }
    std::copy(src->selection.begin(), src->selection.end(), flags.begin());
    return rwb_set_selection(dst, flags.data(), mode);
}

// Null means that the record itself could not be created. A copy that failed later is still
// returned, with the reason in rwb_last_error. The caller releases it with rwb_delete.
rwb_buffer *rwb_clone(const rwb_buffer *src)
{
    rwb_buffer *copy = rwb_new();
    if (copy != nullptr)
        (void)rwb_copy(copy, src);
    return copy;
}

// Returns 1 for different, also when either buffer is null. Number, flags, selection, header and
// contour table are not compared.
int rwb_differs(const rwb_buffer *a, const rwb_buffer *b)
{
    if (a == nullptr || b == nullptr)
        return 1;
    // A size of 0 or less in b counts as a's: 100 against 0 compares 100 with 100.
    if (rwb_body_size(a, a->body_size) != rwb_body_size(b, a->body_size))
        return 1;
    if (a->width != b->width || a->lsb != b->lsb || a->count != b->count)
        return 1;
    const int n = usable_points(a);
    if (n != usable_points(b))
        return 1;
    const size_t points = static_cast<size_t>(n);
    // Bytes, not values: -0.0 and 0.0 are different coordinates to an editor's undo.
    if (n > 0 && (std::memcmp(a->codes.data(), b->codes.data(), points * sizeof(int16_t)) != 0 ||
                  std::memcmp(a->x.data(), b->x.data(), points * sizeof(float)) != 0 ||
                  std::memcmp(a->y.data(), b->y.data(), points * sizeof(float)) != 0))
        return 1;
    return 0;
}

// Does not grow the buffer: more points than the capacity need rwb_resize first. The arrays may be
// null when n is 0. A rejected call leaves the old points in place.
int rwb_set_points(rwb_buffer *buffer, int n, const int16_t *codes, const float *x, const float *y)
{
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    if (n < 0 || n > buffer->capacity)
        return set_status(buffer, RWB_CAPACITY);
    if (n > 0 && (codes == nullptr || x == nullptr || y == nullptr))
        return set_status(buffer, RWB_BAD_FLAT_DATA);
    std::copy_n(codes, n, buffer->codes.begin());
    std::copy_n(x, n, buffer->x.begin());
    std::copy_n(y, n, buffer->y.begin());
    buffer->count = n;
    // Shift 0 leaves the coordinates as given; the rebuild brings the contour table in line with
    // the new points.
    return rwb_update_header(buffer, 0, 1);
}

// Keeps the metrics twice, as doubles in the record and as floats in the header.
int rwb_set_metrics(rwb_buffer *buffer, int number, double width, double lsb)
{
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    buffer->number = number;
    buffer->width = width;
    buffer->lsb = lsb;
    std::vector<float> &h = buffer->header;
    h[RWB_H_KVTNUMBER] = static_cast<float>(number);
    h[RWB_H_TWIDTH] = glyphlib::to_float(width);
    h[RWB_H_LSB] = glyphlib::to_float(lsb);
    // Uses the outline width of the last header update, so points changed directly need
    // rwb_update_header as well. Width 500, left bearing 40 and outline width 400 leave 60.
    h[RWB_H_RSB] = h[RWB_H_TWIDTH] - h[RWB_H_LSB] - h[RWB_H_CWIDTH];
    return RWB_OK;
}

// A size of 0 or less makes rwb_body_size answer with its caller's default.
int rwb_set_body_size(rwb_buffer *buffer, int size)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    buffer->body_size = size;
    return set_status(buffer, RWB_OK);
}

// Outline kind and selection mode live in the same word, so bits inside their masks change those
// too.
void rwb_set_flags(rwb_buffer *buffer, uint32_t bits, int on)
{
    if (buffer == nullptr)
        return;
    if (on != 0)
        buffer->flags |= bits;
    else
        buffer->flags &= ~bits;
}

// Replaces the whole word, outline kind and selection mode included; the selection flags
// themselves stay.
int rwb_assign_flags(rwb_buffer *buffer, uint32_t value)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    buffer->flags = value;
    return set_status(buffer, RWB_OK);
}

int rwb_set_outline_kind(rwb_buffer *buffer, int kind)
{
    // Bits of kind outside the mask are dropped, so the other flags cannot be disturbed.
    if (buffer != nullptr)
        buffer->flags = (buffer->flags & ~RWB_KIND_MASK) | (static_cast<uint32_t>(kind) & RWB_KIND_MASK);
    return RWB_OK;
}

// Existing selection flags are kept and from then on read under the new mode: flag 3 may change
// from point 3 to contour 3. rwb_set_selection replaces both together.
void rwb_set_selection_mode(rwb_buffer *buffer, int mode)
{
    if (buffer != nullptr)
        buffer->flags = (buffer->flags & ~RWB_SELECTION_MASK) | (static_cast<uint32_t>(mode) & RWB_SELECTION_MASK);
}

// Derives the header from the points and the record's metrics. A nonzero shift moves the outline
// to start at x 0, and a nonzero rebuild also renews the contour table. Has to follow direct
// changes to the point arrays, since box and contour functions read the stored results.
int rwb_update_header(rwb_buffer *buffer, int shift, int rebuild)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    std::vector<float> &h = buffer->header;
    const int n = usable_points(buffer);
    // The record length stays 0 here; the sc encoder fills it in once it knows how many point
    // words it used.
    h[RWB_H_LENGTH_HI] = 0;
    h[RWB_H_LENGTH_LO] = 0;
    // The section lengths, 3 and 12, tell header_view where values lie: with La 3 the number of
    // points is at 3 + 4 = 7. Twelve is the shortest second section that reaches the unit.
    h[RWB_H_SECTION1] = 3;
    h[RWB_H_KVTNUMBER] = static_cast<float>(buffer->number);
    h[RWB_H_KVTNEXT] = 0;
    h[RWB_H_SECTION2] = 12;
    h[RWB_H_CHARTYPE] = 1;
    h[RWB_H_NUMDIGS] = static_cast<float>(n);
    h[RWB_H_TWIDTH] = glyphlib::to_float(buffer->width);
    h[RWB_H_LSB] = glyphlib::to_float(buffer->lsb);
    h[RWB_H_UNIT] = 1;

    (void)coord_min_max(buffer->codes.data(), buffer->x.data(), n, h[RWB_H_XMIN], h[RWB_H_XMAX]);
    (void)coord_min_max(buffer->codes.data(), buffer->y.data(), n, h[RWB_H_YMIN], h[RWB_H_YMAX]);
    h[RWB_H_CWIDTH] = h[RWB_H_XMAX] - h[RWB_H_XMIN];
    h[RWB_H_RSB] = h[RWB_H_TWIDTH] - h[RWB_H_LSB] - h[RWB_H_CWIDTH];
    // Without points there is no outline to measure from, so the width is split: 500 gives 250 on
    // either side. This changes the header alone; rwb_lsb still returns the value that was set.
    if (n == 0) {
        h[RWB_H_LSB] = h[RWB_H_TWIDTH] / 2;
        h[RWB_H_RSB] = h[RWB_H_LSB];
        if (h[RWB_H_TWIDTH] > h[RWB_H_LSB] + h[RWB_H_RSB])
            h[RWB_H_RSB] += 1;
    }
    // Moving x from 40..440 to 0..400 keeps the outline width at 400, so the width and bearings
    // computed above still stand.
    if (shift != 0 && h[RWB_H_XMIN] != 0.0f) {
        const float dx = h[RWB_H_XMIN];
        for (int i = 0; i < n; ++i)
            buffer->x[static_cast<size_t>(i)] -= dx;
        h[RWB_H_XMAX] -= dx;
        h[RWB_H_XMIN] = 0;
    }
    // Comes after the shift so that the table is built from the final coordinates.
    if (rebuild != 0)
        return rwb_build_contour_table(buffer);
    return RWB_OK;
}

// Has to run after codes or point count change, because rwb_num_contours and its users rely on the
// table. The builder's status becomes the buffer's.
int rwb_build_contour_table(rwb_buffer *buffer)
{
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    const int n = usable_points(buffer);
    const int words = glyphlib::usable_contour_words(buffer);
    int status = RWB_OK;
    (void)contour_table_build(buffer->codes.data(), buffer->x.data(), buffer->y.data(), n, buffer->contours.data(),
                              words, status);
    return set_status(buffer, status);
}

double rwb_width(const rwb_buffer *buffer)
{
    return buffer != nullptr ? buffer->width : 0.0;
}

double rwb_lsb(const rwb_buffer *buffer)
{
    return buffer != nullptr ? buffer->lsb : 0.0;
}

// Creates the arrays on demand, so null means a null buffer or no memory. The pointer leads into
// the buffer itself; writing through it does not update header or contour table.
int16_t *rwb_point_types(rwb_buffer *buffer)
{
    return rwb_alloc(buffer) == RWB_OK ? buffer->codes.data() : nullptr;
}

float *rwb_x(rwb_buffer *buffer)
{
    return rwb_alloc(buffer) == RWB_OK ? buffer->x.data() : nullptr;
}

float *rwb_y(rwb_buffer *buffer)
{
    return rwb_alloc(buffer) == RWB_OK ? buffer->y.data() : nullptr;
}

int rwb_body_size(const rwb_buffer *buffer, int default_size)
{
    return buffer != nullptr && buffer->body_size > 0 ? buffer->body_size : default_size;
}

int rwb_char_number(const rwb_buffer *buffer)
{
    return buffer != nullptr ? buffer->number : -1;
}

int rwb_num_points(const rwb_buffer *buffer)
{
    return buffer != nullptr ? buffer->count : 0;
}

// Creates the arrays when there are none, so a fresh buffer reports RWB_POINT_CAPACITY, not 0.
int rwb_capacity(rwb_buffer *buffer)
{
    return rwb_alloc(buffer) == RWB_OK ? buffer->capacity : 0;
}

namespace {

// Does not create arrays: a buffer without them reads as 0. The values are those of the last
// header update, and index must be a valid header position.
float header_value(const rwb_buffer *buffer, int index)
{
    return buffer != nullptr && has_arrays(buffer) ? buffer->header[static_cast<size_t>(index)] : 0.0f;
}

} // namespace

float rwb_xmin(const rwb_buffer *buffer)
{
    return header_value(buffer, RWB_H_XMIN);
}

float rwb_xmax(const rwb_buffer *buffer)
{
    return header_value(buffer, RWB_H_XMAX);
}

float rwb_ymin(const rwb_buffer *buffer)
{
    return header_value(buffer, RWB_H_YMIN);
}

float rwb_ymax(const rwb_buffer *buffer)
{
    return header_value(buffer, RWB_H_YMAX);
}

void rwb_bbox(const rwb_buffer *buffer, double *xmin, double *xmax, double *ymin, double *ymax)
{
    if (xmin != nullptr)
        *xmin = header_value(buffer, RWB_H_XMIN);
    if (xmax != nullptr)
        *xmax = header_value(buffer, RWB_H_XMAX);
    if (ymin != nullptr)
        *ymin = header_value(buffer, RWB_H_YMIN);
    if (ymax != nullptr)
        *ymax = header_value(buffer, RWB_H_YMAX);
}

uint32_t rwb_flags(const rwb_buffer *buffer)
{
    return buffer != nullptr ? buffer->flags : 0;
}

int rwb_outline_kind(const rwb_buffer *buffer)
{
    return static_cast<int>(rwb_flags(buffer) & RWB_KIND_MASK);
}

int rwb_selection_mode(const rwb_buffer *buffer)
{
    return static_cast<int>(rwb_flags(buffer) & RWB_SELECTION_MASK);
}

// Read it right after the call in question: even a plain access such as rwb_x resets the status
// through rwb_alloc. A null buffer gives -1.
int rwb_last_error(const rwb_buffer *buffer)
{
    return buffer != nullptr ? buffer->status : -1;
}

int rwb_not_found(const rwb_buffer *buffer)
{
    return buffer != nullptr && buffer->status == RWB_NOT_FOUND ? 1 : 0;
}

// Meant for two calls: with a null target it reports the size in *length, then the caller passes a
// target with its room in *length. Number, flags, selection and contour table are not part of the
// data.
int rwb_serialize(rwb_buffer *buffer, void *target, int *length)
{
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK) {
        if (length != nullptr)
            *length = 0;
        return alloc;
    }
    const size_t n = static_cast<size_t>(usable_points(buffer));
    // Three points need 16 + 3 * 10 = 46 bytes.
    const size_t needed = flat_head + flat_per_point * n; // at most ~10 MB: n is capped
    // The caller's room is read before *length is overwritten with the needed size, which is also
    // reported when the target is too small. Without length the room counts as 0.
    const int given = length != nullptr ? *length : 0;
    if (length != nullptr)
        *length = static_cast<int>(needed);
    if (target == nullptr)
        return RWB_OK;
    if (given < 0 || static_cast<size_t>(given) < needed)
        return set_status(buffer, RWB_TARGET_SMALL);

    // The arrays sit at offsets that are not float-aligned for odd counts: every field is copied
    // as bytes.
    auto *out = static_cast<unsigned char *>(target);
    std::memcpy(out, &buffer->width, sizeof(double));
    std::memcpy(out + sizeof(double), &buffer->lsb, sizeof(double));
    unsigned char *p = out + flat_head;
    if (n > 0) {
        // The arrays follow one another whole: the codes, then the x values, then the y values.
        std::memcpy(p, buffer->codes.data(), n * sizeof(int16_t));
        p += n * sizeof(int16_t);
        std::memcpy(p, buffer->x.data(), n * sizeof(float));
        p += n * sizeof(float);
        std::memcpy(p, buffer->y.data(), n * sizeof(float));
    }
    return RWB_OK;
}

// Length is read as the size of the data and set to 0 when the source is null or shorter than the
// two doubles. Number and flags keep their values, as the data does not carry them.
int rwb_deserialize(rwb_buffer *buffer, const void *source, int *length)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    if (source == nullptr || length == nullptr || *length < static_cast<int>(flat_head)) {
        if (length != nullptr)
            *length = 0;
        return set_status(buffer, RWB_BAD_FLAT_DATA);
    }
    const auto *in = static_cast<const unsigned char *>(source);
    std::memcpy(&buffer->width, in, sizeof(double));
    std::memcpy(&buffer->lsb, in + sizeof(double), sizeof(double));
    // The point count exists nowhere in the data and follows from the length, as do the array
    // positions: 46 bytes mean 3 points, with x at byte 22 and y at 34. A remainder below 10 bytes
    // is ignored.
    const size_t points = (static_cast<size_t>(*length) - flat_head) / flat_per_point;
    // Compared as size_t, before the conversion to int could lose part of a huge count.
    if (points > static_cast<size_t>(RWB_MAX_POINTS)) {
        const int alloc = rwb_alloc(buffer);
        return alloc != RWB_OK ? alloc : set_status(buffer, RWB_CAPACITY);
    }
    const int n = static_cast<int>(points);
    // Data cut from a bigger buffer fits once this one has grown to it.
    const int grown = rwb_resize(buffer, 1, n);
    if (grown != RWB_OK)
        return grown;
    const unsigned char *p = in + flat_head;
    if (n > 0) {
        std::memcpy(buffer->codes.data(), p, points * sizeof(int16_t));
        p += points * sizeof(int16_t);
        std::memcpy(buffer->x.data(), p, points * sizeof(float));
        p += points * sizeof(float);
        std::memcpy(buffer->y.data(), p, points * sizeof(float));
    }
    buffer->count = n;
    // Header and contour table are not in the flat data, so they are derived anew from the points.
    return rwb_update_header(buffer, 0, 1);
}

// Takes over ready-made arrays without copying them. Capacity, count, header and contour table
// stay as they are, so the caller brings them up to date.
bool glyphlib::install_point_arrays(rwb_buffer *b, std::vector<int16_t> &&codes, std::vector<float> &&x,
                                    std::vector<float> &&y)
{
    const auto held = static_cast<size_t>(std::max(b->capacity, 0));
    // Shorter arrays would let accesses within the capacity run past their end. On false nothing
    // has been moved, and the caller still has its arrays.
    if (codes.size() < held || x.size() < held || y.size() < held)
        return false;
    b->codes = std::move(codes);
    b->x = std::move(x);
    b->y = std::move(y);
    // The old storage of x and y is gone, so the views must be laid over the new one.
    refresh_views(b);
    return true;
}
