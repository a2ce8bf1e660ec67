// Node clipboard: items are appended or replaced by unsigned index, read back through writable pointers
// into the clipboard's own (unshared) copy.
#include "framework/qkvtclipboard.h"

#include <QSignalBlocker>

QKVTClipboard::QKVTClipboard()
    : QObject(nullptr)
{
}

QKVTClipboard::QKVTClipboard(const QKVTClipboard &other)
    : QObject(nullptr), itemNames(other.itemNames), itemData(other.itemData)
{
    setObjectName(other.objectName());
}

QKVTClipboard &QKVTClipboard::operator=(const QKVTClipboard &other)
{
    if (this != &other) {
        itemNames = other.itemNames;
        itemData = other.itemData;
        // Copies are silent: containers assign undo states while they rearrange themselves.
        const QSignalBlocker blocker(this);
        setObjectName(other.objectName());
    }
    return *this;
}

QKVTClipboard::~QKVTClipboard()
{
    clear();
}

void QKVTClipboard::clear()
{
    itemNames.clear();
    itemData.clear();
    emit clipboardChanged();
}

void QKVTClipboard::removeLastItem()
{
    if (itemData.isEmpty())
        return;
    itemData.removeLast();
    itemNames.removeLast();
    emit clipboardChanged();
}

void QKVTClipboard::setItem(const void *data, int size, const char *name, unsigned index)
{
    QByteArray bytes;
    if (size >= 1) {
        if (data != nullptr)
            bytes = QByteArray(static_cast<const char *>(data), size);
        else
            bytes = QByteArray(size, '\0');
    } else {
        // A negative size must not reach QByteArray, which would read up to a zero byte instead.
        bytes = QByteArray("");
    }
    const QByteArray itemName = name != nullptr ? QByteArray(name) : QByteArray("");

    if (index < static_cast<unsigned>(itemData.size())) {
        itemData[index] = bytes;
        itemNames[index] = itemName;
    } else {
        itemData.append(bytes);
        itemNames.append(itemName);
    }
    emit clipboardChanged();
}

void QKVTClipboard::item(char **data, int *size, unsigned index)
{
    if (data != nullptr)
        *data = nullptr;
    if (size != nullptr)
        *size = 0;
    if (index >= static_cast<unsigned>(itemData.size()))
        return;
    // Non-const access detaches both the list and the byte array, so writes stay in this clipboard.
    QByteArray &bytes = itemData[index];
    if (data != nullptr)
        *data = bytes.data();
    if (size != nullptr)
        *size = static_cast<int>(bytes.size());
}

void QKVTClipboard::lastItem(char **data, int *size)
{
    if (data != nullptr)
        *data = nullptr;
    if (size != nullptr)
        *size = 0;
    if (!itemData.isEmpty())
        item(data, size, static_cast<unsigned>(itemData.size() - 1));
}

const char *QKVTClipboard::itemName(unsigned index) const
{
    if (index >= static_cast<unsigned>(itemNames.size()))
        return nullptr;
    return itemNames.at(index).constData();
}

const char *QKVTClipboard::lastItemName() const
{
    if (itemNames.isEmpty())
        return nullptr;
    return itemName(static_cast<unsigned>(itemNames.size() - 1));
}
