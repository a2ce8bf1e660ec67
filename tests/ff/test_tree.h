// A small file tree for the node model tests: a file node with a name value, a header structure and
// a list of items; each item has a number, a label, a detail structure and a nested list of points.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "ff/qkvtfffile.h"
#include "ff/qkvtfflist.h"
#include "ff/qkvtffstruct.h"

struct TestItem {
    int number = 0;
    QString label;
    int width = 0;
    std::vector<int> points;
};

struct TestData {
    QString name = QStringLiteral("demo");
    std::vector<TestItem> items;
    // What the tree did to the data, in order: "load Items 1", "store Items 0", ...
    std::vector<std::string> log;
};

TestData make_test_data(int itemCount);

class TestPoints : public QKVTffList
{
public:
    TestPoints(QKVTffNode *parent, const char *name, TestData &data);
    bool loadItem(uint32_t index) override;
    void storeItem() override;
    void bindItem(int item);

private:
    TestData &data_;
    int item_ = -1;
};

class TestDetail : public QKVTffStruct
{
public:
    TestDetail(QKVTffNode *parent, const char *name, TestData &data);
    void load() override;
    void bindItem(int item) { item_ = item; }

private:
    TestData &data_;
    int item_ = -1;
};

class TestItems : public QKVTffList
{
public:
    TestItems(QKVTffNode *parent, const char *name, TestData &data);
    bool loadItem(uint32_t index) override;
    void storeItem() override;

private:
    TestData &data_;
};

class TestHeader : public QKVTffStruct
{
public:
    TestHeader(QKVTffNode *parent, const char *name, TestData &data);
    void load() override;

private:
    TestData &data_;
};

class TestFile : public QKVTffFile
{
public:
    explicit TestFile(TestData &data, int access = 3,
                      const QString &path = QStringLiteral("/nonexistent/test.be"));
    ~TestFile() override;
    void load() override;
    void store() override;

private:
    TestData &data_;
};
