// Tree dump: the whole tree against a golden text, long lists cut to their ends with a comment, the
// lists left deselected, and the note that dumpToFile appends.
#include "ff/qkvtfflist.h"

#include "tests/ff/test_tree.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Dumps a node into a string with no attribute name or value, the plain form that most of these
// tests compare.
QString dump_of(QKVTffNode *node, unsigned maxItems)
{
    QString text;
    QTextStream stream(&text);
    node->dump(&stream, maxItems, nullptr, nullptr);
    stream.flush();
    return text;
}

// The dump of item `item`'s point list showing the given points, with the comment after the first
// `head` of them when points were left out.
QString points_dump(int item, const std::vector<int> &shown, size_t head, int leftOut, int count)
{
    // Builds the expected text from the rule in make_test_data that point p of item i has the
    // value 1000 * i + p. With item 8, points 0 to 3 and 5 to 8, and head 4, the comment comes
    // just before point 5, whose value is 8005, and says 1 out of 9.
    QString text;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (i == head && leftOut > 0)
            text += QStringLiteral("<!-- ...\n.\n.\n.\n... left out %1 out of %2 <Points> nodes ...\n.\n.\n.\n ...-->\n")
                        .arg(leftOut)
                        .arg(count);
        text += QStringLiteral("  <Points index=\"%1\">\n   <X>%2</X>\n  </Points>\n")
                    .arg(shown[i])
                    .arg(1000 * item + shown[i]);
    }
    return text;
}

} // namespace

// One item gives the smallest tree that has each kind of node: its width is 0 and its only point
// is 0. The label holds < and & to pin down that the dump writes them as they are. The indent
// grows by one space per level.
TEST(TreeDump, WholeTreeFromTheRoot)
{
    TestData data = make_test_data(1);
    data.items[0].label = QStringLiteral("a<b&c");
    TestFile file(data);
    EXPECT_EQ(dump_of(&file, 8), QStringLiteral("<?xml version=\"1.0\">\n"
                                                "<KVTFFL>\n"
                                                " <Name>demo</Name>\n"
                                                " <Header>\n"
                                                "  <Count>1</Count>\n"
                                                "  <Tag>'abcd'</Tag>\n"
                                                " </Header>\n"
                                                " <Items index=\"0\">\n"
                                                "  <Number>100</Number>\n"
                                                "  <Label>a<b&c</Label>\n"
                                                "  <Detail>\n"
                                                "   <Width>0</Width>\n"
                                                "  </Detail>\n"
                                                "  <Points index=\"0\">\n"
                                                "   <X>0</X>\n"
                                                "  </Points>\n"
                                                " </Items>\n"
                                                "</KVTFFL>\n"));
}

// Header lies one level below the root, so its dump starts with one space and has no XML line. The
// attribute appears only when it has a value: the second call passes a name with a null value and
// gets a plain tag.
TEST(TreeDump, ANodeBelowTheRootUsesItsOwnNameAndAnAttribute)
{
    TestData data = make_test_data(1);
    TestFile file(data);
    QKVTffNode *header = file.resolveNodePath("Header", 3);
    ASSERT_NE(header, nullptr);
    QString text;
    QTextStream stream(&text);
    header->dump(&stream, 8, "id", "7");
    header->dump(&stream, 8, "id", nullptr);
    stream.flush();
    EXPECT_EQ(text, QStringLiteral(" <Header id=\"7\">\n  <Count>1</Count>\n  <Tag>'abcd'</Tag>\n </Header>\n"
                                   " <Header>\n  <Count>1</Count>\n  <Tag>'abcd'</Tag>\n </Header>\n"));
}

