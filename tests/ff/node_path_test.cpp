// Node paths: the resolver on a small file tree (absolute, relative, "..", "#N", trailing "/", the
// length limit, the two warnings), cached paths and their invalidation, and the static path texts.
#include "ff/qkvtff.h"
#include "ff/qkvtfflist.h"
#include "ff/qkvtffnode.h"

#include "tests/ff/capture.h"
#include "tests/ff/test_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Resolves path texts to nodes in a small file tree and checks the static functions that take path
// texts apart. Resolving changes state: an indexed step makes that item the list's current one,
// and later paths and cached path texts depend on it. Tests therefore build their own data and
// file, and the table tests do so for each case. Warnings and errors go to the output, which
// capture_output collects so that a silent failure can be told from a reported one.
std::string path_of(QKVTffNode *node)
{
    // Null becomes a text of its own, so an unresolved path can stand in the same table column as
    // a resolved one and shows up readably in a failure.
    return node != nullptr ? QKVTff::nodePath(node).toStdString() : std::string("<null>");
}

// Adds the line break that printed messages end with, but leaves an empty text empty, so "no
// message" means no output at all.
std::string message_line(const std::string &text)
{
    return text.empty() ? std::string() : text + "\n";
}

} // namespace

TEST(NodePath, ResolvesPathsOnAFreshTree)
{
    struct Case {
        const char *start;
        std::string path;
        const char *expected;
        std::string message;
    };
    // Indices are read as leading digits with an optional sign: "+1" and "1x" both give 1, while
    // "x" and -1 fail. With three items, 2 is the last valid index. 4294967296 is 0x100000000 and
    // would turn into item 0 if cut to 32 bits, so it must fail. A list without an index may end a
    // path, but cannot be stepped through while no item is current.
    const std::vector<Case> cases = {
        {"/", "", "/", ""},
        {"/", ".", "/", ""},
        {"/", "/", "/", ""},
        {"/", "Header", "/Header", ""},
        {"/", "Header/", "/Header", ""},
        {"/", "Header//Count", "/Header/Count", ""},
        {"/", "Header/./Count", "/Header/Count", ""},
        {"/", "Items#2", "/Items#2", ""},
        {"/", "Items#2/Number", "/Items#2/Number", ""},
        {"/", "Items#+1/Label", "/Items#1/Label", ""},
        {"/", "Items#1x/Label", "/Items#1/Label", ""},
        {"/", "Items#1/Points#1/X", "/Items#1/Points#1/X", ""},
        {"/", "Items#1/Points", "/Items#1/Points", ""},
        {"/", "Items/..", "/", ""},
        {"/", "Items", "/Items", ""},
        {"/", "Items/Number", "<null>",
         "[WARNING] No index given for unloaded intermediate list node \"Items\"."},
        {"/", "Header#2", "<null>", "[WARNING] Element index given for none list node \"Header\"."},
        {"/", "Header#2/Count", "<null>", "[WARNING] Element index given for none list node \"Header\"."},
        {"/", "Items#x", "<null>", ""},
        {"/", "Items#-1", "<null>", ""},
        {"/", "Items#3", "<null>", ""},
        {"/", "Items#99999999999", "<null>", ""},
        {"/", "Items#4294967296", "<null>", ""},
        {"/", "Missing", "<null>", ""},
        {"/", "..", "<null>", ""},
        {"/", ".x", "<null>", ""},
        {"/", "//Header", "/Header", ""},
        {"/", std::string(5000, '/') + "Header", "/Header", ""},
        {"/Header", "Count", "/Header/Count", ""},
        {"/Header", "../Items#0/Label", "/Items#0/Label", ""},
        {"/Header", "/Name", "/Name", ""},
        {"/Header", "/", "/", ""},
        {"/Header", "..", "/", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.substr(0, 60));
        // A new tree per case: an item left current by an earlier "Items#2" would let
        // "Items/Number" succeed.
        TestData data = make_test_data(3);
        TestFile file(data);
        QKVTffNode *start = file.resolveNodePath(c.start, 0);
        ASSERT_NE(start, nullptr);
        QKVTffNode *found = nullptr;
        // Only the call under test is captured; resolving the start node happens before it.
        const Captured captured = capture_output([&] { found = start->resolveNodePath(c.path.c_str(), 3); });
        EXPECT_EQ(path_of(found), c.expected);
        // Also checked when the expected message is empty, so cases such as "Missing" must fail
        // without printing.
        EXPECT_EQ(captured.out, message_line(c.message));
    }
}

