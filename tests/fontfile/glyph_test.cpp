// Glyph object: placeholder face, binding to a font, glyph states, outline and image caches, labels,
// colours and show flags, write-back and revert.
#include "tests/fontfile/glyph_fixture.h"

#include "fontfile/qkvtffcharacter.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const std::string square = "S100,0 A100,500 A400,500 A400,0 A100,0";

// Glyphs are indexed in the order they are added: code 65 gets index 0 and code 66 index 1. Other
// codes, such as 67, are absent from the font.
struct GlyphFixture : ::testing::Test {
    GlyphFixture()
    {
        font.addGlyph(65, square);
        font.addGlyph(66, "S0,0 A0,100 A100,100 A0,0");
    }
    // The glyph holds a pointer to this font, so the font is declared first and outlives it.
    StubFont font;
    QKVTffCharacter glyph;
};

// Counts the points that carry one type code, over the buffer's full point count.
int count_codes(const QKVTffOutline &outline, int code)
{
    const int16_t *codes = rwb_point_types(outline.buffer);
    return static_cast<int>(std::count(codes, codes + rwb_num_points(outline.buffer), code));
}

} // namespace

TEST(GlyphPlaceholder, NewGlyphShowsTheFaceWithoutFont)
{
    QKVTffCharacter glyph;
    EXPECT_EQ(glyph.state, QKVTffCharacter::NoFont);
    EXPECT_TRUE(glyph.labelText.isEmpty());
    EXPECT_EQ(glyph.emSize, 1000.0);
    ASSERT_NE(glyph.outline, nullptr);
    EXPECT_EQ(glyph.outline->outlineKind(), QKVTffOutline::BezierOutline);
    // The three counts below add up to this total: 10 + 52 + 80 = 142.
    EXPECT_EQ(rwb_num_points(glyph.outline->buffer), 142);
    EXPECT_EQ(count_codes(*glyph.outline, 12), 10);
    EXPECT_EQ(count_codes(*glyph.outline, 13), 52);
    EXPECT_EQ(count_codes(*glyph.outline, 14), 80);
    // The factor is a float because the coordinates are scaled in float. The exact comparison
    // below would fail on the last bits if the product were formed in double.
    const float f = static_cast<float>(1000.0 / 15000.0);
    EXPECT_EQ(glyph.xMax, static_cast<double>(9999.0f * f));
    EXPECT_EQ(glyph.yMax, glyph.xMax);
    EXPECT_NEAR(glyph.xMax, 666.6, 0.01);
    EXPECT_EQ(glyph.xMin, 0.0);
    EXPECT_EQ(glyph.yMin, 0.0);
    for (double bearing : {glyph.lsb, glyph.rsb, glyph.tsb, glyph.bsb})
        EXPECT_EQ(bearing, 0.0);
    EXPECT_EQ(rwb_body_size(glyph.outline->buffer, 0), 1000);
}

TEST(GlyphPlaceholder, ContoursCloseOnTheirStartAndDropsAreMovedCopies)
{
    QKVTffCharacter glyph;
    const QKVTffOutline &outline = *glyph.outline;
    ASSERT_EQ(rwb_num_contours(outline.buffer), 10);
    // The end point must repeat the start exactly, so the comparison has no tolerance.
    for (int c = 0; c < 10; ++c) {
        int first = 0;
        int last = 0;
        ASSERT_TRUE(outline.contourRange(c, first, last));
        EXPECT_EQ(pointX(outline, first), pointX(outline, last)) << c;
        EXPECT_EQ(pointY(outline, first), pointY(outline, last)) << c;
    }
    int dropStart = 0;
    int unused = 0;
    // The five drops are the last contours, 5 to 9, and follow each other without a gap.
    ASSERT_TRUE(outline.contourRange(5, dropStart, unused));
    const float f = static_cast<float>(1000.0 / 15000.0);
    const float starts[5][2] = {{6615, 4702}, {6287, 5257}, {5972, 4336}, {3514, 5345}, {2707, 4702}};
    for (int d = 0; d < 5; ++d) {
        // Each drop has 13 points, so drop 2 starts 26 points after the first one.
        const int first = dropStart + 13 * d;
        EXPECT_FLOAT_EQ(pointX(outline, first), starts[d][0] * f) << d;
        EXPECT_FLOAT_EQ(pointY(outline, first), starts[d][1] * f) << d;
        // The drop's lowest point lies 524 units under its start, as in the first drop.
        EXPECT_NEAR(pointY(outline, first + 6), (starts[d][1] - 524) * f, 0.01) << d;
    }
}

