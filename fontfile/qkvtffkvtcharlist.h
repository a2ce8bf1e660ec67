// Character list node "CharacterList": one item per glyph of the font file; the current item binds
// one character buffer to its header, contour list and point list and hands it back when stored.
#pragma once

#include <QPointer>

#include <memory>

#include "ff/qkvtfflist.h"

struct rwb_buffer;
struct rws_font;
class QKVTffKVTCharHeader;
class QKVTffKVTContourList;
class QKVTffKVTPointList;
class QKVTffValue;

class QKVTffKVTCharList : public QKVTffList
{
    Q_OBJECT

public:
    QKVTffKVTCharList(rws_font *font, QKVTffNode *parent, int access);
    ~QKVTffKVTCharList() override;

    void createChildren() override;
    void notifyChange(const char *path) override;
    void setCount(uint32_t count) override;
    bool loadItem(uint32_t index) override;
    void storeItem() override;

    void setFontHandle(rws_font *font);
    rws_font *fontHandle() const { return font_; }
    int characterNumber() const { return number_; }

private:
    struct buffer_deleter {
        void operator()(rwb_buffer *buffer) const;
    };

    // Binds the item's child nodes to the buffer (null: to nothing).
    void bindChildren(rwb_buffer *buffer);
    rwb_buffer *boundBuffer() const;

    // Owned by the font file.
    rws_font *font_ = nullptr;
    QPointer<QKVTffValue> numberValue_;
    QPointer<QKVTffKVTCharHeader> charHeader_;
    QPointer<QKVTffKVTContourList> contourList_;
    QPointer<QKVTffKVTPointList> pointList_;
    int number_ = 0;
    bool changed_ = false;
    // A glyph read for the current item and not cached by the font file: it stays the item's until
    // the item is left, so a second store of the same item finds it alive.
    std::unique_ptr<rwb_buffer, buffer_deleter> readBuffer_;
};
