// List edits on nested arrays: copies through the node clipboard and back, removal, reordering, the
// first item, and the exact failure messages (without an application object they go to stdout).
#include "ff/qkvtfflist.h"
#include "ff/qkvtffnodeselection.h"
#include "ff/qkvtffstruct.h"
#include "tests/ff/nested_fixture.h"

#include "framework/qkvtclipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nested;

namespace {

// Runs the nested-array routines of QKVTffList straight on small in-memory fonts, without a file
// node or routing. A test builds a FontData, wraps the edit in messagesOf to collect its text,
// then compares the font's contents with the glyphs it expects. The setting behind
// refuse_stores_from lives outside the test objects: it makes stores fail on demand and has to be
// back at -1 before an edit that is meant to succeed.
constexpr unsigned appendIndex = static_cast<unsigned>(-1);
// The path carries "#3" because the fixture makes item 3 current. Clipboard items take this form
// as their name, while the error messages print the path without the index.
const QByteArray listPath("/KVTBE/CharacterList#3");

// A list whose every item can be shown: enough to give the list a current item in its path.
class ArrayList : public QKVTffList
{
public:
    using QKVTffList::QKVTffList;
    bool loadItem(uint32_t) override { return true; }
};

class ArrayListEdits : public ::testing::Test
{
protected:
    // The count comes first so that index 3 exists when it is selected. This 5 is only the list's
    // own figure and is not tied to the arrays: the fonts passed to the edits hold one to four
    // glyphs.
    ArrayListEdits()
    {
        list.setCount(5);
        list.selectItem(3);
    }
    // Reset before the test as well as after it, since a fatal assertion or a test outside this
    // fixture could leave stores refused.
    void SetUp() override { refuse_stores_from(-1); }
    void TearDown() override { refuse_stores_from(-1); }

    // Declaration order matters: a parent must exist before the node that takes its address, and
    // destruction in reverse order takes the list down before its parents.
    QKVTffNode root{nullptr, nullptr, 3};
    QKVTffStruct font{&root, "KVTBE", 0};
    ArrayList list{&font, "CharacterList", 0};
};

// What the edit writes to the standard output, where messages go without an application object.
template <class Edit>
std::string messagesOf(Edit edit)
{
    ::testing::internal::CaptureStdout();
    edit();
    // Fetching the text also ends the capture, so calls may follow one another but cannot be
    // nested; gtest allows one stdout capture at a time.
    return ::testing::internal::GetCapturedStdout();
}

// Probes names from index 0 until one is null. With two items, indices 0 and 1 answer, index 2
// does not, and the result is 2.
int itemCount(const QKVTClipboard &clipboard)
{
    int count = 0;
    while (clipboard.itemName(static_cast<unsigned>(count)) != nullptr)
        ++count;
    return count;
}

// The path names no node in these tests. Pasting straight into the array takes only the position
// from the selection, so the path need not match the list.
QKVTffNodeSelection rangeFrom(quint32 first, quint32 last)
{
    return QKVTffNodeSelection("/x/PointList", first, last);
}

} // namespace

