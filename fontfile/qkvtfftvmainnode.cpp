// Main node of a font file: builds and refreshes "FontHeader" and "CharacterList" for the font handle
// and writes them back in that order.
#include "fontfile/qkvtfftvmainnode.h"

#include "fontfile/child_node.h"
#include "fontfile/qkvtffkvtcharlist.h"
#include "fontfile/qkvtffkvtfontheader.h"

// Hands one font handle down to two child nodes, which do the actual reading and writing.
// setFontHandle also resets the loaded state, since children loaded earlier may still refer to the
// previous handle; load then passes them the new one. Without a handle, load adds no children and
// store does nothing.
QKVTffTVMainNode::QKVTffTVMainNode(rws_font *font, QKVTffNode *parent, const char *name, int access)
    : QKVTffNode(parent, name, access)
{
    setFontHandle(font);
}

void QKVTffTVMainNode::setFontHandle(rws_font *font)
{
    font_ = font;
    resetLoadedState();
}

void QKVTffTVMainNode::load()
{
    prepareUpdate();
    if (font_ != nullptr) {
        // An existing child is kept and refreshed, so pointers to it stay valid.
        if (auto *header = qobject_cast<QKVTffKVTFontHeader *>(child_node(this, "FontHeader"))) {
            header->setFontHandle(font_);
            updateChild(header);
        } else {
            new QKVTffKVTFontHeader(font_, this, 0);
        }
        if (auto *list = qobject_cast<QKVTffKVTCharList *>(child_node(this, "CharacterList"))) {
            list->setFontHandle(font_);
            updateChild(list);
        } else {
            new QKVTffKVTCharList(font_, this, 0);
        }
    }
    finishUpdate();
}

void QKVTffTVMainNode::store()
{
    if (font_ == nullptr)
        return;
    for (const char *name : {"FontHeader", "CharacterList"}) {
        QKVTffNode *child = child_node(this, name);
        // A child that was never loaded has nothing to write back.
        if (child != nullptr && child->isLoaded())
            child->store();
    }
}