TEST(GlyphPlaceholder, FaceIsARingWhenFilledInAPlacedCell)
{
    QKVTffCharacter glyph;
    // The em is 200 pixels; the face spans 0..133 across and 150 up to 17 down the image.
    glyph.setPlacement(0.0, 150.0, 200.0, 200.0);
    const QPainterPath &path = glyph.outlinePath();
    // Under the winding rule the middle stays empty only where the turns of the contours around it
    // cancel out, so the white centre below also checks the contours' directions.
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    QImage image(160, 160, QImage::Format_ARGB32);
    // Fixes the resolution at about 96 dots per inch, so that it does not come from the screen.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.fillPath(path, glyph.colors.color[QKVTffCharColors::WarnTextColor]);
    }
    EXPECT_EQ(image.pixelColor(66, 19), QColor(160, 160, 164)) << "outer ring at the top";
    EXPECT_EQ(image.pixelColor(3, 83), QColor(160, 160, 164)) << "outer ring at the left";
    EXPECT_EQ(image.pixelColor(66, 83), QColor(Qt::white)) << "inside the ring";
    EXPECT_EQ(image.pixelColor(150, 83), QColor(Qt::white)) << "beyond the face";
}

// The file is remembered, but font stays null and nothing is read through it. The em of 2048 set
// here must not leak into the metrics: the box bottom is -1000 / 4 = -250, not -512.
TEST_F(GlyphFixture, FileFormatsWithoutInterfaceGiveNoFontAndDefaultMetrics)
{
    for (int format : {0, 1, 2, 3, 11}) {
        font.format = format;
        font.em = 2048.0;
        glyph.setFontInfo(&font, 0);
        EXPECT_EQ(glyph.font, nullptr) << format;
        EXPECT_EQ(glyph.file, &font);
        EXPECT_EQ(glyph.state, QKVTffCharacter::NoFont);
        EXPECT_EQ(glyph.emSize, 1000.0);
        EXPECT_EQ(glyph.emBoxYMin, -250.0);
        EXPECT_EQ(glyph.winDescent, 200.0);
    }
}

TEST_F(GlyphFixture, StatesFollowTheFontAndTheCode)
{
    font.em = 2048.0;
    font.kinds = 0x10012;
    glyph.setFontInfo(&font, 0);
    EXPECT_EQ(glyph.font, static_cast<QKVTffFont *>(&font));
    EXPECT_EQ(glyph.state, QKVTffCharacter::NoGlyph);
    EXPECT_EQ(glyph.emSize, 2048.0);
    // A quarter of the em lies below the baseline: -2048 / 4 = -512.
    EXPECT_EQ(glyph.emBoxYMin, -512.0);
    EXPECT_EQ(glyph.outlineKinds, 0x10012);

    // A code the font lacks still gets a label, but the placeholder face stands in for its
    // outline.
    glyph.setGlyph(67);
    EXPECT_EQ(glyph.state, QKVTffCharacter::GlyphNotInFont);
    EXPECT_EQ(rwb_num_points(glyph.outline->buffer), 142);
    EXPECT_EQ(glyph.labelText, "67");

    glyph.setGlyph(65);
    EXPECT_EQ(glyph.state, QKVTffCharacter::GlyphShown);
    // setGlyph reads only the metrics. The outline stays null and marked invalid until something
    // asks for it, so the side bearings and box can be used before any outline is built.
    EXPECT_EQ(glyph.outline, nullptr);
    EXPECT_EQ(glyph.lsb, 10.0);
    EXPECT_EQ(glyph.xMax, 400.0);
    EXPECT_TRUE(glyph.outlineInvalid && glyph.imageInvalid && glyph.pathInvalid);

    // Failing metrics bring the placeholder back, scaled to this font's em: 9999 * 2048 / 15000 is
    // about 1365.2 units.
    font.metricsFail = true;
    glyph.setGlyph(65);
    EXPECT_EQ(glyph.state, QKVTffCharacter::GlyphFailed);
    EXPECT_EQ(rwb_num_points(glyph.outline->buffer), 142);
    EXPECT_NEAR(glyph.xMax, 9999.0 * 2048.0 / 15000.0, 0.01);
}

