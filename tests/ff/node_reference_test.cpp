// Node references: lazy resolution, surviving the deletion and movement of the node they name,
// dropping a destroyed owner, assignment that never copies the cache, the relay of the file's change
// signals, and the cursor records.
#include "ff/qkvtffvalue.h"
#include "ff/qkvtffxnode.h"

#include "tests/ff/capture.h"
#include "tests/ff/test_tree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test starts with a fresh tree of six items that nothing has loaded yet, so a test can watch
// a reference cause the first load.
class NodeReference : public ::testing::Test
{
protected:
    NodeReference() : data(make_test_data(6)), file(data) {}

    // The reference leaves by value before anything is resolved. If it is copied on the way, owner
    // and path are all it has to carry.
    QKVTffXNode reference(QKVTffNode *owner, const char *path)
    {
        QKVTffXNode ref;
        ref.assign(owner, path);
        return ref;
    }

    // Must stay above file: members are built in this order and destroyed in reverse, and file is
    // constructed from data.
    TestData data;
    TestFile file;
};

} // namespace

TEST_F(NodeReference, ResolvesLazilyAndCachesTheNodeWithItsViews)
{
    QKVTffXNode ref = reference(&file, "/Header/Count");
    // node() just reads the cache. Neither it nor the assignment before it may load the file.
    EXPECT_EQ(ref.node(), nullptr);
    EXPECT_FALSE(file.isLoaded());
    QKVTffNode *count = ref.resolve();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(ref.value(), count);
    // value() and list() are typed views of one cached node, so the view of the other kind is
    // null.
    EXPECT_EQ(ref.list(), nullptr);
    EXPECT_EQ(ref.parentOfNode(), file.resolveNodePath("Header", 3));
    EXPECT_EQ(ref.value()->integerValue(), 6);

    QKVTffXNode items = reference(&file, "Items");
    QKVTffNode *list = items.resolve();
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(items.list(), list);
    EXPECT_EQ(items.value(), nullptr);
}

TEST_F(NodeReference, APathToTheOwnerCachesTheOwnerAndWatchesNothing)
{
    // With the file as owner both spellings lead to the file itself, which has no parent to
    // report.
    for (const char *path : {".", "/"}) {
        SCOPED_TRACE(path);
        QKVTffXNode ref = reference(&file, path);
        EXPECT_EQ(ref.resolve(), &file);
        EXPECT_EQ(ref.parentOfNode(), nullptr);
    }
}

TEST_F(NodeReference, EmptyPathOrNoOwnerResolvesToNothing)
{
    QKVTffXNode noPath = reference(&file, "");
    EXPECT_EQ(noPath.resolve(), nullptr);
    EXPECT_EQ(noPath.node(), nullptr);
    // An empty path is answered without touching the tree, so the file stays unloaded.
    EXPECT_FALSE(file.isLoaded());

    QKVTffXNode nowhere = reference(&file, "Header/Missing");
    EXPECT_EQ(nowhere.resolve(), nullptr);
    EXPECT_EQ(nowhere.resolve(), nullptr);

    EXPECT_EQ(QKVTffXNode().resolve(), nullptr);
    const QKVTffXNode copy(QKVTffXNode::defaultReference());
    EXPECT_EQ(copy.owner(), nullptr);
    EXPECT_TRUE(copy.path().isEmpty());
}

TEST_F(NodeReference, SurvivesTheDeletionOfItsNode)
{
    QKVTffXNode ref = reference(&file, "Header/Count");
    QKVTffNode *first = ref.resolve();
    ASSERT_NE(first, nullptr);
    QKVTffNode *header = file.resolveNodePath("Header", 3);
    header->unload(); // deletes Count
    EXPECT_EQ(ref.node(), nullptr);
    EXPECT_EQ(ref.value(), nullptr);
    EXPECT_EQ(ref.parentOfNode(), nullptr);
    // The result is not compared with first, because the new node may be allocated at the old
    // address.
    QKVTffNode *again = ref.resolve();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ref.value()->integerValue(), 6);

    // Closing the tree deletes every node; the reference keeps its path and finds the new node.
    QKVTffXNode name = reference(&file, "Name");
    QKVTffNode *before = name.resolve();
    ASSERT_NE(before, nullptr);
    file.close();
    EXPECT_EQ(name.node(), nullptr);
    EXPECT_EQ(name.path(), QByteArray("Name"));
    EXPECT_NE(name.resolve(), nullptr);
}

TEST_F(NodeReference, FollowsItsListItemWhenAnotherItemIsShown)
{
    QKVTffXNode ref = reference(&file, "/Items#3/Number");
    // Number is 100 plus the item index in the test data: 103 for item 3, 105 for item 5.
    QKVTffNode *number = ref.resolve();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(ref.value()->integerValue(), 103);

    auto *shown = qobject_cast<QKVTffValue *>(file.resolveNodePath("Items#5/Number", 3));
    ASSERT_EQ(shown, number); // the item child nodes are shared by all items
    EXPECT_EQ(shown->integerValue(), 105);
    EXPECT_TRUE(ref.needsRecheck());

    // The recheck finds the cached node standing under item 5 and looks the path up again. That
    // puts item 3 back into the shared nodes, so the pointer is the same while the value returns
    // from 105 to 103.
    EXPECT_EQ(ref.resolve(), number);
    EXPECT_EQ(ref.value()->integerValue(), 103);
    EXPECT_FALSE(ref.needsRecheck());
    EXPECT_EQ(QKVTff::nodePath(number), QByteArray("/Items#3/Number"));
}

