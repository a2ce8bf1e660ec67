// Glyph cache of a font file: the font's glyphs sorted by character number, each with the character
// buffer of its edited form while the edit waits for the next store. The font file is one; its
// character list reaches it from its own node, so the list calls nothing of the file above it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct rwb_buffer;
struct rws_font;
class QKVTffNode;

class QKVTffGlyphCache
{
public:
    QKVTffGlyphCache();
    QKVTffGlyphCache(const QKVTffGlyphCache &) = delete;
    QKVTffGlyphCache &operator=(const QKVTffGlyphCache &) = delete;
    virtual ~QKVTffGlyphCache();

    // The cache of the font file the node belongs to; null when that file holds no font of a storage
    // format (a file that failed to open has no format).
    static QKVTffGlyphCache *ofNode(QKVTffNode *node);

    // Glyph index cid = position in the table; -1 is "none" as index and as character number.
    int glyphTableSize() const;
    int glyphNumber(int cid) const;
    int glyphTableIndex(int number) const;

    // The glyph's cached buffer, else a read into `buffer` (or into a new buffer when null); null
    // when the read fails. A new buffer is the caller's until it is handed back by replaceGlyph.
    rwb_buffer *loadGlyph(int cid, rwb_buffer *buffer);
    // Takes back a buffer from loadGlyph: a changed one is cached, an unchanged one not cached freed.
    void replaceGlyph(int cid, rwb_buffer *buffer, bool changed);
    // The buffer cached for the glyph, null when there is none.
    rwb_buffer *cachedGlyph(int cid) const;
    // Rebuilds the table from the font; cached buffers go with the old table.
    void buildGlyphIndex();

protected:
    // The font whose glyphs are cached; the caller owns it and keeps it alive while it is set.
    void setGlyphFont(rws_font *font) { glyphFont_ = font; }
    // Writes every cached buffer into the font (not to its file); a written one leaves the cache, a
    // failed one stays for a later store. Returns the last failure's status, else 0.
    int writeCachedGlyphs();

private:
    struct buffer_deleter {
        void operator()(rwb_buffer *buffer) const;
    };
    using buffer_ptr = std::unique_ptr<rwb_buffer, buffer_deleter>;

    struct glyph_entry {
        uint16_t number = 0;
        buffer_ptr buffer;
    };

    bool validGlyph(int cid) const;

    rws_font *glyphFont_ = nullptr;
    std::vector<glyph_entry> glyphTable_;
};
