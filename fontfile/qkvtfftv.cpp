// Font file node: opening and closing the font, the glyph answers of the interface and the write-back
// of the tree and of the glyphs its cache holds.
#include "fontfile/qkvtfftv.h"

#include "framework/qkvtapplication.h"
#include "ff/qkvtfffileformat.h"
#include "fontfile/child_node.h"
#include "fontfile/qkvtffbezieroutline.h"
#include "fontfile/qkvtfftorvekoutline.h"
#include "fontfile/qkvtfftvmainnode.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/char_header.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/handles/font_header_exchange.h"
#include "glyphlib/font_units.h"

#include <QRegularExpression>

#include <cstdio>

namespace {

// The library keeps its paths in 255-byte fields; a longer path would open another file.
constexpr int max_path_bytes = 255;

// Flags of resolveNodePath: load on the way and select list items.
constexpr int resolve_flags = 3;

// Used when the font header yields a body size of 0; the em box then runs from -250 to 750 in y.
constexpr double default_em = 1000.0;

// The unit table is process-wide; the first font file sets it up.
bool units_ready = false;

// Node paths and messages show numbers unsigned. parseGlyphNodePath casts back, so -2 is written
// as 4294967294 and read as -2 again.
quint32 as_unsigned(int value)
{
    return static_cast<quint32>(value);
}

// Lets callers of glyphMetrics pass null for results they do not want.
void zero_if(double *out)
{
    if (out != nullptr)
        *out = 0.0;
}

QString encoded_text(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes);
}

} // namespace

// rws_delete wants the address of a pointer; it gets that of the parameter, not of the one inside
// the unique_ptr.
void QKVTffTV::font_deleter::operator()(rws_font *font) const
{
    rws_delete(&font);
}

void QKVTffTV::buffer_deleter::operator()(rwb_buffer *buffer) const
{
    rwb_delete(&buffer);
}

// The order counts: the unit table comes before the first font handle, and the handle must exist
// before openStorage opens the file into it. A failed open is not passed on to the creator; load
// finds out through rws_is_open.
QKVTffTV::QKVTffTV(const QString &path, int access)
    : QKVTffFile(path, access)
{
    if (!units_ready) {
        rws_init_units();
        units_ready = true;
    }
    font_.reset(rws_new(0));
    setGlyphFont(font_.get());
    scratchBuffer_.reset(rwb_new());
    openStorage();
}

QKVTffTV::~QKVTffTV()
{
    // Here virtual dispatch still reaches this class's unload, which closes the font.
    close();
    // The glyph cache is a base class and outlives the members, so it must let go of the font
    // handle before the handle is freed.
    setGlyphFont(nullptr);
    scratchBuffer_.reset();
    font_.reset();
}

void QKVTffTV::setFilePath(const QString &path)
{
    QKVTApplication::message(tr("[ERROR] QKVTffTV::setFilePath(\"%1\") not yet implemented.").arg(path), true);
}

// Returns 0 only if rws_open succeeded. An unsuitable format or an overlong path is reported and
// returns RWB_BAD_FORMAT without trying to open the file.
int QKVTffTV::openStorage()
{
    const int code = QKVTff::detectFileFormat(absolutePath_);
    int status = RWB_BAD_FORMAT;
    if (!QKVTffFileFormat::isStorageFont(code)) {
        QKVTff::reportFileError(absolutePath_, code);
    } else if (encodedPath_.size() > max_path_bytes) {
        QKVTApplication::message(
            tr("[ERROR] Path of file \"%1\" is longer than %2 bytes.").arg(absolutePath_).arg(max_path_bytes), true);
    } else {
        // The format comes from the file the path leads to, so a link keeps its target's format.
        const char *format = QKVTffFileFormat::suffixOf(code);
        const int mode = (access() & 2) != 0 ? RWS_OPEN_READ_WRITE : RWS_OPEN_READ_ONLY;
        status = rws_open(font_.get(), encodedPath_.constData(), format, mode);
        if (status == 0) {
            setFileFormat(code);
        } else {
            QKVTApplication::message(
                tr("[ERROR] rws_open(%1) failed with error code %2.").arg(encoded_text(encodedPath_)).arg(status),
                true);
        }
    }
    // Done after a failure too, so that the glyph table is rebuilt for whatever state the font
    // handle is now in.
    buildGlyphIndex();
    return status;
}

