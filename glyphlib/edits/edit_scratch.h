// One block of memory for the arrays an outline edit works in. Each edit of a long contour used to
// take several arrays of its own, each below the allocator's threshold for a block mapped on its
// own; freed together at the top of the heap they went back to the system after every edit and
// were faulted in again at the next, and the time grew far faster than the contour. One block an
// edit is mapped once, and the allocator keeps memory of its size from then on.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace glyphlib {

// Where one array lies in the block: its byte offset and its length in values.
template <typename T>
struct scratch_slot {
    size_t offset = 0;
    size_t size = 0;
};

// The layout of an edit's scratch: arrays one after another, each at its type's alignment.
class scratch_layout {
public:
    template <typename T>
    scratch_slot<T> add(size_t n)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "the block holds plain values only: nothing is destroyed with it");
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the block is aligned as operator new aligns");
        bytes_ = (bytes_ + alignof(T) - 1) / alignof(T) * alignof(T);
        const scratch_slot<T> slot{bytes_, n};
        bytes_ += n * sizeof(T);
        return slot;
    }
    size_t bytes() const { return bytes_; }

private:
    size_t bytes_ = 0;
};

// The block of a layout, its arrays zeroed.
class scratch_block {
public:
    // false when the memory cannot be had.
    bool allocate(const scratch_layout &layout) noexcept
    {
        try {
            block_.assign(layout.bytes(), std::byte{0});
        } catch (const std::exception &) {
            return false;
        }
        return true;
    }

    // The slot's values (nullptr for none); take each slot once.
    template <typename T>
    T *array(const scratch_slot<T> &slot)
    {
        if (slot.offset > block_.size() || slot.size > (block_.size() - slot.offset) / sizeof(T))
            throw std::out_of_range("scratch slot outside its block");
        if (slot.size == 0)
            return nullptr;
        void *at = block_.data() + slot.offset;
        std::uninitialized_value_construct_n(static_cast<T *>(at), slot.size);
        return std::launder(static_cast<T *>(at));
    }

private:
    std::vector<std::byte> block_;
};

// A list of at most room values in a slot of the block, for what an edit collects as it walks. The
// rooms are bounds the edits prove; a value beyond the room is not taken, and the caller stops as
// its arrays' own bounds make it stop.
template <typename T>
class scratch_list {
public:
    scratch_list() = default;
    scratch_list(T *data, size_t room) : data_(data), room_(room) {}

    void clear() { size_ = 0; }
    [[nodiscard]] bool push_back(const T &value)
    {
        if (size_ >= room_)
            return false;
        data_[size_++] = value;
        return true;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T &operator[](size_t i)
    {
        if (i >= size_)
            throw std::out_of_range("scratch list index");
        return data_[i];
    }
    const T &operator[](size_t i) const
    {
        if (i >= size_)
            throw std::out_of_range("scratch list index");
        return data_[i];
    }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }

private:
    T *data_ = nullptr;
    size_t size_ = 0;
    size_t room_ = 0;
};

} // namespace glyphlib
