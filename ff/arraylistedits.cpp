// Nested-array list edits: each reports a failed array operation through the message service, in the
// translation context of the node class it belongs to, and leaves the list's item count to the caller.
#include "ff/qkvtfflist.h"

#include "framework/qkvtapplication.h"
#include "framework/qkvtclipboard.h"
#include "ff/qkvtffnodeselection.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <limits>

namespace {

// Node names are Latin-1 text and may hold anything, "%1" included, so every message fills all its
// placeholders in one arg call: a name is never read as format text.
QString latin1_path(const QByteArray &path)
{
    return QString::fromLatin1(path.constData());
}

// Items first..last, both included; a range over every 32-bit index still names at most that many.
quint32 range_length(quint32 first, quint32 last)
{
    const quint64 n = static_cast<quint64>(last) - first + 1;
    return static_cast<quint32>(std::min<quint64>(n, std::numeric_limits<quint32>::max()));
}

void report_range_failure(const char *text, quint32 first, quint32 last, const QByteArray &listPath, int status)
{
    QKVTApplication::message(QCoreApplication::translate("QKVTffList", text)
                                 .arg(QString::number(first), QString::number(last), latin1_path(listPath),
                                      QString::number(status)),
                             true);
}

} // namespace

// Messages name the list without its current item; the node's scratch path holds that form.
const QByteArray &QKVTffNode::pathWithoutLastIndex()
{
    scratchPath_ = nodePath(this);
    return QKVTff::stripLastIndex(scratchPath_);
}

void QKVTffList::createInitialArrayItem(void *owner, int index, arr_accessor accessor)
{
    const int status = arr_acc_create_first(owner, index, accessor);
    if (status == arr_ok)
        return;
    QKVTApplication::message(
        tr("[ERROR] Create initial item for list node \"%1\" failed with error code %2.")
            .arg(latin1_path(pathWithoutLastIndex()), QString::number(status)),
        true);
}

void QKVTffList::copyArrayRange(QKVTClipboard *clipboard, uint32_t first, uint32_t last, void *owner, int index,
                                arr_accessor accessor)
{
    if (last < first)
        return;
    static const char *const failure = QT_TRANSLATE_NOOP(
        "QKVTffList", "[ERROR] Copy range %1 - %2 from list node \"%3\" to clipboard failed with error code %4.");
    const quint32 n = range_length(first, last);
    size_t length = 0;
    int status = arr_acc_serialize_range(nullptr, &length, owner, index, accessor, first, n);
    if (status != arr_ok) {
        report_range_failure(failure, first, last, pathWithoutLastIndex(), status);
        return;
    }
    // A clipboard item is sized by an int.
    if (length > static_cast<size_t>(std::numeric_limits<int>::max())) {
        report_range_failure(failure, first, last, pathWithoutLastIndex(), arr_too_small);
        return;
    }
    if (clipboard == nullptr) {
        report_range_failure(failure, first, last, pathWithoutLastIndex(), arr_ok);
        return;
    }
    // The item is named with the list's path as it is, current item included.
    clipboard->setItem(nullptr, static_cast<int>(length), nodePath(this).constData(), static_cast<unsigned>(-1));
    char *data = nullptr;
    int size = 0;
    clipboard->lastItem(&data, &size);
    if (data == nullptr) {
        clipboard->removeLastItem();
        report_range_failure(failure, first, last, pathWithoutLastIndex(), arr_ok);
        return;
    }
    size_t space = static_cast<size_t>(size);
    status = arr_acc_serialize_range(data, &space, owner, index, accessor, first, n);
    if (status != arr_ok) {
        // Only the item appended here goes; what the user copied before stays on the clipboard.
        clipboard->removeLastItem();
        report_range_failure(failure, first, last, pathWithoutLastIndex(), status);
    }
}

void QKVTffList::removeArrayRange(uint32_t first, uint32_t last, void *owner, int index, arr_accessor accessor)
{
    if (last < first)
        return;
    const int status = arr_acc_remove_range(owner, index, accessor, first, range_length(first, last));
    if (status != arr_ok)
        report_range_failure(
            QT_TRANSLATE_NOOP("QKVTffList", "[ERROR] Remove range %1 - %2 from list node \"%3\" failed with error code %4."),
            first, last, pathWithoutLastIndex(), status);
}

void QKVTffNode::pasteArrayItems(QKVTClipboard *clipboard, QKVTffNodeSelection *selection, void *owner, int index,
                                 arr_accessor accessor)
{
    char *data = nullptr;
    int size = 0;
    if (clipboard != nullptr)
        clipboard->lastItem(&data, &size);
    // Without a range the items go to the end; an index past the end appends.
    const quint32 position = selection != nullptr && selection->hasRange() ? selection->firstLower()
                                                                            : std::numeric_limits<quint32>::max();
    size_t length = static_cast<size_t>(std::max(size, 0));
    const int status = arr_acc_insert_serialized(owner, index, accessor, data, &length, position);
    if (status == arr_ok)
        return;
    QKVTApplication::message(tr("[ERROR] Paste clipboard to node \"%1\" failed with error code %2.")
                                 .arg(latin1_path(pathWithoutLastIndex()), QString::number(status)),
                             true);
}

void QKVTffList::reorderArray(int mode, void *owner, int index, arr_accessor accessor)
{
    if (mode <= 0)
        return;
    if (mode == 3)
        arr_acc_sort(owner, index, accessor);
    else if (mode > 3)
        arr_acc_sort_unique(owner, index, accessor);
    setCount(arr_acc_count(owner, index, accessor));
}
