// List nodes: the current-item protocol (what is stored and loaded when), deselection, item texts,
// the item child names and the messages of the operations a plain list cannot perform.
#include "ff/qkvtff.h"
#include "ff/qkvtfflist.h"
#include "ff/qkvtffnode.h"

#include "tests/ff/capture.h"
#include "tests/ff/test_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Resolving through Items#0 also makes item 0 current and loaded, the state the tests below start
// from. The result is null if the node is missing or is not a list, so callers assert it before
// use.
QKVTffList *items_of(TestFile &file)
{
    return qobject_cast<QKVTffList *>(file.resolveNodePath("Items#0", 3));
}

} // namespace

TEST(ListNode, SelectionStoresTheOldItemBeforeLoadingTheNew)
{
    struct Case {
        const char *what;
        uint32_t select;
        bool result;
        Log log;
        uint32_t currentAfter;
        bool loadedAfter;
    };
    // Every case starts with item 0 current and loaded.
    const Case cases[] = {
        {"another item", 2, true, {"store Items 0", "load Items 2"}, 2, true},
        {"the current item", 0, true, {}, 0, true},
        {"the item count", 3, false, {"store Items 0"}, QKVTffList::noItem, false},
        {"none", QKVTffList::noItem, false, {"store Items 0"}, QKVTffList::noItem, false},
        // The old item is written back before the attempt and again by the deselection.
        {"an item that cannot be read", 1, false, {"store Items 0", "store Items 0"}, QKVTffList::noItem, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestData data = make_test_data(3);
        // A negative number makes item 1 unreadable in the test data. Index 3, in contrast, fails
        // because it is one past the last of three items.
        data.items[1].number = -1;
        TestFile file(data);
        QKVTffList *items = items_of(file);
        ASSERT_NE(items, nullptr);
        // One set of child nodes serves all items, so this pointer is later compared with the
        // Number node reached through Items#2.
        QKVTffNode *number = file.resolveNodePath("Items#0/Number", 3);
        data.log.clear();
        EXPECT_EQ(items->selectItem(c.select), c.result);
        EXPECT_EQ(data.log, c.log);
        EXPECT_EQ(items->currentIndex(), c.currentAfter);
        EXPECT_EQ(items->isLoaded(), c.loadedAfter);
        EXPECT_EQ(items->hasCurrentItem(), c.result);
        // The item child nodes stay the same objects whatever happened.
        EXPECT_EQ(file.resolveNodePath("Items#2/Number", 3), number);
    }
}

TEST(ListNode, LoadReselectsTheKeptIndexOrStaysDeselected)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    QKVTffList *items = items_of(file);
    ASSERT_NE(items, nullptr);
    // With no index kept there is nothing to select again, so the load that follows must read
    // nothing.
    items->selectItem(QKVTffList::noItem);
    data.log.clear();
    items->load();
    EXPECT_TRUE(data.log.empty());
    EXPECT_FALSE(items->hasCurrentItem());

    items->selectItem(1);
    file.resetLoadedState(); // the index is kept, the loaded state goes
    EXPECT_FALSE(items->isLoaded());
    EXPECT_EQ(items->currentIndex(), 1u);
    data.log.clear();
    items->load();
    // There is no store before the load: the reset dropped the loaded state, so item 1 has nothing
    // to write back.
    EXPECT_EQ(data.log, (Log{"load Items 1"}));
    EXPECT_TRUE(items->hasCurrentItem());
}

TEST(ListNode, StoreAfterSetCountWritesNothing)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    QKVTffList *items = items_of(file);
    ASSERT_NE(items, nullptr);
    data.log.clear();
    items->store();
    EXPECT_EQ(data.log, (Log{"store Items 0"}));
    data.log.clear();
    // Changing the count drops the current item but keeps the list loaded. The log is not cleared
    // again before the last check, so that check covers both setCount and the store.
    items->setCount(5);
    EXPECT_TRUE(items->isLoaded());
    EXPECT_FALSE(items->hasCurrentItem());
    EXPECT_EQ(items->itemCount(), 5u);
    items->store();
    EXPECT_TRUE(data.log.empty());
    // Without a current item the path loses its index: /Items here, but /Items#0 while item 0 is
    // selected.
    EXPECT_EQ(QKVTff::nodePath(items), QByteArray("/Items"));
}

TEST(ListNode, StoreReachesNestedCurrentItems)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    // Reaching the value selects item 2 and, inside it, point 1. The store then runs from the
    // outside in along these current items and leaves the other items alone.
    capture_output([&] { QKVTff::setIntegerAt(&file, "Items#2/Points#1/X", 77); });
    data.log.clear();
    file.store();
    EXPECT_EQ(data.log, (Log{"store File", "store Items 2", "store Points 1"}));
    EXPECT_EQ(data.items[2].points[1], 77);
}

TEST(ListNode, ItemText)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    QKVTffList *items = items_of(file);
    ASSERT_NE(items, nullptr);
    // Reading a text selects the item, so this call moves the current index to 2. Asking for index
    // 3 of three items gives an empty text and leaves the list deselected.
    EXPECT_EQ(items->itemText(2, "Label"), QStringLiteral("item2"));
    EXPECT_EQ(items->currentIndex(), 2u);
    EXPECT_EQ(items->itemText(1, "Detail/Width"), QStringLiteral("10"));
    EXPECT_EQ(items->itemText(1, "Detail"), QString());
    EXPECT_EQ(items->itemText(3, "Label"), QString());
    EXPECT_FALSE(items->hasCurrentItem());
}

TEST(ListNode, NamesWithout)
{
    QKVTffNode root(nullptr, nullptr, 3);
    // Declared after the root, the list is destroyed first, so its parent outlives it.
    QKVTffList list(&root, "list", 0);
    list.itemChildNames() << "A" << "B" << "A";
    const QList<QByteArray> remove = {"A", "C"};
    // Each name to remove takes out one occurrence, the first: A, B, A without A leaves B, A. C is
    // not in the list and is ignored. A null removal list removes nothing.
    EXPECT_EQ(QKVTff::namesWithout(&list, &remove), (QList<QByteArray>{"B", "A"}));
    EXPECT_EQ(QKVTff::namesWithout(&list, nullptr), (QList<QByteArray>{"A", "B", "A"}));
    EXPECT_TRUE(QKVTff::namesWithout(nullptr, &remove).isEmpty());
    EXPECT_TRUE(QKVTff::isListNode(&list));
}

TEST(ListNode, OperationsAPlainListCannotPerform)
{
    TestData data = make_test_data(2);
    TestFile file(data);
    QKVTffList *items = items_of(file);
    ASSERT_NE(items, nullptr);
    const Captured captured = capture_output([&] {
        items->removeRange(0, 1);
        // The end index is the largest 32-bit value and must be printed unsigned, not as -1.
        items->copyRange(nullptr, 1, 4294967295u);
        items->createItem();
    });
    EXPECT_EQ(captured.out, "[ERROR] Don't know how to remove range 0 - 1 from node \"/Items#0\".\n"
                            "[ERROR] Don't know how to copy range 1 - 4294967295 of node \"/Items#0\".\n"
                            "[ERROR] Don't know how to create \"/Items#0\" list item from scratch.\n");
    EXPECT_EQ(items->itemCount(), 2u);

    // A plain list reads no items at all.
    QKVTffNode root(nullptr, nullptr, 3);
    QKVTffList plain(&root, "plain", 0);
    // The count puts index 0 in range, so the selection fails at reading the item and not at the
    // range check.
    plain.setCount(3);
    EXPECT_FALSE(plain.selectItem(0));
    EXPECT_FALSE(plain.isLoaded());
}
