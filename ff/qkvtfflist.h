// List node: a sequence of like items shown one at a time through the item child nodes; making an
// item current writes the old item back into the data and fills the child nodes from the new one.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

#include "ff/qkvtffnode.h"

class QKVTffList : public QKVTffNode
{
    Q_OBJECT

public:
    // The current index when no item is current.
    static constexpr uint32_t noItem = 0xFFFFFFFFu;

    QKVTffList(QKVTffNode *parent, const char *name, int access);
    ~QKVTffList() override;

    bool canRemove(QKVTClipboard *clipboard, QKVTffNodeSelection *selection) override;
    bool canCopy(QKVTClipboard *clipboard, QKVTffNodeSelection *selection) override;
    bool canPaste(QKVTClipboard *clipboard, QKVTffNodeSelection *selection) override;
    void remove(QKVTffNodeSelection *selection, int hint, bool notify) override;
    void copy(QKVTClipboard *clipboard, QKVTffNodeSelection *selection) override;
    void dump(QTextStream *stream, unsigned maxItems, const char *attributeName, const char *attributeValue) override;
    void load() override;
    void store() override;
    void computeNodePath() override;
    void growNode(QKVTffNodeSelection *selection) override;

    virtual bool hasCurrentItem();
    virtual QList<QByteArray> &itemChildNames();
    const QList<QByteArray> &itemChildNames() const { return itemChildNames_; }
    virtual void setCount(uint32_t count);
    virtual bool loadItem(uint32_t index);
    virtual void storeItem() {}
    virtual void removeRange(uint32_t first, uint32_t last);
    virtual void copyRange(QKVTClipboard *clipboard, uint32_t first, uint32_t last);
    virtual void createItem();

    // Edits of a list whose items are a nested array: the array that `accessor` reaches as child `index`
    // of `owner`. None of them changes the item count; the subclass updates it afterwards.
    void createInitialArrayItem(void *owner, int index, arr_accessor accessor);
    void copyArrayRange(QKVTClipboard *clipboard, uint32_t first, uint32_t last, void *owner, int index,
                        arr_accessor accessor);
    void removeArrayRange(uint32_t first, uint32_t last, void *owner, int index, arr_accessor accessor);
    // Mode 3 sorts, above 3 also drops duplicates; every mode above 0 brings the item count up to date.
    void reorderArray(int mode, void *owner, int index, arr_accessor accessor);

    bool selectItem(uint32_t index);
    QString itemText(uint32_t index, const char *path);
    uint32_t itemCount() const { return count_; }
    uint32_t currentIndex() const { return current_; }

private:
    QList<QByteArray> itemChildNames_;
    uint32_t count_ = 0;
    uint32_t current_ = noItem;
};
