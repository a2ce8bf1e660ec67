// Point selection of an outline: index ranges plus the scope that widens points into contours, with
// the byte form the outline's undo data carries.
#pragma once

#include "ff/kvtselection.h"

#include <QtGlobal>

class QKVTOutlineSelection : public kvtselection<quint32>
{
public:
    QKVTOutlineSelection();
    QKVTOutlineSelection(const QKVTOutlineSelection &other) = default;
    QKVTOutlineSelection &operator=(const QKVTOutlineSelection &other) = default;
    ~QKVTOutlineSelection() override = default;

    // The range list, then scope as one signed 32-bit word: 8 * n + 4 bytes.
    void serialize(void *buffer, quint32 *count) const;
    void deserialize(const void *block, quint32 *count);

    // 1 the points, 2 their contours, 3 those contours and the contours inside them, 4 all contours.
    qint32 scope;
};
