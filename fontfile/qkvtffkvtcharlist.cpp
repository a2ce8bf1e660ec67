// Character list node: selecting, storing and handing back glyph buffers, and the extra change
// notifications that keep the header and contour views of an edited glyph current.
#include "fontfile/qkvtffkvtcharlist.h"

#include "ff/qkvtffvalue.h"
#include "fontfile/qkvtffglyphcache.h"
#include "fontfile/qkvtffkvtcharheader.h"
#include "fontfile/qkvtffkvtcontourlist.h"
#include "fontfile/qkvtffkvtpointlist.h"
#include "glyphlib/buffer/char_buffer.h"

#include <cstring>

namespace {

constexpr int writable = 2;

} // namespace

void QKVTffKVTCharList::buffer_deleter::operator()(rwb_buffer *buffer) const
{
    rwb_delete(&buffer);
}

QKVTffKVTCharList::QKVTffKVTCharList(rws_font *font, QKVTffNode *parent, int access)
    : QKVTffList(parent, "CharacterList", access)
{
    // The names must be set before setFontHandle, because createChildren, called from there, takes
    // the first one by position.
    itemChildNames() = {"KVTNumber", "CharacterHeader", "ContourHeader", "PointList"};
    setFontHandle(font);
}

QKVTffKVTCharList::~QKVTffKVTCharList() = default;

void QKVTffKVTCharList::setFontHandle(rws_font *font)
{
    font_ = font;
    // The item count comes from the cache's table and not from the font, so the table has to be
    // built before the handle is set. Without a cache the list is empty.
    QKVTffGlyphCache *cache = QKVTffGlyphCache::ofNode(this);
    setCount(cache != nullptr ? static_cast<uint32_t>(cache->glyphTableSize()) : 0);
    createChildren();
}

void QKVTffKVTCharList::setCount(uint32_t count)
{
    QKVTffList::setCount(count);
    // Leaving the item: its buffer may be written and freed by the font file from now on.
    bindChildren(nullptr);
    // The children may be bound to this buffer, so it is freed only after they have let go of it.
    readBuffer_.reset();
}

void QKVTffKVTCharList::createChildren()
{
    // Safe to call repeatedly: a QPointer turns null when its child is destroyed, and just the
    // missing children are made again. A new child starts without a buffer, so bindChildren must
    // follow before it shows a glyph.
    const QList<QByteArray> &names = itemChildNames();
    if (numberValue_ == nullptr)
        numberValue_ = new QKVTffValue(this, QKVTff::TypeUInt16, 0, false, names.at(0).constData(), writable);
    if (charHeader_ == nullptr)
        charHeader_ = new QKVTffKVTCharHeader(nullptr, this, 0);
    if (contourList_ == nullptr)
        contourList_ = new QKVTffKVTContourList(nullptr, this, 0);
    if (pointList_ == nullptr)
        pointList_ = new QKVTffKVTPointList(nullptr, this, 0);
}

void QKVTffKVTCharList::bindChildren(rwb_buffer *buffer)
{
    if (charHeader_ != nullptr)
        charHeader_->setCharBuffer(buffer);
    if (contourList_ != nullptr)
        contourList_->setCharBuffer(buffer);
    if (pointList_ != nullptr)
        pointList_->setCharBuffer(buffer);
}

rwb_buffer *QKVTffKVTCharList::boundBuffer() const
{
    // The header can answer for all three views, since bindChildren gives them the same buffer.
    return charHeader_ != nullptr ? charHeader_->charBuffer() : nullptr;
}

bool QKVTffKVTCharList::loadItem(uint32_t index)
{
    // Marks the new item as unedited; a pending edit of the former item must have been stored by
    // now.
    changed_ = false;
    QKVTffGlyphCache *cache = QKVTffGlyphCache::ofNode(this);
    const int cid = static_cast<int>(index);
    number_ = cache != nullptr ? cache->glyphNumber(cid) : -1;
    // The views still point to the old buffer until bindChildren below, so nothing in between may
    // read through them.
    readBuffer_.reset();
    rwb_buffer *buffer = cache != nullptr ? cache->loadGlyph(cid, nullptr) : nullptr;
    // Only a buffer the cache does not hold becomes the item's own. Owning a cached one here too
    // would free it twice.
    if (buffer != nullptr && buffer != cache->cachedGlyph(cid))
        readBuffer_.reset(buffer);
    createChildren();
    numberValue_->assignInteger(number_);
    bindChildren(buffer);
    // A glyph that could not be read still counts as loaded, with its views bound to nothing.
    return true;
}

void QKVTffKVTCharList::storeItem()
{
    if (numberValue_ != nullptr)
        number_ = numberValue_->integerValue();
    // The views write into the bound buffer before it is handed over below. One that was never
    // loaded has no values to write and is skipped.
    if (charHeader_ != nullptr && charHeader_->isLoaded())
        charHeader_->store();
    if (contourList_ != nullptr && contourList_->isLoaded())
        contourList_->store();
    if (pointList_ != nullptr && pointList_->isLoaded())
        pointList_->store();
    QKVTffGlyphCache *cache = QKVTffGlyphCache::ofNode(this);
    rwb_buffer *buffer = boundBuffer();
    const int cid = static_cast<int>(currentIndex());
    // Without a change nothing goes to the cache, and a buffer read for this item stays in
    // readBuffer_.
    if (cache != nullptr && buffer != nullptr && changed_) {
        // The font file takes the changed glyph; the item goes on with the file's copy.
        if (buffer == readBuffer_.get())
            readBuffer_.release();
        cache->replaceGlyph(cid, buffer, true);
        // If the glyph already had a cached buffer, the cache copied the edit into that one and
        // freed ours. The views must then move to the kept buffer, or they would point to freed
        // memory.
        rwb_buffer *kept = cache->cachedGlyph(cid);
        if (kept != buffer)
            bindChildren(kept);
    }
    changed_ = false;
}

void QKVTffKVTCharList::notifyChange(const char *path)
{
    // Set before any store below, because storeItem hands the buffer to the cache only when this
    // flag is set.
    changed_ = true;
    const QByteArray own = QKVTff::nodePath(this);
    const char *last = QKVTff::lastPathComponent(path);
    if (last != nullptr && (std::strcmp(last, "TWidth") == 0 || std::strcmp(last, "LSB") == 0)) {
        if (charHeader_ != nullptr) {
            if (charHeader_->isLoaded())
                charHeader_->store();
            // The side bearing and box follow from the write; they are read again on next access.
            charHeader_->resetLoadedState();
        }
        // The qualified calls go straight to the base class; a plain call would enter this
        // override again.
        QKVTffNode::notifyChange((own + "/CharacterHeader/RSB").constData());
        QKVTffNode::notifyChange(path);
        return;
    }
    const QByteArray points = own + "/PointList";
    if (QKVTff::isPathPrefix(points.constData(), path)) {
        // The store comes before the two notices, so that header and contour views asked to
        // refresh do not read the state before the point edit.
        if (isLoaded())
            store();
        QKVTffNode::notifyChange((own + "/CharacterHeader").constData());
        QKVTffNode::notifyChange((own + "/ContourHeader").constData());
    }
    QKVTffNode::notifyChange(path);
}
