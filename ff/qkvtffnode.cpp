// Node base class: construction and destruction within the named tree, the update protocol, loading,
// storing, access, change notification, node paths and the path resolver.
#include "ff/qkvtffnode.h"

#include "framework/qkvtapplication.h"
#include "framework/qkvtclipboard.h"
#include "ff/kvtnode.h"
#include "ff/qkvtfffile.h"
#include "ff/qkvtfflist.h"
#include "ff/qkvtffvalue.h"

#include <climits>
#include <cstring>

namespace {

// Paths come from callers and files; one byte under a round kilobyte keeps them in fixed buffers.
constexpr size_t max_path_length = 1023;

// Reads the item index after a "#": an optional sign and decimal digits, the rest ignored. A text
// without digits reads as -1; anything outside 0..INT_MAX is refused as -1 too.
int64_t read_item_index(const QByteArray &text)
{
    // Worked values: "12" gives 12, "+7" gives 7, "3x" gives 3, and "x" or an empty text gives -1.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-')) {
        negative = text.at(i) == '-';
        ++i;
    }
    int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text.at(i) >= '0' && text.at(i) <= '9'; ++i) {
        digits = true;
        value = value * 10 + (text.at(i) - '0');
        // Checked after each digit, so value never grows beyond ten times INT_MAX plus nine and
        // the 64-bit sum cannot overflow, however many digits follow.
        if (value > INT_MAX)
            return -1;
    }
    if (!digits)
        return -1;
    // "-3" comes back as -3 rather than -1; the resolver refuses every index below zero, so both
    // end the same way. "-0" is item 0.
    return negative ? -value : value;
}

// Reads up to the first zero byte, because the pointer overload takes a C text. An empty array
// gives an empty string.
QString latin1_path(const QByteArray &path)
{
    return QString::fromLatin1(path.constData());
}

} // namespace

// Counters shared by all nodes and changed without a lock. The created count only rises in the
// constructor, while the alive count falls again in the destructor and the maximum keeps its
// highest value.
int32_t QKVTffNode::createdCount = 0;
int32_t QKVTffNode::aliveCount = 0;
int32_t QKVTffNode::maxAliveCount = 0;
int32_t QKVTffNode::resolveCount = 0;

// The QObject parent stays null on purpose: nodes are deleted through the records, and Qt
// ownership beside that would delete them twice. The file node is inherited from the parent, so a
// root starts without one.
QKVTffNode::QKVTffNode(QKVTffNode *parent, const char *name, int access)
    : QObject(nullptr), parent_(parent), accessMode_(access)
{
    file_ = parent != nullptr ? parent->file_ : nullptr;
    registerChild(name);
    ++createdCount;
    ++aliveCount;
    if (aliveCount > maxAliveCount)
        maxAliveCount = aliveCount;
}

QKVTffNode::~QKVTffNode()
{
    // The children must go while this node still has its record, since they are reached only
    // through it. After disposeNode the record is already detached and this finds nothing to
    // delete.
    QKVTffNode::unload();
    if (record_ != nullptr) {
        kvtnode *parentRecord = record_->parentRecord();
        // Cut the record's link before the record itself is touched, so that it never points to a
        // half-destroyed node.
        record_->setNode(nullptr);
        if (parentRecord == nullptr) {
            rootRecord_.reset();
        } else if (!parentRecord->insideUpdate()) {
            // The parent's record hands back ownership of the child record, which is then
            // destroyed here together with its name.
            std::unique_ptr<kvtnode> own = parentRecord->removeChild(record_);
            own.reset();
        }
        // Inside the parent's update the record stays, without a node, for the parent's finishUpdate.
        record_ = nullptr;
    }
    --aliveCount;
}

