// The character buffer's edit interface: list edits on points and contours, and the outline edits
// chosen by the buffer's outline kind; the kind dispatch of the label change and the insertion.
#include "glyphlib/edits/outline_edits.h"

#include <algorithm>
#include <vector>

#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/internal/buffer_internal.h"
#include "glyphlib/buffer/internal/contour_walk.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/edits/point_insertion.h"
#include "glyphlib/edits/point_moves.h"
#include "glyphlib/edits/point_removal.h"
#include "glyphlib/edits/quadratic_edits.h"

using glyphlib::set_status;
using glyphlib::usable_points;

namespace {

constexpr int rule_reverse = 0;
constexpr int rule_last = 5;
// A curve split adds three points.
constexpr int insert_room = 3;
// A quadratic line turned into a curve gains its control point.
constexpr int label_room = 1;

// Moves count elements of v from position on by n places (n < 0 removes -n at position; n is cut
// to what is there and set to the number actually moved, negated for a removal).
template <typename T>
void shift_array(std::vector<T> &v, int count, int position, int &n)
{
    count = std::min(count, static_cast<int>(v.size()));
    if (n > 0) {
        n = std::min(n, static_cast<int>(v.size()) - count);
        std::copy_backward(v.begin() + position, v.begin() + count, v.begin() + count + n);
        std::fill(v.begin() + position, v.begin() + position + n, T{});
    } else if (n < 0) {
        const int k = std::min(-n, count - position);
        std::copy(v.begin() + position + k, v.begin() + count, v.begin() + position);
        n = -k;
    }
}

// Moves the codes and coordinates as shift_array does; the number of codes moved, negated for a removal.
int shift_points(rwb_buffer *b, int position, int n)
{
    int moved = n, moved_x = n, moved_y = n;
    shift_array(b->codes, b->count, position, moved);
    shift_array(b->x, b->count, position, moved_x);
    shift_array(b->y, b->count, position, moved_y);
    return moved;
}

// The selection's own count: contours in mode 32, points in mode 16.
void shift_selection(rwb_buffer *b, int count, int position, int n)
{
    if (b->selection.empty() || count <= 0 || position > count)
        return;
    shift_array(b->selection, count, position, n);
}

// Grows the point arrays in the buffer's steps so that count + extra points fit.
[[nodiscard]] int make_room(rwb_buffer *b, int extra)
{
    const long long needed = static_cast<long long>(b->count) + extra;
    if (needed <= b->capacity)
        return RWB_OK;
    long long grown = b->capacity;
    while (grown < needed)
        grown += RWB_POINT_CAPACITY;
    if (grown > RWB_MAX_POINTS)
        grown = std::max<long long>(needed, RWB_MAX_POINTS);
    return rwb_resize(b, 1, static_cast<int>(std::min<long long>(grown, RWB_MAX_POINTS + 1LL)));
}

// Room for an edit that adds up to growth points, in the buffer's growth steps; a quadratic edit
// also makes its implied anchors explicit. false when the arrays cannot grow so far.
bool room_for_edit(rwb_buffer *b, int growth)
{
    int extra = growth;
    if (rwb_outline_kind(b) == RWB_KIND_QQ) {
        const int room = quadratic_edit_room(b->count, b->codes.data(), b->x.data(), b->y.data(), growth);
        // An outline that cannot be prepared is refused by the edit itself.
        if (room < 0)
            return true;
        extra = room - b->count;
    }
    const int saved = b->status;
    const int status = make_room(b, extra);
    b->status = saved;
    return status == RWB_OK;
}

const int32_t *selection_in_mode(const rwb_buffer *b, uint32_t mode)
{
    return (b->flags & RWB_SELECTION_MASK) == mode && !b->selection.empty() ? b->selection.data() : nullptr;
}

// The edits take the flags writable; the test is the one above.
int32_t *selection_in_mode(rwb_buffer *b, uint32_t mode)
{
    return const_cast<int32_t *>(selection_in_mode(static_cast<const rwb_buffer *>(b), mode));
}

// The arrays ready for an outline edit, with a contour table that describes the points. false
// without buffer or arrays.
bool ready_for_edit(rwb_buffer *b)
{
    if (b == nullptr)
        return false;
    const int saved = b->status;
    if (rwb_alloc(b) != RWB_OK)
        return false;
    b->count = usable_points(b);
    if (b->count > 0 && rwb_num_contours(b) == 0)
        (void)rwb_build_contour_table(b);
    b->status = saved;
    return true;
}

int contour_words(const rwb_buffer *b)
{
    return glyphlib::usable_contour_words(b);
}

// The other half of point p when p starts or closes a closed contour: the start and its closing
// point are one point of the outline. -1 for any other point.
int start_twin(const rwb_buffer *b, int p)
{
    const int n = b->count;
    const int16_t *codes = b->codes.data();
    int first = p, last = p;
    if (codes[p] == RWB_START) {
        while (last + 1 < n && codes[last + 1] != RWB_START)
            ++last;
    } else if (p + 1 == n || codes[p + 1] == RWB_START) {
        while (first > 0 && codes[first] != RWB_START)
            --first;
        // Points before the first start belong to no contour.
        if (codes[first] != RWB_START)
            return -1;
    } else {
        return -1;
    }
    if (last == first || b->x[static_cast<size_t>(first)] != b->x[static_cast<size_t>(last)] ||
        b->y[static_cast<size_t>(first)] != b->y[static_cast<size_t>(last)])
        return -1;
    return p == first ? last : first;
}

} // namespace

