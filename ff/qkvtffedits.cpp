// Edit operations of nodes and lists: routing an edit along its selection's path to the node it names,
// the checks that allow it, writing pending values back, the edit hooks and the change announcement.
#include "ff/qkvtffnode.h"

#include "framework/qkvtclipboard.h"
#include "ff/qkvtfffile.h"
#include "ff/qkvtfflist.h"
#include "ff/qkvtffnodeselection.h"

#include <QPointer>

namespace {

bool aims_somewhere(const QKVTffNodeSelection *selection)
{
    return selection != nullptr && !selection->nodePath.isEmpty();
}

// A range edit on a list needs a path, a range and the list's own path ignoring its current item.
bool aims_at_range_of(QKVTffList *list, const QKVTffNodeSelection *selection)
{
    return aims_somewhere(selection) && selection->hasRange() &&
           QKVTff::samePathIgnoringLastIndex(selection->nodePath.constData(), QKVTff::nodePath(list).constData());
}

// The range tests of a list: a path, a range, and a first range that starts inside the list.
bool starts_inside(const QKVTffList *list, const QKVTffNodeSelection *selection)
{
    return aims_somewhere(selection) && selection->hasRange() && selection->firstLower() < list->itemCount();
}

} // namespace

bool QKVTffNode::editRunsHere(const QKVTffNodeSelection *selection, bool (*samePath)(const char *, const char *),
                              const std::function<void(QKVTffNode *)> &forwardTo)
{
    if (!aims_somewhere(selection))
        return false;
    const QByteArray &path = selection->nodePath;
    if (samePath(path.constData(), nodePath(this).constData()))
        return true;
    QKVTffNode *found = resolveNodePath(path.constData(), 3);
    if (found == nullptr)
        return false;
    // Resolving may lead back here (a shared item node, or a relative path naming this node). It is
    // handed on only when the path now names this node, so the edit never chases itself.
    if (found != this || samePath(path.constData(), nodePath(this).constData())) {
        forwardTo(found);
        return false;
    }
    return true;
}

void QKVTffNode::announceEdit(int hint, bool notify)
{
    afterEdit(hint);
    if (notify && hint > 0)
        notifyChange(nodePath(this).constData());
}

void QKVTffNode::remove(QKVTffNodeSelection *selection, int hint, bool notify)
{
    if (!editRunsHere(selection, &QKVTff::samePathIgnoringLastIndex,
                      [&](QKVTffNode *target) { target->remove(selection, hint, notify); }))
        return;
    QKVTffNode *parent = parentNode();
    if (parent == nullptr)
        return;
    if (parent->isLoaded())
        parent->store();
    parent->removeChild(nodePath(this).constData(), hint, notify);
}

void QKVTffNode::copy(QKVTClipboard *clipboard, QKVTffNodeSelection *selection)
{
    if (clipboard == nullptr || !editRunsHere(selection, &QKVTff::samePathIgnoringLastIndex,
                                              [&](QKVTffNode *target) { target->copy(clipboard, selection); }))
        return;
    if (!canCopy(clipboard, selection))
        return;
    if (loaded_)
        store();
    copyNode(clipboard);
}

void QKVTffNode::paste(QKVTClipboard *clipboard, QKVTffNodeSelection *selection, int hint, bool notify)
{
    if (clipboard == nullptr ||
        !editRunsHere(selection, &QKVTff::samePathIgnoringIndices,
                      [&](QKVTffNode *target) { target->paste(clipboard, selection, hint, notify); }))
        return;
    if (!canPaste(clipboard, selection))
        return;
    if (selection->hasRange() && canRemove(clipboard, selection)) {
        // The selected range is replaced; a node class whose removal takes this node away ends here.
        QPointer<QKVTffNode> self(this);
        remove(selection, 0, false);
        if (self == nullptr)
            return;
    } else if (loaded_) {
        store();
    }
    pasteNode(clipboard, selection);
    announceEdit(hint, notify);
}

