// Glyph undo records: entries of the outline and the glyph version per code, brought back into the
// outline and the font, or the glyph reverted when the entry is the font's first version.
#include "tests/fontfile/glyph_fixture.h"

#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtfftorvekoutline.h"
#include "fontfile/qkvtffundostore.h"
#include "glyphlib/buffer/char_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Pushes and pops undo entries for one character of a stub font and checks what reaches the
// outline, the font and the trace. The constructor adds code 65 with five points, binds the glyph
// to the font and builds its outline; after that a test can push, edit and pop.
// font.currentVersion is set before a push because the entry records it, and font.originalVersion
// before a pop because it decides between storing the outline in the font and reverting the glyph.
// Entries stay in the store after a pop, so one entry can be applied again.
struct UndoGlyph : ::testing::Test {
    UndoGlyph()
    {
        font.addGlyph(65, "S100,0 A100,500 A400,500 A400,0 A100,0");
        glyph.setFontInfo(&font, 0);
        glyph.setGlyph(65);
        glyph.ensureOutline();
    }
    // Moves point 2 to (x, 600) in font units, as an edit would.
    void edit(float x)
    {
        // Point 2 starts at (400, 500). Only the buffer changes here, so the header and the glyph
        // have to be brought up to date in the two calls below.
        rwb_x(glyph.outline->buffer)[2] = x;
        rwb_y(glyph.outline->buffer)[2] = 600.0f;
        rwb_update_header(glyph.outline->buffer, 0, 1);
        // The glyph is handed the outline it already holds. This makes it measure again, which is
        // why glyph.xMax reads 450 after edit(450).
        glyph.attachOutline(glyph.outline.get());
    }
    // The result leaves through a captured variable because messagesOf takes an action that
    // returns nothing. Each call overwrites trace, so a test sees the messages of its last pop.
    bool pop()
    {
        bool result = false;
        trace = messagesOf([&] { result = glyph.popUndoState(store); });
        return result;
    }
    // Declared before the glyph, which is given this font's address, so the font is destroyed
    // after it.
    StubFont font;
    QKVTffCharacter glyph;
    QKVTffUndoStore store;
    std::string trace;
};

// Reads item 1 of an entry as a four-byte number. A missing item or another size gives -1, which
// none of the versions used in these tests equals.
qint32 entry_version(QKVTClipboard &entry)
{
    char *data = nullptr;
    int size = 0;
    entry.item(&data, &size, 1);
    qint32 version = -1;
    if (data != nullptr && size == 4)
        std::memcpy(&version, data, 4);
    return version;
}

} // namespace

TEST_F(UndoGlyph, PushAppendsCompleteEntriesPerCode)
{
    font.currentVersion = 7;
    EXPECT_TRUE(glyph.pushUndoState(store, "first"));
    edit(450.0f);
    // A different version for the second push shows that each entry keeps the version current at
    // its own push.
    font.currentVersion = 8;
    EXPECT_TRUE(glyph.pushUndoState(store, "second"));
    ASSERT_EQ(store.entries.size(), 1u);
    std::vector<QKVTClipboard> &list = store.entries.at(65);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].objectName(), "first");
    EXPECT_EQ(list[1].objectName(), "second");
    EXPECT_STREQ(list[1].itemName(0), "BezierOutline");
    EXPECT_STREQ(list[1].itemName(1), "version");
    EXPECT_EQ(entry_version(list[0]), 7);
    EXPECT_EQ(entry_version(list[1]), 8);
    char *data = nullptr;
    int size = 0;
    list[0].item(&data, &size, 0);
    quint32 expected = 0;
    // The outline was edited after the first push, but moving a point does not change the byte
    // count, so the present size still fits the first entry.
    glyph.outline->serialize(nullptr, &expected);
    EXPECT_EQ(static_cast<quint32>(size), expected);
}

TEST_F(UndoGlyph, PopRestoresTheEntryAndStoresIt)
{
    // Versions 3 and 1 differ, so the pop has to store the outline in the font and must not
    // revert.
    font.currentVersion = 3;
    font.originalVersion = 1;
    glyph.outline->selection.addRange(1, 1);
    ASSERT_TRUE(glyph.pushUndoState(store, "move"));
    // Cleared after the push, so the range {1, 1} found later can only come from the entry.
    glyph.outline->selection.ranges.clear();
    edit(450.0f);
    // Point 2 moved from x 400 to 450 and is now the rightmost. Point 3 is still at 400, the value
    // expected again after the pop.
    EXPECT_EQ(glyph.xMax, 450.0);

    EXPECT_TRUE(pop());
    EXPECT_EQ(trace, "undo_version = 3, glyphVersionOriginal() = 1\n");
    EXPECT_FLOAT_EQ(pointX(*glyph.outline, 2), 400.0f);
    EXPECT_FLOAT_EQ(pointY(*glyph.outline, 2), 500.0f);
    EXPECT_EQ(glyph.xMax, 400.0) << "the glyph is remeasured";
    EXPECT_EQ(rangesOf(glyph.outline->selection), (std::vector<std::pair<quint32, quint32>>{{1, 1}}));
    EXPECT_EQ(font.setOutlineCalls, 1);
    EXPECT_FLOAT_EQ(font.storedX.at(2), 400.0f);
    EXPECT_EQ(font.revertCalls, 0);
    EXPECT_EQ(store.entries.at(65).size(), 1u) << "the caller removes the entry";

    edit(470.0f);
    EXPECT_TRUE(pop()) << "the same entry applies again";
    EXPECT_FLOAT_EQ(pointX(*glyph.outline, 2), 400.0f);
    EXPECT_EQ(font.setOutlineCalls, 2);
}

