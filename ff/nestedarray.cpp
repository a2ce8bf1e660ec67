// Nested arrays: exact-size blocks moved with one memory move per edit, deep copies and the depth-first
// byte form. Element bytes read from outside may hold stale child pointers, so a failed read or copy
// releases only the children it built and zero-fills the elements instead of following those pointers.
#include "ff/nestedarray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Stands in for the capacity when a serialize call only measures, so the space check in
// serialize_into is not bound by any real buffer.
constexpr size_t unlimited = std::numeric_limits<size_t>::max();

// Both factors are 32-bit, so the product always fits in 64 bits.
quint64 block_bytes(quint64 count, quint32 size)
{
    return count * size;
}

// No bounds check: `data` must be set and `i` below `count`. arr_item is the checked form for
// callers that cannot promise this.
unsigned char *element_at(const arr_desc *desc, quint32 i)
{
    return static_cast<unsigned char *>(desc->data) + block_bytes(i, desc->size);
}

// A count without a block is the inconsistent state the read and write paths refuse. An empty
// array with null data passes, which is why arr_alloc sets the count to 0 whenever it allocates
// nothing.
bool lacks_data(const arr_desc *desc)
{
    return desc->count > 0 && desc->data == nullptr;
}

// Frees nothing: children the elements own must have been released before, or their pointers are
// lost.
void zero_elements(arr_desc *desc)
{
    if (desc != nullptr && desc->data != nullptr)
        std::memset(desc->data, 0, block_bytes(desc->count, desc->size));
}

// Frees the children of elements [0, element) and children [0, childEnd) of `element`, which an
// interrupted walk had built, then zero-fills every element: the slots it had not reached still hold
// child pointers copied from elsewhere, and zero elements have no children.
void release_built(arr_desc *desc, quint32 element, int childEnd)
{
    if (desc->child != nullptr) {
        for (quint32 i = 0; i <= element && i < desc->count; ++i) {
            // Elements before `element` are walked until the accessor reports no further child;
            // only `element` itself stops at childEnd. An interruption at element 2, child 1 thus
            // frees all children of elements 0 and 1 and child 0 of element 2.
            for (int c = 0; i < element || c < childEnd; ++c) {
                arr_desc slot{};
                arr_desc *built = desc->child(element_at(desc, i), c, &slot, 0);
                if (built == nullptr)
                    break;
                arr_free(built, arr_free_all);
            }
        }
    }
    zero_elements(desc);
}

// Copies the source's element bytes into a target of the same shape and deep-copies every child.
[[nodiscard]] int copy_elements(arr_desc *target, const arr_desc *source)
{
    // From here until each child is stored, the target's elements hold the source's own child
    // pointers. Freeing through a slot not yet replaced would destroy the source's children.
    std::memcpy(target->data, source->data, block_bytes(source->count, source->size));
    if (source->child == nullptr)
        return arr_ok;
    for (quint32 i = 0; i < source->count; ++i) {
        for (int c = 0;; ++c) {
            arr_desc slot{};
            const arr_desc *from = source->child(element_at(source, i), c, &slot, 0);
            if (from == nullptr)
                break;
            arr_desc copy{};
            int status = arr_copy(&copy, from, arr_free_all);
            // The child is read through the source's element and its copy written into the
            // matching slot of the target's element; the accessor's last argument selects reading
            // (0) or storing (1).
            if (status == arr_ok && target->child(element_at(target, i), c, &copy, 1) == nullptr)
                status = arr_not_stored;
            if (status != arr_ok) {
                // The copy never reached slot c, so it is freed here, and release_built gets c as
                // its exclusive end because that slot still points at the source's child.
                arr_free(&copy, arr_free_all);
                release_built(target, i, c);
                return status;
            }
        }
    }
    return arr_ok;
}

