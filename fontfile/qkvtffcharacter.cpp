// Glyph object: binding to a font, glyph state and metrics, the outline, image and painter path
// caches, the placeholder face, labels, show flags and colours, and auxiliary points.
#include "fontfile/qkvtffcharacter.h"

#include "framework/settings.h"
#include "ff/qkvtfffile.h"
#include "ff/qkvtffvalidator.h"
#include "fontfile/placeholder_face.h"
#include "fontfile/qkvtffbezieroutline.h"
#include "fontfile/qkvtfffont.h"
#include "glyphlib/buffer/char_buffer.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Where the outline kind and the image request sit in the show-flag word.
constexpr int outline_kind_shift = 20;
constexpr int image_request_shift = 24;

// Numbers that come from a font or from a view may be anything; a value cast to int must fit.
int clamped_int(double value)
{
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined,
    // so it is caught first.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int kind_request(QKVTffCharColors::ShowFlags flags)
{
    // The field is shifted down and doubled, which leaves bit 0 of the request clear: a field
    // value of 3 gives 6.
    return ((flags & QKVTffCharColors::OutlineKindRequest).toInt() >> outline_kind_shift) * 2;
}

// The value type's own text form; labels choose decimal or hexadecimal themselves.
QString unsigned_text(int value, int type, bool hex)
{
    const QKVTffValidator validator(nullptr, type, hex ? 2 : 1, 0);
    QString text;
    if (hex)
        validator.hexText(value, text);
    else
        validator.decimalText(value, text);
    return text;
}

} // namespace

QKVTffCharacter::QKVTffCharacter()
    : stateTexts{QObject::tr("no font selected"), QObject::tr("no glyph selected"),
                 QObject::tr("glyph %1 not in font"), QObject::tr("failed to load glyph %1")}
{
    cachedPath.setFillRule(Qt::WindingFill);
    // Runs as this class's own: no subclass part exists yet.
    QKVTffCharacter::setFontInfo(nullptr, 0);
}

// The header only forward-declares QImage and QKVTffOutline, so the unique_ptr members have to be
// destroyed here, where both types are complete.
QKVTffCharacter::~QKVTffCharacter()
{
    dropImage();
    dropOutline();
}

int QKVTffCharacter::currentGlyphIndex() const
{
    return font != nullptr ? font->glyphIndex(code, 0) : -1;
}

void QKVTffCharacter::setFontInfo(QKVTffFile *newFile, int newFontIndex)
{
    file = newFile;
    fontIndex = newFontIndex;
    font = readFontMetrics(file, fontIndex);
    // Must follow the font assignment, because setGlyph derives the state from the font. It also
    // discards the outline, label and auxiliary points that belonged to the previous font.
    setGlyph(-1);
}

void QKVTffCharacter::setGlyph(int newCode)
{
    code = newCode;
    dropOutline();
    clearAuxPoints();
    // Zeroed before the lookup so that a glyph without metrics does not keep those of the one
    // shown before.
    lsb = rsb = tsb = bsb = xMin = yMin = xMax = yMax = 0.0;
    if (font == nullptr)
        state = NoFont;
    else if (code == -1)
        state = NoGlyph;
    else
        state = font->hasGlyph(code, fontIndex) ? GlyphShown : GlyphNotInFont;
    // GlyphShown is only reached with a font, so the state test also guards the font pointer. A
    // failed metrics read turns the state into GlyphFailed, and the placeholder is made below.
    if (state == GlyphShown
        && !font->glyphMetrics(fontIndex, currentGlyphIndex(), &lsb, &rsb, &tsb, &bsb, &xMin, &yMin, &xMax, &yMax))
        state = GlyphFailed;
    if (state != GlyphShown)
        makePlaceholderOutline();
    setLabel(QString());
    // Has to come after makePlaceholderOutline, which clears outlineInvalid. The font's outline is
    // not loaded here: the next ensureOutline does that, at the pixel size then in force.
    outlineInvalid = imageInvalid = pathInvalid = true;
}

