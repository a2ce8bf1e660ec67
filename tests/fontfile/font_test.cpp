// Glyph-access interface defaults: a font without glyphs, metrics from the em size, messages for the
// operations that would change a font, and the cast by interface name from a font-file object.
#include "tests/fontfile/outline_fixture.h"

#include "fontfile/qkvtfffont.h"

#include <QImage>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// Checks what the glyph interface answers when a font overrides little or nothing. One stub class
// keeps every default, a second overrides two lookups to show that other defaults call them, and a
// third combines the interface with QObject to test the cast by name. The output variables mostly
// start with values the defaults do not produce, so a call that forgets to write one is noticed.
class BareFont : public QKVTffFont
{
};

// Knows two glyph codes and nothing else.
class TwoGlyphFont : public QKVTffFont
{
public:
    int glyphIndex(int code, int fid) override
    {
        if (fid != 0)
            return -1;
        // Code 65 has index 0, which is a valid index; only a negative result means that there is
        // no such glyph.
        return code == 65 ? 0 : code == 66 ? 1 : -1;
    }
    int outlineKinds(int) override { return 0x12; }
};

// A file object that carries the interface as a second base, as the font-file classes do.
class InterfaceFile : public QObject, public QKVTffFont
{
    Q_OBJECT
    Q_INTERFACES(QKVTffFont)
};

} // namespace

// The default hasGlyph asks the virtual glyphIndex, so a font that overrides the lookup gets a
// matching answer, also for a wrong font number.
TEST(GlyphInterface, OverridingGlyphIndexIsEnoughForHasGlyph)
{
    TwoGlyphFont font;
    EXPECT_TRUE(font.hasGlyph(65, 0));
    EXPECT_TRUE(font.hasGlyph(66, 0));
    EXPECT_FALSE(font.hasGlyph(67, 0));
    EXPECT_FALSE(font.hasGlyph(65, 1));
    BareFont bare;
    EXPECT_FALSE(bare.hasGlyph(65, 0));
}

TEST(GlyphInterface, LookupsAnswerNone)
{
    BareFont font;
    EXPECT_EQ(font.glyphCount(0), 0);
    EXPECT_EQ(font.glyphIndex(65, 0), -1);
    EXPECT_EQ(font.glyphCode(0, 0), -1);
    EXPECT_EQ(font.glyphName(65, 0), nullptr);
    EXPECT_EQ(font.outlineKinds(0), 0);
    EXPECT_EQ(font.reservedIndexA(), -1);
    EXPECT_EQ(font.reservedIndexB(), -1);
    EXPECT_EQ(font.reservedCountA(), 0);
    EXPECT_EQ(font.reservedCountB(), 0);
    EXPECT_EQ(font.createOutline(0, 0, 100, 100, 1.0, 1.0, 4), nullptr);
    EXPECT_TRUE(font.glyphNodePath(0, 3).isEmpty());
    EXPECT_EQ(font.glyphPointListNode(0, 3), nullptr);
    const QKVTffXNode reference = font.fontNode();
    EXPECT_EQ(reference.owner(), nullptr);
    EXPECT_TRUE(reference.path().isEmpty());
    EXPECT_EQ(font.encodingName(0, -1), QStringLiteral("Unknown Glyph Encoding"));
    EXPECT_EQ(font.fontName(3), QStringLiteral("Font 3"));

    int fid = 7;
    int cid = 7;
    // The default does not parse at all: even a path that a font file resolves to glyph 12 sets
    // both numbers to -1.
    font.parseGlyphNodePath("/KVTBE/CharacterList#12/PointList", &fid, &cid);
    EXPECT_EQ(fid, -1);
    EXPECT_EQ(cid, -1);

    double x = 5.0;
    double y = 5.0;
    // There is no image, yet the offsets are still set to 0, so a caller never reads old values.
    EXPECT_EQ(font.glyphImage(0, 0, 10, 10, 1.0, 1.0, 0, &x, &y), nullptr);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);

    int a = 9, b = 9, c = 9, d = 9, e = 9;
    bool f = false;
    // The call reports 0 but fills its outputs with fixed defaults, which are not all zero.
    EXPECT_EQ(font.reservedGlyphInfo(1, 2, &a, &b, &c, &d, &e, &f), 0);
    EXPECT_EQ((std::vector<int>{a, b, c, d, e}), (std::vector<int>{0, 0, 4, 0, 2}));
    EXPECT_TRUE(f);
}