void QKVTffNode::registerChild(const char *name)
{
    // A root owns its record itself and needs no name. That record is created without a node,
    // unlike a child's record, which points back to its node.
    if (parent_ == nullptr) {
        rootRecord_ = std::make_unique<kvtnode>(nullptr);
        record_ = rootRecord_.get();
        return;
    }
    // A child without a name, or under a parent without a record, has no record: nothing could find it.
    if (name == nullptr || parent_->record_ == nullptr)
        return;
    auto record = std::make_unique<kvtnode>(this);
    // The raw pointer is taken before the move: from then on the parent's record owns the child
    // record, and this node only refers to it.
    record_ = record.get();
    // During an update of the parent the child has to be registered with that update, so that
    // finishUpdate does not count it among the dropped ones. Outside an update it is simply added.
    if (parent_->record_->insideUpdate())
        parent_->record_->updateChild(QByteArray(name), std::move(record));
    else
        parent_->record_->addChild(QByteArray(name), std::move(record));
}

QByteArray QKVTffNode::nodeName() const
{
    return record_ != nullptr ? record_->name() : QByteArray();
}

QKVTffNode *QKVTffNode::parentNode()
{
    return parent_;
}

QList<QKVTffNode *> QKVTffNode::childNodes(int flags)
{
    QList<QKVTffNode *> nodes;
    // Flag 1 alone loads but returns an empty list; 3 loads and then lists, because load() sets
    // loaded_. Flag 4 lists the present children even if the node is not loaded.
    if ((flags & 1) != 0 && !loaded_)
        load();
    const bool list = (flags & 4) != 0 || ((flags & 2) != 0 && loaded_);
    if (!list || record_ == nullptr)
        return nodes;
    for (kvtnode *child : record_->orderedChildren()) {
        // A record can outlive its node, for instance after disposeNode, so records without a node
        // are skipped.
        if (child->node() != nullptr)
            nodes.append(child->node());
    }
    return nodes;
}

QKVTffFile *QKVTffNode::fileNode()
{
    return file_;
}

int QKVTffNode::fileFormat()
{
    // A node outside any file tree has no format.
    return file_ != nullptr ? file_->fileFormat() : 0;
}

int QKVTffNode::access()
{
    // A node's own mode can only narrow what the parent grants: mode 3 under a parent with access
    // 1 gives 3 & 1 = 1, read only. Mode 0 takes the parent's answer unchanged, and a root with
    // mode 0 grants nothing.
    if (accessMode_ != 0)
        return parent_ != nullptr ? (accessMode_ & parent_->access()) : accessMode_;
    return parent_ != nullptr ? parent_->access() : 0;
}

bool QKVTffNode::canRemove(QKVTClipboard *, QKVTffNodeSelection *)
{
    // Two conditions: capability bit 1 for removal, and the write bit of the effective access,
    // which takes the ancestors into account.
    return (capabilities_ & 1) != 0 && (access() & 2) != 0;
}

bool QKVTffNode::canCopy(QKVTClipboard *clipboard, QKVTffNodeSelection *)
{
    // Copying changes nothing in the tree, so it needs capability bit 2 and a clipboard but no
    // write access.
    return (capabilities_ & 2) != 0 && clipboard != nullptr;
}

bool QKVTffNode::canPaste(QKVTClipboard *, QKVTffNodeSelection *)
{
    return false;
}

bool QKVTffNode::canGrow(QKVTffNodeSelection *)
{
    return (capabilities_ & 4) != 0 && (access() & 2) != 0;
}

void QKVTffNode::load()
{
    // Children are to be registered between these two calls. The base registers none, so its load
    // amounts to an empty update that marks the node as loaded.
    prepareUpdate();
    finishUpdate();
}

void QKVTffNode::store()
{
    // Flag 2 keeps storing from loading anything: an unloaded node lists no children, and unloaded
    // children are passed over. The base writes nothing itself.
    for (QKVTffNode *child : childNodes(2)) {
        if (child->loaded_)
            child->store();
    }
}

void QKVTffNode::unload()
{
    // The child nodes go in every case, so that no record keeps a deleted node.
    deleteChildNodes(record_);
    if (record_ != nullptr) {
        // An update still open must not be started again, so it is only reported. Otherwise an
        // update in which no child is registered is run over the record, whose child nodes are
        // gone by now.
        if (record_->insideUpdate()) {
            record_->complain(" : update not finished.");
        } else {
            record_->prepareUpdate();
            record_->finishUpdate(true);
        }
    }
    loaded_ = false;
}