// Writes an array's whole element block, then the children of element 0, element 1 and so on, each
// in the same way. No child count is written separately: the reader gets it from the element bytes
// through the accessor. A null destination only adds up the bytes.
[[nodiscard]] int serialize_into(unsigned char *destination, size_t space, size_t *written, const arr_desc *desc)
{
    if (desc == nullptr || lacks_data(desc))
        return arr_no_data;
    const quint64 bytes = block_bytes(desc->count, desc->size);
    // `*written` never exceeds `space`, so the subtraction cannot wrap. Testing `*written + bytes
    // > space` instead could overflow. On failure the total stops before the block that did not
    // fit.
    if (bytes > space - *written)
        return arr_too_small;
    if (destination != nullptr && bytes > 0)
        std::memcpy(destination + *written, desc->data, bytes);
    *written += bytes;
    if (desc->child == nullptr)
        return arr_ok;
    for (quint32 i = 0; i < desc->count; ++i) {
        for (int c = 0;; ++c) {
            arr_desc slot{};
            const arr_desc *child = desc->child(element_at(desc, i), c, &slot, 0);
            if (child == nullptr)
                break;
            const int status = serialize_into(destination, space, written, child);
            if (status != arr_ok)
                return status;
        }
    }
    return arr_ok;
}

// Reads the element bytes, then each child depth first. Every count that came from the bytes is checked
// against the bytes that remain before its block is allocated.
[[nodiscard]] int read_into(arr_desc *desc, const unsigned char *source, size_t available, size_t *consumed, int depth)
{
    // The caller has already allocated `desc->data` for count * size bytes; only the contents come
    // from the source. `*consumed` stays at or below `available`, which keeps the subtraction from
    // wrapping.
    const quint64 bytes = block_bytes(desc->count, desc->size);
    if (bytes > available - *consumed) {
        zero_elements(desc);
        return arr_too_short;
    }
    // An empty array may come with null pointers on both sides, which memcpy must not be given
    // even for zero bytes.
    if (bytes > 0)
        std::memcpy(desc->data, source + *consumed, bytes);
    *consumed += bytes;
    if (desc->child == nullptr)
        return arr_ok;
    for (quint32 i = 0; i < desc->count; ++i) {
        for (int c = 0;; ++c) {
            arr_desc slot{};
            arr_desc *read = desc->child(element_at(desc, i), c, &slot, 0);
            if (read == nullptr)
                break;
            // The accessor reads the child's count from the bytes just copied, along with a
            // pointer that means nothing in this process. The shape is kept and the pointer
            // cleared before anything can follow it.
            arr_desc child = *read;
            child.data = nullptr;
            const quint64 childBytes = block_bytes(child.count, child.size);
            int status = arr_ok;
            // The depth limit bounds the recursion on nested input. Empty children pass at any
            // depth, since they hold no elements to descend into; a child that is too deep is
            // reported with the same code as missing bytes.
            if (childBytes > available - *consumed || (childBytes > 0 && depth >= arr_max_depth))
                status = arr_too_short;
            else
                status = arr_alloc(&child);
            // Stored before its contents are read, so that a failure further down can reach the
            // block through slot c. Empty children are stored too, which replaces the stale
            // pointer in the element with null.
            if (status == arr_ok && desc->child(element_at(desc, i), c, &child, 1) == nullptr) {
                arr_free(&child, arr_free_all);
                status = arr_not_stored;
            }
            if (status != arr_ok) {
                // Slot c still holds the pointer from the input, so only the children before it
                // may be freed.
                release_built(desc, i, c);
                return status;
            }
            status = read_into(&child, source, available, consumed, depth + 1);
            if (status != arr_ok) {
                // The child's own block is stored in slot c and is freed with the built children.
                release_built(desc, i, c + 1);
                return status;
            }
        }
    }
    return arr_ok;
}

// The array behind (owner, index); null when there is none.
arr_desc *accessed(void *owner, int index, arr_accessor accessor, arr_desc *slot)
{
    if (owner == nullptr || accessor == nullptr)
        return nullptr;
    return accessor(owner, index, slot, 0);
}

} // namespace