TEST(NodePath, LengthLimitIs1023Bytes)
{
    struct Case {
        size_t length;
        bool absolute;
        bool resolved;
    };
    // The leading "/" of an absolute path does not count towards the limit, so 1024 bytes still
    // pass there, while a relative path of 1024 fails.
    const Case cases[] = {{1023, false, true}, {1024, false, false}, {1024, true, true}, {1025, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        TestData data = make_test_data(1);
        TestFile file(data);
        // "Header" followed by "/." up to the length; one more byte when it is odd.
        std::string path = c.absolute ? "/Header" : "Header";
        // "/." steps stay on the same node, so the path can grow to any length and still mean the
        // header. For 1023, "Header" has 6 bytes, 508 steps bring it to 1022, and the closing "/"
        // adds the last one.
        while (path.size() + 2 <= c.length)
            path += "/.";
        if (path.size() < c.length)
            path += "/";
        ASSERT_EQ(path.size(), c.length);
        QKVTffNode *found = nullptr;
        const Captured captured = capture_output([&] { found = file.resolveNodePath(path.c_str(), 0); });
        if (c.resolved) {
            EXPECT_EQ(path_of(found), "/Header");
            EXPECT_EQ(captured.out, "");
        } else {
            // The error quotes the path after its leading "/" has been taken off.
            const std::string shown = c.absolute ? path.substr(1) : path;
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(captured.out, "[ERROR] Node path overflow with \"" + shown + "\".\n");
        }
    }
}

// A list step without an index works once an item is current, and then stands for that item.
TEST(NodePath, AListWithACurrentItemIsAnIntermediateStep)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    // Makes item 2 current; the next path depends on that.
    ASSERT_NE(file.resolveNodePath("Items#2", 3), nullptr);
    EXPECT_EQ(path_of(file.resolveNodePath("Items/Number", 3)), "/Items#2/Number");
    // Ending a path with a list without index stores and deselects it.
    data.log.clear();
    auto *items = qobject_cast<QKVTffList *>(file.resolveNodePath("Items", 3));
    ASSERT_NE(items, nullptr);
    EXPECT_FALSE(items->hasCurrentItem());
    // The log was cleared after item 2 was loaded, so it holds just what deselecting did: one
    // store of that item.
    EXPECT_EQ(data.log, (std::vector<std::string>{"store Items 2"}));
    EXPECT_EQ(path_of(items), "/Items");
}

// The same node objects serve whichever item is current, so a cached path goes out of date when
// the list moves on.
TEST(NodePath, CachedPathsFollowTheCurrentItem)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    QKVTffNode *number = file.resolveNodePath("Items#0/Number", 3);
    ASSERT_NE(number, nullptr);
    // Asks for the path once so that a text with index 0 can be cached before the item changes.
    EXPECT_EQ(path_of(number), "/Items#0/Number");
    // The node must be the very same object; with a new one, the next check would say nothing
    // about the cache.
    ASSERT_EQ(file.resolveNodePath("Items#1/Number", 3), number);
    EXPECT_EQ(path_of(number), "/Items#1/Number");
    EXPECT_EQ(path_of(file.resolveNodePath("Items#1/Points#0", 3)), "/Items#1/Points#0");
}