TEST(TreeDump, LongListsAreCutToTheirEnds)
{
    // Ten points cut to the first four and the last four; points 4 and 5 are the two left out.
    const QString golden = QStringLiteral("  <Points index=\"0\">\n   <X>9000</X>\n  </Points>\n"
                                          "  <Points index=\"1\">\n   <X>9001</X>\n  </Points>\n"
                                          "  <Points index=\"2\">\n   <X>9002</X>\n  </Points>\n"
                                          "  <Points index=\"3\">\n   <X>9003</X>\n  </Points>\n"
                                          "<!-- ...\n.\n.\n.\n"
                                          "... left out 2 out of 10 <Points> nodes ..."
                                          "\n.\n.\n.\n ...-->\n"
                                          "  <Points index=\"6\">\n   <X>9006</X>\n  </Points>\n"
                                          "  <Points index=\"7\">\n   <X>9007</X>\n  </Points>\n"
                                          "  <Points index=\"8\">\n   <X>9008</X>\n  </Points>\n"
                                          "  <Points index=\"9\">\n   <X>9009</X>\n  </Points>\n");
    struct Case {
        int item; // item i has i + 1 points
        unsigned maxItems;
        QString expected;
    };
    // A list longer than the limit keeps four items at each end. Limits of 3 and 0 cut no deeper
    // than 8 does, and 9 gives the same text as 8. Ten points under a limit of 10 are written
    // whole, nine under a limit of 8 lose only point 4, and three are never cut.
    const Case cases[] = {
        {9, 8, golden},
        {9, 3, golden},
        {9, 0, golden},
        {9, 9, golden},
        {9, 10, points_dump(9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 0, 10)},
        {8, 8, points_dump(8, {0, 1, 2, 3, 5, 6, 7, 8}, 4, 1, 9)},
        {2, 8, points_dump(2, {0, 1, 2}, 0, 0, 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " / " << c.maxItems);
        // Each case gets a tree of its own, because the dump changes the selection of the list.
        TestData data = make_test_data(10);
        TestFile file(data);
        // Selects the item and then its point 1, which exists even in the shortest case, item 2
        // with three points. The temporary byte array lives until the end of the full expression,
        // so the pointer stays valid during the call.
        auto *points = qobject_cast<QKVTffList *>(
            file.resolveNodePath(QStringLiteral("Items#%1/Points#1").arg(c.item).toLatin1().constData(), 3));
        ASSERT_NE(points, nullptr);
        // Without a selected point here, the checks after the dump would pass even if the dump
        // deselected nothing.
        ASSERT_TRUE(points->hasCurrentItem());
        EXPECT_EQ(dump_of(points, c.maxItems), c.expected);
        EXPECT_FALSE(points->hasCurrentItem());
        EXPECT_EQ(points->currentIndex(), QKVTffList::noItem);
    }
}

// With no items there is not even an opening tag. QString compares null and empty as equal, so the
// check holds for either.
TEST(TreeDump, AnEmptyListWritesNothing)
{
    TestData data = make_test_data(0);
    TestFile file(data);
    auto *items = qobject_cast<QKVTffList *>(file.resolveNodePath("Items", 3));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(dump_of(items, 8), QString());
    EXPECT_FALSE(items->hasCurrentItem());
}

TEST(TreeDump, DumpToFileAppendsItsNote)
{
    TestData data = make_test_data(1);
    TestFile file(data);
    QKVTffNode *header = file.resolveNodePath("Header", 3);
    ASSERT_NE(header, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // dumpToFile takes a char pointer, so the name is encoded for the file system first.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("dump.txt")));
    // Two calls show that the second appends to the file rather than replacing it. The note ends
    // without a line break, so the two run together.
    header->dumpToFile(path.constData());
    header->dumpToFile(path.constData());
    QFile written(QString::fromLocal8Bit(path));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("[NOTE] Don't know how to dump node \"/Header\"."
                                            "[NOTE] Don't know how to dump node \"/Header\"."));

    // A file that cannot be opened is passed over in silence.
    const QByteArray unreachable = QFile::encodeName(dir.filePath(QStringLiteral("missing/dump.txt")));
    // The directory in this path does not exist, and the check below also shows that the call does
    // not create the file. A null path is ignored in the same way.
    header->dumpToFile(unreachable.constData());
    header->dumpToFile(nullptr);
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(unreachable)));
}
