// Target of the node edits and form of a file's change records: a node path and index ranges.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "ff/kvtselection.h"

class QKVTffNodeSelection
{
public:
    // The index that stands for "no index": no range is made when first or last is it.
    static constexpr quint32 noIndex = 0xFFFFFFFFu;

    // A null path gives an empty one; otherwise the single range [min, max] of first and last.
    QKVTffNodeSelection(const char *path, quint32 first, quint32 last);

    bool hasRange() const { return !ranges.ranges.empty(); }
    // Bounds of the first (lowest) range; only meaningful with hasRange().
    quint32 firstLower() const { return ranges.ranges.front().first; }
    quint32 firstUpper() const { return ranges.ranges.front().second; }

    QByteArray nodePath;
    kvtselection<quint32> ranges;
};