int outline_set_directions(int kind, int16_t *codes, float *x, float *y, int16_t *table, int table_capacity,
                           const int32_t *selection, int rule)
{
    if (rule < rule_reverse || rule > rule_last)
        return 1;
    if (selection == nullptr)
        return 0;
    if (rule == rule_last)
        rule = kind == RWB_KIND_BE ? 4 : 3;
    const int contours = contour_count(table);
    bool reversed = false;
    int end = 0;
    for (int c = 1; c <= contours; ++c) {
        int direction = 0, order = 0, first = 0, last = 0, status = 0;
        (void)contour_get(table, c, direction, order, first, last, status);
        if (status != 0)
            break;
        end = last;
        if (selection[c - 1] == 0)
            continue;
        const bool even = order % 2 == 0;
        int wanted = direction;
        switch (rule) {
        case 0: wanted = -direction; break;
        case 1: wanted = -1; break;
        case 2: wanted = 1; break;
        case 3: wanted = even ? -1 : 1; break;
        default: wanted = even ? 1 : -1; break;
        }
        if (wanted != direction) {
            contour_reverse(first, last, codes, x, y);
            reversed = true;
        }
    }
    if (reversed) {
        int status = 0;
        (void)contour_table_build(codes, x, y, end, table, table_capacity, status);
    }
    return 0;
}

int outline_change_label(int kind, int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                         int table_capacity, float px, float py)
{
    if (kind == RWB_KIND_QQ)
        return quadratic_change_label(count, codes, x, y, capacity, table, table_capacity, px, py);
    if (kind == RWB_KIND_BE)
        return cubic_change_label(count, codes, x, y, capacity, table, table_capacity, px, py);
    return 1;
}

int outline_insert_point(int kind, int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                         int table_capacity, float px, float py)
{
    if (kind == RWB_KIND_QQ)
        return quadratic_insert_point(count, codes, x, y, capacity, table, table_capacity, px, py);
    if (kind == RWB_KIND_BE)
        return cubic_insert_point(count, codes, x, y, capacity, table, table_capacity, px, py);
    return 1;
}

int rwb_insert_points(rwb_buffer *buffer, int position, int n)
{
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    buffer->count = usable_points(buffer);
    position = std::max(position, 0);
    if (n > 0) {
        position = std::min(position, buffer->count);
        const int room = make_room(buffer, n);
        if (room != RWB_OK)
            return set_status(buffer, room);
        shift_points(buffer, position, n);
        buffer->count += n;
    } else if (n < 0 && position < buffer->count) {
        buffer->count += shift_points(buffer, position, n);
    }
    return set_status(buffer, RWB_OK);
}

int rwb_remove_contour(rwb_buffer *buffer, int contour)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    // Counted now: once the points are gone the table no longer matches them.
    const int contours = rwb_num_contours(buffer);
    const int points = usable_points(buffer);
    int first = 0, number = 0;
    const bool exists = rwb_contour_entry(buffer, contour, &first, &number) != nullptr;
    if (exists && number > 0) {
        const int status = rwb_insert_points(buffer, first, -number);
        if (status != RWB_OK)
            return status;
    }
    const uint32_t mode = buffer->flags & RWB_SELECTION_MASK;
    if (exists && mode == RWB_SELECT_CONTOURS)
        shift_selection(buffer, contours, contour, -1);
    else if (exists && mode == RWB_SELECT_POINTS && number > 0)
        shift_selection(buffer, points, first, -number);
    return rwb_update_header(buffer, 0, 1);
}