TEST_F(GlyphFixture, OutlineIsAskedWithGlyphIndexOfFontZeroAndTheViewsPixelSize)
{
    // Font index 3 is chosen on purpose: the glyph index must still be looked up with font index
    // 0.
    glyph.setFontInfo(&font, 3);
    glyph.setGlyph(66);
    glyph.colors.showFlags = QKVTffCharColors::OutlineKindRequest;
    glyph.ensureOutline();
    EXPECT_EQ(glyph.state, QKVTffCharacter::GlyphShown);
    ASSERT_NE(glyph.outline, nullptr);
    EXPECT_EQ(font.lastGlyphIndexFid, 0);
    // Code 66 was added second, so the outline is requested by index 1 and not by code.
    EXPECT_EQ(font.lastCreateCid, 1);
    // No paint has run: the em size stands for the pixel counts.
    EXPECT_EQ(font.lastPixelWidth, 1000);
    // The scale is em units per pixel: 1000 / 1000 here, and 1000 / 50 = 20 for the height set
    // further down.
    EXPECT_EQ(font.lastScaleX, 1.0);
    EXPECT_EQ(font.lastKindRequest, 6);
    // A valid outline is kept, so the second call does not reach the font.
    glyph.ensureOutline();
    EXPECT_EQ(font.createCalls, 1);

    glyph.setPixelSize(40, 50);
    // Setting the glyph again marks the outline invalid; otherwise ensureOutline would keep the
    // old one and the new pixel size would not reach the font.
    glyph.setGlyph(66);
    glyph.ensureOutline();
    EXPECT_EQ(font.lastPixelWidth, 40);
    EXPECT_EQ(font.lastPixelHeight, 50);
    EXPECT_DOUBLE_EQ(font.lastScaleY, 20.0);
}

// The failure takes two steps. The first call asks the font and leaves no outline; once the
// outline is invalid again, the next call attaches the placeholder without asking the font a
// second time.
TEST_F(GlyphFixture, AFailedOutlineGivesStateFourAndThenThePlaceholder)
{
    glyph.setFontInfo(&font, 0);
    glyph.setGlyph(65);
    font.outlineFails = true;
    glyph.ensureOutline();
    EXPECT_EQ(glyph.state, QKVTffCharacter::GlyphFailed);
    EXPECT_EQ(glyph.outline, nullptr);
    // Stands for whatever would invalidate the outline later, since a failed one is not retried by
    // itself.
    glyph.outlineInvalid = true;
    glyph.ensureOutline();
    ASSERT_NE(glyph.outline, nullptr);
    EXPECT_EQ(rwb_num_points(glyph.outline->buffer), 142);
    EXPECT_EQ(font.createCalls, 1);
}

