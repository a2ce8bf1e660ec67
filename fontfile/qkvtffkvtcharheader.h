// Character header node "CharacterHeader": a copy of one character buffer's header shown as value
// children; storing it sets the character's number, point count, width and side bearing.
#pragma once

#include <cstdint>

#include "ff/qkvtffstruct.h"

struct rwb_buffer;

class QKVTffKVTCharHeader : public QKVTffStruct
{
    Q_OBJECT

public:
    struct Record {
        uint16_t kvtNumber = 0;
        uint16_t kvtNext = 0;
        uint16_t charType = 0;
        uint16_t numDigs = 0;
        float tWidth = 0.0f;
        float lsb = 0.0f;
        float cWidth = 0.0f;
        float rsb = 0.0f;
        float xMin = 0.0f;
        float xMax = 0.0f;
        float yMin = 0.0f;
        float yMax = 0.0f;
        uint16_t unit = 0;
    };

    QKVTffKVTCharHeader(rwb_buffer *buffer, QKVTffNode *parent, int access);

    void load() override;
    void store() override;

    void setCharBuffer(rwb_buffer *buffer);
    rwb_buffer *charBuffer() const { return buffer_; }
    // Mode 0 reads the buffer's header into the record; any other mode writes the record back.
    void exchangeHeader(int mode);
    const Record &record() const { return record_; }

private:
    // Owned by the font file or by the character list's current item.
    rwb_buffer *buffer_ = nullptr;
    Record record_;
};
