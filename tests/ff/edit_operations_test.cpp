// Edit operations on a file tree whose lists keep their items in nested arrays (glyphs, and the
// contours of the current glyph): routing along the selection's path, the list can-tests, remove, copy,
// paste and grow through clipboards, change records and the change announcement.
#include "ff/kvtnode.h"
#include "ff/qkvtfffile.h"
#include "ff/qkvtfflist.h"
#include "ff/qkvtffnodeselection.h"
#include "ff/qkvtffvalue.h"

#include "framework/qkvtclipboard.h"

#include "tests/ff/capture.h"
#include "tests/ff/nested_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nested;

namespace {

using Log = std::vector<std::string>;
// Builds a file node with a "Glyphs" list and, below its current item, a "Contours" list, both
// editing the arrays of one in-memory font. An edit enters at the file or at a list, follows the
// selection's path, and ends in an override that runs the array routine and then refreshes the
// list's count. Following a path with an index makes that item current, which reloads its children
// and points the contour list at another glyph. The nodes write their hook calls to a shared log,
// so the tests can check the order of steps as well as the font and the announcements.
constexpr quint32 none = QKVTffNodeSelection::noIndex;

// A child through the record, which also sees children while an update is open.
template <class Node>
Node *child_of(QKVTffNode *parent, const char *name)
{
    kvtnode *record = parent->nodeRecord() != nullptr ? parent->nodeRecord()->child(name) : nullptr;
    return record != nullptr ? dynamic_cast<Node *>(record->node()) : nullptr;
}

// A list over a nested array: its edits are the nested-array routines, each followed by a count update.
class ArrayListNode : public QKVTffList
{
public:
    // The log is held by reference and must outlive the node, as must the font in the derived
    // lists.
    ArrayListNode(QKVTffNode *parent, const char *name, arr_accessor accessor, Log &log)
        : QKVTffList(parent, name, 0), accessor_(accessor), log_(log)
    {
        setEditCapabilities(7);
    }
    // The structure whose array the accessor works on. It is asked for again at each use, because
    // the owner changes with the current glyph.
    virtual void *arrayOwner() = 0;

