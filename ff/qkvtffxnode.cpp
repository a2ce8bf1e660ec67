// Node reference: lazy resolution by path, the checks that keep the cached node honest, the relay of
// the owner's change signals, and the cursor records built from a reference.
#include "ff/qkvtffxnode.h"

#include "ff/qkvtfffile.h"
#include "ff/qkvtfflist.h"
#include "ff/qkvtffnode.h"
#include "ff/qkvtffvalue.h"

QKVTffXNode::QKVTffXNode()
    : QObject(nullptr)
{
}

QKVTffXNode::QKVTffXNode(const QKVTffXNode &other)
    : QObject(nullptr)
{
    assign(other.owner_, other.path_);
}

QKVTffXNode &QKVTffXNode::operator=(const QKVTffXNode &other)
{
    // Assigning a reference with the same owner and path changes nothing here, and the cached node
    // stays.
    assign(other.owner_, other.path_);
    return *this;
}

QKVTffXNode::~QKVTffXNode() = default;

QKVTffNode *QKVTffXNode::owner() const
{
    return owner_;
}

QKVTffNode *QKVTffXNode::node() const
{
    return node_;
}

QKVTffValue *QKVTffXNode::value() const
{
    return value_;
}

QKVTffList *QKVTffXNode::list() const
{
    return list_;
}

QKVTffNode *QKVTffXNode::parentOfNode() const
{
    return parentOfNode_;
}

const QKVTffXNode &QKVTffXNode::defaultReference()
{
    static const QKVTffXNode empty;
    return empty;
}

// Cuts no connections, so invalidate has to disconnect before it calls this; afterwards the
// pointers needed for that are gone. Owner and path stay, which lets resolve find the node again.
void QKVTffXNode::clearCache()
{
    parentOfNode_ = nullptr;
    node_ = nullptr;
    value_ = nullptr;
    list_ = nullptr;
    recheck_ = false;
}

void QKVTffXNode::connectOwner()
{
    if (owner_ == nullptr)
        return;
    connect(owner_, &QObject::destroyed, this, &QKVTffXNode::dropOwner);
    // Only a file node announces changes; other owners are followed without them.
    if (auto *file = qobject_cast<QKVTffFile *>(owner_)) {
        // Signal is connected to signal, so both forms of the file's announcement reach the
        // holders of this reference without a slot in between.
        connect(file, qOverload<const char *>(&QKVTffFile::formatChanged), this,
                qOverload<const char *>(&QKVTffXNode::formatChanged));
        connect(file, qOverload<>(&QKVTffFile::formatChanged), this, qOverload<>(&QKVTffXNode::formatChanged));
    }
}

void QKVTffXNode::assign(QKVTffNode *owner, const QByteArray &path)
{
    if (owner != owner_) {
        // Must run while owner_ is still the old one: invalidate compares the cached nodes with
        // owner_ to decide which connections to leave alone.
        invalidate();
        if (owner_ != nullptr)
            disconnect(owner_, nullptr, this, nullptr);
        owner_ = owner;
        path_ = path;
        connectOwner();
        return;
    }
    // With the same owner a new path costs just the cache; the owner's connections are still right
    // and are not made a second time.
    if (path != path_) {
        invalidate();
        path_ = path;
    }
}

void QKVTffXNode::attach(QKVTffNode *node)
{
    // A node attached before keeps no connection here, or its destruction would clear the new cache.
    invalidate();
    node_ = node;
    // The casts give null for a node of another kind, so value() and list() also tell callers what
    // sort of node was found.
    value_ = qobject_cast<QKVTffValue *>(node);
    list_ = qobject_cast<QKVTffList *>(node);
    recheck_ = false;
    // The owner is already connected through connectOwner, and invalidate would not remove a
    // second set of connections to it.
    if (node == nullptr || node == owner_)
        return;
    connect(node, &QObject::destroyed, this, &QKVTffXNode::invalidate);
    QKVTffNode *parent = node->parentNode();
    parentOfNode_ = parent;
    // A changed path of the parent does not drop the node at once; checkpath marks it and the next
    // resolve compares paths.
    if (parent != nullptr && parent != owner_)
        connect(parent, &QKVTffNode::nodePathChanged, this, &QKVTffXNode::checkpath);
}

