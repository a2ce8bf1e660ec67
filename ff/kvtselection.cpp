// Range algebra of index selections: every change ends in the normal form (sorted, no two ranges
// overlapping or touching), which invert and the byte forms rely on.
#include "ff/kvtselection.h"

#include "ff/qkvtoutlineselection.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The byte forms hold every index as one 32-bit word, whatever the index type in memory.
constexpr quint64 range_bytes = 2 * sizeof(quint32);

quint32 read_word(const unsigned char *at)
{
    quint32 word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

void write_word(unsigned char *at, quint32 word)
{
    std::memcpy(at, &word, sizeof word);
}

} // namespace

template <class Index>
kvtselection<Index>::kvtselection()
    : lowerBound(0), upperBound(std::numeric_limits<Index>::max())
{
}

template <class Index>
void kvtselection<Index>::addRange(Index a, Index b)
{
    ranges.emplace_back(std::min(a, b), std::max(a, b));
    normalize();
}

template <class Index>
void kvtselection<Index>::unite(const kvtselection &other)
{
    // Copied first: uniting a selection with itself must not insert from the vector it grows.
    const std::vector<Range> added = other.ranges;
    ranges.insert(ranges.end(), added.begin(), added.end());
    normalize();
}

template <class Index>
void kvtselection<Index>::invert()
{
    if (ranges.empty()) {
        ranges.emplace_back(std::min(lowerBound, upperBound), std::max(lowerBound, upperBound));
        return;
    }
    std::vector<Range> gaps;
    if (lowerBound < ranges.front().first)
        gaps.emplace_back(lowerBound, ranges.front().first - 1);
    for (size_t i = 1; i < ranges.size(); ++i) {
        const Index previousUpper = ranges[i - 1].second;
        const Index nextLower = ranges[i].first;
        // In normal form there is always a gap; the test keeps the arithmetic from wrapping otherwise.
        if (previousUpper < nextLower && nextLower - previousUpper >= 2)
            gaps.emplace_back(previousUpper + 1, nextLower - 1);
    }
    if (ranges.back().second < upperBound)
        gaps.emplace_back(ranges.back().second + 1, upperBound);
    ranges = std::move(gaps);
}

template <class Index>
QKVTOutlineSelection kvtselection<Index>::complement() const
{
    QKVTOutlineSelection result;
    result.unite(*this);
    result.invert();
    return result;
}

template <class Index>
void kvtselection<Index>::getRanges(void *buffer, quint32 *count) const
{
    if (count == nullptr)
        return;
    const quint64 needed = range_bytes * ranges.size();
    if (needed > std::numeric_limits<quint32>::max()) {
        *count = 0;
        return;
    }
    if (buffer == nullptr) {
        *count = static_cast<quint32>(needed);
        return;
    }
    if (*count < needed) {
        *count = 0;
        return;
    }
    auto *at = static_cast<unsigned char *>(buffer);
    for (const Range &range : ranges) {
        write_word(at, static_cast<quint32>(range.first));
        write_word(at + sizeof(quint32), static_cast<quint32>(range.second));
        at += range_bytes;
    }
    *count = static_cast<quint32>(needed);
}

template <class Index>
void kvtselection<Index>::setRanges(const void *buffer, const quint32 *count)
{
    ranges.clear();
    if (buffer == nullptr || count == nullptr)
        return;
    appendPairs(static_cast<const unsigned char *>(buffer), *count);
    normalize();
}

template <class Index>
void kvtselection<Index>::appendPairs(const unsigned char *buffer, quint64 bytes)
{
    // A lone word after the last whole pair belongs to no range and is left unread.
    const quint64 pairs = bytes / range_bytes;
    ranges.reserve(ranges.size() + pairs);
    for (quint64 i = 0; i < pairs; ++i) {
        const Index a = read_word(buffer + i * range_bytes);
        const Index b = read_word(buffer + i * range_bytes + sizeof(quint32));
        ranges.emplace_back(std::min(a, b), std::max(a, b));
    }
}

template <class Index>
void kvtselection<Index>::normalize()
{
    if (ranges.size() < 2)
        return;
    std::sort(ranges.begin(), ranges.end(),
              [](const Range &a, const Range &b) { return a.first < b.first; });
    std::vector<Range> merged;
    Range current = ranges.front();
    for (size_t i = 1; i < ranges.size(); ++i) {
        const Range &next = ranges[i];
        // A range that ends at the largest index absorbs the rest: its upper end + 1 would wrap to 0.
        // The test is on the index type's limit, not on upperBound, so that a selection with a
        // smaller upper bound never merges ranges across unselected indices.
        if (current.second != std::numeric_limits<Index>::max() && current.second + 1 < next.first) {
            merged.push_back(current);
            current = next;
        } else if (next.second > current.second) {
            current.second = next.second;
        }
    }
    merged.push_back(current);
    ranges = std::move(merged);
}

template class kvtselection<quint32>;
