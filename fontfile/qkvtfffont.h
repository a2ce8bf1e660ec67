// The glyph-access interface: how glyph views reach a font without knowing its file format. Every
// operation has a working default that describes a font without glyphs.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include "ff/qkvtffxnode.h"

class QImage;
class QKVTffFile;
class QKVTffNode;
class QKVTffOutline;

class QKVTffFont
{
public:
    QKVTffFont() = default;
    QKVTffFont(const QKVTffFont &) = default;
    QKVTffFont &operator=(const QKVTffFont &) = default;
    virtual ~QKVTffFont() = default;

    // Bits of the outline-kind mask (outlineKinds, fontMetrics): what a glyph view shows of the font's
    // outlines. Fonts and glyph views pass the mask as a plain int, so the values never change.
    enum OutlineKind : int {
        // Points are drawn as symbols; else with the control lines of cubic outlines; else by the
        // outline itself (the tangent symbols of Torvek digitizations).
        PointSymbolKinds = 0x1,
        PointHandleKinds = 0x2,
        OwnPointSymbolKinds = 0x4,
        // A contour's closing point counts in the point numbering.
        NumberedClosingPointKinds = 0x8,
        // A vertical origin with top and bottom bearings.
        VerticalMetricsKinds = 0x10,
        // Outlines depend on the pixel size and on the outline kind asked for.
        PixelSizedOutlineKinds = 0x10000,
        // The masks of the font files: cubic Bezier fonts (be, ib) and Torvek fonts (tv, ii).
        BezierFontKinds = PointHandleKinds | NumberedClosingPointKinds,
        TorvekFontKinds = OwnPointSymbolKinds | NumberedClosingPointKinds,
    };

    // Font index fid, glyph index cid and glyph code: -1 is "none" as argument and as result.
    virtual bool hasGlyph(int code, int fid);
    virtual int reservedIndexA();
    virtual int glyphCount(int fid);
    virtual int reservedCountA();
    virtual int reservedIndexB();
    virtual int glyphIndex(int code, int fid);
    virtual int glyphCode(int cid, int fid);
    // The text belongs to the font and stays valid until its next glyphName call.
    virtual const char *glyphName(int code, int fid);
    virtual int outlineKinds(int fid);
    // em is read and written (0 becomes 1000); the outputs are the em box, ascender and descender,
    // their typographic and Windows forms, and the outline kinds.
    virtual int fontMetrics(int fid, double *em, double *emXMin, double *emYMin, double *emXMax, double *emYMax,
                            double *ascender, double *descender, double *typoAscender, double *typoDescender,
                            double *winAscent, double *winDescent, int *kinds);
    virtual bool glyphMetrics(int fid, int cid, double *lsb, double *rsb, double *tsb, double *bsb, double *xMin,
                              double *yMin, double *xMax, double *yMax);
    // New objects owned by the caller.
    virtual QKVTffOutline *createOutline(int fid, int cid, int pixelWidth, int pixelHeight, double scaleX,
                                         double scaleY, int kindRequest);
    virtual QImage *glyphImage(int fid, int cid, int pixelWidth, int pixelHeight, double scaleX, double scaleY,
                               int flags, double *xOffset, double *yOffset);
    virtual int reservedCountB();
    virtual int reservedGlyphInfo(int first, int second, int *a, int *b, int *c, int *d, int *e, bool *f);
    virtual QString encodingName(int fid, int index);
    virtual QString fontName(int fid);
    virtual QByteArray glyphNodePath(int fid, int cid);
    virtual void parseGlyphNodePath(const char *path, int *fid, int *cid);
    virtual QKVTffNode *glyphPointListNode(int fid, int cid);
    // A reference to the font's node; by default the empty reference, which names no node.
    virtual QKVTffXNode fontNode();
    virtual bool setOutline(int fid, int cid, QKVTffOutline *outline);
    virtual int revertGlyph(int fid, int cid);
    virtual int newGlyph(int fid);
    virtual qint32 glyphVersionOriginal(int fid, int cid);
    virtual qint32 glyphVersionCurrent(int fid, int cid);
    virtual int glyphChanged(int fid, int cid, int incr);
};

// The metrics a glyph view takes from its font: the glyph line and the glyph object share them, and
// read them with one function. Without a font they describe an em of 1000 units.
struct QKVTffFontMetrics {
    // Reads the metrics of font fontIndex when file is a font file with the glyph-access interface,
    // else sets the defaults; returns that interface, null without one. Every placement and scale
    // divides by the em size, so a font's em of 0 or one that is not a finite number counts as 2048.
    QKVTffFont *readFontMetrics(QKVTffFile *file, int fontIndex);

    double emSize = 1000.0;
    double ascender = 500.0;
    double descender = -200.0;
    double typoAscender = 500.0;
    double typoDescender = -200.0;
    // Positive: the distance below the baseline.
    double winAscent = 500.0;
    double winDescent = 200.0;
    double emBoxXMin = 0.0;
    double emBoxYMin = -250.0;
    double emBoxXMax = 1000.0;
    double emBoxYMax = 750.0;
    // The font's outline-kind mask (QKVTffFont::OutlineKind).
    qint32 outlineKinds = 0;
};

// Font-file classes list it with Q_INTERFACES, so a cast by the name "QKVTffFont" finds this part.
Q_DECLARE_INTERFACE(QKVTffFont, "HVN.ZendiffoOrvo.QKVTffFont")
