// The test file tree: loads its nodes from a TestData record and writes item values back into it.
#include "tests/ff/test_tree.h"

#include "ff/kvtnode.h"
#include "ff/qkvtffvalue.h"

#include <QString>

namespace {

// Finds a child by name and hands it back only if it is a Node. Null covers both a missing child
// and a child of another class, and the load methods answer null by creating the node.
template <class Node>
Node *child_of(QKVTffNode *parent, const char *name)
{
    // Through the record, which also sees children while an update is open.
    kvtnode *record = parent->nodeRecord() != nullptr ? parent->nodeRecord()->child(name) : nullptr;
    return record != nullptr ? dynamic_cast<Node *>(record->node()) : nullptr;
}

} // namespace

// Derives the values from the index, so a test can tell from a number where it came from: item 2
// gets number 102, label item2, width 20 and the points 2000, 2001 and 2002.
TestData make_test_data(int itemCount)
{
    TestData data;
    for (int i = 0; i < itemCount; ++i) {
        TestItem item;
        item.number = 100 + i;
        item.label = QStringLiteral("item%1").arg(i);
        item.width = 10 * i;
        for (int p = 0; p <= i; ++p)
            item.points.push_back(1000 * i + p);
        data.items.push_back(item);
    }
    return data;
}

TestPoints::TestPoints(QKVTffNode *parent, const char *name, TestData &data)
    : QKVTffList(parent, name, 0), data_(data)
{
    itemChildNames().append("X");
}

// A negative item unbinds the list and gives it a count of zero. An index past the last item
// throws from at().
void TestPoints::bindItem(int item)
{
    item_ = item;
    setCount(item >= 0 ? static_cast<uint32_t>(data_.items.at(static_cast<size_t>(item)).points.size()) : 0);
}

bool TestPoints::loadItem(uint32_t index)
{
    // An unbound list refuses before the log entry and the update, so such an attempt leaves no
    // trace.
    if (item_ < 0)
        return false;
    data_.log.push_back("load Points " + std::to_string(index));
    prepareUpdate();
    addIntegerValue("X", 13, data_.items.at(static_cast<size_t>(item_)).points.at(index), false, 0);
    finishUpdate();
    return true;
}

void TestPoints::storeItem()
{
    data_.log.push_back("store Points " + std::to_string(currentIndex()));
    if (QKVTffValue *x = childValue("X"))
        data_.items.at(static_cast<size_t>(item_)).points.at(currentIndex()) = x->integerValue();
}

TestDetail::TestDetail(QKVTffNode *parent, const char *name, TestData &data)
    : QKVTffStruct(parent, name, 0), data_(data)
{
}

// While no item is bound the update is opened and closed with nothing in it, so Detail has no
// Width.
void TestDetail::load()
{
    prepareUpdate();
    if (item_ >= 0)
        addIntegerValue("Width", 6, data_.items.at(static_cast<size_t>(item_)).width, false, 0);
    finishUpdate();
}

TestItems::TestItems(QKVTffNode *parent, const char *name, TestData &data)
    : QKVTffList(parent, name, 0), data_(data)
{
    itemChildNames() << "Number" << "Label" << "Detail" << "Points";
    setCount(static_cast<uint32_t>(data_.items.size()));
}

bool TestItems::loadItem(uint32_t index)
{
    // An item with a negative number cannot be read; nothing is touched then.
    if (data_.items.at(index).number < 0)
        return false;
    data_.log.push_back("load Items " + std::to_string(index));
    const TestItem &item = data_.items.at(index);
    prepareUpdate();
    addIntegerValue("Number", 10, item.number, false, 0);
    addStringValue("Label", item.label, 0);
    // Detail and Points are created on the first load only; later loads pass the same two nodes to
    // updateChild while the update is open.
    auto *detail = child_of<TestDetail>(this, "Detail");
    if (detail != nullptr)
        updateChild(detail);
    else
        detail = new TestDetail(this, "Detail", data_);
    auto *points = child_of<TestPoints>(this, "Points");
    if (points != nullptr)
        updateChild(points);
    else
        points = new TestPoints(this, "Points", data_);
    finishUpdate();
    // Both children outlive a change of item, so they must be bound again on each load. Otherwise
    // Detail would still read the width of the previous item, and Points its points and count.
    detail->bindItem(static_cast<int>(index));
    detail->resetLoadedState();
    points->bindItem(static_cast<int>(index));
    points->resetLoadedState();
    return true;
}

// Writes back the number, the label and, through Points, its values. The width in Detail is not
// written back.
void TestItems::storeItem()
{
    data_.log.push_back("store Items " + std::to_string(currentIndex()));
    TestItem &item = data_.items.at(currentIndex());
    if (QKVTffValue *number = childValue("Number"))
        item.number = number->integerValue();
    if (QKVTffValue *label = childValue("Label"))
        item.label = label->text();
    if (auto *points = child_of<TestPoints>(this, "Points"))
        points->store();
}

TestHeader::TestHeader(QKVTffNode *parent, const char *name, TestData &data)
    : QKVTffStruct(parent, name, 0), data_(data)
{
}

void TestHeader::load()
{
    prepareUpdate();
    addIntegerValue("Count", 13, static_cast<int>(data_.items.size()), false, 0);
    addFixedStringValue("Tag", 4, "abcd", 0);
    finishUpdate();
}

// Keeps a reference to the data, as the nodes below do, so the record has to outlive the tree.
TestFile::TestFile(TestData &data, int access, const QString &path)
    : QKVTffFile(path, access), data_(data)
{
}

// Logs first, so that its entry precedes those of nodes stored by the call below. That call names
// QKVTffNode and so bypasses a store in QKVTffFile.
void TestFile::store()
{
    data_.log.push_back("store File");
    QKVTffNode::store();
}

TestFile::~TestFile() = default;

void TestFile::load()
{
    prepareUpdate();
    addStringValue("Name", data_.name, 0);
    if (auto *header = child_of<TestHeader>(this, "Header"))
        updateChild(header);
    else
        new TestHeader(this, "Header", data_);
    if (auto *items = child_of<TestItems>(this, "Items"))
        updateChild(items);
    else
        new TestItems(this, "Items", data_);
    finishUpdate();
}
