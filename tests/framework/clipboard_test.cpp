// Node clipboard: index semantics of setItem and item, empty and zero-filled items, copy semantics and
// the clipboardChanged() signal counts.
#include "framework/qkvtclipboard.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Converts to the largest unsigned value, so it lies past the end of the list: setItem() appends
// there, and the read methods find nothing.
constexpr unsigned appendIndex = static_cast<unsigned>(-1);

// Tells a missing item ("<null>") from an empty one (""), which a plain string could not do.
std::string bytesOf(QKVTClipboard &clipboard, unsigned index)
{
    char *data = nullptr;
    int size = -1;
    clipboard.item(&data, &size, index);
    if (data == nullptr)
        return "<null>";
    // Built with the stated size, so zero bytes inside the data are kept and compared too.
    return std::string(data, static_cast<size_t>(size));
}

// A clipboard holding the items ("one", "/a") and ("two", "/b").
void fillTwo(QKVTClipboard &clipboard)
{
    clipboard.setItem("one", 3, "/a", appendIndex);
    clipboard.setItem("two", 3, "/b", appendIndex);
}

} // namespace

TEST(Clipboard, SetItemAppendsOrReplacesByUnsignedIndex)
{
    struct Case {
        const char *what;
        bool startWithTwo;
        unsigned index;
        int expectedCount;
        unsigned expectedAt;
    };
    // An index within the list replaces that item; one past the end appends without leaving a gap.
    // Index 5 on two items therefore gives three items, with the new one at 2.
    const Case cases[] = {
        {"-1 on an empty clipboard", false, appendIndex, 1, 0},
        {"0 on an empty clipboard", false, 0, 1, 0},
        {"index 5 past the end of two", true, 5, 3, 2},
        {"index 2 just past the end", true, 2, 3, 2},
        {"-1 on two items", true, appendIndex, 3, 2},
        {"replace item 0 of two", true, 0, 2, 0},
        {"replace item 1 of two", true, 1, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKVTClipboard clipboard;
        if (c.startWithTwo)
            fillTwo(clipboard);
        clipboard.setItem("new", 3, "/n", c.index);
        int count = 0;
        // A null name marks the end of the list. An item stored with a null name answers with an
        // empty string, so it would not stop this count early.
        while (clipboard.itemName(static_cast<unsigned>(count)) != nullptr)
            ++count;
        EXPECT_EQ(count, c.expectedCount);
        EXPECT_EQ(bytesOf(clipboard, c.expectedAt), "new");
        EXPECT_STREQ(clipboard.itemName(c.expectedAt), "/n");
        // Two items before and after means that the call replaced one of them.
        if (c.startWithTwo && c.expectedCount == 2) {
            // The other item keeps its place, bytes and name.
            const unsigned other = 1 - c.expectedAt;
            EXPECT_EQ(bytesOf(clipboard, other), other == 0 ? "one" : "two");
            EXPECT_STREQ(clipboard.itemName(other), other == 0 ? "/a" : "/b");
        }
    }
}

TEST(Clipboard, NullDataGivesZeroBytesAndSmallSizesGiveEmptyItems)
{
    QKVTClipboard clipboard;
    // Null data with a positive size reserves that many zero bytes, which a caller can fill in
    // later through item() or lastItem().
    clipboard.setItem(nullptr, 4, "/zero", appendIndex);
    EXPECT_EQ(bytesOf(clipboard, 0), std::string(4, '\0'));

    // Not zero-terminated on purpose: a negative size must never make the clipboard look for an end.
    const char unterminated[3] = {'x', 'y', 'z'};
    clipboard.setItem(unterminated, 0, "/empty0", appendIndex);
    clipboard.setItem(unterminated, -1, "/negative", appendIndex);
    // Null data, a negative size and a null name together still make a real item, with no bytes
    // and an empty name.
    clipboard.setItem(nullptr, -7, nullptr, appendIndex);
    for (unsigned index = 1; index <= 3; ++index) {
        SCOPED_TRACE(index);
        char *data = nullptr;
        int size = -1;
        clipboard.item(&data, &size, index);
        // Must hold before the string comparison below, which reads through the pointer. An empty
        // item still points at a terminating zero byte.
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(size, 0);
        EXPECT_STREQ(data, "");
    }
    ASSERT_NE(clipboard.itemName(3), nullptr);
    EXPECT_STREQ(clipboard.itemName(3), "");
}

TEST(Clipboard, ItemDataMayHoldZeroBytes)
{
    QKVTClipboard clipboard;
    // The length has to come from the size argument: a search for the terminator would stop after
    // one byte.
    const char bytes[5] = {'a', '\0', 'b', '\0', 'c'};
    clipboard.setItem(bytes, 5, "/bin", appendIndex);
    EXPECT_EQ(bytesOf(clipboard, 0), std::string(bytes, 5));
}

TEST(Clipboard, ReadsPastTheEndGiveNullAndZero)
{
    QKVTClipboard clipboard;
    // Starts as a non-null pointer, and the size as 99, so that the checks fail if the call leaves
    // its outputs untouched. The pointer is not read through.
    char *data = reinterpret_cast<char *>(&clipboard);
    int size = 99;
    clipboard.lastItem(&data, &size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(clipboard.lastItemName(), nullptr);

    fillTwo(clipboard);
    // Created after the two items are added, so that it counts signals from the reads alone, and
    // there must be none.
    QSignalSpy spy(&clipboard, &QKVTClipboard::clipboardChanged);
    // The first index past the end, one further out, and the value that would be -1 if it were
    // treated as signed.
    for (unsigned index : {2u, 5u, appendIndex}) {
        SCOPED_TRACE(index);
        data = reinterpret_cast<char *>(&clipboard);
        size = 99;
        clipboard.item(&data, &size, index);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(clipboard.itemName(index), nullptr);
    }
    // Null outputs are allowed.
    clipboard.item(nullptr, nullptr, 0);
    clipboard.lastItem(nullptr, nullptr);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(bytesOf(clipboard, 1), "two");

    clipboard.lastItem(&data, &size);
    EXPECT_EQ(std::string(data, static_cast<size_t>(size)), "two");
    EXPECT_STREQ(clipboard.lastItemName(), "/b");
}

TEST(Clipboard, RemoveLastItemTakesOnlyTheLastAndSignalsOnlyWhenItDoes)
{
    QKVTClipboard clipboard;
    QSignalSpy spy(&clipboard, &QKVTClipboard::clipboardChanged);
    clipboard.removeLastItem();
    EXPECT_EQ(spy.count(), 0);

    fillTwo(clipboard);
    // Filling the clipboard has emitted signals of its own; the count starts again at the removal.
    spy.clear();
    clipboard.removeLastItem();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(clipboard.itemName(1), nullptr);
    EXPECT_STREQ(clipboard.lastItemName(), "/a");
    EXPECT_EQ(bytesOf(clipboard, 0), "one");

    clipboard.removeLastItem();
    EXPECT_EQ(clipboard.lastItemName(), nullptr);
    // The count runs on from the first removal, so taking the very last item is announced as well.
    EXPECT_EQ(spy.count(), 2);
}

TEST(Clipboard, FillingALastItemInPlaceAsTheNodeModelDoes)
{
    QKVTClipboard clipboard;
    clipboard.setItem(nullptr, 4, "/font/CharacterList#3", appendIndex);
    char *data = nullptr;
    int size = 0;
    // The pointer leads into the clipboard's own storage, so the bytes written through it become
    // the item's data without another setItem(). The write has to stay within the returned size.
    clipboard.lastItem(&data, &size);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, 4);
    std::memcpy(data, "ABCD", 4);
    EXPECT_EQ(bytesOf(clipboard, 0), "ABCD");
    EXPECT_STREQ(clipboard.lastItemName(), "/font/CharacterList#3");
}

TEST(Clipboard, WritingThroughItemLeavesEarlierCopiesAlone)
{
    QKVTClipboard original;
    original.setObjectName(QStringLiteral("undo"));
    fillTwo(original);

    // Both ways of copying are made before the write, since item() hands out writable memory and a
    // copy that still shared those bytes would change along with the original.
    QKVTClipboard copied(original);
    QKVTClipboard assigned;
    assigned = original;

    char *data = nullptr;
    int size = 0;
    original.item(&data, &size, 0);
    ASSERT_EQ(size, 3);
    data[0] = 'X';

    EXPECT_EQ(bytesOf(original, 0), "Xne");
    EXPECT_EQ(bytesOf(copied, 0), "one");
    EXPECT_EQ(bytesOf(assigned, 0), "one");

    // And the other way round: writing into a copy leaves the source alone.
    copied.item(&data, &size, 1);
    // The pointer now leads into the copy, so "two" becomes "Ywo" there and stays as it was in the
    // original.
    data[0] = 'Y';
    EXPECT_EQ(bytesOf(original, 1), "two");
    EXPECT_EQ(bytesOf(copied, 1), "Ywo");

    // QObject cannot be copied, so the clipboard's own copy operations have to carry the object
    // name over.
    EXPECT_EQ(copied.objectName(), QStringLiteral("undo"));
    EXPECT_EQ(assigned.objectName(), QStringLiteral("undo"));
    EXPECT_STREQ(copied.itemName(1), "/b");
    EXPECT_STREQ(assigned.itemName(1), "/b");
}

TEST(Clipboard, CopyHasNoParentAndAssignmentReplacesEverything)
{
    QObject owner;
    auto *source = new QKVTClipboard;
    // The owner deletes the source when the test ends. The copies are held by value and must not
    // gain a parent that would delete them.
    source->setParent(&owner);
    source->setItem("s", 1, "/s", appendIndex);

    QKVTClipboard copied(*source);
    EXPECT_EQ(copied.parent(), nullptr);

    QKVTClipboard target;
    target.setObjectName(QStringLiteral("old"));
    fillTwo(target);
    target = *source;
    EXPECT_EQ(target.parent(), nullptr);
    EXPECT_EQ(bytesOf(target, 0), "s");
    EXPECT_EQ(target.itemName(1), nullptr);
    // The source has no name, so the target's "old" is replaced by an empty one instead of being
    // kept.
    EXPECT_EQ(target.objectName(), QString());
}

TEST(Clipboard, SignalCounts)
{
    // Held by pointer so that it can be destroyed while the spy is still there to count.
    auto clipboard = std::make_unique<QKVTClipboard>();
    QSignalSpy changed(clipboard.get(), &QKVTClipboard::clipboardChanged);

    clipboard->clear();
    EXPECT_EQ(changed.count(), 1) << "clear on an empty clipboard still announces it";

    clipboard->setItem("a", 1, "/a", appendIndex);
    clipboard->setItem("b", 1, "/b", 0);
    clipboard->setItem(nullptr, 0, nullptr, appendIndex);
    // One signal from clear() and one from each setItem(): an append, a replacement and an append
    // of an empty item.
    EXPECT_EQ(changed.count(), 4);

    // Copying and assigning are silent on both sides, the object name included.
    QKVTClipboard other;
    other.setObjectName(QStringLiteral("other"));
    QSignalSpy otherChanged(&other, &QKVTClipboard::clipboardChanged);
    QSignalSpy nameChanged(clipboard.get(), &QObject::objectNameChanged);
    QKVTClipboard copied(*clipboard);
    QSignalSpy copiedChanged(&copied, &QKVTClipboard::clipboardChanged);
    *clipboard = other;
    copied = other;
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(otherChanged.count(), 0);
    EXPECT_EQ(copiedChanged.count(), 0);
    EXPECT_EQ(nameChanged.count(), 0);

    // Destroying a clipboard clears it once more.
    clipboard.reset();
    // The spy keeps its record after the sender is gone, so the signal sent during destruction can
    // still be counted.
    EXPECT_EQ(changed.count(), 5);
}

TEST(Clipboard, StandardContainersHoldClipboardsByValue)
{
    std::map<int, std::vector<QKVTClipboard>> undo;
    for (int step = 0; step < 20; ++step) {
        QKVTClipboard state;
        const std::string text = std::to_string(step);
        state.setItem(text.data(), static_cast<int>(text.size()), "BezierOutline", appendIndex);
        undo[step % 3].push_back(state);
        // Inserting at the front makes the vector shift or rebuild the clipboards it already
        // holds, so copying and assignment are both put to use.
        undo[step % 3].insert(undo[step % 3].begin(), state);
    }
    // Steps 2, 5, 8, 11, 14 and 17 fall under key 2 and each adds two copies. The newest is put at
    // both ends, so 17 is first and last.
    ASSERT_EQ(undo[2].size(), 12u);
    EXPECT_EQ(bytesOf(undo[2].front(), 0), "17");
    EXPECT_EQ(bytesOf(undo[2].back(), 0), "17");
    EXPECT_STREQ(undo[2][5].itemName(0), "BezierOutline");
}
