// Font header node "FontHeader": a copy of the open font's header record shown as value children and
// written back into the font on store.
#pragma once

#include <cstdint>

#include "ff/qkvtffstruct.h"

struct rws_font;

class QKVTffKVTFontHeader : public QKVTffStruct
{
    Q_OBJECT

public:
    // The record as the font header keeps it: 16-bit numbers, fixed texts with a terminator.
    struct Record {
        uint16_t fontNumber = 0;
        char fileName[13] = {};
        char fontName[81] = {};
        char formatId[3] = {};
        uint16_t creationDay = 0;
        uint16_t creationMonth = 0;
        uint16_t creationYear = 0;
        uint16_t changeDay = 0;
        uint16_t changeMonth = 0;
        uint16_t changeYear = 0;
        uint16_t fontType = 0;
        uint16_t numChars = 0;
        int16_t capHeight = 0;
        int16_t bodySize = 0;
        int16_t xHeight = 0;
        int16_t baseDistance = 0;
        int16_t lineDistance = 0;
        int16_t strokeWidth = 0;
        int16_t italicAngle = 0; // tenths of a degree
        int16_t pointSize = 0;
        int16_t mediumWidth = 0;
    };

    QKVTffKVTFontHeader(rws_font *font, QKVTffNode *parent, int access);

    void load() override;
    void store() override;

    void setFontHandle(rws_font *font);
    rws_font *fontHandle() const { return font_; }
    // Mode 0 reads the font's header into the record; any other mode writes the record into the font.
    void exchangeHeader(int mode);
    const Record &record() const { return record_; }

private:
    // Owned by the font file.
    rws_font *font_ = nullptr;
    Record record_;
};