// Overwrites the descriptor without freeing what it held; a block it owned must be released first.
arr_desc *arr_set(quint32 count, void *data, quint32 size, arr_accessor child, arr_compare compare,
                  arr_init init, arr_desc *desc)
{
    if (desc == nullptr)
        return nullptr;
    desc->count = count;
    desc->data = data;
    desc->size = size;
    desc->child = child;
    desc->compare = compare;
    desc->init = init;
    return desc;
}

// Keeps the element size and callbacks although there is no block yet, so that arr_splice can
// later grow the array from nothing.
void arr_init_empty(quint32 size, arr_accessor child, arr_compare compare, arr_init init, arr_desc *desc)
{
    arr_set(0, nullptr, size, child, compare, init, desc);
}

// Neither frees the old block nor checks the new one: `data` must hold `count` elements of the
// size already set.
void arr_set_data(quint32 count, void *data, arr_desc *desc)
{
    if (desc == nullptr)
        return;
    desc->count = count;
    desc->data = data;
}

void arr_set_callbacks(arr_compare compare, arr_init init, arr_desc *desc)
{
    if (desc == nullptr)
        return;
    desc->compare = compare;
    desc->init = init;
}

// Forgets the block rather than freeing it, and clears the element size too, so the array cannot
// grow until it is set up again.
void arr_reset(arr_desc *desc)
{
    arr_set(0, nullptr, 0, nullptr, nullptr, nullptr, desc);
}

// Expects count and size to be set and drops any previous pointer unfreed. The block comes
// zero-filled, so its elements start without children. On failure the count becomes 0, so no
// descriptor claims elements it has no block for.
int arr_alloc(arr_desc *desc)
{
    if (desc == nullptr)
        return arr_no_data;
    desc->data = nullptr;
    if (block_bytes(desc->count, desc->size) == 0) {
        desc->count = 0;
        return arr_ok;
    }
    desc->data = std::calloc(desc->count, desc->size);
    if (desc->data == nullptr) {
        desc->count = 0;
        return arr_no_memory;
    }
    return arr_ok;
}

void *arr_item(const arr_desc *desc, quint32 i)
{
    if (desc == nullptr || desc->data == nullptr || i >= desc->count)
        return nullptr;
    return element_at(desc, i);
}

// The sign of `*count` selects the meaning. Zero or more is an insertion: only the position is
// limited, so 4294967295 in an array of 10 becomes 10, the append position. A negative count names
// existing elements and is cut at the end: position 8 with -5 in an array of 10 becomes -2. A
// negative count at or past the end is left as it is, and callers must handle it.
void arr_clamp(const arr_desc *desc, quint32 *position, qint64 *count)
{
    if (position == nullptr || count == nullptr)
        return;
    if (desc == nullptr || desc->size == 0 || lacks_data(desc)) {
        *position = 0;
        *count = 0;
        return;
    }
    if (*count >= 0) {
        *position = std::min(*position, desc->count);
    } else if (*position < desc->count) {
        const qint64 available = static_cast<qint64>(desc->count) - *position;
        if (-*count > available)
            *count = -available;
    }
}

// The view borrows the array's block: it must not be resized or freed with arr_free_all. Pass a
// negative count to name existing elements, since a positive one is not cut at the array's end.
// `view` must not be `desc`, because it is reset before `desc` is read.
arr_desc *arr_view(const arr_desc *desc, quint32 position, qint64 count, arr_desc *view)
{
    if (view == nullptr)
        return nullptr;
    arr_reset(view);
    if (desc == nullptr)
        return view;
    arr_clamp(desc, &position, &count);
    const qint64 magnitude = count < 0 ? -count : count;
    // A start at or past the end gives null data while the requested count stays. Serializing such
    // a view yields arr_no_data, and freeing it does nothing.
    const void *data = desc->data != nullptr && position < desc->count ? element_at(desc, position) : nullptr;
    arr_set(static_cast<quint32>(std::min<qint64>(magnitude, std::numeric_limits<quint32>::max())),
            const_cast<void *>(data), desc->size, desc->child, desc->compare, desc->init, view);
    return view;
}

