// Named tree and update protocol: complaint lines, reuse of children across updates, listing order,
// access, notification, counters, unloading and the cases that used to leave dangling records.
#include "ff/kvtnode.h"
#include "ff/qkvtffnode.h"
#include "ff/qkvtffnodeselection.h"
#include "ff/qkvtffstruct.h"
#include "ff/qkvtffvalue.h"

#include "framework/qkvtclipboard.h"

#include "tests/ff/capture.h"
#include "tests/ff/test_tree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A node whose load registers one integer value per name, in the given order.
class ValuesNode : public QKVTffStruct
{
public:
    ValuesNode(QKVTffNode *parent, const char *name)
        : QKVTffStruct(parent, name, 0)
    {
    }
    // Follows the update protocol: prepareUpdate() opens the update, each add registers a child,
    // and finishUpdate() drops the children that were not registered. A name left out of names
    // therefore loses its node on the next load.
    void load() override
    {
        prepareUpdate();
        for (const std::string &name : names)
            addIntegerValue(name.c_str(), 13, ++serial, false, 0);
        finishUpdate();
    }
    // Set by the tests before load(). The order matters, since it becomes the listing order.
    std::vector<std::string> names;
    // Runs on across loads, so a child's value tells which load wrote it: three names get 1 to 3,
    // and the next load starts at 4.
    int serial = 0;
};

// Keeps the order of the list, so comparing the result checks the listing order as well as the
// names.
std::vector<std::string> names_of(const QList<QKVTffNode *> &nodes)
{
    std::vector<std::string> names;
    for (QKVTffNode *node : nodes)
        names.push_back(node->nodeName().toStdString());
    return names;
}

// The texts bring their own leading blank. With an empty name it follows the blank of the prefix,
// which gives the two blanks seen for a root.
std::string error_lines(const std::string &name, std::initializer_list<const char *> texts)
{
    std::string lines;
    for (const char *text : texts)
        lines += "[kvtnode error] " + name + text + "\n";
    return lines;
}

} // namespace