int rwb_remove_selected_contours(rwb_buffer *buffer)
{
    if (buffer == nullptr || (buffer->flags & RWB_SELECTION_MASK) != RWB_SELECT_CONTOURS || buffer->selection.empty())
        return 0;
    if (rwb_alloc(buffer) != RWB_OK)
        return buffer->status;
    const float xmin_before = buffer->header[RWB_H_XMIN];
    const int contours = rwb_num_contours(buffer);
    int removed = 0;
    for (int c = 0; c < contours; ++c) {
        const int index = c - removed;
        if (index >= static_cast<int>(buffer->selection.size()) || buffer->selection[static_cast<size_t>(index)] == 0)
            continue;
        const int status = rwb_remove_contour(buffer, index);
        if (status != RWB_OK)
            return status;
        ++removed;
    }
    const float xmin_after = buffer->header[RWB_H_XMIN];
    (void)rwb_set_metrics(buffer, buffer->number, buffer->width,
                          buffer->lsb + static_cast<double>(xmin_after) - static_cast<double>(xmin_before));
    return 0;
}

int rwb_append_contour(rwb_buffer *dst, rwb_buffer *src, int before, int contour)
{
    const int alloc = rwb_alloc(dst);
    if (alloc != RWB_OK)
        return alloc;
    if (dst == src)
        return set_status(dst, RWB_NOT_AVAILABLE);
    int f = 0, n = 0;
    if (src == nullptr || rwb_contour_entry(src, contour, &f, &n) == nullptr || n == 0)
        return set_status(dst, RWB_OK);
    int before_first = 0, before_n = 0;
    const bool before_exists = rwb_contour_entry(dst, before, &before_first, &before_n) != nullptr &&
                               (before_first != 0 || before_n != 0);
    const int old_count = usable_points(dst);
    const int position = before_exists || old_count == 0 ? before_first : old_count;
    const int status = rwb_insert_points(dst, position, n);
    if (status != RWB_OK)
        return status;
    std::copy_n(src->codes.begin() + f, n, dst->codes.begin() + position);
    std::copy_n(src->x.begin() + f, n, dst->x.begin() + position);
    std::copy_n(src->y.begin() + f, n, dst->y.begin() + position);
    if ((dst->flags & RWB_SELECTION_MASK) == RWB_SELECT_POINTS && !dst->selection.empty()) {
        // Only the flags of the points that were there move up.
        shift_selection(dst, old_count, position, n);
        const int32_t *from = selection_in_mode(static_cast<const rwb_buffer *>(src), RWB_SELECT_POINTS);
        if (from != nullptr)
            std::copy_n(from + f, n, dst->selection.begin() + position);
    }
    return rwb_update_header(dst, 0, 1);
}

int rwb_append_selected_contours(rwb_buffer *dst, rwb_buffer *src)
{
    if (dst == nullptr)
        return RWB_NO_BUFFER;
    if (src == nullptr || selection_in_mode(src, RWB_SELECT_CONTOURS) == nullptr)
        return dst->status;
    const int alloc = rwb_alloc(dst);
    if (alloc != RWB_OK)
        return alloc;
    const int k0 = rwb_num_contours(dst);
    const float xmin_before = dst->header[RWB_H_XMIN];
    (void)rwb_selection(dst, RWB_SEL_FREE);
    int last_status = RWB_OK;
    const int contours = rwb_num_contours(src);
    for (int j = 0; j < contours; ++j) {
        if (src->selection[static_cast<size_t>(j)] == 0)
            continue;
        last_status = rwb_append_contour(dst, src, rwb_num_contours(dst), j);
    }
    const int k1 = rwb_num_contours(dst);
    const int kept = dst->status;
    if (k1 > k0) {
        int32_t *flags = rwb_selection(dst, RWB_SEL_CLEAR);
        for (int c = k0; flags != nullptr && c < k1 && c < dst->capacity; ++c)
            flags[c] = 1;
    }
    rwb_set_selection_mode(dst, static_cast<int>(RWB_SELECT_CONTOURS));
    (void)rwb_set_metrics(dst, dst->number, dst->width,
                          dst->lsb + static_cast<double>(dst->header[RWB_H_XMIN]) - static_cast<double>(xmin_before));
    dst->status = kept;
    return last_status != RWB_OK ? last_status : dst->status;
}