// Invalidating a node also reaches its descendants, and children signal before their parent.
TEST(NodePath, InvalidationSignalsComeDepthFirst)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    // Resolving down to Width makes sure that Detail and its child exist before the nodes to watch
    // are gathered.
    ASSERT_NE(file.resolveNodePath("Items#1/Detail/Width", 3), nullptr);
    QKVTffNode *items = file.resolveNodePath("Items#1", 3);
    std::vector<std::string> order;
    std::vector<QKVTffNode *> watched = {items};
    for (QKVTffNode *child : items->childNodes(2)) {
        watched.push_back(child);
        for (QKVTffNode *grandchild : child->childNodes(2))
            watched.push_back(grandchild);
    }
    for (QKVTffNode *node : watched) {
        // The path is asked for inside the signal, so this also checks that it can already be
        // rebuilt at that moment. `order` is captured by reference and must outlive the signals.
        QObject::connect(node, &QKVTffNode::nodePathChanged, node,
                         [&order, node] { order.push_back(path_of(node)); });
    }
    items->invalidateNodePath();
    // Width comes before Detail, and the list itself comes last. Comparing the whole vector also
    // rules out a second signal from any watched node.
    EXPECT_EQ(order, (std::vector<std::string>{"/Items#1/Number", "/Items#1/Label", "/Items#1/Detail/Width",
                                               "/Items#1/Detail", "/Items#1/Points", "/Items#1"}));
}

TEST(NodePath, ParentPathAndIndexedPath)
{
    // The flag decides whether the parent keeps its own index; the last component goes either way.
    EXPECT_EQ(QKVTff::parentPath("/a#3/b", false), QByteArray("/a"));
    EXPECT_EQ(QKVTff::parentPath("/a#3/b", true), QByteArray("/a#3"));
    for (bool keep : {false, true}) {
        const QByteArray root = QKVTff::parentPath("/a", keep);
        // The parent of "/a" is the root, given as an empty text that is not null. Null means
        // there is no parent, as for "a" without a slash, so callers must test isNull() and not
        // isEmpty().
        EXPECT_TRUE(root.isEmpty());
        EXPECT_FALSE(root.isNull());
        EXPECT_TRUE(QKVTff::parentPath("a", keep).isNull());
        EXPECT_TRUE(QKVTff::parentPath(nullptr, keep).isNull());
    }
    EXPECT_EQ(QKVTff::indexedPath("/CharacterList", 3, "PointList"), QByteArray("/CharacterList#3/PointList"));
    EXPECT_STREQ(QKVTff::lastPathComponent("/a/b#2"), "b#2");
    EXPECT_STREQ(QKVTff::lastPathComponent("plain"), "plain");
    // Compared as a pointer, because null in has to give null out.
    EXPECT_EQ(QKVTff::lastPathComponent(nullptr), nullptr);
}

TEST(NodePath, PathComparisons)
{
    struct Case {
        const char *a;
        const char *b;
        bool ignoringLast;
        bool ignoringAll;
        bool prefix;
    };
    // isPathPrefix compares characters and not components, so "/a" is a prefix of "/ab". It has a
    // direction: "/a/b#3" is no prefix of the shorter "/a/b". An empty text is a prefix of nothing
    // here, and two nulls are equal without being prefixes.
    const Case cases[] = {
        {"/a/b#3", "/a/b", true, true, false},
        {"/a#1/b", "/a#2/b", false, true, false},
        {"/a#1/b#2", "/a/b", false, true, false},
        {"/a", "/ab", false, false, true},
        {"/a/b", "/a/b", true, true, true},
        {"", "/a", false, false, false},
        {nullptr, nullptr, true, true, false},
        {nullptr, "/a", false, false, false},
        {"/a#1", "/a#1/b", false, false, true},
    };
    for (const Case &c : cases) {
        // A std::string must not be built from a null pointer, so null is spelled out for the
        // trace.
        SCOPED_TRACE(std::string(c.a ? c.a : "null") + " vs " + (c.b ? c.b : "null"));
        EXPECT_EQ(QKVTff::samePathIgnoringLastIndex(c.a, c.b), c.ignoringLast);
        EXPECT_EQ(QKVTff::samePathIgnoringIndices(c.a, c.b), c.ignoringAll);
        EXPECT_EQ(QKVTff::isPathPrefix(c.a, c.b), c.prefix);
    }
    // The longer path comes first here, so this holds only because the reverse order is tried too.
    EXPECT_TRUE(QKVTff::isPathPrefixEitherWay("/ab", "/a"));
    EXPECT_FALSE(QKVTff::isPathPrefixEitherWay("/ab", "/b"));
}