int QKVTffTV::closeStorage()
{
    const int status = rws_close(font_.get());
    buildGlyphIndex();
    return status;
}

// The flush runs even if writing the cached glyphs failed. Its error replaces the earlier one; if
// it succeeds, the earlier status is still returned, so store can tell that something was not
// written.
int QKVTffTV::writeGlyphs()
{
    int result = writeCachedGlyphs();
    const int flushed = rws_flush(font_.get());
    if (flushed != 0) {
        QKVTApplication::message(
            tr("[ERROR] rws_flush(%1) failed with status code %2.").arg(encoded_text(encodedPath_)).arg(flushed), true);
        result = flushed;
    }
    return result;
}

// A list that is not loaded is left alone.
void QKVTffTV::storeCharacterList()
{
    const QByteArray path = "/" + formatIdName(font_.get()) + "/CharacterList";
    QKVTffNode *list = resolveNodePath(path.constData(), resolve_flags);
    if (list != nullptr && list->isLoaded())
        list->store();
}

// An existing main node of the current format is kept and given the handle again; otherwise a new
// one attaches itself through its parent. If the font is not open, neither happens.
void QKVTffTV::load()
{
    prepareUpdate();
    if (rws_is_open(font_.get())) {
        const QByteArray id = formatIdName(font_.get());
        auto *main = qobject_cast<QKVTffTVMainNode *>(child_node(this, id.constData()));
        if (main != nullptr) {
            main->setFontHandle(font_.get());
            updateChild(main);
        } else {
            new QKVTffTVMainNode(font_.get(), this, id.constData(), 0);
        }
    }
    finishUpdate();
}

// Edits move from the tree into the glyph cache and then to the file, so the nodes and the
// character list are stored before writeGlyphs; the other way round, their last changes would miss
// the flush.
void QKVTffTV::store()
{
    QKVTffNode::store();
    storeCharacterList();
    const int status = writeGlyphs();
    resetLoadedState();
    // Edits that did not reach the file keep the file marked as changed.
    if (status == 0)
        clearChangedFlag();
}

// The nodes hold the raw font handle, so they are unloaded while the font is still open. The
// handle itself stays allocated for a later open.
void QKVTffTV::unload()
{
    QKVTffNode::unload();
    closeStorage();
}

// The file holds one font, number 0. Other font numbers have no glyphs here, and the lookups below
// answer them with -1.
int QKVTffTV::glyphCount(int fid)
{
    return fid == 0 ? glyphTableSize() : 0;
}

int QKVTffTV::glyphIndex(int code, int fid)
{
    return fid == 0 ? glyphTableIndex(code) : -1;
}

int QKVTffTV::glyphCode(int cid, int fid)
{
    return fid == 0 ? glyphNumber(cid) : -1;
}

// The result points into nameText_ and is valid only until the next call. The text fits its
// buffer: three letters, at most ten digits and the terminator make 14 bytes.
const char *QKVTffTV::glyphName(int code, int fid)
{
    if (glyphIndex(code, fid) == -1)
        return nullptr;
    char text[16];
    std::snprintf(text, sizeof text, "KVT%u", static_cast<unsigned>(code));
    nameText_ = text;
    return nameText_.constData();
}

// Formats outside these two groups, such as the one named KVTSC, have no outlines; createOutline
// returns null for them.
int QKVTffTV::outlineKinds(int)
{
    const rws_font *font = font_.get();
    if (rws_is_be(font) || rws_is_ib(font))
        return BezierFontKinds;
    if (rws_is_tv(font) || rws_is_ii(font))
        return TorvekFontKinds;
    return 0;
}