// Opens a zero-filled gap of `delta` bytes at `offset`, or removes up to -delta bytes there. Null
// means that growing failed and the old block is still valid, except that an empty null block also
// comes back as null when nothing is added.
void *arr_bytes_resize(void *block, size_t size, size_t offset, qint64 delta)
{
    if (size != 0 && block == nullptr)
        return nullptr;
    auto *bytes = static_cast<unsigned char *>(block);
    if (delta > 0) {
        const auto grow = static_cast<quint64>(delta);
        if (grow > std::numeric_limits<size_t>::max() - size)
            return nullptr;
        offset = std::min(offset, size);
        auto *grown = static_cast<unsigned char *>(std::realloc(block, size + grow));
        if (grown == nullptr)
            return nullptr;
        // The tail moves before the gap is cleared. With size 12, offset 4 and delta 8, bytes 4 to
        // 11 move to 12 to 19, then 4 to 11 are zeroed.
        std::memmove(grown + offset + grow, grown + offset, size - offset);
        std::memset(grown + offset, 0, grow);
        return grown;
    }
    if (delta == 0 || offset >= size)
        return block;
    // Adding 1 before negating and again afterwards keeps the most negative delta from
    // overflowing: -8 becomes 7, then 8. The result is then limited to the bytes that follow the
    // offset.
    const size_t removed = static_cast<size_t>(std::min<quint64>(static_cast<quint64>(-(delta + 1)) + 1,
                                                                 size - offset));
    std::memmove(bytes + offset, bytes + offset + removed, size - offset - removed);
    // When nothing is left, one byte is still requested: a realloc to size 0 may free the block
    // and return null, and the fallback would then return a freed pointer.
    const size_t left = size - removed;
    // The tail has moved already: when the block cannot shrink, the larger old block still serves.
    void *shrunk = std::realloc(block, left == 0 ? 1 : left);
    return shrunk != nullptr ? shrunk : block;
}