// A given size of 1 or more wins over the view. Otherwise the em's extent is divided by the pixel
// size, and the sign of a mirrored axis is dropped: scale -24 with pixel 0.5 gives 48. The result
// may be 0 when the em is under half a pixel, so callers test for at least 1.
int QKVTffCharacter::derivedPixels(int given, double scale, double pixel, bool emFallback) const
{
    if (given >= 1)
        return given;
    // Written as a negation so that NaN is caught together with zero and negative pixel sizes.
    // With the fallback one pixel stands for one font unit.
    if (!(pixel > 0.0))
        return emFallback ? clamped_int(emSize) : 0;
    return clamped_int(std::fabs(std::round(scale / pixel)));
}

void QKVTffCharacter::ensureOutline()
{
    if (!outlineInvalid)
        return;
    // Any state but GlyphShown gets the placeholder. This includes GlyphFailed set by an earlier
    // call, so a failed load is not tried again until setGlyph sets the state anew.
    if (state != GlyphShown) {
        dropOutline();
        makePlaceholderOutline();
        return;
    }
    dropOutline();
    const int w = derivedPixels(pixelWidth, view.sx, view.pixelX, true);
    const int h = derivedPixels(pixelHeight, view.sy, view.pixelY, true);
    // Font units per pixel: an em of 2048 at 16 pixels gives 128. Zero marks an unusable size and
    // keeps the font from being asked.
    const double scaleX = w >= 1 ? emSize / w : 0.0;
    const double scaleY = h >= 1 ? emSize / h : 0.0;
    if (font != nullptr && scaleX > 0.0 && scaleY > 0.0)
        outline.reset(font->createOutline(fontIndex, currentGlyphIndex(), w, h, scaleX, scaleY,
                                          kind_request(colors.flags())));
    outlineInvalid = false;
    state = outline != nullptr ? GlyphShown : GlyphFailed;
}

void QKVTffCharacter::makePlaceholderOutline()
{
    // The face's table is scaled in single precision, as it always was.
    const float f = static_cast<float>(emSize / placeholder_face_units);
    lsb = rsb = tsb = bsb = xMin = yMin = 0.0;
    xMax = yMax = placeholder_face_size * f;
    const placeholder_face_points &face = placeholder_face();
    // Copies, because the face is a shared constant table and scaling it in place would affect
    // every later placeholder.
    std::vector<float> x = face.x;
    std::vector<float> y = face.y;
    for (float &v : x)
        v *= f;
    for (float &v : y)
        v *= f;
    outline = std::make_unique<QKVTffBezierOutline>(static_cast<int>(x.size()), x.data(), y.data(),
                                                    face.codes.data(), lsb + rsb + xMax - xMin, lsb,
                                                    clamped_int(emSize));
    outlineInvalid = false;
}

// Takes ownership of the outline. Passing the pointer already held means it was edited in place:
// it is kept, and only the metrics and caches are brought up to date.
void QKVTffCharacter::attachOutline(QKVTffOutline *newOutline)
{
    const bool replaced = newOutline != outline.get();
    if (replaced)
        dropOutline();
    // Both extents are taken from the old metrics, before the box is overwritten. The height is
    // kept and bsb absorbs the change: with tsb 100, box 0 to 700 and bsb 200 the height is 1000,
    // so a new yMax of 800 leaves bsb 100. The width is replaced by the outline's own when there
    // is one.
    double width = xMax + rsb - xMin + lsb;
    const double height = tsb + yMax - yMin + bsb;
    if (replaced)
        outline.reset(newOutline);
    if (outline != nullptr) {
        rwb_bbox(outline->buffer, &xMin, &xMax, &yMin, &yMax);
        lsb = rwb_lsb(outline->buffer);
        width = rwb_width(outline->buffer);
    } else {
        xMin = yMin = xMax = yMax = 0.0;
    }
    rsb = width - lsb - (xMax - xMin);
    bsb = height - tsb - (yMax - yMin);
    // dropOutline has not run for an outline edited in place, so its warnings are re-armed here.
    reportedPointWarnings = 0;
    // The attached outline counts as current; otherwise ensureOutline would replace it with the
    // font's.
    outlineInvalid = false;
    pathInvalid = true;
}

// Leaves the invalid flags alone, so the caller must set or clear them to match.
void QKVTffCharacter::dropOutline()
{
    outline.reset();
    reportedPointWarnings = 0;
}