void QKVTffNode::grow(QKVTffNodeSelection *selection, int hint, bool notify)
{
    if (!editRunsHere(selection, &QKVTff::samePathIgnoringLastIndex,
                      [&](QKVTffNode *target) { target->grow(selection, hint, notify); }))
        return;
    if (!canGrow(selection))
        return;
    if (loaded_)
        store();
    growNode(selection);
    announceEdit(hint, notify);
}

void QKVTffNode::refresh(QKVTffNodeSelection *selection, int hint, bool notify)
{
    if (!editRunsHere(selection, &QKVTff::samePathIgnoringLastIndex,
                      [&](QKVTffNode *target) { target->refresh(selection, hint, notify); }))
        return;
    if (loaded_)
        store();
    announceEdit(hint, notify);
}

void QKVTffNode::editState(QKVTClipboard *clipboard, QKVTffNodeSelection *selection, bool *changed,
                           bool *removable, bool *copyable, bool *pastable, bool *growable)
{
    if (changed != nullptr)
        *changed = file_ != nullptr && file_->changedFlag();
    if (removable != nullptr)
        *removable = canRemove(clipboard, selection);
    if (copyable != nullptr)
        *copyable = canCopy(clipboard, selection);
    if (pastable != nullptr)
        *pastable = canPaste(clipboard, selection);
    if (growable != nullptr)
        *growable = canGrow(selection);
}

bool QKVTffList::canRemove(QKVTClipboard *, QKVTffNodeSelection *selection)
{
    return (capabilities_ & 1) != 0 && (access() & 2) != 0 && starts_inside(this, selection);
}

bool QKVTffList::canCopy(QKVTClipboard *clipboard, QKVTffNodeSelection *selection)
{
    return (capabilities_ & 2) != 0 && clipboard != nullptr && starts_inside(this, selection);
}

bool QKVTffList::canPaste(QKVTClipboard *clipboard, QKVTffNodeSelection *)
{
    if (clipboard == nullptr || clipboard->lastItemName() == nullptr || (access() & 2) == 0)
        return false;
    return QKVTff::samePathIgnoringIndices(nodePath(this).constData(), clipboard->lastItemName());
}

void QKVTffList::remove(QKVTffNodeSelection *selection, int hint, bool notify)
{
    if (!aims_at_range_of(this, selection)) {
        QKVTffNode::remove(selection, hint, notify);
        return;
    }
    if (loaded_)
        store();
    removeRange(selection->firstLower(), selection->firstUpper());
    announceEdit(hint, notify);
}

void QKVTffList::copy(QKVTClipboard *clipboard, QKVTffNodeSelection *selection)
{
    if (!aims_at_range_of(this, selection)) {
        QKVTffNode::copy(clipboard, selection);
        return;
    }
    if (!canCopy(clipboard, selection))
        return;
    if (loaded_)
        store();
    copyRange(clipboard, selection->firstLower(), selection->firstUpper());
}

void QKVTffList::growNode(QKVTffNodeSelection *selection)
{
    // Without a path of its own the selection names this list.
    const QByteArray path = aims_somewhere(selection) ? selection->nodePath : nodePath(this);
    if (aims_somewhere(selection) && selection->hasRange()) {
        // Items are duplicated through a clipboard of their own: the user's clipboard stays as it is.
        QKVTClipboard duplicates;
        const quint32 last = selection->firstUpper();
        copyRange(&duplicates, selection->firstLower(), last);
        if (duplicates.lastItemName() != nullptr) {
            // After the last index there is no room: the copies then go to the end.
            const quint32 after = last == QKVTffNodeSelection::noIndex ? last : last + 1;
            QKVTffNodeSelection at(path.constData(), after, after);
            pasteNode(&duplicates, &at);
        }
        duplicates.clear();
        return;
    }
    if (itemCount() > 0) {
        QKVTffNodeSelection first(path.constData(), 0, 0);
        growNode(&first);
        return;
    }
    createItem();
}
