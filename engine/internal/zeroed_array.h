// Fixed-size arrays for the run's large per-font stores, whose memory comes zeroed from calloc.
// A run makes room for 30,000 points and 10,000 hints per font but a character touches a few
// hundred entries: writing zeros into every element took longer than comparing a small font, while
// calloc hands out untouched zero pages for large blocks. The size never changes after
// construction, so no element can appear that calloc did not clear.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

template <class T>
class zeroed_array {
    // All-zero bytes must be the element's value-initialized state.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "zeroed_array holds plain data only");

public:
    zeroed_array() = default;
    // Throws std::bad_alloc when the memory is not there.
    explicit zeroed_array(std::size_t size) : data_(static_cast<T *>(std::calloc(size == 0 ? 1 : size, sizeof(T)))), size_(size)
    {
        if (!data_)
            throw std::bad_alloc();
    }

    T *data() noexcept { return data_.get(); }
    const T *data() const noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T &operator[](std::size_t i) noexcept { return data_.get()[i]; }
    const T &operator[](std::size_t i) const noexcept { return data_.get()[i]; }
    T *begin() noexcept { return data(); }
    T *end() noexcept { return data() + size_; }
    const T *begin() const noexcept { return data(); }
    const T *end() const noexcept { return data() + size_; }

private:
    struct release {
        void operator()(T *p) const noexcept { std::free(p); }
    };
    std::unique_ptr<T, release> data_;
    std::size_t size_ = 0;
};
