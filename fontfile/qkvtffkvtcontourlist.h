// Contour list node "ContourHeader": one item per contour of a character buffer, showing the
// contour's entry of the buffer's contour table.
#pragma once

#include <QPointer>

#include <cstdint>

#include "ff/qkvtfflist.h"

struct rwb_buffer;
class QKVTffValue;

class QKVTffKVTContourList : public QKVTffList
{
    Q_OBJECT

public:
    struct Record {
        int16_t direction = 0;
        uint16_t order = 0;
        uint16_t color = 0;
        uint16_t numberOfPoints = 0;
        uint16_t firstPoint = 0;
    };

    QKVTffKVTContourList(rwb_buffer *buffer, QKVTffNode *parent, int access);

    void createChildren() override;
    bool loadItem(uint32_t index) override;
    void storeItem() override;

    void setCharBuffer(rwb_buffer *buffer);
    rwb_buffer *charBuffer() const { return buffer_; }
    const Record &record() const { return record_; }

private:
    // Owned by the font file or by the character list's current item.
    rwb_buffer *buffer_ = nullptr;
    QPointer<QKVTffValue> direction_;
    QPointer<QKVTffValue> order_;
    QPointer<QKVTffValue> color_;
    QPointer<QKVTffValue> numberOfPoints_;
    QPointer<QKVTffValue> firstPoint_;
    Record record_;
};
