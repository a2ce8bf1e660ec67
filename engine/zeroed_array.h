// Fixed-size arrays for the run's large per-font stores, whose memory comes zeroed from the system.
// A run makes room for 30,000 points and 131,072 hints per font but a character touches a few
// hundred entries: writing zeros into every element took longer than comparing a small font. Large
// blocks are mapped straight from the system, whose fresh pages are zero and cost nothing until
// touched (calloc often takes them from the heap and clears every page, a page fault each). The
// size never changes after construction, so no element can appear that was not cleared.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include <sys/mman.h>

// Blocks from this size on are mapped; smaller ones come from calloc.
constexpr std::size_t zeroed_array_map_bytes = std::size_t{32} << 10;

template <class T>
class zeroed_array {
    // All-zero bytes must be the element's value-initialized state.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "zeroed_array holds plain data only");

public:
    zeroed_array() = default;
    // Throws std::bad_alloc when the memory is not there.
    explicit zeroed_array(std::size_t size) : size_(size)
    {
        const std::size_t count = size == 0 ? 1 : size;
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= zeroed_array_map_bytes) {
            void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED)
                throw std::bad_alloc();
            data_ = std::unique_ptr<T, release>(static_cast<T *>(block), release{bytes});
        } else {
            data_ = std::unique_ptr<T, release>(static_cast<T *>(std::calloc(count, sizeof(T))), release{0});
            if (!data_)
                throw std::bad_alloc();
        }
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
    // Frees a calloc block, or unmaps a mapped one of mapped_bytes.
    struct release {
        std::size_t mapped_bytes = 0;
        void operator()(T *p) const noexcept
        {
            if (mapped_bytes != 0)
                munmap(p, mapped_bytes);
            else
                std::free(p);
        }
    };
    std::unique_ptr<T, release> data_;
    std::size_t size_ = 0;
};