TEST(GlyphInterface, FontMetricsFollowTheEmSize)
{
    const struct {
        double em;
        double expectedEm;
        std::vector<double> outputs;
    } cases[] = {
        {0.0, 1000.0, {0, -250, 1000, 750, 500, -200, 500, -200, 500, 200}},
        {2048.0, 2048.0, {0, -512, 2048, 1536, 1024, -409.6, 1024, -409.6, 1024, 409.6}},
    };
    TwoGlyphFont font;
    for (const auto &c : cases) {
        // The em size is both input and output: 0 is replaced by 1000, any other size here is
        // kept. The rest scales with it, so 2048 gives 2048 * -0.25 = -512, 2048 * 0.75 = 1536 and
        // 2048 * 0.2 = 409.6.
        double em = c.em;
        std::vector<double> out(10, -1.0);
        int kinds = -1;
        EXPECT_EQ(font.fontMetrics(0, &em, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7],
                                   &out[8], &out[9], &kinds),
                  1);
        EXPECT_EQ(em, c.expectedEm);
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_DOUBLE_EQ(out[i], c.outputs[i]) << "output " << i + 1;
        EXPECT_EQ(kinds, 0x12) << "from the virtual outlineKinds";
    }
}

TEST(GlyphInterface, GlyphMetricsWriteOnlyTheGivenOutputs)
{
    BareFont font;
    double lsb = 3.0;
    double yMax = 4.0;
    // Null marks an output the caller does not want; the call must skip it and still write the
    // first and last.
    EXPECT_TRUE(font.glyphMetrics(0, 0, &lsb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &yMax));
    EXPECT_EQ(lsb, 0.0);
    EXPECT_EQ(yMax, 0.0);
}

TEST(GlyphInterface, ChangingOperationsReportThatTheyAreNotAvailable)
{
    BareFont font;
    auto outline = bezierOutline("S0,0 A1,1 A0,0");
    // Each result starts at a value other than the expected one, so it has to come from the call.
    bool set = true;
    int reverted = -1, added = -1, changed = 0;
    qint32 original = -1, current = -1;
    const std::string messages = messagesOf([&] {
        set = font.setOutline(1, 2, outline.get());
        reverted = font.revertGlyph(0, 5);
        added = font.newGlyph(2);
        original = font.glyphVersionOriginal(0, 6);
        current = font.glyphVersionCurrent(0, 7);
        changed = font.glyphChanged(-1, 8, -3);
    });
    // The font number is printed as unsigned, so -1 appears as 4294967295, while the increment
    // keeps its sign.
    EXPECT_EQ(messages, "[ERROR] setOutline(fid=1,cid=2,outline) not yet implemented.\n"
                        "[ERROR] revertGlyph(fid=0,cid=5) not yet implemented.\n"
                        "[ERROR] newGlyph(fontindex=2) not yet implemented.\n"
                        "[ERROR] glyphVersionOriginal(fid=0,cid=6) not yet implemented.\n"
                        "[ERROR] glyphVersionCurrent(fid=0,cid=7) not yet implemented.\n"
                        "[ERROR] glyphChanged(fid=4294967295,cid=8,incr=-3) not yet implemented.\n");
    EXPECT_FALSE(set);
    EXPECT_EQ(reverted, 0);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(original, 0);
    EXPECT_EQ(current, 0);
    // This operation reports failure as -1, where the other numeric ones return 0.
    EXPECT_EQ(changed, -1);
}

TEST(GlyphInterface, FileObjectsAnswerTheCastByInterfaceName)
{
    InterfaceFile file;
    QObject *object = &file;
    // The interface is the second base and normally lies at an offset inside the object. The
    // expected pointer is therefore cast to that base before it becomes void; the address of the
    // object itself would not match.
    EXPECT_EQ(object->qt_metacast("QKVTffFont"), static_cast<void *>(static_cast<QKVTffFont *>(&file)));
    EXPECT_EQ(qobject_cast<QKVTffFont *>(object), static_cast<QKVTffFont *>(&file));
    // An object without the interface must give null rather than a pointer of the wrong type.
    QObject plain;
    EXPECT_EQ(qobject_cast<QKVTffFont *>(&plain), nullptr);
}

#include "font_test.moc"