void QKVTffNode::deleteChildNodes(kvtnode *record)
{
    if (record == nullptr)
        return;
    // disposeNode deletes nodes but leaves the records in place, so the set of children does not
    // change while it is walked.
    for (kvtnode *child : record->orderedChildren())
        disposeNode(child);
}

void QKVTffNode::disposeNode(kvtnode *record)
{
    if (record == nullptr)
        return;
    // Depth first: the nodes below go before the node they refer to as parent.
    deleteChildNodes(record);
    QKVTffNode *node = record->node();
    if (node != nullptr) {
        // Both directions are cut before the delete. With record_ null the destructor skips its
        // record handling, so it neither removes the record from the parent's record nor destroys
        // it; the caller's update decides about it later.
        record->setNode(nullptr);
        node->record_ = nullptr;
        delete node;
    }
}

// Marks the loaded part of the subtree as unloaded without deleting a node, so pointers to the
// nodes stay good and the next load can reuse them.
void QKVTffNode::resetLoadedState()
{
    if (!loaded_)
        return;
    if (record_ != nullptr) {
        for (kvtnode *child : record_->orderedChildren()) {
            if (QKVTffNode *node = child->node()) {
                // The path must be invalidated first: invalidateNodePath descends through
                // childNodes(2), which lists nothing once resetLoadedState has cleared the child's
                // loaded flag.
                node->invalidateNodePath();
                node->resetLoadedState();
            }
        }
    }
    loaded_ = false;
}

void QKVTffNode::prepareUpdate()
{
    if (record_ != nullptr)
        record_->prepareUpdate();
}

namespace {

QKVTffValue *existing_value(kvtnode *record, const char *name)
{
    if (record == nullptr || name == nullptr)
        return nullptr;
    kvtnode *child = record->child(QByteArray(name));
    // Gives null when the name is unknown, when its record has no node, and when the node is not a
    // value.
    return child != nullptr ? qobject_cast<QKVTffValue *>(child->node()) : nullptr;
}

} // namespace

// A new value belongs to this node's record; without a record or a name nothing could own it.
QKVTffValue *QKVTffNode::addStringValue(const char *name, const QString &text, int access)
{
    if (record_ == nullptr || name == nullptr)
        return nullptr;
    // A name that already has a value keeps its node, so pointers held by views survive a reload.
    // updateChild then registers the node with the running update, or it would be disposed of at
    // the end.
    if (QKVTffValue *value = existing_value(record_, name)) {
        value->assignText(text);
        updateChild(value);
        return value;
    }
    return new QKVTffValue(this, text, name, access);
}

QKVTffValue *QKVTffNode::addFixedStringValue(const char *name, int length, const char *data, int access)
{
    if (record_ == nullptr || name == nullptr)
        return nullptr;
    if (QKVTffValue *value = existing_value(record_, name)) {
        value->setType(TypeFixedString);
        value->assignFixedString(data, length);
        // The reused node may have held an integer shown in hexadecimal before, so the mode is
        // reset along with the type.
        value->setHexMode(false);
        value->setAccessMode(access);
        updateChild(value);
        return value;
    }
    return new QKVTffValue(this, length, data, name, access);
}

QKVTffValue *QKVTffNode::addIntegerValue(const char *name, int type, int value, bool hex, int access)
{
    if (record_ == nullptr || name == nullptr)
        return nullptr;
    if (QKVTffValue *node = existing_value(record_, name)) {
        node->setType(type);
        node->assignInteger(value);
        node->setHexMode(hex);
        node->setAccessMode(access);
        updateChild(node);
        return node;
    }
    return new QKVTffValue(this, type, value, hex, name, access);
}

