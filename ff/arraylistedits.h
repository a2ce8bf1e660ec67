// Edits of list nodes whose data are nested arrays: the first item, range copies into the node
// clipboard, range removal, pasting clipboard items and reordering. List nodes forward to these.
#pragma once

#include "ff/kvtselection.h"
#include "ff/nestedarray.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QKVTClipboard;

namespace kvtarraylist {

// `nodePath` is the node path of the list (or, for pasting, of the node), current item index included:
// clipboard items are named with it, messages name it without that last index.
void createInitialArrayItem(const QByteArray &nodePath, void *owner, int index, arr_accessor accessor);
void copyArrayRange(QKVTClipboard *clipboard, quint32 first, quint32 last, const QByteArray &nodePath,
                    void *owner, int index, arr_accessor accessor);
void removeArrayRange(quint32 first, quint32 last, const QByteArray &nodePath, void *owner, int index,
                      arr_accessor accessor);
void pasteArrayItems(QKVTClipboard *clipboard, const kvtselection<quint32> &selection,
                     const QByteArray &nodePath, void *owner, int index, arr_accessor accessor);
// Mode 3 sorts, above 3 also drops duplicates; every mode above 0 hands the array's count to setCount.
void reorderArray(int mode, void *owner, int index, arr_accessor accessor,
                  const std::function<void(quint32)> &setCount);

} // namespace kvtarraylist