TEST_F(NodeReference, ARecheckThatFindsThePathUnchangedKeepsTheNode)
{
    QKVTffXNode exact = reference(&file, "/Items#2/Label");
    QKVTffNode *label = exact.resolve();
    ASSERT_NE(label, nullptr);
    exact.checkpath();
    // Drops the entries of the first resolve, so whatever is logged from here on comes from the
    // recheck.
    data.log.clear();
    EXPECT_EQ(exact.resolve(), label);
    // The mark is still set because comparing the paths was enough. In the list item test, where
    // the path had to be looked up again, resolving cleared it.
    EXPECT_TRUE(exact.needsRecheck());
    EXPECT_TRUE(data.log.empty()); // nothing was resolved, stored or loaded again
}

TEST_F(NodeReference, DestroyingTheOwnerEmptiesTheReferenceOnce)
{
    TestData own = make_test_data(2);
    // Held by pointer so that the file can die while the reference lives. Its data is declared
    // first and so outlives it.
    auto owner = std::make_unique<TestFile>(own);
    QKVTffXNode ref = reference(owner.get(), "Items#1/Label");
    ASSERT_NE(ref.resolve(), nullptr);
    QSignalSpy dropped(&ref, &QKVTffXNode::droppedOwner);
    owner.reset();
    // The cached Label node dies together with the file, yet the reference may report the loss
    // just once.
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_EQ(ref.owner(), nullptr);
    EXPECT_EQ(ref.node(), nullptr);
    // The path goes too, unlike after unload() or close(), where the owner remains and the path
    // can be resolved again.
    EXPECT_TRUE(ref.path().isEmpty());
    EXPECT_EQ(ref.resolve(), nullptr);
}

TEST_F(NodeReference, AssignmentTakesOwnerAndPathButNeverTheCache)
{
    QKVTffXNode ref = reference(&file, "Header/Count");
    QKVTffNode *count = ref.resolve();
    ASSERT_NE(count, nullptr);

    const QKVTffXNode copy(ref);
    EXPECT_EQ(copy.owner(), &file);
    EXPECT_EQ(copy.path(), QByteArray("Header/Count"));
    EXPECT_EQ(copy.node(), nullptr);

    // Assigning an equal owner and path changes nothing, so ref keeps its own cache although copy
    // has none.
    ref = copy; // same owner and path
    EXPECT_EQ(ref.node(), count);

    ref = reference(&file, "Header/Tag");
    EXPECT_EQ(ref.node(), nullptr);
    EXPECT_EQ(ref.path(), QByteArray("Header/Tag"));

    // Count seen from Header is the same node as Header/Count seen from the file, so the new
    // reference ends at the old pointer.
    QKVTffXNode other = reference(file.resolveNodePath("Header", 3), "Count");
    ref = other;
    EXPECT_EQ(ref.owner(), file.resolveNodePath("Header", 3));
    EXPECT_EQ(ref.resolve(), count);
}

TEST_F(NodeReference, PassesOnTheFileChangeSignals)
{
    // This reference is not resolved at any point: the relay hangs on the owner, not on a cached
    // node.
    QKVTffXNode ref = reference(&file, "Name");
    QSignalSpy withPath(&ref, qOverload<const char *>(&QKVTffXNode::formatChanged));
    QSignalSpy plain(&ref, qOverload<>(&QKVTffXNode::formatChanged));
    capture_output([&] { QKVTff::setTextAt(&file, "Name", QStringLiteral("changed")); });
    EXPECT_EQ(withPath.count(), 1);
    EXPECT_EQ(plain.count(), 1);

    // An owner that is not a file node has no change signals; the reference works without them.
    QKVTffXNode below = reference(file.resolveNodePath("Header", 3), "Count");
    QSignalSpy none(&below, qOverload<>(&QKVTffXNode::formatChanged));
    capture_output([&] { QKVTff::setIntegerAt(&file, "Header/Count", 9); });
    EXPECT_EQ(none.count(), 0);
    ASSERT_NE(below.resolve(), nullptr);
    EXPECT_EQ(below.value()->integerValue(), 9);
}

TEST_F(NodeReference, Cursors)
{
    QKVTffXNode items = reference(&file, "Items");
    // itemCursor() resolves the reference itself. For a list it counts the child names of an item,
    // not the six items.
    const QKVTffNameCursor names = QKVTffXNode::itemCursor(&items);
    EXPECT_EQ(names.reference, &items);
    EXPECT_EQ(names.count, 4u); // Number, Label, Detail, Points
    EXPECT_EQ(names.current, 0);
    EXPECT_TRUE(names.name.isEmpty());

    QKVTffXNode header = reference(&file, "Header");
    EXPECT_EQ(QKVTffXNode::itemCursor(&header).count, 2u);
    const QKVTffChildCursor children = QKVTffXNode::childCursor(&header);
    EXPECT_EQ(children.count, 2u);
    EXPECT_EQ(children.current, 0);
    EXPECT_EQ(children.child.owner(), nullptr);

    QKVTffXNode nothing = reference(&file, "Nothing");
    // A path that leads nowhere and a null reference give the same empty cursor. Its current is
    // -1, which tells it from a cursor standing on its first entry at 0.
    for (QKVTffXNode *ref : {&nothing, static_cast<QKVTffXNode *>(nullptr)}) {
        EXPECT_EQ(QKVTffXNode::itemCursor(ref).count, 0u);
        EXPECT_EQ(QKVTffXNode::itemCursor(ref).current, -1);
        EXPECT_EQ(QKVTffXNode::childCursor(ref).current, -1);
    }
}