// Moves element bytes only. Inserted elements are zero; the children of removed ones must be freed
// beforehand, as arr_remove_range does. On an error the array is unchanged.
int arr_splice(arr_desc *desc, quint32 position, qint64 count)
{
    arr_clamp(desc, &position, &count);
    if (count == 0 || (count < 0 && position >= desc->count))
        return arr_ok;
    const qint64 newCount = static_cast<qint64>(desc->count) + count;
    if (newCount > std::numeric_limits<quint32>::max())
        return arr_no_memory;
    // The byte count must also fit a signed 64-bit delta, because its sign tells arr_bytes_resize
    // whether to grow or shrink.
    const quint64 moved = block_bytes(static_cast<quint64>(count < 0 ? -count : count), desc->size);
    if (moved > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return arr_no_memory;
    const quint64 size = block_bytes(desc->count, desc->size);
    const quint64 offset = block_bytes(position, desc->size);
    const qint64 delta = count < 0 ? -static_cast<qint64>(moved) : static_cast<qint64>(moved);
    void *block = arr_bytes_resize(desc->data, size, offset, delta);
    if (block == nullptr)
        return arr_no_memory;
    desc->data = block;
    desc->count = static_cast<quint32>(newCount);
    // arr_bytes_resize keeps a small block even when no bytes remain; it is released here so that
    // an empty array again has null data.
    if (desc->count == 0) {
        std::free(desc->data);
        desc->data = nullptr;
    }
    return arr_ok;
}

void arr_free_range(arr_desc *desc, quint32 position, quint32 n)
{
    arr_desc view{};
    // The view shares the array's block, so with flags 0 the children are freed and their emptied
    // descriptors written back into the array's own elements. The elements themselves stay in
    // place.
    arr_free(arr_view(desc, position, -static_cast<qint64>(n), &view), 0);
}

int arr_remove_range(arr_desc *desc, quint32 position, quint32 n)
{
    // Must come before the splice, which overwrites or cuts off the elements holding the only
    // pointers to these children.
    arr_free_range(desc, position, n);
    return arr_splice(desc, position, -static_cast<qint64>(n));
}

void arr_free(arr_desc *desc, int flags)
{
    if (desc == nullptr || desc->data == nullptr)
        return;
    if (desc->child != nullptr) {
        for (quint32 i = 0; i < desc->count; ++i) {
            for (int c = 0;; ++c) {
                arr_desc slot{};
                arr_desc *child = desc->child(element_at(desc, i), c, &slot, 0);
                if (child == nullptr)
                    break;
                arr_free(child, arr_free_all);
                // When the element block survives, the emptied child descriptor is stored back, so
                // that no element keeps a pointer to freed memory. When the block goes as well,
                // this would be wasted work.
                if ((flags & arr_free_all) == 0)
                    desc->child(element_at(desc, i), c, child, 1);
            }
        }
    }
    // Size and callbacks stay, so the descriptor can be filled again; with null data, a second
    // free does nothing.
    if ((flags & arr_free_all) != 0) {
        std::free(desc->data);
        desc->data = nullptr;
        desc->count = 0;
    }
}

int arr_copy(arr_desc *target, const arr_desc *source, int flags)
{
    if (target == nullptr)
        return arr_no_data;
    // With arr_free_all the target becomes a new array in the source's shape, and whatever block
    // it held is not freed here. Without the flag the target's existing block is filled in place.
    if ((flags & arr_free_all) != 0) {
        if (source == nullptr) {
            arr_reset(target);
            return arr_ok;
        }
        arr_set(source->count, nullptr, source->size, source->child, source->compare, source->init, target);
        const int status = arr_alloc(target);
        if (status != arr_ok)
            return status;
    } else {
        // Clearing comes before the shape check, so a mismatch leaves the target zeroed. Children
        // of the old elements are not freed, and the target must not share its block with the
        // source.
        zero_elements(target);
        if (source == nullptr)
            return arr_ok;
        if (source->count != target->count || source->size != target->size
            || source->child != target->child)
            return arr_shape;
    }
    // The target's elements are already zero at this point, so a source with a count but no block
    // copies as zero elements.
    if (source->data == nullptr || block_bytes(source->count, source->size) == 0)
        return arr_ok;
    if (target->data == nullptr)
        return arr_no_data;
    return copy_elements(target, source);
}

int arr_zero(arr_desc *desc)
{
    return arr_copy(desc, nullptr, 0);
}

// `*length` is the capacity on entry and the bytes written on return. With a null destination its
// entry value is ignored and it returns the size needed, so callers measure first, then allocate
// and call again.
int arr_serialize(void *destination, size_t *length, const arr_desc *desc)
{
    if (length == nullptr)
        return arr_no_length;
    const size_t space = destination != nullptr ? *length : unlimited;
    size_t written = 0;
    const int status = serialize_into(static_cast<unsigned char *>(destination), space, &written, desc);
    *length = written;
    return status;
}

// The top array's count is not in the bytes: `desc` must arrive with its count and block in place.
// Old elements are overwritten without freeing their children.
int arr_deserialize(arr_desc *desc, const void *source, size_t *length)
{
    if (desc == nullptr || lacks_data(desc))
        return arr_no_data;
    if (length == nullptr) {
        zero_elements(desc);
        return arr_no_length_in;
    }
    // A null source counts as zero bytes: an empty array still succeeds, while one with elements
    // is zeroed and reported as too short.
    const size_t available = source != nullptr ? *length : 0;
    size_t consumed = 0;
    const int status = read_into(desc, static_cast<const unsigned char *>(source), available, &consumed, 0);
    *length = consumed;
    return status;
}

int arr_serialize_range(void *destination, size_t *length, const arr_desc *desc, quint32 position,
                        quint32 count)
{
    if (length == nullptr)
        return arr_no_length;
    constexpr size_t count_bytes = sizeof(quint32);
    if (destination != nullptr && *length < count_bytes) {
        *length = 0;
        return arr_too_small;
    }
    // The count word is taken from the clamped view, not from the request. Asking for 5 elements
    // at position 8 of 10 writes a count of 2; with childless 12-byte elements that makes 4 + 24 =
    // 28 bytes.
    arr_desc view{};
    arr_view(desc, position, -static_cast<qint64>(count), &view);
    size_t inner = destination != nullptr ? *length - count_bytes : 0;
    auto *bytes = static_cast<unsigned char *>(destination);
    if (bytes != nullptr)
        std::memcpy(bytes, &view.count, count_bytes);
    const int status = arr_serialize(bytes != nullptr ? bytes + count_bytes : nullptr, &inner, &view);
    *length = count_bytes + inner;
    return status;
}

int arr_insert_serialized(arr_desc *desc, const void *source, size_t *length, quint32 position)
{
    if (length == nullptr)
        return arr_no_length_in;
    constexpr size_t count_bytes = sizeof(quint32);
    const size_t available = source != nullptr ? *length : 0;
    if (available < count_bytes) {
        *length = 0;
        return arr_too_short;
    }
    if (desc == nullptr || lacks_data(desc)) {
        *length = 0;
        return arr_no_data;
    }
    const auto *bytes = static_cast<const unsigned char *>(source);
    quint32 count = 0;
    // Copied bytewise because the source need not be aligned for a 32-bit read.
    std::memcpy(&count, bytes, count_bytes);
    // The count comes from outside: it must fit in the bytes that follow before the array grows.
    if (block_bytes(count, desc->size) > available - count_bytes) {
        *length = 0;
        return arr_too_short;
    }
    qint64 inserted = count;
    // arr_splice clamps its own copy of the position; it is clamped here as well because the view
    // below needs the place where the elements really went, such as the old count when appending.
    arr_clamp(desc, &position, &inserted);
    int status = arr_splice(desc, position, inserted);
    if (status != arr_ok) {
        *length = 0;
        return status;
    }
    arr_desc view{};
    // Negative, because the inserted elements now exist and are being named rather than added. The
    // view covers just them, so the read cannot touch their neighbours; if it fails, they remain
    // as zero elements.
    arr_view(desc, position, -inserted, &view);
    size_t consumed = available - count_bytes;
    status = arr_deserialize(&view, bytes + count_bytes, &consumed);
    *length = count_bytes + consumed;
    return status;
}

// Returns 1 when it sorted and 0 when there was nothing to do, unlike the status codes elsewhere.
// Elements move as raw bytes, so their child pointers travel with them; the order of equal
// elements is unspecified.
int arr_sort(arr_desc *desc)
{
    if (desc == nullptr || desc->compare == nullptr || desc->data == nullptr || desc->size == 0
        || desc->count < 2)
        return 0;
    std::qsort(desc->data, desc->count, desc->size, desc->compare);
    return 1;
}

int arr_sort_unique(arr_desc *desc)
{
    if (arr_sort(desc) == 0)
        return 0;
    // `kept` is the length of the finished part and `next` the element under test. Sorted 3 3 5 5
    // 7 drops the second 3, moves 5 to slot 1, drops the second 5, moves 7 to slot 2 and ends with
    // a count of 3.
    quint32 kept = 1;
    quint32 next = 1;
    while (next < desc->count) {
        while (next < desc->count && desc->compare(element_at(desc, next), element_at(desc, kept - 1)) == 0) {
            // A duplicate's children are freed while its slot is still intact. `next` only moves
            // forward, so the old slot of an element already moved down is never freed through.
            arr_free_range(desc, next, 1);
            ++next;
        }
        if (next < desc->count) {
            if (next != kept)
                std::memcpy(element_at(desc, kept), element_at(desc, next), desc->size);
            ++kept;
            ++next;
        }
    }
    // Only the count drops; the block keeps its size until a later splice or free.
    desc->count = kept;
    return 1;
}

quint32 arr_acc_count(void *owner, int index, arr_accessor accessor)
{
    arr_desc slot{};
    const arr_desc *desc = accessed(owner, index, accessor, &slot);
    return desc != nullptr ? desc->count : 0;
}

int arr_acc_remove_range(void *owner, int index, arr_accessor accessor, quint32 position, quint32 n)
{
    arr_desc slot{};
    arr_desc *desc = accessed(owner, index, accessor, &slot);
    if (desc == nullptr)
        return arr_ok;
    // The accessor may have answered with the local slot, so the new block pointer and count reach
    // the owner only through the store call below. An owner without an array counts as success.
    const int status = arr_remove_range(desc, position, n);
    if (status != arr_ok)
        return status;
    return accessor(owner, index, desc, 1) != nullptr ? arr_ok : arr_not_stored;
}

int arr_acc_serialize_range(void *destination, size_t *length, void *owner, int index,
                            arr_accessor accessor, quint32 position, quint32 n)
{
    arr_desc slot{};
    arr_desc *desc = accessed(owner, index, accessor, &slot);
    // Without an array not even a count word is produced: the length is 0 and the call succeeds.
    if (desc == nullptr) {
        if (length != nullptr)
            *length = 0;
        return arr_ok;
    }
    const int status = arr_serialize_range(destination, length, desc, position, n);
    if (status != arr_ok)
        return status;
    return accessor(owner, index, desc, 1) != nullptr ? arr_ok : arr_not_stored;
}

int arr_acc_insert_serialized(void *owner, int index, arr_accessor accessor, const void *source,
                              size_t *length, quint32 position)
{
    arr_desc slot{};
    arr_desc *desc = accessed(owner, index, accessor, &slot);
    // Nothing is created for an owner without an array: the call succeeds, inserts nothing and
    // reports 0 bytes consumed.
    if (desc == nullptr) {
        if (length != nullptr)
            *length = 0;
        return arr_ok;
    }
    const int status = arr_insert_serialized(desc, source, length, position);
    if (status != arr_ok)
        return status;
    return accessor(owner, index, desc, 1) != nullptr ? arr_ok : arr_not_stored;
}

int arr_acc_sort(void *owner, int index, arr_accessor accessor)
{
    arr_desc slot{};
    // No store call is needed, since sorting changes neither the block pointer nor the count.
    return arr_sort(accessed(owner, index, accessor, &slot));
}

int arr_acc_sort_unique(void *owner, int index, arr_accessor accessor)
{
    arr_desc slot{};
    arr_desc *desc = accessed(owner, index, accessor, &slot);
    if (desc == nullptr)
        return 0;
    const int result = arr_sort_unique(desc);
    // The count may have dropped, so the descriptor is stored back; a result of 0 means nothing
    // was touched.
    if (result == 1)
        accessor(owner, index, desc, 1);
    return result;
}

// Replaces the whole array with a single element; items already there are freed, not kept behind
// it.
int arr_acc_create_first(void *owner, int index, arr_accessor accessor)
{
    arr_desc slot{};
    arr_desc *desc = accessed(owner, index, accessor, &slot);
    if (desc == nullptr)
        return arr_ok;
    // Kept by value: storing the new array may overwrite the descriptor `desc` points to.
    arr_desc old = *desc;
    arr_desc fresh{};
    arr_set(1, nullptr, old.size, old.child, old.compare, old.init, &fresh);
    if (arr_alloc(&fresh) != arr_ok)
        return arr_no_memory;
    // `init` runs on a zero-filled element before the owner sees it. The data is null when the
    // element size is 0.
    if (fresh.init != nullptr && fresh.data != nullptr)
        fresh.init(fresh.data);
    // The old array is freed only once the new one is stored, so a refused store leaves the
    // owner's array as it was.
    if (accessor(owner, index, &fresh, 1) == nullptr) {
        arr_free(&fresh, arr_free_all);
        return arr_not_stored;
    }
    arr_free(&old, arr_free_all);
    return arr_ok;
}