TEST(NodePath, PathIndexByDepth)
{
    struct Case {
        const char *path;
        int depth;
        int expected;
    };
    // Depth 0 and up count components from the end, negative depths from the start, with -1 as the
    // first. The leading "/" makes an empty first component: in "/CharacterList#5/PointList#7", -1
    // is that empty one and gives -1, -2 gives 5 and -3 gives 7, while "a#12" answers 12 at -1. An
    // index that is missing, not a number or too large for 32 bits gives -1 as well.
    const Case cases[] = {
        {"/CharacterList#5/PointList#7", 0, 7},  {"/CharacterList#5/PointList#7", 1, 5},
        {"/CharacterList#5/PointList#7", -2, 5}, {"/CharacterList#5/PointList#7", -3, 7},
        {"/CharacterList#5/PointList#7", -1, -1}, {"/CharacterList#5/PointList#7", 2, -1},
        {"/a#1/b", 0, -1},                        {"/a#", 1, -1},
        {"/a#x", 0, -1},                          {"/a#4294967296", 0, -1},
        {nullptr, 0, -1},                         {"a#12", -1, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path ? c.path : "null") + " " + std::to_string(c.depth));
        EXPECT_EQ(QKVTff::pathIndex(c.path, c.depth), c.expected);
    }
}

TEST(NodePath, StrippingIndices)
{
    // Removing all indices takes each "#" with the digits behind it, so "#x" loses just the "#"
    // and leaves "bx".
    EXPECT_EQ(QKVTff::stripIndices("/a#1/b#x", true), QByteArray("/a/bx"));
    EXPECT_EQ(QKVTff::stripIndices("/a#1/b#2", false), QByteArray("/a#1/b"));
    EXPECT_EQ(QKVTff::stripIndices("/a#1/b", false), QByteArray("/a#1/b"));
    // Only an index at the very end goes: one before a final line break is not at the end.
    EXPECT_EQ(QKVTff::stripIndices("/a#12\n", false), QByteArray("/a#12\n"));
    EXPECT_EQ(QKVTff::stripIndices("/a#12\n", true), QByteArray("/a\n"));

    QByteArray last("/a#1/b#2");
    EXPECT_EQ(QKVTff::stripLastIndex(last), QByteArray("/a#1/b"));
    // Asking again must give the same answer and not go on to the "#1" further forward.
    EXPECT_EQ(QKVTff::stripLastIndex(last), QByteArray("/a#1/b"));

    // The "%s" checks that the path is printed as plain text; used as a format it would make the
    // print read an argument that is not there.
    QByteArray all("/a#1/b#2/c%s");
    const Captured captured = capture_output([&] { stripAllIndices(all); });
    EXPECT_EQ(all, QByteArray("/a/b/c%s"));
    EXPECT_EQ(captured.out, "stripAllIndices(/a#1/b#2/c%s) -> /a/b/c%s\n");
    QByteArray tail("/a#1");
    // Captured just to keep the printed line out of the test's output; the changed argument is
    // what counts.
    capture_output([&] { stripAllIndices(tail); });
    EXPECT_EQ(tail, QByteArray("/a"));
}