int rwb_remove_selected_points(rwb_buffer *buffer)
{
    if (!ready_for_edit(buffer))
        return 1;
    const int saved = buffer->status;
    const int result = outline_remove_points(rwb_outline_kind(buffer), buffer->count, buffer->codes.data(),
                                             buffer->x.data(), buffer->y.data(), buffer->capacity,
                                             buffer->contours.data(), contour_words(buffer),
                                             selection_in_mode(buffer, RWB_SELECT_POINTS));
    (void)rwb_selection(buffer, RWB_SEL_CLEAR);
    buffer->status = saved;
    return result;
}

int rwb_shift_selected_points(rwb_buffer *buffer, float dx, float dy)
{
    if (!ready_for_edit(buffer))
        return 1;
    return outline_shift_points(rwb_outline_kind(buffer), buffer->count, buffer->codes.data(), buffer->x.data(),
                                buffer->y.data(), buffer->capacity, dx, dy, buffer->contours.data(),
                                contour_words(buffer), selection_in_mode(buffer, RWB_SELECT_POINTS));
}

int rwb_shift_selected_anchors(rwb_buffer *buffer, float dx, float dy)
{
    if (!ready_for_edit(buffer))
        return 1;
    // A start selected with its closing point, or either of them alone, is one selected point, and
    // the selection holds both of them afterwards as a move of several points leaves it.
    const bool of_points = selection_in_mode(buffer, RWB_SELECT_POINTS) != nullptr;
    int set = 0;
    int point = -1, twin = -1;
    const int n = std::min(buffer->count, static_cast<int>(buffer->selection.size()));
    for (int i = 0; i < n; ++i) {
        if (buffer->selection[static_cast<size_t>(i)] == 0 || (set == 1 && i == twin))
            continue;
        if (++set == 1) {
            point = i;
            twin = of_points ? start_twin(buffer, i) : -1;
        }
    }
    if (set == 1 && twin >= 0)
        buffer->selection[static_cast<size_t>(twin)] = 1;
    if (set == 1)
        return outline_shift_anchor(rwb_outline_kind(buffer), buffer->count, buffer->codes.data(), buffer->x.data(),
                                    buffer->y.data(), buffer->capacity, dx, dy, buffer->contours.data(),
                                    contour_words(buffer), point);
    return outline_shift_anchors(rwb_outline_kind(buffer), buffer->count, buffer->codes.data(), buffer->x.data(),
                                 buffer->y.data(), buffer->capacity, dx, dy, buffer->contours.data(),
                                 contour_words(buffer), selection_in_mode(buffer, RWB_SELECT_POINTS));
}

int rwb_insert_point(rwb_buffer *buffer, float x, float y)
{
    if (!ready_for_edit(buffer))
        return 1;
    // A split writes points past the count: room first.
    if (!room_for_edit(buffer, insert_room))
        return 1;
    return outline_insert_point(rwb_outline_kind(buffer), buffer->count, buffer->codes.data(), buffer->x.data(),
                                buffer->y.data(), buffer->capacity, buffer->contours.data(), contour_words(buffer), x,
                                y);
}

int rwb_change_point_label(rwb_buffer *buffer, float x, float y)
{
    if (!ready_for_edit(buffer))
        return 1;
    // A cubic label change keeps the points; a quadratic one can add some.
    if (rwb_outline_kind(buffer) == RWB_KIND_QQ && !room_for_edit(buffer, label_room))
        return 1;
    return outline_change_label(rwb_outline_kind(buffer), buffer->count, buffer->codes.data(), buffer->x.data(),
                                buffer->y.data(), buffer->capacity, buffer->contours.data(), contour_words(buffer), x,
                                y);
}

int rwb_set_contour_directions(rwb_buffer *buffer, int rule)
{
    if (!ready_for_edit(buffer))
        return 1;
    // The directions are read from a table that lists every contour, one of its own when the
    // buffer's cannot hold them all.
    glyphlib::edit_table listed(buffer->codes.data(), buffer->x.data(), buffer->y.data(), buffer->count,
                                buffer->contours.data(), contour_words(buffer));
    if (!listed.usable())
        return 1;
    const int result = outline_set_directions(rwb_outline_kind(buffer), buffer->codes.data(), buffer->x.data(),
                                              buffer->y.data(), listed.words(), listed.capacity(),
                                              selection_in_mode(buffer, RWB_SELECT_CONTOURS), rule);
    listed.finish(buffer->codes.data(), buffer->x.data(), buffer->y.data(), buffer->count);
    return result;
}
