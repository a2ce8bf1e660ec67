// The one way the outline routines index caller arrays from 1: no pointer arithmetic before the
// array's start, and every index that comes from a caller can be checked against the count.
#pragma once

#include <cassert>
#include <climits>
#include <cstddef>

namespace glyphlib {

// Count used when a routine's interface does not carry the array length; the caller's contract
// then bounds the upper end, and only the lower end can be checked here.
constexpr int unknown_count = INT_MAX;

template <typename T>
class OneBased {
public:
    OneBased(T *data, int count = unknown_count) : data_(data), count_(count) {}

    bool contains(int i) const { return data_ != nullptr && i >= 1 && i <= count_; }

    T &operator[](int i) const
    {
        assert(contains(i));
        return data_[static_cast<std::ptrdiff_t>(i) - 1];
    }

    int count() const { return count_; }

private:
    T *data_;
    int count_;
};

} // namespace glyphlib
