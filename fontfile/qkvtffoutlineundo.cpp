// Undo form of an outline: the library's flat buffer and the serialised selection, each behind its
// byte length. Fields sit at unaligned offsets, so every one is copied as bytes.
#include "fontfile/qkvtffoutline.h"

#include "glyphlib/buffer/char_buffer.h"

#include <cstring>
#include <limits>

namespace {

constexpr quint64 length_bytes = sizeof(quint32);
// The caller does not know the block's size and vouches for its stored lengths.
constexpr quint32 unknown_size = 0xffffffff;
// Below this the flat buffer holds not even the width and side bearing.
constexpr quint32 min_point_block = 16;
// A selection block holds at least its scope word.
constexpr quint32 min_selection_block = 4;

quint32 read_length(const unsigned char *at)
{
    quint32 value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void write_length(unsigned char *at, quint32 value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace

void QKVTffOutline::serialize(void *block, quint32 *size) const
{
    if (size == nullptr)
        return;
    int pointLength = 0;
    rwb_serialize(buffer, nullptr, &pointLength);
    quint32 selectionLength = 0;
    selection.serialize(nullptr, &selectionLength);
    const quint64 total = static_cast<quint64>(qMax(pointLength, 0)) + selectionLength + 2 * length_bytes;
    if (total > std::numeric_limits<quint32>::max()) {
        *size = 0;
        return;
    }
    if (block == nullptr) {
        *size = static_cast<quint32>(total);
        return;
    }
    if (*size < total) {
        *size = 0;
        return;
    }
    auto *bytes = static_cast<unsigned char *>(block);
    int written = pointLength;
    if (rwb_serialize(buffer, bytes + length_bytes, &written) != 0)
        written = 0;
    const quint32 pointBlock = static_cast<quint32>(qMax(written, 0));
    write_length(bytes, pointBlock);
    quint32 selectionBlock = selectionLength;
    selection.serialize(bytes + 2 * length_bytes + pointBlock, &selectionBlock);
    write_length(bytes + length_bytes + pointBlock, selectionBlock);
    *size = pointBlock + selectionLength + 2 * length_bytes;
}

void QKVTffOutline::deserialize(const void *block, quint32 *size)
{
    if (size == nullptr)
        return;
    if (block == nullptr || *size <= 3) {
        *size = 0;
        return;
    }
    const auto *bytes = static_cast<const unsigned char *>(block);
    const bool trusted = *size == unknown_size;
    // Lengths in 64 bits: stored lengths near 4 GB must not wrap past the checks.
    const quint64 pointLength = read_length(bytes);
    if (!trusted && *size < pointLength + 2 * length_bytes) {
        *size = 0;
        return;
    }
    const quint64 selectionLength = read_length(bytes + length_bytes + pointLength);
    const quint64 total = pointLength + selectionLength + 2 * length_bytes;
    if ((!trusted && *size < total) || total > std::numeric_limits<quint32>::max()
        || pointLength > static_cast<quint64>(std::numeric_limits<int>::max())) {
        *size = 0;
        return;
    }
    if (!isEditable()) {
        *size = 0;
        return;
    }

    quint64 pointsRead = 0;
    if (pointLength >= min_point_block) {
        int length = static_cast<int>(pointLength);
        if (rwb_deserialize(buffer, bytes + length_bytes, &length) == 0)
            pointsRead = pointLength;
    }
    quint32 selectionRead = 0;
    if (selectionLength >= min_selection_block) {
        selectionRead = static_cast<quint32>(selectionLength);
        selection.deserialize(bytes + 2 * length_bytes + pointLength, &selectionRead);
    }
    *size = pointsRead + selectionRead + 2 * length_bytes == total ? static_cast<quint32>(total) : 0;
    updateAfterEdit();
}