QImage *QKVTffCharacter::glyphImage(double *offsetX, double *offsetY)
{
    // With the image layer off nothing is rendered and imageInvalid stays set, so the work is done
    // once the layer is switched on. The returned image stays owned by this object and lives until
    // the next dropImage.
    if (colors.flags().testFlag(QKVTffCharColors::ShowImage) && imageInvalid) {
        dropImage();
        if (font != nullptr) {
            // No em fallback here: without a given size or a valid view there is no image.
            const int w = derivedPixels(pixelWidth, view.sx, view.pixelX, false);
            const int h = derivedPixels(pixelHeight, view.sy, view.pixelY, false);
            // View units per pixel, unlike the font units per pixel in ensureOutline: sx 24 over
            // 48 pixels gives 0.5.
            const double scaleX = w >= 1 ? std::fabs(view.sx / w) : 0.0;
            const double scaleY = h >= 1 ? std::fabs(view.sy / h) : 0.0;
            if (scaleX > 0.0 && scaleY > 0.0) {
                const QKVTffCharColors::ShowFlags flags = colors.flags();
                const int imageBits = (flags & QKVTffCharColors::ImageRequest).toInt() >> image_request_shift;
                // The image bits go above bit 16 and the outline kind below: image bits 1 with
                // kind field 3 give 65536 + 6 = 65542.
                const int request = (imageBits << 16) | kind_request(flags);
                image.reset(font->glyphImage(fontIndex, currentGlyphIndex(), w, h, scaleX, scaleY, request,
                                             &imageOffsetX, &imageOffsetY));
            }
        }
        // Cleared even when no image came back, so a failing glyph is not rendered again at each
        // paint.
        imageInvalid = false;
    }
    if (offsetX != nullptr)
        *offsetX = imageOffsetX;
    if (offsetY != nullptr)
        *offsetY = imageOffsetY;
    return image.get();
}

void QKVTffCharacter::dropImage()
{
    if (image != nullptr) {
        image.reset();
        imageOffsetX = imageOffsetY = 0.0;
    }
}

const QPainterPath &QKVTffCharacter::outlinePath()
{
    // The path is built through the view, so a change of view has to set pathInvalid as well. The
    // outline is used as it stands, so ensureOutline must run first; without one the path is
    // empty.
    if (pathInvalid) {
        cachedPath = outline != nullptr ? outline->path(view, nullptr, nullptr) : QPainterPath();
        // The outline's path comes odd-even; overlapping contours of a glyph fill as one.
        cachedPath.setFillRule(Qt::WindingFill);
        pathInvalid = false;
    }
    return cachedPath;
}

void QKVTffCharacter::storeOutline()
{
    // Only a glyph read from the font goes back to it, never the placeholder.
    if (font != nullptr && outline != nullptr && state == GlyphShown)
        font->setOutline(fontIndex, currentGlyphIndex(), outline.get());
}

void QKVTffCharacter::revertGlyph()
{
    if (font == nullptr || code == -1)
        return;
    const int index = currentGlyphIndex();
    std::printf("restore original glyph, fontindex=%u, charindex=%u\n", static_cast<unsigned>(fontIndex),
                static_cast<unsigned>(index));
    std::fflush(stdout);
    font->revertGlyph(fontIndex, index);
    // Selecting the same code again rereads the metrics and drops the edited outline, which is
    // then reloaded on demand.
    setGlyph(code);
}

// Code 65 with name A gives "65 (A)"; without a glyph the label is empty whatever the name. The
// result tells whether the text changed.
bool QKVTffCharacter::setLabel(const QString &name)
{
    QString text;
    if (code != -1) {
        text = unsigned_text(code, QKVTff::TypeUInt16, false);
        if (!name.isEmpty())
            text += QStringLiteral(" (") + name + QLatin1Char(')');
    }
    const bool changed = text != labelText;
    labelText = text;
    return changed;
}

bool QKVTffCharacter::setNumberLabel(int a, int b, int sizeA, int sizeB, bool hex)
{
    QStringList parts;
    if (sizeA > 0)
        parts << unsigned_text(a, QKVTff::integerType(sizeA, false), hex);
    if (sizeB > 0)
        parts << unsigned_text(b, QKVTff::integerType(sizeB, false), hex);
    // The glyph code is decimal even when the numbers are hexadecimal. 5 and 300 with code 65 give
    // "5:300:65"; without a glyph the empty last part leaves a trailing colon.
    parts << (code != -1 ? unsigned_text(code, QKVTff::TypeUInt16, false) : QString());
    const QString text = parts.join(QLatin1Char(':'));
    const bool changed = text != labelText;
    labelText = text;
    return changed;
}