// Unlike in glyphMetrics, the result pointers must not be null. A body size of 2000 gives an em
// box from -500 to 1500 in y; a base distance of 500 becomes a descender of -500 but a positive
// winDescent of 500.
int QKVTffTV::fontMetrics(int fid, double *em, double *emXMin, double *emYMin, double *emXMax, double *emYMax,
                          double *ascender, double *descender, double *typoAscender, double *typoDescender,
                          double *winAscent, double *winDescent, int *kinds)
{
    int capHeight = 0;
    int bodySize = 0;
    int baseDistance = 0;
    (void)rws_font_header(font_.get(), RWS_HEADER_GET, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, &capHeight, &bodySize, nullptr, &baseDistance, nullptr, nullptr, nullptr, nullptr,
                          nullptr);
    const double e = bodySize != 0 ? bodySize : default_em;
    *em = e;
    *emXMin = 0.0;
    *emYMin = -0.25 * e;
    *emXMax = e;
    *emYMax = 0.75 * e;
    *ascender = *typoAscender = *winAscent = capHeight;
    *descender = *typoDescender = -baseDistance;
    *winDescent = baseDistance;
    *kinds = outlineKinds(fid);
    return 1;
}

bool QKVTffTV::glyphMetrics(int, int cid, double *lsb, double *rsb, double *tsb, double *bsb, double *xMin,
                            double *yMin, double *xMax, double *yMax)
{
    // Cleared first, so a caller that ignores a failed load still reads zeros.
    for (double *out : {lsb, rsb, tsb, bsb, xMin, yMin, xMax, yMax})
        zero_if(out);
    rwb_buffer *buffer = loadGlyph(cid, scratchBuffer_.get());
    if (buffer == nullptr) {
        QKVTApplication::message(
            tr("[ERROR] load metrics failed for kvt number %1.").arg(as_unsigned(glyphCode(cid, 0))), true);
        return false;
    }
    (void)rwb_char_header(buffer, 0, nullptr, nullptr, nullptr, nullptr, nullptr, lsb, nullptr, rsb, xMin, xMax,
                          yMin, yMax, nullptr);
    return true;
}

// The outline is created with new and not kept here, so it passes to the caller. Requested size,
// scale and kind are ignored; the font's format alone decides the class.
QKVTffOutline *QKVTffTV::createOutline(int, int cid, int, int, double, double, int)
{
    const int bodySize = rws_body_size(font_.get());
    // The scratch buffer is shared with glyphMetrics, so its arrays must not be held beyond the
    // next load.
    rwb_buffer *buffer = loadGlyph(cid, scratchBuffer_.get());
    if (buffer == nullptr || bodySize <= 0)
        return nullptr;
    const rws_font *font = font_.get();
    const int count = rwb_num_points(buffer);
    const float *x = rwb_x(buffer);
    const float *y = rwb_y(buffer);
    const int16_t *codes = rwb_point_types(buffer);
    if (rws_is_be(font) || rws_is_ib(font))
        return new QKVTffBezierOutline(count, x, y, codes, rwb_width(buffer), rwb_lsb(buffer), bodySize);
    if (rws_is_tv(font) || rws_is_ii(font)) {
        auto *outline = new QKVTffTorvekOutline(count, x, y, codes, rwb_width(buffer), rwb_lsb(buffer), bodySize);
        outline->updateBezierData();
        return outline;
    }
    return nullptr;
}

QString QKVTffTV::encodingName(int fid, int index)
{
    if (fid == 0 && index == -1)
        return QObject::tr("KVT Number");
    return QObject::tr("Unknown Glyph Encoding");
}

// Glyph 12 of a KVTBE font gives "/KVTBE/CharacterList#12"; parseGlyphNodePath reads the number
// back.
QByteArray QKVTffTV::glyphNodePath(int fid, int cid)
{
    if (fid != 0 || cid == -1)
        return QByteArray();
    return QString::fromLatin1("/%1/CharacterList#%2")
        .arg(QString::fromLatin1(formatIdName(font_.get())))
        .arg(as_unsigned(cid))
        .toLatin1();
}