TEST_F(GlyphFixture, ZeroEmSizeFromTheFontIsMeasuredAs2048)
{
    // An em of 0, or one that is no number at all, would make every placement divide by it.
    for (const double em : {0.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(em);
        font.em = em;
        glyph.setFontInfo(&font, 0);
        EXPECT_EQ(glyph.emSize, 2048.0);
        glyph.setGlyph(65);
        glyph.setPlacement(0.0, 100.0, 100.0, 100.0);
        EXPECT_TRUE(std::isfinite(glyph.view.ox));
    }
}

TEST_F(GlyphFixture, AttachingNoOutlineKeepsTheAdvanceAndTheLeftBearing)
{
    glyph.setFontInfo(&font, 0);
    glyph.setGlyph(65);
    // The advance is left bearing, box width and right bearing: 10 + 300 + 20 = 330.
    const double advance = glyph.lsb + glyph.xMax - glyph.xMin + glyph.rsb;
    glyph.attachOutline(nullptr);
    EXPECT_EQ(glyph.xMin, 0.0);
    EXPECT_EQ(glyph.xMax, 0.0);
    EXPECT_EQ(glyph.lsb, 10.0);
    // The empty box has no width, so the right bearing takes the rest: 330 - 10 = 320.
    EXPECT_EQ(glyph.rsb, advance - 10.0);
    EXPECT_FALSE(glyph.outlineInvalid);
    EXPECT_TRUE(glyph.pathInvalid);

    // A real outline brings its own advance of 90 and left bearing of 5, which replace the old
    // ones. The box is 50 wide, so 35 remain on the right.
    glyph.attachOutline(bezierOutline("S0,-20 A50,80 A0,-20", 90.0, 5.0).release());
    EXPECT_EQ(glyph.xMax, 50.0);
    EXPECT_EQ(glyph.yMin, -20.0);
    EXPECT_EQ(glyph.lsb, 5.0);
    EXPECT_EQ(glyph.rsb, 90.0 - 5.0 - 50.0);
}

TEST_F(GlyphFixture, StoreWritesOnlyAGlyphReadFromTheFont)
{
    glyph.setFontInfo(&font, 0);
    // With failing metrics the glyph shows the placeholder, and storing that would overwrite the
    // real glyph in the font.
    font.metricsFail = true;
    glyph.setGlyph(65);
    glyph.storeOutline();
    EXPECT_EQ(font.setOutlineCalls, 0) << "the placeholder never reaches the font";
    font.metricsFail = false;
    glyph.setGlyph(65);
    glyph.ensureOutline();
    glyph.storeOutline();
    EXPECT_EQ(font.setOutlineCalls, 1);
}

TEST_F(GlyphFixture, RevertTracesAndReloads)
{
    // Neither a glyph without a font nor one without a code has anything to restore, so both calls
    // stay silent.
    QKVTffCharacter bare;
    EXPECT_EQ(messagesOf([&] { bare.revertGlyph(); }), "");
    glyph.setFontInfo(&font, 2);
    EXPECT_EQ(messagesOf([&] { glyph.revertGlyph(); }), "");
    glyph.setGlyph(66);
    glyph.ensureOutline();
    glyph.addAuxPoint(1, 2, 3, 4);
    // The message names the font index given to setFontInfo and the glyph's index 1, not its code
    // 66.
    EXPECT_EQ(messagesOf([&] { glyph.revertGlyph(); }), "restore original glyph, fontindex=2, charindex=1\n");
    EXPECT_EQ(font.revertCalls, 1);
    EXPECT_EQ(glyph.code, 66);
    // The code survives the revert, but the outline must be fetched again and the auxiliary points
    // are gone.
    EXPECT_TRUE(glyph.outlineInvalid);
    EXPECT_TRUE(glyph.auxPoints.empty());
}

// The setters return whether the label text changed, so a caller can skip a repaint when they give
// false.
TEST(GlyphLabel, CodeAndNamesAndNumbers)
{
    QKVTffCharacter glyph;
    EXPECT_FALSE(glyph.setLabel("A"));
    EXPECT_TRUE(glyph.labelText.isEmpty()) << "no code, no label";
    glyph.code = 65;
    EXPECT_TRUE(glyph.setLabel("A"));
    EXPECT_EQ(glyph.labelText, "65 (A)");
    EXPECT_FALSE(glyph.setLabel("A"));
    // 0x10041 cut to its low 16 bits is 0x41, which is 65. An empty name also drops the brackets.
    glyph.code = 0x10041;
    glyph.setLabel(QString());
    EXPECT_EQ(glyph.labelText, "65") << "low 16 bits";

    struct Case {
        int a, b, sizeA, sizeB;
        bool hex;
        const char *text;
    };
    // The sizes are byte counts. A size of 0 leaves the number out, and a number is cut to its
    // size, so -1 shows as 255 in one byte and as 4294967295 in four. Hex gives two digits per
    // byte, hence 0x001234 for three; the code itself stays decimal.
    const Case cases[] = {
        {65, 7, 1, 2, false, "65:7:300"},
        {65, 7, 0, 0, false, "300"},
        {-1, 7, 1, 0, false, "255:300"},
        {255, 0x1234, 1, 3, true, "0xff:0x001234:300"},
        {-1, 0, 4, 0, false, "4294967295:300"},
    };
    glyph.code = 300;
    for (const Case &c : cases) {
        glyph.setNumberLabel(c.a, c.b, c.sizeA, c.sizeB, c.hex);
        EXPECT_EQ(glyph.labelText, c.text);
    }
    // Repeats the last case, so the text is the same and nothing changes.
    EXPECT_FALSE(glyph.setNumberLabel(-1, 0, 4, 0, false));
}

TEST(GlyphColours, ImageColourAndAlphaChangeOnlyWhatDiffers)
{
    QKVTffCharacter glyph;
    // Only red, green and blue count here: the colour is already black, and the alpha of 100 is
    // ignored.
    EXPECT_FALSE(glyph.setImageColor(QColor(0, 0, 0, 100)));
    EXPECT_EQ(glyph.imageColor().alpha(), 255);
    EXPECT_FALSE(glyph.setImageAlpha(255));
    EXPECT_TRUE(glyph.setImageAlpha(100));
    EXPECT_TRUE(glyph.setImageColor(Qt::red));
    // The alpha set before survives the change to red.
    EXPECT_EQ(glyph.imageColor(), QColor(255, 0, 0, 100));
    // This setter compares the alpha too, and all four parts already match.
    EXPECT_FALSE(glyph.replaceImageColor(QColor(255, 0, 0, 100)));

    QKVTffCharColors pale(2);
    EXPECT_TRUE(glyph.setColors(pale));
    EXPECT_FALSE(glyph.setColors(pale));
    EXPECT_EQ(glyph.colors.showFlags, pale.showFlags);
}

TEST(GlyphColours, SettingsRoundTripAndDefaults)
{
    QKVTffCharacter glyph;
    glyph.setShowFlags(0x1234);
    glyph.setImageAlpha(77);
    // True writes the colours under the given key and false reads them back. The defaults are
    // passed only when reading, to fill in keys that are not there.
    glyph.settingsColors("/glyphtest", true, nullptr);
    QKVTffCharacter other;
    const QKVTffCharColors defaults(1);
    other.settingsColors("/glyphtest", false, &defaults);
    EXPECT_EQ(other.colors.showFlags, 0x1234);
    EXPECT_EQ(other.imageColor().alpha(), 77);
    QKVTffCharacter fresh;
    // This check holds only as long as nothing writes under this key.
    fresh.settingsColors("/glyphtest-none", false, &defaults);
    EXPECT_TRUE(fresh.colors == defaults) << "missing keys leave the defaults";
}

TEST_F(GlyphFixture, OnlyTheKindBitsOfAPixelDependentFontInvalidate)
{
    struct Case {
        int kinds;
        int flags;
        bool invalid;
    };
    // Two conditions must meet: a font with pixel-sized kinds, and a change in a flag that affects
    // the outline kind. The text flag fails the second, and the font of kinds 0x12 fails the
    // first.
    const Case cases[] = {
        {QKVTffFont::PixelSizedOutlineKinds, QKVTffCharColors::PixelSizedOutline, true},
        {QKVTffFont::PixelSizedOutlineKinds, QKVTffCharColors::AntialiasImageFill, true},
        {QKVTffFont::PixelSizedOutlineKinds, QKVTffCharColors::ShowInfoText, false},
        {0x12, QKVTffCharColors::PixelSizedOutline, false},
    };
    for (const Case &c : cases) {
        font.kinds = c.kinds;
        glyph.setFontInfo(&font, 0);
        glyph.setGlyph(65);
        glyph.ensureOutline();
        // Fetching the outline and building the path clears both marks, so a mark found later
        // comes from setShowFlags.
        glyph.outlinePath();
        glyph.imageInvalid = false;
        // Written directly, past the setter, so that nothing is invalidated and the next call is
        // sure to see a change.
        glyph.colors.showFlags = 0;
        EXPECT_TRUE(glyph.setShowFlags(c.flags));
        EXPECT_EQ(glyph.outlineInvalid, c.invalid) << c.kinds << " " << c.flags;
        EXPECT_EQ(glyph.pathInvalid, c.invalid);
        EXPECT_FALSE(glyph.setShowFlags(c.flags));
        glyph.outlineInvalid = false;
        // Clears the same bits again. This does change the flags, so it returns true, but the
        // outline stays valid, unlike with setShowFlags.
        EXPECT_TRUE(glyph.setShowFlag(false, c.flags));
        EXPECT_FALSE(glyph.outlineInvalid) << "a single flag never invalidates";
    }
}

TEST_F(GlyphFixture, ImageIsAskedOnlyWithImageBitAndAPixelSize)
{
    glyph.setFontInfo(&font, 0);
    glyph.setGlyph(65);
    // Starting from -1 shows that the call writes the offsets even when it returns no image.
    double ox = -1.0;
    double oy = -1.0;
    glyph.colors.showFlags = 0;
    EXPECT_EQ(glyph.glyphImage(&ox, &oy), nullptr);
    EXPECT_EQ(ox, 0.0);
    // Without the image flag the request is not used up, so the image is still due once the flag
    // is set.
    EXPECT_TRUE(glyph.imageInvalid);
    glyph.colors.showFlags = QKVTffCharColors::ShowImage;
    EXPECT_EQ(glyph.glyphImage(&ox, &oy), nullptr);
    // There is still no image, but this time the null result counts as current and is not marked
    // for another try.
    EXPECT_FALSE(glyph.imageInvalid);
}

TEST_F(GlyphFixture, AuxPointsFromOutlinePointsInRangeOnly)
{
    glyph.setFontInfo(&font, 0);
    glyph.setGlyph(65);
    // setGlyph left the outline unloaded, so these calls have to bring it in themselves. The
    // square has points 0 to 4, which puts both -1 and 5 just outside the range.
    glyph.addAuxPointAt(-1, 1, 2);
    glyph.addAuxPointAt(5, 1, 2);
    EXPECT_TRUE(glyph.auxPoints.empty());
    glyph.addAuxPointAt(2, 7, 8);
    ASSERT_EQ(glyph.auxPoints.size(), 1u);
    // Point 2 is the corner (400, 500), stored in font units and not in device pixels.
    EXPECT_EQ(glyph.auxPoints[0].x, 400);
    EXPECT_EQ(glyph.auxPoints[0].y, 500);
    EXPECT_EQ(glyph.auxPoints[0].a, 7);
    glyph.clearAuxPoints();
    EXPECT_TRUE(glyph.auxPoints.empty());
}