    void removeRange(uint32_t first, uint32_t last) override
    {
        note("removeRange " + std::to_string(first) + "-" + std::to_string(last));
        removeArrayRange(first, last, arrayOwner(), 0, accessor_);
        // Mode 1 leaves order and duplicates alone and takes the count from the array. Without it
        // the list would keep its old count after items have gone.
        reorderArray(1, arrayOwner(), 0, accessor_);
    }
    // Copying changes no array, so there is no count to refresh. It also leaves no log entry,
    // which is why the expected logs never mention it.
    void copyRange(QKVTClipboard *clipboard, uint32_t first, uint32_t last) override
    {
        copyArrayRange(clipboard, first, last, arrayOwner(), 0, accessor_);
    }
    // Inserts only. Removing a selected range beforehand is the job of paste(), which calls
    // removeRange first and then this hook.
    void pasteNode(QKVTClipboard *clipboard, QKVTffNodeSelection *selection) override
    {
        note("pasteNode");
        pasteArrayItems(clipboard, selection, arrayOwner(), 0, accessor_);
        reorderArray(1, arrayOwner(), 0, accessor_);
    }
    // Reached when an empty list is grown, as there is no first item to duplicate. The routine
    // would replace existing items, so it suits an empty array only.
    void createItem() override
    {
        note("createItem");
        createInitialArrayItem(arrayOwner(), 0, accessor_);
        reorderArray(1, arrayOwner(), 0, accessor_);
    }
    void afterEdit(int hint) override { note("afterEdit " + std::to_string(hint)); }

protected:
    // The node name in front tells the two lists apart in the shared log, as in "Contours
    // removeRange 0-0".
    void note(const std::string &what) { log_.push_back(std::string(nodeName().constData()) + " " + what); }

private:
    arr_accessor accessor_;
    Log &log_;
};

// One object serves whichever glyph is current; bindGlyph moves it from one glyph to the next.
// Until the first binding it has no owner and its count is not set from the font.
class ContourList : public ArrayListNode
{
public:
    ContourList(QKVTffNode *parent, Font &font, Log &log)
        : ArrayListNode(parent, "Contours", glyph_arrays, log), font_(font)
    {
        itemChildNames() << "Tag";
    }
    // A negative index unbinds the list and sets its count to 0. Otherwise the index must be a
    // valid glyph, as it is used unchecked.
    void bindGlyph(int glyph)
    {
        glyph_ = glyph;
        setCount(glyph >= 0 ? font_.glyphs[glyph].contourCount : 0);
    }
    // Computed from the index on each call, so no pointer into the glyph array is kept across an
    // edit of that array.
    void *arrayOwner() override { return glyph_ >= 0 ? &font_.glyphs[glyph_] : nullptr; }
    bool loadItem(uint32_t index) override
    {
        prepareUpdate();
        addIntegerValue("Tag", 17, static_cast<int>(font_.glyphs[glyph_].contours[index].tag), false, 0);
        finishUpdate();
        return true;
    }
    // Only logs. An edited tag does not reach the font this way; the tags the tests compare change
    // through array edits alone.
    void storeItem() override { note("store " + std::to_string(currentIndex())); }

private:
    Font &font_;
    int glyph_ = -1;
};

// Loading an item fills in the glyph's code and points the contour list below it at the same
// glyph; storing writes the code back and passes the store on to the contours.
class GlyphList : public ArrayListNode
{
public:
    GlyphList(QKVTffNode *parent, Font &font, Log &log)
        : ArrayListNode(parent, "Glyphs", font_arrays, log), font_(font), log_(log)
    {
        itemChildNames() << "Code" << "Contours";
        setCount(font.glyphCount);
    }
    void *arrayOwner() override { return &font_; }
    bool loadItem(uint32_t index) override
    {
        prepareUpdate();
        addIntegerValue("Code", 17, static_cast<int>(font_.glyphs[index].code), false, 0);
        // An earlier item may have left a contour list. It is looked up through the record, since
        // the update is open at this point, and kept, so pointers to it stay usable when the
        // current glyph changes.
        auto *contours = child_of<ContourList>(this, "Contours");
        if (contours != nullptr)
            updateChild(contours);
        else
            contours = new ContourList(this, font_, log_);
        finishUpdate();
        // The binding sets the new glyph's contour count, and the reset then makes the list forget
        // what it had loaded, so that contours of the previous glyph are not taken for those of
        // this one.
        contours->bindGlyph(static_cast<int>(index));
        contours->resetLoadedState();
        return true;
    }
    // Writes to the glyph at the current index, so it has to run while that index still fits the
    // array, before a removal moves the glyphs.
    void storeItem() override
    {
        note("store " + std::to_string(currentIndex()));
        if (QKVTffValue *code = childValue("Code"))
            font_.glyphs[currentIndex()].code = static_cast<quint32>(code->integerValue());
        if (auto *contours = child_of<ContourList>(this, "Contours"))
            contours->store();
    }

private:
    Font &font_;
    Log &log_;
};

// The tree comes entirely from the font passed in; load() opens no file, so the path need not
// exist. An access of 1 makes the tree read-only, the default 3 allows edits.
class EditFile : public QKVTffFile
{
public:
    EditFile(Font &font, Log &log, int access = 3)
        : QKVTffFile(QStringLiteral("/nonexistent/edit.be"), access), font_(font), log_(log)
    {
    }
    void load() override
    {
        prepareUpdate();
        // A repeated load keeps the existing list instead of building a second one. A new list is
        // attached by passing this file as its parent, and later found by name.
        if (auto *glyphs = child_of<GlyphList>(this, "Glyphs"))
            updateChild(glyphs);
        else
            new GlyphList(this, font_, log_);
        finishUpdate();
    }

private:
    Font &font_;
    Log &log_;
};

std::vector<quint32> codes(const FontData &data)
{
    std::vector<quint32> result;
    for (const GlyphText &glyph : data.text())
        result.push_back(glyph.code);
    return result;
}

// The glyph is an index, not a code, and at() throws if it is out of range. Sample glyph n carries
// the tags 10n and 10n+1, so index 1, which holds sample 2, gives {20, 21}.
std::vector<quint32> tags(const FontData &data, size_t glyph)
{
    std::vector<quint32> result;
    const std::vector<GlyphText> glyphs = data.text();
    for (const ContourText &contour : glyphs.at(glyph).contours)
        result.push_back(contour.tag);
    return result;
}

class EditOperations : public ::testing::Test
{
protected:
    // The glyph at index i has code i + 1, which helps when reading the expected values below.
    EditOperations()
        : data({sample_glyph(1), sample_glyph(2), sample_glyph(3), sample_glyph(4), sample_glyph(5)}),
          file(data.font, log)
    {
    }
    void SetUp() override { refuse_stores_from(-1); }