// Returns the cached node where it still fits, otherwise looks the path up from the owner. Null
// comes back without an owner, with an empty path and no cached node, or when the lookup finds
// nothing.
QKVTffNode *QKVTffXNode::resolve()
{
    if (owner_ == nullptr) {
        clearCache();
        return nullptr;
    }
    if (node_ != nullptr && recheck_) {
        // A marked node is kept if its present path, stripped like path_, still equals path_;
        // otherwise it is forgotten and looked up anew below.
        QByteArray current = QKVTff::nodePath(node_);
        if (QKVTff::stripLastIndex(current) != path_)
            invalidate();
    }
    if (node_ != nullptr)
        return node_;
    if (path_.isEmpty())
        return nullptr;
    QKVTffNode *found = owner_->resolveNodePath(path_.constData(), 3);
    // Runs for a null result as well, which leaves the cache empty and the next call free to
    // search again.
    attach(found);
    return found;
}

void QKVTffXNode::checkpath()
{
    recheck_ = true;
}

void QKVTffXNode::invalidate()
{
    // The owner's connections carry the change signals and its destruction; they stay.
    if (node_ != nullptr && node_ != owner_)
        disconnect(node_, nullptr, this, nullptr);
    if (parentOfNode_ != nullptr && parentOfNode_ != owner_)
        disconnect(parentOfNode_, nullptr, this, nullptr);
    clearCache();
}

void QKVTffXNode::dropOwner()
{
    invalidate();
    // During the owner's destroyed() signal the guarded pointer already reads null and there is
    // nothing to cut; a direct call still finds a live owner whose signals must stop.
    if (owner_ != nullptr)
        disconnect(owner_, nullptr, this, nullptr);
    owner_ = nullptr;
    path_.clear();
    // Emitted last, so that receivers find the reference already without owner, path and cached
    // node.
    emit droppedOwner();
}

namespace {

unsigned child_count(QKVTffNode *node)
{
    if (node == nullptr)
        return 0;
    // Children are counted after loading, so asking for a cursor can itself cause a node to load.
    if (!node->isLoaded())
        node->load();
    return static_cast<unsigned>(node->childNodes(4).size());
}

QKVTffNode *resolve_if_needed(QKVTffXNode *reference)
{
    if (reference->node() == nullptr || reference->needsRecheck())
        return reference->resolve();
    return reference->node();
}

} // namespace

QKVTffNameCursor QKVTffXNode::itemCursor(QKVTffXNode *reference)
{
    QKVTffNameCursor cursor;
    cursor.reference = reference;
    if (reference == nullptr)
        return cursor;
    // Needed before list(), which reads the cache and would be null for a reference not yet
    // resolved.
    resolve_if_needed(reference);
    if (QKVTffList *list = reference->list())
        cursor.count = static_cast<unsigned>(list->itemChildNames().size());
    else
        cursor.count = child_count(resolve_if_needed(reference));
    // A cursor over 5 entries starts at 0, an empty one at -1, the same as for a null reference.
    cursor.current = cursor.count != 0 ? 0 : -1;
    return cursor;
}

// Counts child nodes even for a list, where itemCursor counts item names. The cursor keeps the
// bare pointer, so the reference has to outlive it.
QKVTffChildCursor QKVTffXNode::childCursor(QKVTffXNode *reference)
{
    QKVTffChildCursor cursor;
    cursor.reference = reference;
    if (reference == nullptr)
        return cursor;
    cursor.count = child_count(resolve_if_needed(reference));
    cursor.current = cursor.count != 0 ? 0 : -1;
    return cursor;
}
