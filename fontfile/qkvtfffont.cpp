// Defaults of the glyph-access interface: lookups answer "none", metrics follow the em size, and
// operations that would change a font report that they are not available.
#include "fontfile/qkvtfffont.h"

#include "framework/qkvtapplication.h"
#include "ff/qkvtfffile.h"
#include "ff/qkvtfffileformat.h"

#include <cmath>

namespace {

// Em size assumed when the caller gives none.
constexpr double default_em = 1000.0;
// Em size of a font that reports none that can be measured with.
constexpr double fallback_em = 2048.0;

// Indices appear unsigned in the messages, as the font files number them.
quint32 as_index(int value)
{
    // An index of -1 therefore shows as 4294967295.
    return static_cast<quint32>(value);
}

// Makes each output optional. T is deduced from both arguments, so their types must agree exactly:
// a plain 0 for a double pointer does not compile.
template <typename T>
void set_if(T *out, T value)
{
    if (out != nullptr)
        *out = value;
}

} // namespace

// Goes through the virtual glyphIndex, so a font that overrides only that lookup gets a matching
// answer here.
bool QKVTffFont::hasGlyph(int code, int fid)
{
    return glyphIndex(code, fid) != -1;
}

int QKVTffFont::reservedIndexA()
{
    return -1;
}

int QKVTffFont::glyphCount(int)
{
    return 0;
}

int QKVTffFont::reservedCountA()
{
    return 0;
}

int QKVTffFont::reservedIndexB()
{
    return -1;
}

int QKVTffFont::glyphIndex(int, int)
{
    return -1;
}

int QKVTffFont::glyphCode(int, int)
{
    return -1;
}

const char *QKVTffFont::glyphName(int, int)
{
    return nullptr;
}

int QKVTffFont::outlineKinds(int)
{
    return 0;
}

// Scales each default by the em: 2048 gives a box from -512 to 1536, ascender 1024 and descender
// -409.6. A null em counts as 1000, and any other output may be null too.
int QKVTffFont::fontMetrics(int fid, double *em, double *emXMin, double *emYMin, double *emXMax, double *emYMax,
                            double *ascender, double *descender, double *typoAscender, double *typoDescender,
                            double *winAscent, double *winDescent, int *kinds)
{
    // Only an exact 0 is replaced; another value passed in is kept and sets the scale of the rest.
    if (em != nullptr && *em == 0.0)
        *em = default_em;
    const double e = em != nullptr ? *em : default_em;
    set_if(kinds, 0);
    set_if(emXMin, 0.0);
    set_if(emYMin, -0.25 * e);
    set_if(emXMax, e);
    set_if(emYMax, 0.75 * e);
    set_if(ascender, 0.5 * e);
    set_if(descender, -0.2 * e);
    set_if(typoAscender, 0.5 * e);
    set_if(typoDescender, -0.2 * e);
    set_if(winAscent, 0.5 * e);
    // A positive distance below the baseline.
    set_if(winDescent, 0.2 * e);
    // Asks the virtual function, so a font that overrides outlineKinds alone still reports its
    // mask through these metrics.
    set_if(kinds, outlineKinds(fid));
    return 1;
}

// Reports success with zeros, so a caller gets defined values but cannot tell from the result that
// there is no glyph.
bool QKVTffFont::glyphMetrics(int, int, double *lsb, double *rsb, double *tsb, double *bsb, double *xMin,
                              double *yMin, double *xMax, double *yMax)
{
    for (double *out : {lsb, rsb, tsb, bsb, xMin, yMin, xMax, yMax})
        set_if(out, 0.0);
    return true;
}

QKVTffOutline *QKVTffFont::createOutline(int, int, int, int, double, double, int)
{
    return nullptr;
}

// The offsets are set even though no image is returned, so a caller may read them before testing
// the pointer.
QImage *QKVTffFont::glyphImage(int, int, int, int, double, double, int, double *xOffset, double *yOffset)
{
    set_if(xOffset, 0.0);
    set_if(yOffset, 0.0);
    return nullptr;
}

int QKVTffFont::reservedCountB()
{
    return 0;
}

int QKVTffFont::reservedGlyphInfo(int, int, int *a, int *b, int *c, int *d, int *e, bool *f)
{
    set_if(a, 0);
    set_if(b, 0);
    set_if(c, 4);
    set_if(d, 0);
    set_if(e, 2);
    set_if(f, true);
    return 0;
}