    // Not a mere lookup: resolving "Glyphs#4/Contours" makes glyph 4 current and binds the contour
    // list to it. The result is null if the path leads nowhere or to a node that is not a list.
    QKVTffList *list(const char *path) { return qobject_cast<QKVTffList *>(file.resolveNodePath(path, 3)); }

    // The file keeps references to the log and the font, so both are declared before it and
    // outlive it.
    Log log;
    FontData data;
    EditFile file;
};

} // namespace

TEST(NodeSelection, Construction)
{
    struct Case {
        const char *path;
        quint32 first;
        quint32 last;
        QByteArray expectedPath;
        std::vector<std::pair<quint32, quint32>> expectedRanges;
    };
    // Reversed ends are swapped, so 5 and 2 become {2, 5}. A null path turns into an empty one but
    // keeps its range, and noIndex at either end means no range at all. 0xFFFFFFFE is still an
    // ordinary index.
    const Case cases[] = {
        {"/a#1/b", 5, 2, "/a#1/b", {{2, 5}}},
        {nullptr, 0, 0, "", {{0, 0}}},
        {"/a", none, 3, "/a", {}},
        {"/a", 3, none, "/a", {}},
        {"/a", 0, 0xFFFFFFFEu, "/a", {{0, 0xFFFFFFFEu}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expectedPath.constData());
        const QKVTffNodeSelection selection(c.path, c.first, c.last);
        EXPECT_EQ(selection.nodePath, c.expectedPath);
        EXPECT_EQ(selection.ranges.ranges, c.expectedRanges);
        EXPECT_EQ(selection.ranges.upperBound, 0xFFFFFFFFu);
    }
}

TEST(ChangeRecords, RecordChangeDescribesOnlyTheLatestChange)
{
    std::unique_ptr<QKVTffNodeSelection> record;
    QKVTffFile::recordChange(record, "/a", 9, 4);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->nodePath, QByteArray("/a"));
    EXPECT_EQ(record->ranges.ranges, (std::vector<std::pair<quint32, quint32>>{{4, 9}}));
    // The second call must reuse the object. A pointer to the record therefore stays valid, but
    // what it describes changes with the next edit.
    const QKVTffNodeSelection *same = record.get();
    QKVTffFile::recordChange(record, "/b", 1, 2);
    EXPECT_EQ(record.get(), same);
    EXPECT_EQ(record->ranges.ranges, (std::vector<std::pair<quint32, quint32>>{{1, 2}}));
    QKVTffFile::recordChange(record, nullptr, none, none);
    EXPECT_EQ(record->nodePath, QByteArray(""));
    EXPECT_FALSE(record->hasRange());
}

