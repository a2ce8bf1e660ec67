// Point list node "PointList": one item per point of a character buffer, its coordinates and point
// code as editable values.
#pragma once

#include <QPointer>

#include "ff/qkvtfflist.h"

struct rwb_buffer;
class QKVTffValue;

class QKVTffKVTPointList : public QKVTffList
{
    Q_OBJECT

public:
    QKVTffKVTPointList(rwb_buffer *buffer, QKVTffNode *parent, int access);

    void createChildren() override;
    bool loadItem(uint32_t index) override;
    void storeItem() override;

    void setCharBuffer(rwb_buffer *buffer);
    rwb_buffer *charBuffer() const { return buffer_; }

private:
    // Owned by the font file or by the character list's current item. Its arrays are asked for on
    // every access: they move when the buffer grows.
    rwb_buffer *buffer_ = nullptr;
    QPointer<QKVTffValue> x_;
    QPointer<QKVTffValue> y_;
    QPointer<QKVTffValue> k_;
};