bool QKVTffCharacter::fontHasPixelOutlines() const
{
    return (outlineKinds & QKVTffFont::PixelSizedOutlineKinds) != 0;
}

bool QKVTffCharacter::setShowFlags(int flags)
{
    if (flags == colors.showFlags)
        return false;
    // The exclusive or leaves just the bits that differ. A changed outline kind matters only to
    // fonts with pixel-sized outlines, and it affects the image too because the kind is part of
    // the image request.
    const QKVTffCharColors::ShowFlags changed = QKVTffCharColors::ShowFlags::fromInt(flags) ^ colors.flags();
    if (fontHasPixelOutlines() && changed.testAnyFlag(QKVTffCharColors::OutlineKindRequest))
        outlineInvalid = imageInvalid = pathInvalid = true;
    colors.showFlags = flags;
    return true;
}

bool QKVTffCharacter::setShowFlag(bool on, int bits)
{
    const int flags = on ? (colors.showFlags | bits) : (colors.showFlags & ~bits);
    const bool changed = flags != colors.showFlags;
    colors.showFlags = flags;
    return changed;
}

bool QKVTffCharacter::setColors(const QKVTffCharColors &scheme)
{
    if (scheme == colors)
        return false;
    colors = scheme;
    return true;
}

void QKVTffCharacter::settingsColors(const QString &prefix, bool save, const QKVTffCharColors *defaults)
{
    // The defaults go in before the read, as the scheme it starts from. When saving they are
    // ignored, or they would overwrite the colours to be saved.
    if (!save && defaults != nullptr)
        colors = *defaults;
    settingsColorScheme(&settingsStore, prefix, colors, save);
}

QColor QKVTffCharacter::imageColor() const
{
    return colors.color[QKVTffCharColors::ImageColor];
}

bool QKVTffCharacter::replaceImageColor(const QColor &c)
{
    if (c == colors.color[QKVTffCharColors::ImageColor])
        return false;
    colors.color[QKVTffCharColors::ImageColor] = c;
    return true;
}

bool QKVTffCharacter::setImageColor(const QColor &c)
{
    const QColor old = imageColor();
    // Alpha is left out of the comparison because the new colour takes over the old one: opaque
    // red over an alpha of 128 becomes red with alpha 128.
    if (c.red() == old.red() && c.green() == old.green() && c.blue() == old.blue())
        return false;
    QColor next = c;
    next.setAlpha(old.alpha());
    return replaceImageColor(next);
}

bool QKVTffCharacter::setImageAlpha(int alpha)
{
    QColor next = imageColor();
    if (alpha == next.alpha())
        return false;
    next.setAlpha(alpha);
    replaceImageColor(next);
    return true;
}

// Points last until clearAuxPoints, which setGlyph calls, so they must be added after the glyph is
// chosen.
void QKVTffCharacter::addAuxPoint(int x, int y, int a, int b)
{
    auxPoints.push_back({x, y, a, b});
}

void QKVTffCharacter::addAuxPointAt(int index, int a, int b)
{
    // The index refers to the current outline, so a pending reload has to happen before the range
    // check.
    ensureOutline();
    if (outline == nullptr || index < 0 || index >= rwb_num_points(outline->buffer))
        return;
    const float *x = rwb_x(outline->buffer);
    const float *y = rwb_y(outline->buffer);
    if (x == nullptr || y == nullptr)
        return;
    // Stores a truncated copy of the position, 10.9 becoming 10, so the mark does not follow later
    // moves of the point.
    addAuxPoint(clamped_int(x[index]), clamped_int(y[index]), a, b);
}

void QKVTffCharacter::clearAuxPoints()
{
    auxPoints.clear();
}

void setWhiteBackground(QWidget *widget)
{
    if (widget == nullptr)
        return;
    // A plain child widget does not paint its Window brush unless this is on, and the palette
    // alone would then have no effect.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    const QBrush white(Qt::white, Qt::SolidPattern);
    palette.setBrush(QPalette::Active, QPalette::Window, white);
    palette.setBrush(QPalette::Inactive, QPalette::Window, white);
    widget->setPalette(palette);
}