TEST(NodeTree, ProtocolMisuseWritesItsComplaintLines)
{
    struct Case {
        const char *what;
        std::function<void(QKVTffNode &root, QKVTffNode &child)> action;
        std::string expected;
        // The child's loaded flag after the action; finishUpdate() sets it even when no update was
        // open.
        bool childLoaded;
    };
    const std::vector<Case> cases = {
        {"finish without prepare on a root (empty name, two blanks)",
         [](QKVTffNode &root, QKVTffNode &) { root.finishUpdate(); },
         error_lines("", {" : update not prepared.", " : obsolete value list request out of update.",
                          " : update not prepared.", " : finish update request out of update."}),
         false},
        {"finish without prepare on a named child also sets the loaded flag",
         [](QKVTffNode &, QKVTffNode &child) { child.finishUpdate(); },
         error_lines("s", {" : update not prepared.", " : obsolete value list request out of update.",
                           " : update not prepared.", " : finish update request out of update."}),
         true},
        {"prepare twice",
         [](QKVTffNode &, QKVTffNode &child) {
             child.prepareUpdate();
             // The second call complains but leaves the update open, so the finish that follows
             // adds no line of its own.
             child.prepareUpdate();
             child.finishUpdate();
         },
         error_lines("s", {" : update not finished.", " : prepare update request within update."}), true},
        {"keeping a child outside an update is silent",
         [](QKVTffNode &root, QKVTffNode &child) { root.updateChild(&child); }, "", false},
        {"unload inside an update",
         [](QKVTffNode &, QKVTffNode &child) {
             child.prepareUpdate();
             // Refused with a single complaint. The update is still open afterwards, otherwise
             // finishUpdate() would report that none was prepared.
             child.unload();
             child.finishUpdate();
         },
         error_lines("s", {" : update not finished."}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // New nodes for each case, so an open update or a loaded flag cannot leak into the next
        // one. The child is declared second and is destroyed before its parent.
        QKVTffNode root(nullptr, nullptr, 3);
        QKVTffNode child(&root, "s", 0);
        // Just the action is captured; anything written while the two nodes are destroyed is not
        // compared.
        const Captured captured = capture_output([&] { c.action(root, child); });
        EXPECT_EQ(captured.err, c.expected);
        EXPECT_EQ(child.isLoaded(), c.childLoaded);
    }
}

TEST(NodeTree, DestroyingANodeInsideItsOwnUpdateClosesIt)
{
    QKVTffNode root(nullptr, nullptr, 3);
    // Allocated with new because the test deletes it itself, in the middle of an update.
    auto *node = new ValuesNode(&root, "s");
    node->names = {"a"};
    node->load();
    const Captured captured = capture_output([&] {
        node->prepareUpdate();
        delete node;
    });
    EXPECT_EQ(captured.err, error_lines("s", {" : update not finished.", " : update not finished.",
                                              " : destructor called within update."}));
    // The parent has forgotten the node too. Flag 4 lists the children present without loading the
    // root.
    EXPECT_TRUE(root.childNodes(4).isEmpty());
}

TEST(NodeTree, ReloadKeepsChildObjectsAndTheirRegistrationOrder)
{
    QKVTffNode root(nullptr, nullptr, 3);
    ValuesNode node(&root, "values");
    node.names = {"c", "a", "b"};
    node.load();
    ASSERT_EQ(names_of(node.childNodes(2)), (std::vector<std::string>{"c", "a", "b"}));
    QKVTffValue *c = node.childValue("c");
    QKVTffValue *b = node.childValue("b");
    // Taken after the first load, so the later comparison counts just what the second load creates
    // and deletes.
    const int aliveBefore = QKVTffNode::aliveCount;

    // The second load registers b with 4 and c with 5, and a is dropped for not being registered.
    // One node fewer is alive and none was created, which shows that b and c were reused.
    node.names = {"b", "c"};
    node.load();
    EXPECT_EQ(names_of(node.childNodes(2)), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(node.childValue("c"), c);
    EXPECT_EQ(node.childValue("b"), b);
    EXPECT_EQ(node.childValue("a"), nullptr);
    EXPECT_EQ(QKVTffNode::aliveCount, aliveBefore - 1);
    // Refreshed in place: the serial numbers of the second load.
    EXPECT_EQ(b->integerValue(), 4);
    EXPECT_EQ(c->integerValue(), 5);

    // A child added outside an update drops the registration order: name order from then on.
    new QKVTffValue(&node, 13, 0, false, "a0", 0);
    EXPECT_EQ(names_of(node.childNodes(4)), (std::vector<std::string>{"a0", "b", "c"}));

    // An update that registers nothing leaves a loaded node without children.
    node.names.clear();
    // Drops all three children, including the a0 that was added by hand, because none is
    // registered.
    node.load();
    EXPECT_TRUE(node.childNodes(4).isEmpty());
    EXPECT_TRUE(node.isLoaded());
}

TEST(NodeTree, ChildNodesFlags)
{
    struct Case {
        int flags;
        bool loadedAfter;
        // Names in the order expected from childNodes(), compared as a sequence.
        std::vector<std::string> listed;
    };
    // A node with hand-built children (registered outside any update) that its load would drop.
    const Case cases[] = {
        {0, false, {}},
        {2, false, {}},
        {4, false, {"x", "y"}},
        {1, true, {}},
        {3, true, {}},
        {5, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        QKVTffNode root(nullptr, nullptr, 3);
        ValuesNode node(&root, "n");
        // y is created before x, so the listing x, y for flag 4 proves name order and not creation
        // order.
        new QKVTffValue(&node, 13, 1, false, "y", 0);
        new QKVTffValue(&node, 13, 2, false, "x", 0);
        // An odd flag loads the node first. With names empty that load registers nothing, so x and
        // y are deleted and the list is empty. Flags 0 and 2 do not load and list nothing for an
        // unloaded node, while 4 lists the hand-built children anyway.
        EXPECT_EQ(names_of(node.childNodes(c.flags)), c.listed);
        // Has to follow the listing, since childNodes() is what may load the node.
        EXPECT_EQ(node.isLoaded(), c.loadedAfter);
    }
}

TEST(NodeTree, AccessNarrowsWhatTheAncestorsAllow)
{
    struct Case {
        int parentMode;
        int childMode;
        int expected;
    };
    // The modes combine bit by bit: 3 and 1 leave 1, while 2 and 1 share no bit and leave 0. A
    // child mode of 0 sets no limit of its own, so 3 and 0 give 3.
    const Case cases[] = {{0, 0, 0}, {3, 1, 1}, {1, 3, 1}, {3, 0, 3}, {2, 3, 2}, {2, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.parentMode) + " " + std::to_string(c.childMode));
        QKVTffNode root(nullptr, nullptr, c.parentMode);
        QKVTffNode child(&root, "c", c.childMode);
        EXPECT_EQ(child.access(), c.expected);
    }
}

TEST(NodeTree, CanTestsFollowCapabilitiesAndAccess)
{
    QKVTClipboard clipboard;
    QKVTffNode root(nullptr, nullptr, 1);
    // Mode 0 takes over the root's access, so the node is read-only until the root changes.
    QKVTffNode node(&root, "n", 0);
    node.setEditCapabilities(7);
    EXPECT_FALSE(node.canRemove(&clipboard, nullptr)); // read-only
    EXPECT_FALSE(node.canGrow(nullptr));
    EXPECT_TRUE(node.canCopy(&clipboard, nullptr)); // copying does not look at access
    // Copying does need a clipboard to copy to, whereas removing further down succeeds without
    // one.
    EXPECT_FALSE(node.canCopy(nullptr, nullptr));
    EXPECT_FALSE(node.canPaste(&clipboard, nullptr));
    // Changing the root is enough: access is worked out through the parents and follows their
    // current mode.
    root.setAccessMode(3);
    EXPECT_TRUE(node.canRemove(nullptr, nullptr));
    EXPECT_TRUE(node.canGrow(nullptr));
    // Without capabilities the write access of the root no longer helps, and copying, which
    // ignores access, is refused as well.
    node.setEditCapabilities(0);
    EXPECT_FALSE(node.canRemove(nullptr, nullptr));
    EXPECT_FALSE(node.canCopy(&clipboard, nullptr));
}

TEST(NodeTree, CountersCountConstructionsAndLiveNodes)
{
    // The counters are shared by all nodes in the process. They are reset while no node of this
    // test exists, so the numbers below cover just root, a and b.
    QKVTffNode::createdCount = 0;
    QKVTffNode::aliveCount = 0;
    QKVTffNode::maxAliveCount = 0;
    {
        QKVTffNode root(nullptr, nullptr, 3);
        auto *a = new QKVTffNode(&root, "a", 0);
        auto *b = new QKVTffNode(&root, "b", 0);
        delete a;
        delete b;
        // Deleting a and b lowers the live count from 3 to 1. The created count and the maximum
        // stay at 3.
        EXPECT_EQ(QKVTffNode::createdCount, 3);
        EXPECT_EQ(QKVTffNode::aliveCount, 1);
        EXPECT_EQ(QKVTffNode::maxAliveCount, 3);
    }
    // Checked outside the block, after root has been destroyed.
    EXPECT_EQ(QKVTffNode::aliveCount, 0);
}

TEST(NodeTree, DestroyingAChildKeepsTheOrderOfTheOthers)
{
    QKVTffNode root(nullptr, nullptr, 3);
    ValuesNode node(&root, "n");
    node.names = {"c", "a", "b"};
    node.load();
    // A node may be deleted directly, outside an update; it takes its own record out of the
    // parent.
    delete node.childValue("a");
    // Still registration order, since name order would put b first. Removing a child keeps that
    // order, whereas adding one outside an update drops it.
    EXPECT_EQ(names_of(node.childNodes(2)), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(node.nodeRecord()->child("a"), nullptr);
}

TEST(NodeTree, NotifyChangeClimbsToTheFileNodeOnce)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    QKVTffNode *x = file.resolveNodePath("Items#1/Points#0/X", 3);
    ASSERT_NE(x, nullptr);
    QSignalSpy withPath(&file, qOverload<const char *>(&QKVTffFile::formatChanged));
    QSignalSpy plain(&file, qOverload<>(&QKVTffFile::formatChanged));
    QSignalSpy flag(&file, &QKVTffFile::changedFlagChanged);

    // Called on the deepest node. The change passes through Points and Items up to the file, where
    // it is printed and signalled a single time.
    const Captured captured = capture_output([&] { x->notifyChange("/Items#1/Points#0/X"); });
    EXPECT_EQ(captured.out, "*** format has been changed at \"/Items#1/Points#0/X\".\n");
    EXPECT_EQ(withPath.count(), 1);
    EXPECT_EQ(plain.count(), 1);
    EXPECT_EQ(flag.count(), 1);
    EXPECT_TRUE(x->isChanged());
    EXPECT_TRUE(x->parentNode()->isChanged());
    EXPECT_TRUE(file.resolveNodePath("Items", 0)->isChanged());
    EXPECT_TRUE(file.isChanged());
    // The flag spreads upwards only, so a sibling branch stays unchanged.
    EXPECT_FALSE(file.resolveNodePath("Header", 0)->isChanged());
    ASSERT_NE(file.lastChange(), nullptr);
    EXPECT_EQ(file.lastChange()->nodePath, QByteArray("/Items#1/Points#0/X"));
    EXPECT_FALSE(file.lastChange()->hasRange());
    EXPECT_EQ(x->lastChange(), file.lastChange()); // every node answers with its file's record

    // A second change prints again but flips the flag only once.
    const Captured again = capture_output([&] {
        // Blocking stops the file's Qt signals but not the printed line, which gains a suffix
        // saying so.
        file.blockSignals(true);
        x->notifyChange("/Items#1/Points#0/X");
        file.blockSignals(false);
    });
    EXPECT_EQ(again.out, "*** format has been changed at \"/Items#1/Points#0/X\", signals blocked.\n");
    EXPECT_EQ(flag.count(), 1);
}

TEST(NodeTree, NodesOutsideAFileTreeHaveNoFileRecords)
{
    QKVTffNode root(nullptr, nullptr, 3);
    QKVTffNode child(&root, "c", 0);
    // The top of this tree is a plain node, so the climb finds no file. The queries answer with
    // null or 0 instead of failing.
    EXPECT_EQ(child.fileNode(), nullptr);
    EXPECT_EQ(child.lastChange(), nullptr);
    EXPECT_EQ(child.auxChangeA(), nullptr);
    EXPECT_EQ(child.auxChangeB(), nullptr);
    EXPECT_EQ(child.fileFormat(), 0);
}

TEST(NodeTree, UnloadDropsChildrenButKeepsTheNodeRegistered)
{
    TestData data = make_test_data(2);
    TestFile file(data);
    QKVTffNode *header = file.resolveNodePath("Header", 0);
    ASSERT_NE(header, nullptr);
    // Loaded explicitly, so that there are children for unload() to delete.
    header->load();
    ASSERT_EQ(header->childNodes(4).size(), 2);
    header->unload();
    EXPECT_TRUE(header->childNodes(4).isEmpty());
    EXPECT_FALSE(header->isLoaded());
    // The same pointer as before: unload() removes what lies below the node, not the node or its
    // place in the file.
    EXPECT_EQ(file.resolveNodePath("Header", 0), header);
    // Registration order, which name order would turn into Header, Items, Name.
    EXPECT_EQ(names_of(file.childNodes(2)), (std::vector<std::string>{"Name", "Header", "Items"}));
}

TEST(NodeTree, ResetLoadedStateKeepsNodesAndClearsTheirState)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    auto *width = file.resolveNodePath("Items#2/Detail/Width", 3);
    ASSERT_NE(width, nullptr);
    QKVTffNode *items = file.resolveNodePath("Items#2", 3);
    QKVTffNode *detail = width->parentNode();
    ASSERT_TRUE(detail->isLoaded());
    // The pointers are kept to prove that the reset deletes no node, in contrast to unload().
    const QList<QKVTffNode *> before = items->childNodes(4);
    items->resetLoadedState();
    EXPECT_EQ(items->childNodes(4), before);
    EXPECT_FALSE(items->isLoaded());
    // The reset reaches down the subtree: Detail was loaded and is not any more.
    EXPECT_FALSE(detail->isLoaded());
    EXPECT_EQ(width->parentNode(), detail);
    // The next load refills the same nodes.
    items->load();
    EXPECT_EQ(file.resolveNodePath("Items#2/Detail/Width", 3), width);
}

TEST(NodeTree, DestroyingAChildInsideItsParentsUpdateIsSafe)
{
    QKVTffNode root(nullptr, nullptr, 3);
    ValuesNode node(&root, "n");
    node.names = {"a", "b"};
    node.load();

    // Not yet registered in the open update: the parent's finishUpdate drops its record.
    node.prepareUpdate();
    delete node.childValue("a");
    // Registers b in the open update; without this finishUpdate() would drop it together with a.
    node.addIntegerValue("b", 13, 7, false, 0);
    node.finishUpdate();
    EXPECT_EQ(names_of(node.childNodes(2)), (std::vector<std::string>{"b"}));

    // Registered already: the record stays without a node, listed by nobody, replaced on reuse.
    node.prepareUpdate();
    QKVTffValue *b = node.addIntegerValue("b", 13, 8, false, 0);
    // The record was already marked as registered, so finishUpdate() keeps it although its node is
    // gone.
    delete b;
    node.finishUpdate();
    EXPECT_TRUE(node.childNodes(2).isEmpty());
    node.names = {"b"};
    node.load();
    ASSERT_NE(node.childValue("b"), nullptr);
    // The serial stood at 2 after the first load, because the values 7 and 8 were passed in
    // directly. This load makes it 3, so the new b must hold 3.
    EXPECT_EQ(node.childValue("b")->integerValue(), node.serial);
}

TEST(NodeTree, NameClashReplacesTheOldChildWithItsSubtree)
{
    QKVTffNode root(nullptr, nullptr, 3);
    auto *group = new QKVTffStruct(&root, "S", 0);
    new QKVTffValue(group, 13, 5, false, "inner", 0);
    // Counts root, S and inner at this point, besides whatever else is alive.
    const int alive = QKVTffNode::aliveCount;

    // Two nodes go and one comes, which gives the difference of one checked below.
    QKVTffValue *value = root.addIntegerValue("S", 13, 9, false, 0);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(QKVTffNode::aliveCount, alive - 1); // struct and inner gone, value new
    // Looked up through the record: resolving would first load (and so empty) this hand-built root.
    EXPECT_EQ(root.nodeRecord()->child("S")->node(), value);
    EXPECT_EQ(root.childNodes(4).size(), 1);

    // The same for a node constructed under a name in use, inside an update.
    root.prepareUpdate();
    // Constructing a node inside an open update also registers it, so finishUpdate() keeps it
    // without a call to updateChild().
    auto *again = new QKVTffStruct(&root, "S", 0);
    root.finishUpdate();
    EXPECT_EQ(root.nodeRecord()->child("S")->node(), again);
    EXPECT_EQ(root.childNodes(2).size(), 1);
}

TEST(NodeTree, ASecondRegistrationInOneUpdateIsIgnored)
{
    QKVTffNode root(nullptr, nullptr, 3);
    root.prepareUpdate();
    QKVTffValue *first = root.addIntegerValue("a", 13, 1, false, 0);
    // The node of the first call is returned and takes the new value 2. What is ignored is the
    // second registration, so the child is listed once.
    QKVTffValue *second = root.addIntegerValue("a", 13, 2, false, 0);
    root.updateChild(first);
    root.finishUpdate();
    EXPECT_EQ(first, second);
    EXPECT_EQ(root.childNodes(2).size(), 1);
    EXPECT_EQ(first->integerValue(), 2);
}

TEST(NodeTree, AChildWithoutANameHasNoRecord)
{
    QKVTffNode root(nullptr, nullptr, 3);
    QKVTffNode orphan(&root, nullptr, 0);
    // The orphan knows its parent but is not entered under it. Without a record it cannot hold
    // children either, hence the null from addIntegerValue() below.
    EXPECT_EQ(orphan.nodeRecord(), nullptr);
    EXPECT_TRUE(root.childNodes(4).isEmpty());
    EXPECT_EQ(orphan.addIntegerValue("v", 13, 1, false, 0), nullptr);
}

TEST(NodeTree, ChildValueIsNullForOtherKinds)
{
    TestData data = make_test_data(1);
    TestFile file(data);
    file.load();
    EXPECT_NE(file.childValue("Name"), nullptr);
    // A child of another kind and a missing name both give null, so a caller cannot tell them
    // apart by this result.
    EXPECT_EQ(file.childValue("Items"), nullptr);
    EXPECT_EQ(file.childValue("Missing"), nullptr);
}

TEST(NodeTree, StoreWritesLoadedItemsBack)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    // Changes the loaded node; store() then carries number and label of item 1 back into the test
    // data.
    QKVTff::setIntegerAt(&file, "Items#1/Number", 555);
    QKVTff::setTextAt(&file, "Items#1/Label", QStringLiteral("changed"));
    file.store();
    EXPECT_EQ(data.items[1].number, 555);
    EXPECT_EQ(data.items[1].label, QStringLiteral("changed"));
}

TEST(NodeTree, EditHooksOfThePlainNodeOnlyReport)
{
    TestData data = make_test_data(1);
    TestFile file(data);
    QKVTffNode *header = file.resolveNodePath("Header", 3);
    ASSERT_NE(header, nullptr);
    QKVTClipboard clipboard;
    // Gives the paste a source path, which its message has to quote.
    clipboard.setItem("x", 1, "/Items#0", static_cast<unsigned>(-1));
    const Captured captured = capture_output([&] {
        header->removeChild("/Header/Count", 1, true);
        header->copyNode(&clipboard);
        header->pasteNode(&clipboard, nullptr);
        header->growNode(nullptr);
        header->afterEdit(1);
    });
    // Four lines for five calls: afterEdit() prints nothing.
    EXPECT_EQ(captured.out, "[ERROR] Don't know how to remove child node \"/Header/Count\".\n"
                            "[ERROR] Don't know how to copy node \"/Header\".\n"
                            "[ERROR] Don't know how to paste \"/Items#0\" to node \"/Header\".\n"
                            "[ERROR] Don't know how to grow node \"/Header\".\n");
    EXPECT_EQ(header->childNodes(3).size(), 2);
    // The hooks must not report a change either, so the file's flag stays clear.
    EXPECT_FALSE(file.changedFlag());
    EXPECT_EQ(header->reservedHookA(), 0);
    EXPECT_EQ(header->reservedHookB(), 0);
}
