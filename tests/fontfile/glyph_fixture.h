// A stub font for the glyph object tests: a file node that carries the glyph-access interface, with
// glyphs written as readable point lists, settable versions and metrics, and counters of the calls
// that change the font.
#pragma once

#include "ff/qkvtfffile.h"
#include "fontfile/qkvtfffont.h"
#include "tests/fontfile/outline_fixture.h"

#include <map>
#include <string>

class StubFont : public QKVTffFile, public QKVTffFont
{
    Q_OBJECT
    Q_INTERFACES(QKVTffFont)

public:
    StubFont();

    // Glyph codes in ascending order are glyph indices 0, 1, ...
    void addGlyph(int code, const std::string &points);

    int fileFormat() override { return format; }
    int glyphIndex(int code, int fid) override;
    int outlineKinds(int) override { return kinds; }
    int fontMetrics(int fid, double *em, double *emXMin, double *emYMin, double *emXMax, double *emYMax,
                    double *ascender, double *descender, double *typoAscender, double *typoDescender,
                    double *winAscent, double *winDescent, int *outKinds) override;
    bool glyphMetrics(int fid, int cid, double *lsb, double *rsb, double *tsb, double *bsb, double *xMin,
                      double *yMin, double *xMax, double *yMax) override;
    QKVTffOutline *createOutline(int fid, int cid, int pixelWidth, int pixelHeight, double scaleX, double scaleY,
                                 int kindRequest) override;
    bool setOutline(int fid, int cid, QKVTffOutline *outline) override;
    int revertGlyph(int fid, int cid) override;
    qint32 glyphVersionOriginal(int, int) override { return originalVersion; }
    qint32 glyphVersionCurrent(int, int) override { return currentVersion; }

    int format = 4;
    int kinds = 0;
    double em = 1000.0;
    bool metricsFail = false;
    bool outlineFails = false;
    // Side bearings every glyph reports.
    double glyphLsb = 10.0;
    double glyphRsb = 20.0;
    qint32 originalVersion = 0;
    qint32 currentVersion = 0;

    int lastGlyphIndexFid = -2;
    int lastCreateCid = -2;
    int lastPixelWidth = 0;
    int lastPixelHeight = 0;
    double lastScaleX = 0.0;
    double lastScaleY = 0.0;
    int lastKindRequest = -1;
    int createCalls = 0;
    int setOutlineCalls = 0;
    int revertCalls = 0;
    // The points of the last outline written back.
    std::vector<float> storedX;

private:
    std::map<int, PointList> glyphs_;
    const PointList *glyphAt(int cid) const;
};