TEST_F(UndoGlyph, TheFontsFirstVersionRevertsAndKeepsTheSelectionThatExists)
{
    // The entry records version 4 and the font's original is also 4, which selects the revert.
    font.currentVersion = 4;
    font.originalVersion = 4;
    // The outline has points 0 to 4, so the range 3 to 9 reaches past its end. After the revert
    // only 3 to 4 is left of it.
    glyph.outline->selection.addRange(3, 9);
    ASSERT_TRUE(glyph.pushUndoState(store, "first form"));
    edit(450.0f);

    EXPECT_TRUE(pop());
    EXPECT_EQ(trace, "undo_version = 4, glyphVersionOriginal() = 4\n"
                     "restore original glyph, fontindex=0, charindex=0\n");
    EXPECT_EQ(font.revertCalls, 1);
    EXPECT_EQ(font.setOutlineCalls, 0);
    ASSERT_NE(glyph.outline, nullptr);
    EXPECT_EQ(glyph.state, QKVTffCharacter::GlyphShown);
    EXPECT_EQ(rangesOf(glyph.outline->selection), (std::vector<std::pair<quint32, quint32>>{{3, 4}}));
}

TEST_F(UndoGlyph, AFontWithoutVersionsGetsTheRestoredPointsBack)
{
    // Both version fields keep the stub's defaults, and the pop must not take that for the font's
    // first version.
    ASSERT_TRUE(glyph.pushUndoState(store, "no versions"));
    edit(450.0f);
    EXPECT_TRUE(pop());
    EXPECT_EQ(font.revertCalls, 0);
    EXPECT_EQ(font.setOutlineCalls, 1);
    EXPECT_FLOAT_EQ(pointX(*glyph.outline, 2), 400.0f);
}

TEST_F(UndoGlyph, AnEntryWithoutVersionCountsAsVersionOne)
{
    font.currentVersion = 9;
    font.originalVersion = 1;
    ASSERT_TRUE(glyph.pushUndoState(store, "old"));
    std::vector<QKVTClipboard> &list = store.entries.at(65);
    // Drops the version item and leaves the outline item. The push recorded 9, but without the
    // item the entry counts as version 1, which equals the original and so reverts.
    list.back().removeLastItem();
    EXPECT_TRUE(pop());
    EXPECT_EQ(font.revertCalls, 1);

    glyph.ensureOutline();
    list.back().setItem("12345", 5, "version", 1);
    EXPECT_TRUE(pop());
    EXPECT_EQ(font.revertCalls, 2) << "five bytes are no version";
}

TEST_F(UndoGlyph, PopWithoutEntriesEmptiesTheSpare)
{
    store.spare.setItem("x", 1, "BezierOutline", 0);
    EXPECT_FALSE(pop());
    EXPECT_EQ(store.spare.itemName(0), nullptr);
    // Indexing creates an empty list for code 65, so the second pop finds the code but no entry,
    // while the first found no code at all.
    store.entries[65];
    store.spare.setItem("x", 1, "BezierOutline", 0);
    EXPECT_FALSE(pop());
    EXPECT_EQ(store.spare.itemName(0), nullptr);
    EXPECT_EQ(trace, "");
}

TEST_F(UndoGlyph, AnEntryOfAnotherOutlineKindIsRefused)
{
    ASSERT_TRUE(glyph.pushUndoState(store, "bezier"));
    const float x[] = {0.0f, 10.0f, 0.0f};
    const float y[] = {0.0f, 10.0f, 0.0f};
    const int16_t codes[] = {12, 13, 13};
    // The entry comes from a bezier outline of five points and the glyph now holds a Torvek
    // outline of three. The count of three below shows that the refusal leaves the current outline
    // in place.
    glyph.attachOutline(new QKVTffTorvekOutline(3, x, y, codes, 20.0, 0.0, 1000));
    EXPECT_FALSE(pop());
    EXPECT_EQ(rwb_num_points(glyph.outline->buffer), 3);
    EXPECT_EQ(font.setOutlineCalls, 0);
}

TEST_F(UndoGlyph, GlyphsWithoutAShownGlyphNeitherPushNorPop)
{
    struct Case {
        int code;
        bool metricsFail;
    };
    // One valid entry is stored first, so the failing pop for code 65 cannot be explained by an
    // empty store.
    ASSERT_TRUE(glyph.pushUndoState(store, "shown"));
    // The cases are a negative code, a code that was not added to the font, and the known code
    // with its metrics failing.
    for (const Case &c : {Case{-1, false}, Case{66, false}, Case{65, true}}) {
        font.metricsFail = c.metricsFail;
        glyph.setGlyph(c.code);
        EXPECT_FALSE(glyph.pushUndoState(store, "none")) << c.code;
        EXPECT_FALSE(pop()) << c.code;
    }
    QKVTffCharacter bare;
    EXPECT_FALSE(bare.pushUndoState(store, "no font"));
    EXPECT_FALSE(bare.popUndoState(store));
    // One code with one entry means the refused pushes left neither a new list nor an extra entry.
    EXPECT_EQ(store.entries.size(), 1u);
    EXPECT_EQ(store.entries.at(65).size(), 1u);
}