QString QKVTffFont::encodingName(int, int)
{
    // The class is not a QObject, so tr is borrowed from there and the text is looked up in the
    // QObject translation context.
    return QObject::tr("Unknown Glyph Encoding");
}

QString QKVTffFont::fontName(int fid)
{
    return QObject::tr("Font %1").arg(as_index(fid));
}

QByteArray QKVTffFont::glyphNodePath(int, int)
{
    return QByteArray();
}

// Answers -1, the interface's "none", for both indices whatever the path, in keeping with the
// empty path from glyphNodePath.
void QKVTffFont::parseGlyphNodePath(const char *, int *fid, int *cid)
{
    set_if(fid, -1);
    set_if(cid, -1);
}

QKVTffNode *QKVTffFont::glyphPointListNode(int, int)
{
    return nullptr;
}

QKVTffXNode QKVTffFont::fontNode()
{
    return QKVTffXNode(QKVTffXNode::defaultReference());
}

// Shows a message and returns false; the outline is neither kept nor deleted here.
bool QKVTffFont::setOutline(int fid, int cid, QKVTffOutline *)
{
    QKVTApplication::message(QObject::tr("[ERROR] setOutline(fid=%1,cid=%2,outline) not yet implemented.")
                                 .arg(as_index(fid))
                                 .arg(as_index(cid)),
                             true);
    return false;
}

int QKVTffFont::revertGlyph(int fid, int cid)
{
    QKVTApplication::message(
        QObject::tr("[ERROR] revertGlyph(fid=%1,cid=%2) not yet implemented.").arg(as_index(fid)).arg(as_index(cid)),
        true);
    return 0;
}

int QKVTffFont::newGlyph(int fid)
{
    QKVTApplication::message(QObject::tr("[ERROR] newGlyph(fontindex=%1) not yet implemented.").arg(as_index(fid)),
                             true);
    return 0;
}

// The 0 matters to popUndoState: it can never equal a nonzero saved version, so the restored
// outline is stored in the font and not thrown away by a revert.
qint32 QKVTffFont::glyphVersionOriginal(int fid, int cid)
{
    QKVTApplication::message(QObject::tr("[ERROR] glyphVersionOriginal(fid=%1,cid=%2) not yet implemented.")
                                 .arg(as_index(fid))
                                 .arg(as_index(cid)),
                             true);
    return 0;
}

// pushUndoState saves this 0 with its entry, and popUndoState never reverts for an entry whose
// version is 0.
qint32 QKVTffFont::glyphVersionCurrent(int fid, int cid)
{
    QKVTApplication::message(QObject::tr("[ERROR] glyphVersionCurrent(fid=%1,cid=%2) not yet implemented.")
                                 .arg(as_index(fid))
                                 .arg(as_index(cid)),
                             true);
    return 0;
}

// Returns -1 where the version queries return 0. incr is printed signed, unlike the indices, so a
// negative step stays readable.
int QKVTffFont::glyphChanged(int fid, int cid, int incr)
{
    QKVTApplication::message(QObject::tr("[ERROR] glyphChanged(fid=%1,cid=%2,incr=%3) not yet implemented.")
                                 .arg(as_index(fid))
                                 .arg(as_index(cid))
                                 .arg(incr),
                             true);
    return -1;
}

// The interface returned is the file object itself seen through another base, so it is valid only
// as long as the file and is not a new object to delete.
QKVTffFont *QKVTffFontMetrics::readFontMetrics(QKVTffFile *file, int fontIndex)
{
    const int format = file != nullptr ? file->fileFormat() : 0;
    // The cast goes sideways between two bases, so it needs the run-time type and yields null when
    // the file class does not also derive from QKVTffFont.
    QKVTffFont *font = QKVTffFileFormat::isGlyphFont(format) ? dynamic_cast<QKVTffFont *>(file) : nullptr;
    // Resetting the whole struct keeps metrics of an earlier font from surviving a change to a
    // file without glyphs.
    if (font == nullptr) {
        *this = QKVTffFontMetrics();
        return nullptr;
    }
    // emSize goes in as well as out, so the value held before the call is visible to the font.
    font->fontMetrics(fontIndex, &emSize, &emBoxXMin, &emBoxYMin, &emBoxXMax, &emBoxYMax, &ascender, &descender,
                      &typoAscender, &typoDescender, &winAscent, &winDescent, &outlineKinds);
    // Only the em size is replaced; the other metrics stay as the font gave them.
    if (emSize == 0.0 || !std::isfinite(emSize))
        emSize = fallback_em;
    return font;
}