TEST_F(EditOperations, EveryNotifiedChangeReplacesTheLastChangeRecord)
{
    EXPECT_EQ(file.lastChange(), nullptr);
    EXPECT_EQ(file.auxChangeA(), nullptr);
    EXPECT_EQ(file.auxChangeB(), nullptr);
    QSignalSpy flag(&file, &QKVTffFile::changedFlagChanged);
    // formatChanged is overloaded; the empty qOverload picks the form without arguments.
    QSignalSpy plain(&file, qOverload<>(&QKVTffFile::formatChanged));
    const Captured first = capture_output([&] {
        QKVTff::setIntegerAt(&file, "Glyphs#1/Code", 50);
        QKVTff::setIntegerAt(&file, "Glyphs#2/Contours#1/Tag", 60);
    });
    EXPECT_EQ(first.out, "*** format has been changed at \"/Glyphs#1/Code\".\n"
                         "*** format has been changed at \"/Glyphs#2/Contours#1/Tag\".\n");
    EXPECT_EQ(plain.count(), 2);
    // Two edits give two formatChanged signals but a single flag signal, because the flag was
    // already set when the second edit came.
    EXPECT_EQ(flag.count(), 1);
    ASSERT_NE(file.lastChange(), nullptr);
    EXPECT_EQ(file.lastChange()->nodePath, QByteArray("/Glyphs#2/Contours#1/Tag"));
    EXPECT_FALSE(file.lastChange()->hasRange());

    // Blocked signals reach no slot; the record and the flag are kept all the same.
    file.clearChangedFlag();
    file.blockSignals(true);
    const Captured blocked = capture_output([&] { QKVTff::setIntegerAt(&file, "Glyphs#3/Code", 70); });
    file.blockSignals(false);
    EXPECT_EQ(blocked.out, "*** format has been changed at \"/Glyphs#3/Code\", signals blocked.\n");
    EXPECT_EQ(plain.count(), 2);
    EXPECT_TRUE(file.changedFlag());
    EXPECT_EQ(file.lastChange()->nodePath, QByteArray("/Glyphs#3/Code"));
}

