// The character list on a glyph cache alone: under a file node that keeps a cache and is no font
// file, the list shows the cache's glyphs and hands edited buffers back to it.
#include "tests/fontfile/font_file_fixture.h"

#include <QFile>

#include <memory>

#include "ff/qkvtfffile.h"
#include "ff/qkvtfffileformat.h"
#include "ff/qkvtfflist.h"
#include "ff/qkvtffvalue.h"
#include "fontfile/child_node.h"
#include "fontfile/qkvtffglyphcache.h"
#include "fontfile/qkvtffkvtcharlist.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/handles/font_handle.h"
#include "tests/ff/capture.h"

namespace {

// A file node with a glyph cache of a block font and one character list below it, as a font
// file's main node holds one; the file's format code is the test's choice.
class CacheFile : public QKVTffFile, public QKVTffGlyphCache
{
public:
    CacheFile(const QString &path, int format)
        : QKVTffFile(path, 3)
        , font_(rws_new(0))
    {
        EXPECT_EQ(0, rws_open(font_.get(), QFile::encodeName(path).constData(), "be", RWS_OPEN_READ_ONLY));
        setGlyphFont(font_.get());
        setFileFormat(format);
        buildGlyphIndex();
    }
    ~CacheFile() override
    {
        close();
        setGlyphFont(nullptr);
    }
    CacheFile(const CacheFile &) = delete;
    CacheFile &operator=(const CacheFile &) = delete;

    void load() override
    {
        prepareUpdate();
        if (QKVTffNode *list = child_node(this, "CharacterList"))
            updateChild(list);
        else
            new QKVTffKVTCharList(font_.get(), this, 0);
        finishUpdate();
    }

private:
    struct font_deleter {
        void operator()(rws_font *font) const { rws_delete(&font); }
    };
    std::unique_ptr<rws_font, font_deleter> font_;
};

QKVTffValue *value_at(QKVTffNode &file, const char *path)
{
    return qobject_cast<QKVTffValue *>(file.resolveNodePath(path, 3));
}

} // namespace

TEST_F(FontFileTest, CharacterListWorksOnTheGlyphCacheAlone)
{
    CacheFile file(be_, QKVTffFileFormat::BlockBezier);
    auto *list = qobject_cast<QKVTffList *>(file.resolveNodePath("/CharacterList", 3));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(3u, list->itemCount());
    EXPECT_EQ(70, value_at(file, "/CharacterList#2/KVTNumber")->integerValue());
    EXPECT_EQ(300.0, value_at(file, "/CharacterList#2/PointList#1/X")->floatValue());
    EXPECT_EQ(nullptr, file.cachedGlyph(2));

    // A point edit stores the item, which hands the edited buffer to the cache.
    capture_output([&] { value_at(file, "/CharacterList#2/PointList#1/X")->setText("310"); });
    ASSERT_NE(nullptr, file.cachedGlyph(2));
    EXPECT_EQ(310.0f, rwb_x(file.cachedGlyph(2))[1]);
    EXPECT_EQ(file.cachedGlyph(2), file.loadGlyph(2, nullptr));
    EXPECT_EQ(nullptr, file.cachedGlyph(1));
}

// Only a file of a storage format keeps a glyph cache for its list; any other shows no glyphs.
TEST_F(FontFileTest, CharacterListShowsNoGlyphsOfAFileOfAnotherFormat)
{
    using namespace QKVTffFileFormat;
    for (int format : {NoPath, UnknownSuffix, OpenType, FontCollection}) {
        SCOPED_TRACE(format);
        CacheFile file(be_, format);
        auto *list = qobject_cast<QKVTffList *>(file.resolveNodePath("/CharacterList", 3));
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(0u, list->itemCount());
        EXPECT_EQ(nullptr, QKVTffGlyphCache::ofNode(list));
    }
    for (int format = BlockBezier; format <= ChunkedTorvek; ++format) {
        CacheFile file(be_, format);
        EXPECT_EQ(&file, QKVTffGlyphCache::ofNode(file.resolveNodePath("/CharacterList", 3))) << format;
    }
}
