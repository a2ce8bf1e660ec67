// List node: the current-item protocol (store the old item, load the new one) and the defaults of
// the list's own operations.
#include "ff/qkvtfflist.h"

#include "framework/qkvtapplication.h"
#include "ff/qkvtffvalue.h"

// Presents a sequence through one set of child nodes that hold a single item at a time. selectItem
// drives this: it stores the loaded item, has loadItem fill the children, then moves the index.
// The node path contains that index, so each move also drops the cached path. Range edits and
// createItem only report an error unless a subclass overrides them.
QKVTffList::QKVTffList(QKVTffNode *parent, const char *name, int access)
    : QKVTffNode(parent, name, access)
{
}

QKVTffList::~QKVTffList() = default;

bool QKVTffList::hasCurrentItem()
{
    return loaded_ && current_ != noItem;
}

QList<QByteArray> &QKVTffList::itemChildNames()
{
    return itemChildNames_;
}

void QKVTffList::setCount(uint32_t count)
{
    // The current item is dropped without being stored, so values still pending in the children
    // must be stored before this call.
    if (current_ != noItem) {
        current_ = noItem;
        invalidateNodePath();
    }
    count_ = count;
}

bool QKVTffList::loadItem(uint32_t)
{
    return false;
}

void QKVTffList::removeRange(uint32_t first, uint32_t last)
{
    QKVTApplication::message(tr("[ERROR] Don't know how to remove range %1 - %2 from node \"%3\".")
                                 .arg(first)
                                 .arg(last)
                                 .arg(QString::fromLatin1(nodePath(this).constData())),
                             true);
}

void QKVTffList::copyRange(QKVTClipboard *, uint32_t first, uint32_t last)
{
    QKVTApplication::message(tr("[ERROR] Don't know how to copy range %1 - %2 of node \"%3\".")
                                 .arg(first)
                                 .arg(last)
                                 .arg(QString::fromLatin1(nodePath(this).constData())),
                             true);
}

void QKVTffList::createItem()
{
    QKVTApplication::message(tr("[ERROR] Don't know how to create \"%1\" list item from scratch.")
                                 .arg(QString::fromLatin1(nodePath(this).constData())),
                             true);
}

bool QKVTffList::selectItem(uint32_t index)
{
    if (index == noItem) {
        // Must precede setCount, which clears the index that store() needs to write the item back.
        if (loaded_)
            store();
        setCount(count_);
        resetLoadedState();
        invalidateNodePath();
        return hasCurrentItem();
    }
    // Selecting the loaded item again does not reload it, which keeps pending values in its
    // children.
    if (index == current_ && loaded_)
        return hasCurrentItem();
    if (index < count_) {
        if (loaded_)
            store();
        if (loadItem(index)) {
            current_ = index;
            loaded_ = true;
            invalidateNodePath();
            return hasCurrentItem();
        }
    }
    // With a count of 3, index 3 ends here, as does a failed load: no item is current and the
    // result is false.
    selectItem(noItem);
    return hasCurrentItem();
}

void QKVTffList::load()
{
    selectItem(current_);
}

void QKVTffList::store()
{
    if (current_ != noItem && current_ < count_ && loaded_)
        storeItem();
}

void QKVTffList::computeNodePath()
{
    QKVTffNode::computeNodePath();
    // With item 4 current, "#4" is appended; otherwise the path names the list itself.
    if (hasCurrentItem())
        cachedPath_ += '#' + QByteArray::number(current_);
}

QString QKVTffList::itemText(uint32_t index, const char *path)
{
    // Reading a text moves the selection: this item stays current afterwards.
    if (!selectItem(index))
        return QString();
    if (auto *value = qobject_cast<QKVTffValue *>(resolveNodePath(path, 0)))
        return value->text();
    return QString();
}