TEST_F(EditOperations, ListCanTests)
{
    QKVTffList *glyphs = list("Glyphs#0");
    ASSERT_NE(glyphs, nullptr);
    QKVTClipboard clipboard;
    struct Case {
        const char *what;
        const char *path;
        quint32 first;
        quint32 last;
        bool removable;
        bool copyable;
    };
    // With five glyphs the valid indices are 0 to 4. Only the start of the range decides: 4 - 10
    // passes although it runs past the end, while 5 - 5 fails.
    const Case cases[] = {
        {"inside", "/Glyphs", 1, 2, true, true},
        {"starts at the count", "/Glyphs", 5, 5, false, false},
        {"starts inside, ends past the end", "/Glyphs", 4, 10, true, true},
        {"no range", "/Glyphs", none, none, false, false},
        {"no path", "", 0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKVTffNodeSelection selection(c.path, c.first, c.last);
        EXPECT_EQ(glyphs->canRemove(&clipboard, &selection), c.removable);
        EXPECT_EQ(glyphs->canCopy(&clipboard, &selection), c.copyable);
    }
    QKVTffNodeSelection inside("/Glyphs", 0, 0);
    EXPECT_FALSE(glyphs->canCopy(nullptr, &inside));
    EXPECT_FALSE(glyphs->canRemove(&clipboard, nullptr));

    // Read-only: nothing can be removed or pasted, but copying does not look at access.
    Log readLog;
    EditFile readOnly(data.font, readLog, 1);
    auto *fixed = qobject_cast<QKVTffList *>(readOnly.resolveNodePath("Glyphs#0", 3));
    ASSERT_NE(fixed, nullptr);
    // The item's name matches the list once indices are ignored, so read-only access is the only
    // thing left to refuse the paste below.
    clipboard.setItem("x", 1, "/Glyphs#2", static_cast<unsigned>(-1));
    EXPECT_FALSE(fixed->canRemove(&clipboard, &inside));
    EXPECT_TRUE(fixed->canCopy(&clipboard, &inside));
    EXPECT_FALSE(fixed->canPaste(&clipboard, &inside));
}

TEST_F(EditOperations, CanPasteMatchesTheLastItemIgnoringIndices)
{
    QKVTffList *contours = list("Glyphs#7/Contours");
    EXPECT_EQ(contours, nullptr); // only five glyphs
    contours = list("Glyphs#4/Contours");
    ASSERT_NE(contours, nullptr);
    QKVTffList *glyphs = list("Glyphs");
    QKVTClipboard clipboard;
    EXPECT_FALSE(contours->canPaste(&clipboard, nullptr));
    EXPECT_FALSE(contours->canPaste(nullptr, nullptr));
    // "/Glyphs#3/Contours#1" fits the list at "/Glyphs#4/Contours", as both reduce to
    // "/Glyphs/Contours". Only the last item counts, so the "/Glyphs#0" added next turns both
    // answers around.
    clipboard.setItem("x", 1, "/Glyphs#3/Contours#1", static_cast<unsigned>(-1));
    EXPECT_TRUE(contours->canPaste(&clipboard, nullptr));
    EXPECT_FALSE(glyphs->canPaste(&clipboard, nullptr));
    clipboard.setItem("x", 1, "/Glyphs#0", static_cast<unsigned>(-1));
    EXPECT_TRUE(glyphs->canPaste(&clipboard, nullptr));
    EXPECT_FALSE(contours->canPaste(&clipboard, nullptr));
}

TEST_F(EditOperations, CopyPasteAndGrowRoundTripThroughClipboards)
{
    QKVTClipboard clipboard;
    QKVTffNodeSelection copied("/Glyphs", 1, 2);
    file.copy(&clipboard, &copied);
    ASSERT_STREQ(clipboard.lastItemName(), "/Glyphs");
    EXPECT_EQ(codes(data), (std::vector<quint32>{1, 2, 3, 4, 5}));

    // Pasting over a range first removes it, silently; the paste itself is announced once.
    QKVTffNodeSelection over("/Glyphs#0", 4, 4);
    log.clear();
    const Captured pasted = capture_output([&] { file.paste(&clipboard, &over, 1, true); });
    // Index 4, code 5, is removed first. Index 4 is then the end of the array, so the copied codes
    // 2 and 3 are appended to 1, 2, 3, 4.
    EXPECT_EQ(codes(data), (std::vector<quint32>{1, 2, 3, 4, 2, 3}));
    // The current item is stored before the array changes. The removal runs with hint 0, which is
    // what keeps it from being announced; the paste uses the caller's hint 1.
    EXPECT_EQ(log, (Log{"Glyphs store 0", "Glyphs removeRange 4-4", "Glyphs afterEdit 0", "Glyphs pasteNode",
                        "Glyphs afterEdit 1"}));
    EXPECT_EQ(pasted.out, "*** format has been changed at \"/Glyphs\".\n");
    EXPECT_EQ(list("Glyphs")->itemCount(), 6u);

    // Growing duplicates a range after itself through its own clipboard; the user's stays as it was.
    QKVTffNodeSelection grown("/Glyphs", 0, 1);
    const Captured quiet = capture_output([&] { file.grow(&grown, 0, true); });
    EXPECT_EQ(quiet.out, ""); // hint 0 announces nothing
    // The copy of indices 0 and 1 goes in right after the range, at index 2.
    EXPECT_EQ(codes(data), (std::vector<quint32>{1, 2, 1, 2, 3, 4, 2, 3}));
    EXPECT_STREQ(clipboard.lastItemName(), "/Glyphs");
    // Still one item: the copied pair of glyphs shares it, and growing has added nothing.
    EXPECT_EQ(clipboard.itemName(1), nullptr);
}

TEST_F(EditOperations, GrowWithoutARangeDuplicatesTheFirstItemOrCreatesOne)
{
    QKVTffList *glyphs = list("Glyphs");
    ASSERT_NE(glyphs, nullptr);
    QKVTffNodeSelection noRange("/Glyphs", none, none);
    glyphs->growNode(&noRange);
    EXPECT_EQ(codes(data), (std::vector<quint32>{1, 1, 2, 3, 4, 5}));
    glyphs->growNode(nullptr); // without a path the selection names the list itself
    EXPECT_EQ(codes(data), (std::vector<quint32>{1, 1, 1, 2, 3, 4, 5}));

    FontData empty;
    Log emptyLog;
    EditFile emptyFile(empty.font, emptyLog);
    QKVTffNodeSelection all("/Glyphs", none, none);
    // With no item to duplicate, growing creates one. The log shows neither a removal nor a paste,
    // and the new glyph has code 700.
    emptyFile.grow(&all, 1, false);
    EXPECT_EQ(emptyLog, (Log{"Glyphs createItem", "Glyphs afterEdit 1"}));
    EXPECT_EQ(codes(empty), (std::vector<quint32>{700}));
}

TEST_F(EditOperations, RemoveFromTheFileReachesAListDeepInTheTree)
{
    QKVTffNodeSelection selection("/Glyphs#2/Contours", 0, 0);
    log.clear();
    const Captured captured = capture_output([&] { file.remove(&selection, 1, true); });
    // Glyph 2 had tags 30 and 31 and loses the first, while its neighbour keeps both. The edit had
    // to load glyph 2 before the contour list could work on the right array.
    EXPECT_EQ(tags(data, 2), (std::vector<quint32>{31}));
    EXPECT_EQ(tags(data, 1), (std::vector<quint32>{20, 21}));
    EXPECT_EQ(child_of<QKVTffList>(&file, "Glyphs")->currentIndex(), 2u);
    EXPECT_EQ(log, (Log{"Contours removeRange 0-0", "Contours afterEdit 1"}));
    EXPECT_EQ(captured.out, "*** format has been changed at \"/Glyphs#2/Contours\".\n");
    EXPECT_EQ(file.lastChange()->nodePath, QByteArray("/Glyphs#2/Contours"));
}

TEST_F(EditOperations, PasteLandsInTheItemItsSelectionNames)
{
    QKVTClipboard clipboard;
    QKVTffNodeSelection source("/Glyphs#0/Contours", 1, 1);
    file.copy(&clipboard, &source);
    ASSERT_STREQ(clipboard.lastItemName(), "/Glyphs#0/Contours");

    // The contour list shows glyph 4; the selection names glyph 2. The paste runs without resolving,
    // its removal resolves and so makes glyph 2 current, and the paste follows it there.
    QKVTffList *contours = list("Glyphs#4/Contours");
    ASSERT_NE(contours, nullptr);
    QKVTffNodeSelection target("/Glyphs#2/Contours", 0, 0);
    capture_output([&] { contours->paste(&clipboard, &target, 1, true); });
    // Contour 1 of glyph 0 has tag 11. In glyph 2 the removal takes out tag 30, and the paste puts
    // 11 at index 0, before 31. Glyph 4, shown when the call began, must stay as it was.
    EXPECT_EQ(tags(data, 2), (std::vector<quint32>{11, 31}));
    EXPECT_EQ(tags(data, 4), (std::vector<quint32>{50, 51}));
    EXPECT_EQ(child_of<QKVTffList>(&file, "Glyphs")->currentIndex(), 2u);
}

TEST_F(EditOperations, RoutingEndsQuietlyWhereNothingIsNamed)
{
    QKVTClipboard clipboard;
    // The clipboard is filled with a fitting item, so that a paste which does nothing is due to
    // the selection and not to an empty clipboard.
    clipboard.setItem("x", 1, "/Glyphs", static_cast<unsigned>(-1));
    QKVTffNodeSelection nowhere("/Missing", 0, 0);
    QKVTffNodeSelection empty("", 0, 0);
    const Captured captured = capture_output([&] {
        for (QKVTffNodeSelection *selection : {&nowhere, &empty, static_cast<QKVTffNodeSelection *>(nullptr)}) {
            file.remove(selection, 1, true);
            file.copy(&clipboard, selection);
            file.paste(&clipboard, selection, 1, true);
            file.grow(selection, 1, true);
            file.refresh(selection, 1, true);
        }
        // Here the path is valid and the clipboard is missing instead, which must end just as
        // quietly.
        QKVTffNodeSelection glyphs("/Glyphs", 0, 0);
        file.copy(nullptr, &glyphs);
        file.paste(nullptr, &glyphs, 1, true);
    });
    EXPECT_EQ(captured.out, "");
    EXPECT_EQ(codes(data), (std::vector<quint32>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(file.changedFlag());
}

TEST_F(EditOperations, APathThatLeadsBackToTheNodeRunsTheEditThere)
{
    QKVTffList *glyphs = list("Glyphs");
    ASSERT_NE(glyphs, nullptr);
    // "." resolves to the node it is asked from, so the edit must run there instead of being
    // routed on. No item is current, hence no store in the log and no index in the announced path.
    QKVTffNodeSelection here(".", none, none);
    log.clear();
    const Captured captured = capture_output([&] { glyphs->refresh(&here, 2, true); });
    EXPECT_EQ(log, (Log{"Glyphs afterEdit 2"}));
    EXPECT_EQ(captured.out, "*** format has been changed at \"/Glyphs\".\n");
}

TEST_F(EditOperations, RefreshStoresAndAnnounces)
{
    QKVTffList *glyphs = list("Glyphs#3");
    ASSERT_NE(glyphs, nullptr);
    // The list's own path but for the current item: it runs here, on item 3.
    QKVTffNodeSelection selection("/Glyphs#1", none, none);
    log.clear();
    const Captured here = capture_output([&] { glyphs->refresh(&selection, 1, true); });
    EXPECT_EQ(log, (Log{"Glyphs store 3", "Glyphs afterEdit 1"}));
    EXPECT_EQ(here.out, "*** format has been changed at \"/Glyphs#3\".\n");

    // Sent from the file, the path is resolved first, which makes item 1 current.
    log.clear();
    const Captured routed = capture_output([&] { file.refresh(&selection, 1, false); });
    // Item 3 is stored on leaving it, item 1 becomes current and is stored by the refresh itself,
    // and only then does the hook run.
    EXPECT_EQ(log, (Log{"Glyphs store 3", "Glyphs store 1", "Glyphs afterEdit 1"}));
    EXPECT_EQ(routed.out, "");
}

TEST_F(EditOperations, NodesWithoutEditHooksReport)
{
    QKVTClipboard clipboard;
    QKVTffNode *code = file.resolveNodePath("Glyphs#1/Code", 3);
    ASSERT_NE(code, nullptr);
    // Granted by hand so that the calls get as far as the hooks; the value node has none of its
    // own, and the defaults just report. The grow reports as well, although its announcement is
    // switched off.
    code->setEditCapabilities(7);
    clipboard.setItem("x", 1, "/Glyphs#1/Code", static_cast<unsigned>(-1));
    QKVTffNodeSelection selection("/Glyphs#1/Code", none, none);
    const Captured captured = capture_output([&] {
        code->copy(&clipboard, &selection);
        code->grow(&selection, 1, false);
        code->remove(&selection, 1, true);
    });
    EXPECT_EQ(captured.out, "[ERROR] Don't know how to copy node \"/Glyphs#1/Code\".\n"
                            "[ERROR] Don't know how to grow node \"/Glyphs#1/Code\".\n"
                            "[ERROR] Don't know how to remove child node \"/Glyphs#1/Code\".\n");
}

TEST_F(EditOperations, EditState)
{
    QKVTffList *glyphs = list("Glyphs");
    ASSERT_NE(glyphs, nullptr);
    QKVTClipboard clipboard;
    QKVTffNodeSelection selection("/Glyphs", 1, 1);
    // Null outputs are allowed, so a caller can ask for just the states it needs.
    glyphs->editState(&clipboard, &selection, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The starting values are the opposite of the expected results, so an output left unwritten
    // would fail its check.
    bool changed = true;
    bool removable = false;
    bool copyable = false;
    bool pastable = true;
    bool growable = false;
    glyphs->editState(&clipboard, &selection, &changed, &removable, &copyable, &pastable, &growable);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(removable);
    EXPECT_TRUE(copyable);
    EXPECT_FALSE(pastable);
    EXPECT_TRUE(growable);
    capture_output([&] { glyphs->refresh(&selection, 1, true); });
    glyphs->editState(&clipboard, &selection, &changed, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(changed);

    // A node without a file has no changed flag to read, and the answer must be written as false.
    // The variable still holds true from the query above, so leaving it alone would show.
    QKVTffNode orphan(nullptr, nullptr, 3);
    orphan.editState(&clipboard, &selection, &changed, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(changed);
}
