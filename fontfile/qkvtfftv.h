// Font file node: one font of the block or chunked font file as the root of its node tree and as
// the glyph-access interface, with the glyph cache in which edited buffers wait for the next store.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "ff/qkvtfffile.h"
#include "fontfile/qkvtfffont.h"
#include "fontfile/qkvtffglyphcache.h"

struct rwb_buffer;
struct rws_font;

class QKVTffTV : public QKVTffFile, public QKVTffFont, public QKVTffGlyphCache
{
    Q_OBJECT
    Q_INTERFACES(QKVTffFont)

public:
    QKVTffTV(const QString &path, int access);
    ~QKVTffTV() override;

    void load() override;
    void store() override;
    void unload() override;
    void setFilePath(const QString &path) override;

    int glyphCount(int fid) override;
    int glyphIndex(int code, int fid) override;
    int glyphCode(int cid, int fid) override;
    const char *glyphName(int code, int fid) override;
    int outlineKinds(int fid) override;
    int fontMetrics(int fid, double *em, double *emXMin, double *emYMin, double *emXMax, double *emYMax,
                    double *ascender, double *descender, double *typoAscender, double *typoDescender,
                    double *winAscent, double *winDescent, int *kinds) override;
    bool glyphMetrics(int fid, int cid, double *lsb, double *rsb, double *tsb, double *bsb, double *xMin,
                      double *yMin, double *xMax, double *yMax) override;
    QKVTffOutline *createOutline(int fid, int cid, int pixelWidth, int pixelHeight, double scaleX, double scaleY,
                                 int kindRequest) override;
    QString encodingName(int fid, int index) override;
    QByteArray glyphNodePath(int fid, int cid) override;
    void parseGlyphNodePath(const char *path, int *fid, int *cid) override;
    QKVTffNode *glyphPointListNode(int fid, int cid) override;
    bool setOutline(int fid, int cid, QKVTffOutline *outline) override;

    // loadGlyph, replaceGlyph, cachedGlyph and buildGlyphIndex come with the glyph cache.
    int writeGlyphs();
    int openStorage();
    int closeStorage();

    rws_font *fontHandle() const { return font_.get(); }

    static bool hasTVFormat(QKVTffNode *node);
    static QKVTffTV *fromNode(QKVTffNode *node);
    static QByteArray formatIdName(const rws_font *font);
    static QKVTffNode *mainNode(QKVTffNode *node);

private:
    struct font_deleter {
        void operator()(rws_font *font) const;
    };
    struct buffer_deleter {
        void operator()(rwb_buffer *buffer) const;
    };

    // Lets the character list write back its current item before the glyph table is touched.
    void storeCharacterList();

    std::unique_ptr<rws_font, font_deleter> font_;
    std::unique_ptr<rwb_buffer, buffer_deleter> scratchBuffer_;
    QByteArray nameText_;
};