// The range 1 to 2 becomes a single clipboard item, added after "older", which gives two items in
// total. Pasting then reads the last item, not the first.
TEST_F(ArrayListEdits, CopyAndPasteRoundTripThroughTheClipboard)
{
    FontData source({sample_glyph(1), sample_glyph(2), sample_glyph(3, 1, 5), sample_glyph(4)});
    QKVTClipboard clipboard;
    clipboard.setItem("older", 5, "/older", appendIndex);
    EXPECT_EQ(messagesOf([&] {
                  list.copyArrayRange(&clipboard, 1, 2, &source.font, 0, font_arrays);
              }),
              "");
    ASSERT_EQ(itemCount(clipboard), 2);
    EXPECT_STREQ(clipboard.lastItemName(), listPath.constData());
    EXPECT_EQ(QKVTff::nodePath(&list), listPath);

    struct Case {
        const char *what;
        QKVTffNodeSelection selection;
        std::vector<GlyphText> expected;
    };
    const GlyphText a = sample_glyph(7, 1, 1);
    const GlyphText b = sample_glyph(8, 0, 0);
    // Pasting inserts and overwrites nothing. With range 1 - 1 in {a, b} the two glyphs go in at
    // index 1 and push b to the end; index 40 lies beyond the two glyphs, so it is treated like no
    // range.
    const Case cases[] = {
        {"at the selection's first range", rangeFrom(1, 1), {a, sample_glyph(2), sample_glyph(3, 1, 5), b}},
        {"at the end without a range", rangeFrom(QKVTffNodeSelection::noIndex, 0), {a, b, sample_glyph(2), sample_glyph(3, 1, 5)}},
        {"a range past the end appends", rangeFrom(40, 50), {a, b, sample_glyph(2), sample_glyph(3, 1, 5)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FontData target({a, b});
        EXPECT_EQ(messagesOf([&] {
                      // The cases are const, but the paste takes a pointer to a modifiable
                      // selection, so it gets a copy.
                      QKVTffNodeSelection selection = c.selection;
                      list.pasteArrayItems(&clipboard, &selection, &target.font, 0, font_arrays);
                  }),
                  "");
        EXPECT_EQ(target.text(), c.expected);
    }
    EXPECT_EQ(source.text(), (std::vector<GlyphText>{sample_glyph(1), sample_glyph(2), sample_glyph(3, 1, 5),
                                                     sample_glyph(4)}));
}

TEST_F(ArrayListEdits, CopyWithLastBelowFirstDoesNothing)
{
    FontData source({sample_glyph(1)});
    QKVTClipboard clipboard;
    // The reversed range is dropped before the bounds are looked at: index 3 is also past the end
    // of this one-glyph font, yet no error 4 appears.
    EXPECT_EQ(messagesOf([&] {
                  list.copyArrayRange(&clipboard, 3, 2, &source.font, 0, font_arrays);
              }),
              "");
    EXPECT_EQ(itemCount(clipboard), 0);
}

TEST_F(ArrayListEdits, FailedCopiesKeepEarlierClipboardItems)
{
    struct Case {
        const char *what;
        quint32 first;
        quint32 last;
        int refuseFrom;
        std::string expected;
    };
    // With two glyphs, a range starting at 12 gives error 4. A last index of 4294967295 is
    // accepted as reaching to the end and printed as given; that copy fails only through the
    // refused store, with error 8.
    const Case cases[] = {
        {"range past the end", 12, 14, -1,
         "[ERROR] Copy range 12 - 14 from list node \"/KVTBE/CharacterList\" to clipboard failed with error code 4.\n"},
        // The size query stores the array back once; the second serialisation is the one refused.
        {"refused in the second pass", 0, 4294967295u, 2,
         "[ERROR] Copy range 0 - 4294967295 from list node \"/KVTBE/CharacterList\" to clipboard failed with error code 8.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FontData source({sample_glyph(1), sample_glyph(2)});
        QKVTClipboard clipboard;
        clipboard.setItem("older", 5, "/older", appendIndex);
        refuse_stores_from(c.refuseFrom);
        EXPECT_EQ(messagesOf([&] {
                      list.copyArrayRange(&clipboard, c.first, c.last, &source.font, 0, font_arrays);
                  }),
                  c.expected);
        refuse_stores_from(-1);
        // A failed copy must leave no partial item behind, even when the first pass succeeded. The
        // count stays 1 and "older" is still last.
        EXPECT_EQ(itemCount(clipboard), 1);
        EXPECT_STREQ(clipboard.lastItemName(), "/older");
    }
}

TEST_F(ArrayListEdits, CopyWithoutAClipboardIsReported)
{
    FontData source({sample_glyph(1)});
    // A missing clipboard is reported, unlike a reversed range, and its error code is 0. Callers
    // cannot read code 0 in the message as success.
    EXPECT_EQ(messagesOf([&] {
                  list.copyArrayRange(nullptr, 0, 0, &source.font, 0, font_arrays);
              }),
              "[ERROR] Copy range 0 - 0 from list node \"/KVTBE/CharacterList\" to clipboard failed with error code 0.\n");
    EXPECT_EQ(source.text(), (std::vector<GlyphText>{sample_glyph(1)}));
}

TEST_F(ArrayListEdits, RemoveRange)
{
    FontData font({sample_glyph(1), sample_glyph(2), sample_glyph(3), sample_glyph(4)});
    // The first call takes out indices 1 and 2 and leaves glyphs 1 and 4. The second has its last
    // index below its first and does nothing, without a message.
    EXPECT_EQ(messagesOf([&] {
                  list.removeArrayRange(1, 2, &font.font, 0, font_arrays);
                  list.removeArrayRange(1, 0, &font.font, 0, font_arrays);
              }),
              "");
    EXPECT_EQ(font.text(), (std::vector<GlyphText>{sample_glyph(1), sample_glyph(4)}));

    // A range past the end removes nothing, so a refused store leaves the array intact.
    refuse_stores_from(1);
    // Error 8 shows that the array is written back even when the range matches nothing, so a
    // removal can fail although it has nothing to remove.
    EXPECT_EQ(messagesOf([&] { list.removeArrayRange(5, 6, &font.font, 0, font_arrays); }),
              "[ERROR] Remove range 5 - 6 from list node \"/KVTBE/CharacterList\" failed with error code 8.\n");
    refuse_stores_from(-1);
    EXPECT_EQ(font.text(), (std::vector<GlyphText>{sample_glyph(1), sample_glyph(4)}));
}

TEST_F(ArrayListEdits, PasteWithoutAnItemReportsShortSource)
{
    FontData font({sample_glyph(1)});
    QKVTClipboard empty;
    // An empty clipboard and a null one must end the same way, with error 7 and the font
    // unchanged. The null selection is allowed too.
    for (QKVTClipboard *clipboard : {&empty, static_cast<QKVTClipboard *>(nullptr)}) {
        EXPECT_EQ(messagesOf([&] {
                      list.pasteArrayItems(clipboard, nullptr, &font.font, 0, font_arrays);
                  }),
                  "[ERROR] Paste clipboard to node \"/KVTBE/CharacterList\" failed with error code 7.\n");
    }
    EXPECT_EQ(font.text(), (std::vector<GlyphText>{sample_glyph(1)}));
}

TEST_F(ArrayListEdits, ReorderModes)
{
    struct Case {
        int mode;
        std::vector<quint32> expectedCodes;
        bool countUpdated;
    };
    // Starting from codes 3, 1, 3, modes 0 to 2 keep the order, mode 3 sorts to 1, 3, 3, and mode
    // 4 also drops the repeated 3, leaving a count of 2. Mode 0 alone leaves the list's count as
    // it was.
    const Case cases[] = {
        {0, {3, 1, 3}, false},
        {1, {3, 1, 3}, true},
        {2, {3, 1, 3}, true},
        {3, {1, 3, 3}, true},
        {4, {1, 3}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        FontData font({sample_glyph(3), sample_glyph(1), sample_glyph(3)});
        // No case can produce 99, so finding it afterwards proves that the count was not touched.
        list.setCount(99);
        list.reorderArray(c.mode, &font.font, 0, font_arrays);
        std::vector<quint32> codes;
        for (const GlyphText &glyph : font.text())
            codes.push_back(glyph.code);
        EXPECT_EQ(codes, c.expectedCodes);
        EXPECT_EQ(list.itemCount(), c.countUpdated ? c.expectedCodes.size() : 99u);
    }
}

TEST_F(ArrayListEdits, CreateInitialItem)
{
    FontData font({sample_glyph(1), sample_glyph(2)});
    refuse_stores_from(1);
    EXPECT_EQ(messagesOf([&] { list.createInitialArrayItem(&font.font, 0, font_arrays); }),
              "[ERROR] Create initial item for list node \"/KVTBE/CharacterList\" failed with error code 8.\n");
    refuse_stores_from(-1);
    EXPECT_EQ(font.text(), (std::vector<GlyphText>{sample_glyph(1), sample_glyph(2)}));

    // Success replaces the contents instead of adding to them: the two glyphs give way to one with
    // code 700.
    EXPECT_EQ(messagesOf([&] { list.createInitialArrayItem(&font.font, 0, font_arrays); }), "");
    EXPECT_EQ(font.text(), (std::vector<GlyphText>{GlyphText{700, {}, {}}}));
}

// Node names are data, not format text: placeholders in them stay as they are, and the message's own
// placeholders are all filled. Names are Latin-1, like every other node-model message decodes them.
TEST(ArrayListEditMessages, NodeNamesAreNotFormatText)
{
    // If the path were filled in first and the numbers afterwards by chained QString::arg calls,
    // the "%1" to "%3" inside these names would be taken for open placeholders and swallow the
    // range or the error code.
    QKVTffNode root{nullptr, nullptr, 3};
    QKVTffStruct font{&root, "H%1x\xe9", 0};
    ArrayList list{&font, "L%2y%3", 0};
    list.setCount(5);
    list.selectItem(3);
    // The message sink writes UTF-8; the Latin-1 e-acute of the name arrives as two bytes.
    const std::string path = "/H%1x\xc3\xa9/L%2y%3";

    FontData data({sample_glyph(1), sample_glyph(2)});
    QKVTClipboard clipboard;
    EXPECT_EQ(messagesOf([&] { list.copyArrayRange(&clipboard, 12, 14, &data.font, 0, font_arrays); }),
              "[ERROR] Copy range 12 - 14 from list node \"" + path + "\" to clipboard failed with error code 4.\n");
    EXPECT_EQ(messagesOf([&] { list.copyArrayRange(nullptr, 0, 0, &data.font, 0, font_arrays); }),
              "[ERROR] Copy range 0 - 0 from list node \"" + path + "\" to clipboard failed with error code 0.\n");

    refuse_stores_from(1);
    EXPECT_EQ(messagesOf([&] { list.removeArrayRange(5, 6, &data.font, 0, font_arrays); }),
              "[ERROR] Remove range 5 - 6 from list node \"" + path + "\" failed with error code 8.\n");
    refuse_stores_from(1);
    EXPECT_EQ(messagesOf([&] { list.createInitialArrayItem(&data.font, 0, font_arrays); }),
              "[ERROR] Create initial item for list node \"" + path + "\" failed with error code 8.\n");
    // There is no fixture here to restore storing. It also has to work again before the paste
    // below, so that error 7 comes from the empty clipboard alone.
    refuse_stores_from(-1);

    QKVTClipboard empty;
    EXPECT_EQ(messagesOf([&] { list.pasteArrayItems(&empty, nullptr, &data.font, 0, font_arrays); }),
              "[ERROR] Paste clipboard to node \"" + path + "\" failed with error code 7.\n");
    // None of the five failed edits may have altered the font.
    EXPECT_EQ(data.text(), (std::vector<GlyphText>{sample_glyph(1), sample_glyph(2)}));
}
