// Bounded access to file bytes, the project's one reader of outside data (Type 1 fonts, the block and
// chunked font files): every read checks that the bytes it needs remain, so a malformed file ends in a
// status instead of a read past the buffer. Multi-byte values are assembled with shifts in either byte
// order, never through a cast of the data pointer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <string_view>

class byte_cursor {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    byte_cursor(uint8_t *data, size_t size, size_t position = 0)
        : data_(data), size_(data == nullptr ? 0 : size), position_(std::min(position, size_)), writable_(true)
    {
    }
    // A read-only view: put() refuses every write.
    byte_cursor(const uint8_t *data, size_t size, size_t position = 0)
        : data_(const_cast<uint8_t *>(data)), size_(data == nullptr ? 0 : size),
          position_(std::min(position, size_)), writable_(false)
    {
    }

    size_t size() const { return size_; }
    size_t position() const { return position_; }
    size_t remaining() const { return size_ - position_; }
    bool has(size_t n) const { return n <= remaining(); }

    // Moves to an absolute position; refuses positions behind the end.
    [[nodiscard]] bool seek(size_t position)
    {
        if (position > size_)
            return false;
        position_ = position;
        return true;
    }
    [[nodiscard]] bool skip(size_t n)
    {
        if (!has(n))
            return false;
        position_ += n;
        return true;
    }
    [[nodiscard]] bool read_u8(uint8_t &value)
    {
        if (!has(1))
            return false;
        value = data_[position_++];
        return true;
    }
    // Sequential little-endian read (the PFB segment lengths); the position moves on success.
    [[nodiscard]] bool read_u32le(uint32_t &value) { return read_sequential(4, false, value); }

    // Absolute unsigned reads and writes in either byte order, independent of the position.
    [[nodiscard]] bool get_u16le(size_t index, uint16_t &value) const { return get_ordered(index, 2, false, value); }
    [[nodiscard]] bool get_u16be(size_t index, uint16_t &value) const { return get_ordered(index, 2, true, value); }
    [[nodiscard]] bool get_u32le(size_t index, uint32_t &value) const { return get_ordered(index, 4, false, value); }
    [[nodiscard]] bool get_u32be(size_t index, uint32_t &value) const { return get_ordered(index, 4, true, value); }
    [[nodiscard]] bool put_u16le(size_t index, uint16_t value) { return put_ordered(index, 2, false, value); }
    [[nodiscard]] bool put_u16be(size_t index, uint16_t value) { return put_ordered(index, 2, true, value); }
    [[nodiscard]] bool put_u32le(size_t index, uint32_t value) { return put_ordered(index, 4, false, value); }
    [[nodiscard]] bool put_u32be(size_t index, uint32_t value) { return put_ordered(index, 4, true, value); }

    // Absolute big-endian unsigned value of n bytes (1 to 4): the 24-bit fields and variable-size
    // offsets of some formats (CFF) use widths the fixed reads above do not cover.
    [[nodiscard]] bool get_uint_be(size_t index, size_t n, uint32_t &value) const
    {
        if (n < 1 || n > 4)
            return false;
        return get_ordered(index, n, true, value);
    }

    // Absolute access, independent of the position.
    [[nodiscard]] bool get(size_t index, uint8_t &value) const
    {
        if (index >= size_)
            return false;
        value = data_[index];
        return true;
    }
    [[nodiscard]] bool put(size_t index, uint8_t value)
    {
        if (index >= size_ || !writable_)
            return false;
        data_[index] = value;
        return true;
    }
    // The byte at index, or def when the index lies outside.
    uint8_t at_or(size_t index, uint8_t def) const { return index < size_ ? data_[index] : def; }

    bool matches(size_t index, std::string_view text) const
    {
        if (index > size_ || text.size() > size_ - index)
            return false;
        return std::equal(text.begin(), text.end(), data_ + index,
                          [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    }
    // First occurrence of text that starts at or behind from; npos when none.
    size_t find(size_t from, std::string_view text) const
    {
        if (from > size_ || text.empty())
            return npos;
        auto begin = data_ + from;
        auto end = data_ + size_;
        auto hit = std::search(begin, end, text.begin(), text.end(),
                               [](uint8_t b, char a) { return static_cast<uint8_t>(a) == b; });
        return hit == end ? npos : static_cast<size_t>(hit - data_);
    }
    // Last occurrence of text that starts before `before`; npos when none.
    size_t rfind(size_t before, std::string_view text) const
    {
        before = std::min(before, size_);
        if (text.empty() || text.size() > size_)
            return npos;
        size_t start = std::min(before, size_ - text.size() + 1);
        while (start > 0) {
            --start;
            if (matches(start, text))
                return start;
        }
        return npos;
    }

    // Decimal integer with an optional sign (white space in front allowed) in [position, limit); the
    // position moves behind it. Magnitudes are cut at INT32_MAX: no count or length in a font comes close.
    [[nodiscard]] bool read_decimal(size_t &position, size_t limit, int64_t &value) const
    {
        auto blank = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
        limit = std::min(limit, size_);
        size_t p = position;
        while (p < limit && blank(data_[p]))
            ++p;
        bool negative = false;
        if (p < limit && (data_[p] == '-' || data_[p] == '+')) {
            negative = data_[p] == '-';
            ++p;
        }
        if (p >= limit || !digit(data_[p]))
            return false;
        int64_t v = 0;
        for (; p < limit && digit(data_[p]); ++p)
            v = std::min<int64_t>(v * 10 + (data_[p] - '0'), INT32_MAX);
        value = negative ? -v : v;
        position = p;
        return true;
    }

    // Pointer to index for handing a checked range on; null when index + n reaches past the end.
    uint8_t *range(size_t index, size_t n) const
    {
        if (index > size_ || n > size_ - index)
            return nullptr;
        return data_ + index;
    }

private:
    template <typename T>
    [[nodiscard]] bool get_ordered(size_t index, size_t n, bool big_endian, T &value) const
    {
        if (index > size_ || n > size_ - index)
            return false;
        T v = 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t at = big_endian ? index + i : index + n - 1 - i;
            v = static_cast<T>((v << 8) | data_[at]);
        }
        value = v;
        return true;
    }
    template <typename T>
    [[nodiscard]] bool read_sequential(size_t n, bool big_endian, T &value)
    {
        if (!get_ordered(position_, n, big_endian, value))
            return false;
        position_ += n;
        return true;
    }
    template <typename T>
    [[nodiscard]] bool put_ordered(size_t index, size_t n, bool big_endian, T value)
    {
        if (!writable_ || index > size_ || n > size_ - index)
            return false;
        for (size_t i = 0; i < n; ++i) {
            const size_t at = big_endian ? index + n - 1 - i : index + i;
            data_[at] = static_cast<uint8_t>(value & 0xFFu);
            value = static_cast<T>(value >> 8);
        }
        return true;
    }

    uint8_t *data_;
    size_t size_;
    size_t position_;
    bool writable_;
};
