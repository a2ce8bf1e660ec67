// Node dictionary: the fall-back texts without a dictionary, the base dictionary's plain answers once
// one is installed, and the display name built from application, file, path and description.
#include "ff/qkvtffnodedictionary.h"

#include "tests/ff/test_tree.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Installs a dictionary and an application name for one test and puts the old ones back.
class NodeDictionary : public ::testing::Test
{
protected:
    // Six items make "Items#5" the last valid index. The application name is saved before it is
    // replaced, because display names start with it and it is shared by the whole process.
    NodeDictionary() : data(make_test_data(6)), file(data, 3, QStringLiteral("c:/data/x.dat"))
    {
        savedName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("App"));
    }
    ~NodeDictionary() override
    {
        // The pointer is shared state and may refer to a dictionary local to the test body, which
        // is gone by now. It is therefore cleared and not deleted.
        QKVTff::dictionary = nullptr;
        QCoreApplication::setApplicationName(savedName);
    }

    QString savedName;
    // Declared before `file`, which is built from it: members are initialised in this order and
    // destroyed in reverse.
    TestData data;
    TestFile file;
};

} // namespace

TEST_F(NodeDictionary, FallBacksWithoutADictionary)
{
    // The texts below depend on there being no dictionary, so one left by another test must stop
    // this one here.
    ASSERT_EQ(QKVTff::dictionary, nullptr);
    QKVTffNode *x = file.resolveNodePath("Items#5/Points#3/X", 3);
    ASSERT_NE(x, nullptr);
    const QString empty = QStringLiteral("node dictionary is empty");
    // Without a dictionary a node's name is its whole path; with the base dictionary below it is
    // just the last name.
    EXPECT_EQ(QKVTff::nodeName(x), QStringLiteral("/Items#5/Points#3/X"));
    EXPECT_EQ(QKVTff::nodeName(nullptr), QStringLiteral("void"));
    EXPECT_EQ(QKVTff::pathDescription(QStringLiteral("/a")), empty);
    EXPECT_EQ(QKVTff::nodeDescription(x), empty);
    EXPECT_EQ(QKVTff::nodeDescription(nullptr), empty);
    EXPECT_EQ(QKVTff::infoText(x), empty);
    EXPECT_EQ(QKVTff::className(x), QStringLiteral("QKVTffValue"));
    EXPECT_EQ(QKVTff::className(nullptr), QStringLiteral("void"));

    QKVTffNode *points = file.resolveNodePath("Items#5/Points#3", 3);
    // The file contributes its name without the folder, and the path loses its last index: "#3"
    // goes while "#5" stays.
    EXPECT_EQ(QKVTff::nodeDisplayName(points), QStringLiteral("App - x.dat/Items#5/Points - node dictionary is empty"));
    // A null node drops both file and path, leaving application and description.
    EXPECT_EQ(QKVTff::nodeDisplayName(nullptr), QStringLiteral("App - node dictionary is empty"));

    // These two nodes belong to no file, so the path follows the application name directly.
    QKVTffNode root(nullptr, nullptr, 3);
    QKVTffNode child(&root, "Q", 0);
    EXPECT_EQ(QKVTff::nodeDisplayName(&child), QStringLiteral("App/Q - node dictionary is empty"));
}

TEST_F(NodeDictionary, TheBaseDictionaryGivesThePlainAnswers)
{
    QKVTffNodeDictionary dictionary;
    QKVTff::dictionary = &dictionary;
    QKVTffNode *label = file.resolveNodePath("Items#2/Label", 3);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(QKVTff::nodeName(label), QStringLiteral("Label"));
    // The file is the root and has no name, which gives an empty text; "void" is kept for null.
    EXPECT_EQ(QKVTff::nodeName(&file), QString());
    EXPECT_EQ(QKVTff::nodeName(nullptr), QStringLiteral("void"));
    EXPECT_EQ(QKVTff::pathDescription(QStringLiteral("/a#1")), QStringLiteral("/a#1"));
    EXPECT_EQ(QKVTff::nodeDescription(label), QStringLiteral("/Items#2/Label"));
    EXPECT_EQ(QKVTff::nodeDescription(nullptr), QStringLiteral("node is empty"));
    EXPECT_EQ(QKVTff::infoText(label), QStringLiteral("no further information"));
    EXPECT_EQ(QKVTff::infoText(nullptr), QStringLiteral("node is empty"));
    EXPECT_EQ(QKVTff::className(&dictionary), QStringLiteral("QKVTffNodeDictionary"));
    EXPECT_EQ(QKVTff::className(nullptr), QStringLiteral("void"));
    // The base dictionary describes a node by its path, so the path appears twice.
    EXPECT_EQ(QKVTff::nodeDisplayName(label), QStringLiteral("App - x.dat/Items#2/Label - /Items#2/Label"));
    // The lookup by class name returns an untyped pointer, so it must already be the address of
    // the QKVTff part, as the cast computes it.
    EXPECT_EQ(dictionary.qt_metacast("QKVTff"), static_cast<QKVTff *>(&dictionary));
}
