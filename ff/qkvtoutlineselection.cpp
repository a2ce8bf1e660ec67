// Byte form of an outline's point selection: the range list followed by the scope word, as the
// outline's undo data stores it.
#include "ff/qkvtoutlineselection.h"

#include <cstring>
#include <limits>

namespace {

constexpr quint64 range_bytes = 2 * sizeof(quint32);
constexpr quint64 scope_bytes = sizeof(qint32);

} // namespace

QKVTOutlineSelection::QKVTOutlineSelection()
    : scope(1)
{
}

void QKVTOutlineSelection::serialize(void *buffer, quint32 *count) const
{
    if (count == nullptr)
        return;
    const quint64 pairBytes = range_bytes * ranges.size();
    const quint64 needed = pairBytes + scope_bytes;
    if (needed > std::numeric_limits<quint32>::max()) {
        *count = 0;
        return;
    }
    if (buffer == nullptr) {
        *count = static_cast<quint32>(needed);
        return;
    }
    // A buffer that holds the pairs but not the scope still receives the pairs; the count says 0.
    quint32 pairCount = *count;
    getRanges(buffer, &pairCount);
    const bool pairsWritten = pairCount == pairBytes;
    if (pairsWritten && *count >= needed) {
        std::memcpy(static_cast<unsigned char *>(buffer) + pairBytes, &scope, sizeof scope);
        *count = static_cast<quint32>(needed);
    } else {
        *count = 0;
    }
}

void QKVTOutlineSelection::deserialize(const void *block, quint32 *count)
{
    if (count == nullptr)
        return;
    if (*count < scope_bytes || block == nullptr) {
        *count = 0;
        return;
    }
    const auto *bytes = static_cast<const unsigned char *>(block);
    ranges.clear();
    appendPairs(bytes, *count - scope_bytes);
    normalize();
    // The scope is the last word of the block, wherever the pairs end.
    std::memcpy(&scope, bytes + *count - scope_bytes, sizeof scope);
}