QKVTffValue *QKVTffNode::addFloatValue(const char *name, int type, double value, int access)
{
    if (record_ == nullptr || name == nullptr)
        return nullptr;
    if (QKVTffValue *node = existing_value(record_, name)) {
        node->setType(type);
        node->assignFloat(value);
        node->setHexMode(false);
        node->setAccessMode(access);
        updateChild(node);
        return node;
    }
    return new QKVTffValue(this, type, value, name, access);
}

void QKVTffNode::updateChild(QKVTffNode *child)
{
    // Outside an update there is nothing to register with, so the add methods then just change the
    // value in place.
    if (child == nullptr || record_ == nullptr || !record_->insideUpdate() || child->record_ == nullptr)
        return;
    const QByteArray name = child->record_->name();
    // The record is addressed by name, so a child whose name this record does not know is left
    // alone.
    if (record_->child(name) == nullptr)
        return;
    record_->updateExistingChild(name);
}

void QKVTffNode::finishUpdate()
{
    if (record_ != nullptr) {
        if (!record_->insideUpdate()) {
            record_->complain(" : update not prepared.");
            record_->complain(" : obsolete value list request out of update.");
        } else {
            // The nodes of children not registered since prepareUpdate are deleted first, while
            // their records still exist to lead to them; only then is the record's own update
            // finished.
            for (kvtnode *dropped : record_->unregisteredChildren())
                disposeNode(dropped);
        }
        record_->finishUpdate(true);
    }
    loaded_ = true;
}

QKVTffValue *QKVTffNode::childValue(const char *name) const
{
    return existing_value(record_, name);
}

void QKVTffNode::notifyChange(const char *path)
{
    // The flag is set on each node up to the root, so on an ancestor it means a change somewhere
    // in its subtree. The path travels up unchanged.
    changed_ = true;
    if (parent_ != nullptr)
        parent_->notifyChange(path);
}

QKVTffNodeSelection *QKVTffNode::lastChange()
{
    // The change records belong to the file node; a node outside a file tree answers null, which
    // callers must expect.
    return file_ != nullptr ? file_->lastChange() : nullptr;
}

QKVTffNodeSelection *QKVTffNode::auxChangeA()
{
    return file_ != nullptr ? file_->auxChangeA() : nullptr;
}

QKVTffNodeSelection *QKVTffNode::auxChangeB()
{
    return file_ != nullptr ? file_->auxChangeB() : nullptr;
}

void QKVTffNode::computeNodePath()
{
    if (parent_ == nullptr) {
        cachedPath_ = "/";
        return;
    }
    // Asking for the parent's path through nodePath fills the cache of each ancestor on the way.
    // The root's "/" already ends in a slash, so "a" below it becomes "/a" and "b" below that
    // "/a/b".
    QByteArray path = QKVTff::nodePath(parent_);
    if (path != "/")
        path += '/';
    path += nodeName();
    cachedPath_ = path;
}

void QKVTffNode::invalidateNodePath()
{
    // Cleared before descending, so a slot on a child's signal that asks for its path has it
    // rebuilt from this node instead of from the stale text.
    pathValid_ = false;
    for (QKVTffNode *child : childNodes(2))
        child->invalidateNodePath();
    emit nodePathChanged();
}

