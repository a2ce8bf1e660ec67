// Arrays of fixed-size elements whose elements may own further arrays of the same kind: range edits,
// deep copy, sorting and the flat byte form in which list ranges travel through the node clipboard.
#pragma once

#include <QtGlobal>

#include <cstddef>

struct arr_desc;

// Reaches child array `index` of an element (or of any record that holds arrays). Mode 0 fills `desc`
// and returns it, or null when there is no such child; mode 1 stores `desc` and returns the stored
// descriptor, or null when it cannot be stored. Children are numbered from 0; the first null ends them.
using arr_accessor = arr_desc *(*)(void *owner, int index, arr_desc *desc, int mode);
using arr_compare = int (*)(const void *, const void *);
using arr_init = void (*)(void *element);

// The data block is a malloc block owned by the descriptor: child descriptors live as plain bytes
// inside their parents' elements, where only the standard allocation functions can reach them.
struct arr_desc
{
    quint32 count;
    void *data;
    quint32 size;
    arr_accessor child;
    arr_compare compare;
    arr_init init;
};

constexpr int arr_ok = 0;
constexpr int arr_no_length = 2;      // serialising without a place for the length
constexpr int arr_no_length_in = 3;   // deserialising without a length
constexpr int arr_no_data = 4;        // elements but no data block (or no descriptor)
constexpr int arr_shape = 5;          // copy into a target of another count, size or accessor
constexpr int arr_too_small = 6;      // destination too small
constexpr int arr_too_short = 7;      // source too short, or its counts or nesting cannot be right
constexpr int arr_not_stored = 8;     // the accessor refused to store a child
constexpr int arr_no_memory = 9;

// Nesting depth accepted when reading serialised arrays. The node model's deepest lists nest three
// levels (characters, contours, points); deeper input is malformed and must not exhaust the stack.
constexpr int arr_max_depth = 32;

constexpr int arr_free_all = 2;       // arr_free / arr_copy flag: release the block, take the shape

arr_desc *arr_set(quint32 count, void *data, quint32 size, arr_accessor child, arr_compare compare,
                  arr_init init, arr_desc *desc);
void arr_init_empty(quint32 size, arr_accessor child, arr_compare compare, arr_init init, arr_desc *desc);
void arr_set_data(quint32 count, void *data, arr_desc *desc);
void arr_set_callbacks(arr_compare compare, arr_init init, arr_desc *desc);
void arr_reset(arr_desc *desc);
[[nodiscard]] int arr_alloc(arr_desc *desc);
void *arr_item(const arr_desc *desc, quint32 i);

// A count above 0 inserts; below 0 it removes or describes existing elements.
void arr_clamp(const arr_desc *desc, quint32 *position, qint64 *count);
arr_desc *arr_view(const arr_desc *desc, quint32 position, qint64 count, arr_desc *view);
void *arr_bytes_resize(void *block, size_t size, size_t offset, qint64 delta);
[[nodiscard]] int arr_splice(arr_desc *desc, quint32 position, qint64 count);
void arr_free_range(arr_desc *desc, quint32 position, quint32 n);
[[nodiscard]] int arr_remove_range(arr_desc *desc, quint32 position, quint32 n);

void arr_free(arr_desc *desc, int flags);
[[nodiscard]] int arr_copy(arr_desc *target, const arr_desc *source, int flags);
[[nodiscard]] int arr_zero(arr_desc *desc);
[[nodiscard]] int arr_serialize(void *destination, size_t *length, const arr_desc *desc);
[[nodiscard]] int arr_deserialize(arr_desc *desc, const void *source, size_t *length);
[[nodiscard]] int arr_serialize_range(void *destination, size_t *length, const arr_desc *desc,
                                      quint32 position, quint32 count);
[[nodiscard]] int arr_insert_serialized(arr_desc *desc, const void *source, size_t *length,
                                        quint32 position);
int arr_sort(arr_desc *desc);
int arr_sort_unique(arr_desc *desc);

// The same operations on the array that `accessor` reaches as child `index` of `owner`; a changed
// descriptor is stored back through the accessor.
quint32 arr_acc_count(void *owner, int index, arr_accessor accessor);
[[nodiscard]] int arr_acc_remove_range(void *owner, int index, arr_accessor accessor, quint32 position,
                                       quint32 n);
[[nodiscard]] int arr_acc_serialize_range(void *destination, size_t *length, void *owner, int index,
                                          arr_accessor accessor, quint32 position, quint32 n);
[[nodiscard]] int arr_acc_insert_serialized(void *owner, int index, arr_accessor accessor,
                                            const void *source, size_t *length, quint32 position);
int arr_acc_sort(void *owner, int index, arr_accessor accessor);
int arr_acc_sort_unique(void *owner, int index, arr_accessor accessor);
[[nodiscard]] int arr_acc_create_first(void *owner, int index, arr_accessor accessor);
