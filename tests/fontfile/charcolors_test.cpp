// Glyph colour schemes: the three built-in records, pale colours, comparison and the settings round trip.
#include "framework/qkvtffcharcolors.h"
#include "framework/settings.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Holds the 8-bit channels alone. Comparing these ignores the spec and the 16-bit precision of
// QColor, which the tests check separately where they matter.
struct Rgba {
    int r, g, b, a;
};

Rgba rgba(const QColor &c)
{
    return {c.red(), c.green(), c.blue(), c.alpha()};
}

bool operator==(const Rgba &x, const Rgba &y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// Lets GoogleTest print the channels when a comparison fails.
std::ostream &operator<<(std::ostream &out, const Rgba &c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Scheme 0 and scheme 2 by colour number.
const Rgba scheme0[21] = {
    {0, 0, 0, 255},       {0, 0, 0, 255},     {255, 0, 0, 255},   {255, 0, 0, 255},     {128, 0, 0, 255},
    {255, 0, 0, 255},     {255, 127, 127, 255}, {0, 0, 255, 255}, {255, 0, 0, 255},     {0, 0, 255, 255},
    {160, 160, 164, 255}, {160, 160, 164, 255}, {255, 0, 0, 255}, {0, 255, 0, 255},     {0, 0, 255, 255},
    {160, 160, 164, 255}, {255, 0, 0, 255},   {255, 192, 0, 255}, {160, 160, 164, 255}, {160, 160, 164, 255},
    {255, 0, 0, 255},
};
// Scheme 0 with each channel moved a third of the way to 255. The numbers fit 255 minus two thirds
// of the distance, rounded down: 128 is 127 away, and 255 - 84 gives 171.
const Rgba scheme2[21] = {
    {85, 85, 85, 255},    {85, 85, 85, 255},    {255, 85, 85, 255},   {255, 85, 85, 255},   {171, 85, 85, 255},
    {255, 85, 85, 255},   {255, 170, 170, 255}, {85, 85, 255, 255},   {255, 85, 85, 255},   {85, 85, 255, 255},
    {192, 192, 195, 255}, {192, 192, 195, 255}, {255, 85, 85, 255},   {85, 255, 85, 255},   {85, 85, 255, 255},
    {192, 192, 195, 255}, {255, 85, 85, 255},   {255, 213, 85, 255},  {192, 192, 195, 255}, {192, 192, 195, 255},
    {255, 85, 85, 255},
};

} // namespace

TEST(CharColors, SchemeZeroHasItsColoursAndFlags)
{
    const QKVTffCharColors colors;
    // By the bit table further down these are the image, the character box, the info text, both
    // kinds of ticks and the antialiased image fill: bits 0, 4, 7, 14, 15 and 21.
    EXPECT_EQ(colors.showFlags, 0x20C091);
    for (std::size_t i = 0; i < QKVTffCharColors::colorCount; ++i)
        EXPECT_EQ(rgba(colors.color[i]), scheme0[i]) << "colour " << i;
    // The brightened red keeps Qt's 16-bit channels; a stored (255, 127, 127) would compare unequal.
    EXPECT_EQ(colors.color[6], QColor(Qt::red).lighter(150));
    // QColor(255, 127, 127) would hold 127 * 257 = 32639 here. Both read as 127 in 8 bits, so the
    // table comparison above cannot tell them apart.
    EXPECT_EQ(colors.color[6].rgba64().green(), 32767);
    EXPECT_NE(colors.color[6], QColor(255, 127, 127));
    EXPECT_EQ(colors.color[17].spec(), QColor::Rgb);
}

TEST(CharColors, UnknownSchemeNumbersGiveSchemeZero)
{
    const QKVTffCharColors zero(0);
    for (int scheme : {3, -1, 0, 1000}) {
        // Starts from scheme 1, so a setScheme() that ignored an unknown number would be noticed.
        QKVTffCharColors colors(1);
        EXPECT_TRUE(colors.setScheme(scheme) == zero) << scheme;
        EXPECT_TRUE(QKVTffCharColors(scheme) == zero) << scheme;
    }
}

TEST(CharColors, SchemeOneDiffersOnlyInImageAlphaAndFlags)
{
    const QKVTffCharColors zero;
    const QKVTffCharColors one(1);
    EXPECT_EQ(one.showFlags, static_cast<qint32>(0xA643AF));
    // Colour 1 is the exception: still black, but with alpha 196 in place of 255.
    EXPECT_EQ(rgba(one.color[1]), (Rgba{0, 0, 0, 196}));
    for (std::size_t i = 0; i < QKVTffCharColors::colorCount; ++i) {
        if (i != 1) {
            EXPECT_EQ(one.color[i], zero.color[i]) << "colour " << i;
        }
    }
}

TEST(CharColors, SchemeTwoIsThePaleSchemeZero)
{
    QKVTffCharColors two;
    // The record is built as scheme 0 first, so the switch has to replace its colours and flags
    // completely.
    two.setScheme(2);
    EXPECT_EQ(two.showFlags, static_cast<qint32>(0xA600A3));
    for (std::size_t i = 0; i < QKVTffCharColors::colorCount; ++i) {
        EXPECT_EQ(rgba(two.color[i]), scheme2[i]) << "colour " << i;
        EXPECT_EQ(two.color[i].spec(), QColor::Rgb);
    }
}

TEST(CharColors, PaleColourMovesEachChannelAThirdTowardsFullAndIsOpaque)
{
    const QKVTffCharColors colors;
    // The input alphas 0 and 17 must both come out as 255, and the HSV red must come back as an
    // RGB colour.
    const struct {
        QColor in;
        Rgba out;
    } cases[] = {
        {QColor(0, 0, 0), {85, 85, 85, 255}},
        {QColor(255, 255, 255), {255, 255, 255, 255}},
        {QColor(128, 160, 164, 0), {171, 192, 195, 255}},
        {QColor(192, 1, 2, 17), {213, 86, 87, 255}},
        {QColor::fromHsv(0, 255, 255), {255, 85, 85, 255}},
    };
    for (const auto &c : cases) {
        const QColor pale = colors.paleColor(c.in);
        EXPECT_EQ(rgba(pale), c.out);
        EXPECT_EQ(pale.spec(), QColor::Rgb);
    }
}

TEST(CharColors, ShowFlagNamesKeepTheBitsOfTheStoredWord)
{
    // Settings and glyph-line elements keep the bare word, and the tests set bits by name: a name
    // that moved would change both sides at once, so each is pinned to its bit number here.
    using F = QKVTffCharColors;
    // width is above 1 for names that cover neighbouring bits: ShowAnyCharBox is 7 << 4 = 0x70,
    // the three box flags together, and OutlineKindRequest is 3 << 20, which takes in
    // PixelSizedOutline and AntialiasImageFill.
    const struct {
        F::ShowFlags flags;
        int bit;
        int width;
    } cases[] = {
        {F::ShowImage, 0, 1},          {F::ShowOutline, 1, 1},           {F::ShowPoints, 2, 1},
        {F::ShowPointNumbers, 3, 1},   {F::ShowCharBox, 4, 1},           {F::ShowAdvanceBox, 5, 1},
        {F::ShowGlyphBoundsBox, 6, 1}, {F::ShowAnyCharBox, 4, 3},        {F::ShowInfoText, 7, 1},
        {F::ShowAscender, 8, 1},       {F::ShowDescender, 9, 1},         {F::ShowTypoAscender, 10, 1},
        {F::ShowTypoDescender, 11, 1}, {F::ShowWinAscent, 12, 1},        {F::ShowWinDescent, 13, 1},
        {F::ShowSideBearingTicks, 14, 1}, {F::ShowTopBottomTicks, 15, 1}, {F::ShowAuxPoints, 16, 1},
        {F::ShowFilledGlyph, 17, 1},   {F::AntialiasFilledGlyph, 18, 1}, {F::AllPensBlack, 19, 1},
        {F::PixelSizedOutline, 20, 1}, {F::AntialiasImageFill, 21, 1},   {F::OutlineKindRequest, 20, 2},
        {F::PlaceholderUnderText, 23, 1}, {F::ImageRequest, 24, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.flags.toInt(), ((1 << c.width) - 1) << c.bit) << "bit " << c.bit;
}

TEST(CharColors, RecordsCompareByFlagsAndEveryColourWithItsSpec)
{
    const QKVTffCharColors zero;
    QKVTffCharColors other;
    EXPECT_TRUE(zero == other);
    // One flipped flag is enough to make the records unequal.
    other.showFlags ^= QKVTffCharColors::ShowPoints;
    EXPECT_FALSE(zero == other);
    other = zero;
    // Changes the last colour by a single step, which a comparison that ended too early would
    // miss.
    other.color[20] = QColor(254, 0, 0);
    EXPECT_FALSE(zero == other);
    other = zero;
    other.color[2] = other.color[2].toHsv();
    EXPECT_FALSE(zero == other) << "same colour held as HSV";
}

TEST(CharColors, SchemeSurvivesTheSettingsStoreAndMissingKeysChangeNothing)
{
    QKVTffCharColors saved(2);
    // A colour that belongs to no scheme, with its own alpha, so storing a scheme number or
    // dropping the alpha would not pass.
    saved.color[9] = QColor(1, 2, 3, 4);
    // The last argument picks the direction: true writes the record to the store, false reads it
    // back.
    settingsColorScheme(&settingsStore, QStringLiteral("/fontfile-test"), saved, true);

    // Restoring into scheme 1 means that what differs from scheme 2 has to come from the store.
    QKVTffCharColors restored(1);
    settingsColorScheme(&settingsStore, QStringLiteral("/fontfile-test"), restored, false);
    EXPECT_TRUE(restored == saved);

    QKVTffCharColors untouched(1);
    // Nothing was saved under this path, so the record must keep the scheme 1 it came with and not
    // fall back to scheme 0.
    settingsColorScheme(&settingsStore, QStringLiteral("/fontfile-none"), untouched, false);
    EXPECT_TRUE(untouched == QKVTffCharColors(1));
}
