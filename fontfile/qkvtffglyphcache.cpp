// Glyph cache of a font file: the sorted glyph table, reads of glyphs into character buffers, the
// buffers of edited glyphs kept until they are written into the font, and the way from a node to it.
#include "fontfile/qkvtffglyphcache.h"

#include "framework/qkvtapplication.h"
#include "ff/qkvtfffile.h"
#include "ff/qkvtfffileformat.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/char_header.h"
#include "glyphlib/handles/char_transfer.h"
#include "glyphlib/handles/font_handle.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Glyph codes are 16-bit character numbers.
constexpr int max_glyph_code = 0xFFFF;

// The messages are the font file's: they keep its translation context.
QString file_text(const char *text)
{
    return QCoreApplication::translate("QKVTffTV", text);
}

quint32 as_unsigned(int value)
{
    // The conversion wraps modulo 2^32, so a negative value such as -1 would print as 4294967295.
    return static_cast<quint32>(value);
}

} // namespace

void QKVTffGlyphCache::buffer_deleter::operator()(rwb_buffer *buffer) const
{
    // rwb_delete wants the address of the pointer; here that is the parameter's own copy, so no
    // other holder of the pointer is cleared.
    rwb_delete(&buffer);
}

QKVTffGlyphCache::QKVTffGlyphCache() = default;

QKVTffGlyphCache::~QKVTffGlyphCache() = default;

QKVTffGlyphCache *QKVTffGlyphCache::ofNode(QKVTffNode *node)
{
    // The format test comes before the cast, so a node of any other format gets null even if its
    // file node is a glyph cache. The dynamic_cast then gives null for a file node of another
    // class.
    if (node == nullptr || !QKVTffFileFormat::isStorageFont(node->fileFormat()))
        return nullptr;
    return dynamic_cast<QKVTffGlyphCache *>(node->fileNode());
}

void QKVTffGlyphCache::buildGlyphIndex()
{
    // Clearing first drops the cached edits. With resize alone, old buffers would stay at their
    // positions and end up attached to other character numbers. Pointers from cachedGlyph are dead
    // after this, so views must be unbound before a rebuild.
    glyphTable_.clear();
    const int n = rws_num_chars(glyphFont_);
    glyphTable_.resize(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        glyphTable_[static_cast<size_t>(i)].number = static_cast<uint16_t>(rws_char_number(glyphFont_, i));
    // The sort makes the binary search in glyphTableIndex possible and fixes what a cid means:
    // characters 300, 65, 100 in font order get cids 2, 0, 1. A cid is therefore not the font's
    // own index.
    std::sort(glyphTable_.begin(), glyphTable_.end(),
              [](const glyph_entry &a, const glyph_entry &b) { return a.number < b.number; });
}

bool QKVTffGlyphCache::validGlyph(int cid) const
{
    return cid >= 0 && static_cast<size_t>(cid) < glyphTable_.size();
}

int QKVTffGlyphCache::glyphTableSize() const
{
    return static_cast<int>(glyphTable_.size());
}

int QKVTffGlyphCache::glyphNumber(int cid) const
{
    return validGlyph(cid) ? glyphTable_[static_cast<size_t>(cid)].number : -1;
}

int QKVTffGlyphCache::glyphTableIndex(int number) const
{
    // A negative number is no character number, whatever its low 16 bits say.
    if (number < 0 || number > max_glyph_code)
        return -1;
    // The range check above keeps this cast exact; 65601 would otherwise turn into 65 and find the
    // wrong glyph.
    const auto wanted = static_cast<uint16_t>(number);
    // Finds the first entry not below the wanted number. With 65, 100, 300 in the table, 100 gives
    // index 1, while 101 stops at 300 and is turned down by the comparison below.
    const auto it = std::lower_bound(glyphTable_.begin(), glyphTable_.end(), wanted,
                                     [](const glyph_entry &entry, uint16_t n) { return entry.number < n; });
    if (it == glyphTable_.end() || it->number != wanted)
        return -1;
    return static_cast<int>(it - glyphTable_.begin());
}

rwb_buffer *QKVTffGlyphCache::cachedGlyph(int cid) const
{
    return validGlyph(cid) ? glyphTable_[static_cast<size_t>(cid)].buffer.get() : nullptr;
}

rwb_buffer *QKVTffGlyphCache::loadGlyph(int cid, rwb_buffer *buffer)
{
    if (!validGlyph(cid))
        return nullptr;
    // A cached edit wins over the font and leaves the caller's buffer untouched. The caller must
    // compare the result with cachedGlyph to know who owns it.
    if (rwb_buffer *cached = glyphTable_[static_cast<size_t>(cid)].buffer.get())
        return cached;
    // Holds only a buffer made here, so a failed read frees it on return; a buffer passed in stays
    // with the caller either way.
    buffer_ptr created;
    rwb_buffer *target = buffer;
    if (target == nullptr) {
        created.reset(rwb_new());
        target = created.get();
    }
    const int code = glyphNumber(cid);
    const int status = rwbs_read(glyphFont_, target, code, 0);
    if (status == 0) {
        created.release();
        return target;
    }
    QKVTApplication::message(
        file_text("[ERROR] rwbs_read(kvtnum=%1) failed with status code %2.").arg(as_unsigned(code)).arg(status),
        true);
    return nullptr;
}

void QKVTffGlyphCache::replaceGlyph(int cid, rwb_buffer *buffer, bool changed)
{
    if (!validGlyph(cid))
        return;
    glyph_entry &entry = glyphTable_[static_cast<size_t>(cid)];
    if (!changed) {
        // The cached buffer itself may come back unchanged and must survive; any other buffer was
        // a plain read and is freed.
        if (buffer != entry.buffer.get())
            rwb_delete(&buffer);
        return;
    }
    if (buffer == nullptr)
        return;
    // An sc glyph keeps its contour table: its codes do not describe the contours.
    (void)rwb_update_header(buffer, 0, rws_is_sc(glyphFont_) ? 0 : 1);
    // The first edit of a glyph moves the buffer into the table without a copy.
    if (entry.buffer == nullptr) {
        entry.buffer.reset(buffer);
        return;
    }
    // The cached buffer was edited in place. Going on would copy it onto itself and then free it
    // while the table still points to it.
    if (entry.buffer.get() == buffer)
        return;
    // Copying into the existing buffer keeps pointers handed out earlier valid. The passed buffer
    // is freed below whatever the copy returns, so the caller must go on with cachedGlyph.
    const int status = rwb_copy(entry.buffer.get(), buffer);
    if (status != 0) {
        QKVTApplication::message(file_text("[ERROR] rwb_copy(kvtnum=%1) failed with status code %2.")
                                     .arg(as_unsigned(glyphNumber(cid)))
                                     .arg(status),
                                 true);
    }
    rwb_delete(&buffer);
}

int QKVTffGlyphCache::writeCachedGlyphs()
{
    int result = 0;
    for (glyph_entry &entry : glyphTable_) {
        if (entry.buffer == nullptr)
            continue;
        const int status = rwbs_write(glyphFont_, entry.buffer.get());
        if (status != 0) {
            // The edit stays cached, so a later store can still write it.
            QKVTApplication::message(
                file_text("[ERROR] rwbs_write(%1) failed with status code %2.").arg(entry.number).arg(status), true);
            // One failure does not stop the others: statuses 0, 5, 0, 7 write two glyphs, keep two
            // cached and return 7.
            result = status;
            continue;
        }
        // Frees the buffer, so nothing may still be bound to it. The next loadGlyph reads the
        // glyph from the font again.
        entry.buffer.reset();
    }
    return result;
}