void QKVTffTV::parseGlyphNodePath(const char *path, int *fid, int *cid)
{
    *fid = 0;
    *cid = -1;
    // The pattern is not anchored, so a longer path such as one ending in "/PointList" matches
    // too. The two dots accept any format letters, not just those of this font. A number too large
    // for 32 bits leaves cid at -1.
    static const QRegularExpression pattern(QStringLiteral("/KVT../CharacterList#([0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(path != nullptr ? path : ""));
    if (!match.hasMatch() || match.captured(1).isEmpty())
        return;
    bool ok = false;
    const uint value = match.captured(1).toUInt(&ok);
    *cid = ok ? static_cast<int>(value) : -1;
}

QKVTffNode *QKVTffTV::glyphPointListNode(int fid, int cid)
{
    if (fid != 0 || cid == -1)
        return nullptr;
    const QByteArray path = glyphNodePath(fid, cid) + "/PointList";
    return resolveNodePath(path.constData(), resolve_flags);
}

// Changes only the glyph cache; the file follows at the next store. The list writes back its
// current item first, so that this older edit cannot land on top of the new outline.
bool QKVTffTV::setOutline(int, int cid, QKVTffOutline *outline)
{
    storeCharacterList();
    if (outline == nullptr || outline->buffer == nullptr)
        return false;
    // Looked up before loading, so the failure branch can tell a buffer the cache owns from one
    // read just for this call.
    rwb_buffer *cached = cachedGlyph(cid);
    rwb_buffer *buffer = loadGlyph(cid, nullptr);
    if (buffer == nullptr)
        return false;
    rwb_buffer *source = outline->buffer;
    // The character number is taken from the font's own buffer, so an outline cannot renumber the
    // glyph.
    const bool ok = rwb_set_points(buffer, rwb_num_points(source), rwb_point_types(source), rwb_x(source),
                                   rwb_y(source)) == 0 &&
                    rwb_set_metrics(buffer, rwb_char_number(buffer), rwb_width(source), rwb_lsb(source)) == 0;
    if (!ok) {
        // A buffer read for this call is nobody else's.
        if (buffer != cached)
            rwb_delete(&buffer);
        return false;
    }
    // From here on the cache holds the buffer, so it is not deleted here. Listeners are notified
    // last, when the new glyph is in place.
    replaceGlyph(cid, buffer, true);
    resetLoadedState();
    notifyChange(QKVTff::nodePath(this).constData());
    return true;
}

bool QKVTffTV::hasTVFormat(QKVTffNode *node)
{
    if (node == nullptr)
        return false;
    return QKVTffFileFormat::isStorageFont(node->fileFormat());
}

// Returns null for a null node, another format or a file node of another class.
QKVTffTV *QKVTffTV::fromNode(QKVTffNode *node)
{
    if (!hasTVFormat(node))
        return nullptr;
    return qobject_cast<QKVTffTV *>(node->fileNode());
}

// Names the main node and so starts every glyph path; parseGlyphNodePath relies on the form KVT
// plus two letters.
QByteArray QKVTffTV::formatIdName(const rws_font *font)
{
    if (rws_is_be(font))
        return "KVTBE";
    if (rws_is_tv(font))
        return "KVTTV";
    if (rws_is_sc(font))
        return "KVTSC";
    if (rws_is_ib(font))
        return "KVTIB";
    if (rws_is_ii(font))
        return "KVTII";
    return QByteArray();
}

// Null if the node belongs to no such font file or the file has no children, as when the font did
// not open.
QKVTffNode *QKVTffTV::mainNode(QKVTffNode *node)
{
    QKVTffTV *file = fromNode(node);
    if (file == nullptr)
        return nullptr;
    const QList<QKVTffNode *> children = file->childNodes(3);
    return children.isEmpty() ? nullptr : children.first();
}