// Walks the path component by component from this node and returns null as soon as one fails.
// Resolving has side effects: it loads nodes on the way and changes the selected item of lists it
// passes or ends on.
QKVTffNode *QKVTffNode::resolveNodePath(const char *path, int flags)
{
    ++resolveCount;
    if (path == nullptr || *path == '\0')
        return this;
    // An absolute path is handed to the file node without its leading slashes, so "/" alone
    // arrives there as an empty path.
    if (*path == '/') {
        if (file_ == nullptr)
            return nullptr;
        // Every leading "/" names the root again; taken in one step, so no run of them recurses.
        while (*path == '/')
            ++path;
        return file_->resolveNodePath(path, flags);
    }
    if (std::strlen(path) > max_path_length) {
        QKVTApplication::message(tr("[ERROR] Node path overflow with \"%1\".").arg(QString::fromLatin1(path)),
                                 true);
        return nullptr;
    }
    // Children are looked up in the record, which loading fills, so the start node has to be
    // loaded first.
    if (!loaded_)
        load();

    QByteArray work(path);
    // One closing slash is dropped, so "a/" ends on component "a" and not on an empty one.
    if (work.size() > 1 && work.endsWith('/'))
        work.chop(1);
    const QList<QByteArray> components = work.split('/');

    QKVTffNode *current = this;
    for (qsizetype i = 0; i < components.size() && current != nullptr; ++i) {
        const QByteArray &component = components.at(i);
        // "b#3" splits into the name "b" and the index text "3". A bare "#3" has an empty name and
        // selects item 3 of the current node itself.
        const qsizetype hash = component.indexOf('#');
        const bool indexGiven = hash >= 0;
        const QByteArray name = indexGiven ? component.left(hash) : component;
        const bool more = i + 1 < components.size();

        if (name.isEmpty() || name == ".") {
            // stays
        } else if (name == "..") {
            // Above the root there is no parent; current becomes null, which ends the loop and
            // fails the path.
            current = current->parentNode();
        } else {
            kvtnode *child = current->record_ != nullptr ? current->record_->child(name) : nullptr;
            current = child != nullptr ? child->node() : nullptr;
        }

        if (current != nullptr && indexGiven) {
            auto *list = qobject_cast<QKVTffList *>(current);
            if (list == nullptr) {
                QKVTApplication::message(
                    tr("[WARNING] Element index given for none list node \"%1\".").arg(latin1_path(name)), true);
                current = nullptr;
            } else {
                const int64_t index = read_item_index(component.mid(hash + 1));
                // A list that refuses the item fails the whole path, so that later components are
                // not looked up in another item.
                if (index < 0 || !list->selectItem(static_cast<uint32_t>(index)))
                    current = nullptr;
            }
        } else if (auto *list = qobject_cast<QKVTffList *>(current)) {
            if (more) {
                // Without an index, the components below a list refer to the item selected
                // earlier, so one must exist. Only ".." needs none, as it leaves the list again.
                if (components.at(i + 1) != ".." && !list->hasCurrentItem()) {
                    QKVTApplication::message(
                        tr("[WARNING] No index given for unloaded intermediate list node \"%1\".")
                            .arg(latin1_path(name)),
                        true);
                    current = nullptr;
                }
            } else {
                // A path ending on a list without an index means the list as a whole, so its item
                // selection is cleared.
                list->selectItem(QKVTffList::noItem);
            }
        }

        // Only nodes with further components to look up are loaded; the node returned may still be
        // unloaded.
        if (more && current != nullptr && !current->loaded_)
            current->load();
    }
    return current;
}

void QKVTffNode::removeChild(const char *childPath, int, bool)
{
    // The base class only reports the request; a node type that supports it has to override this
    // method. The same holds for copying, pasting and growing below.
    QKVTApplication::message(
        tr("[ERROR] Don't know how to remove child node \"%1\".").arg(QString::fromLatin1(childPath)), true);
}

void QKVTffNode::copyNode(QKVTClipboard *)
{
    QKVTApplication::message(tr("[ERROR] Don't know how to copy node \"%1\".").arg(latin1_path(nodePath(this))),
                             true);
}

void QKVTffNode::pasteNode(QKVTClipboard *clipboard, QKVTffNodeSelection *)
{
    // Without a clipboard the name is null, which turns into an empty string in the message.
    const char *itemName = clipboard != nullptr ? clipboard->lastItemName() : nullptr;
    QKVTApplication::message(tr("[ERROR] Don't know how to paste \"%1\" to node \"%2\".")
                                 .arg(QString::fromLatin1(itemName), latin1_path(nodePath(this))),
                             true);
}

void QKVTffNode::growNode(QKVTffNodeSelection *)
{
    QKVTApplication::message(tr("[ERROR] Don't know how to grow node \"%1\".").arg(latin1_path(nodePath(this))),
                             true);
}
