// The framework's clipboard of node items: parallel lists of item names and item bytes, copyable so
// that glyph undo states can keep clipboards by value in standard containers.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QKVTClipboard : public QObject
{
    Q_OBJECT

public:
    QKVTClipboard();
    // QObject itself is not copyable; a copy is a new parentless object with the same items and name.
    QKVTClipboard(const QKVTClipboard &other);
    QKVTClipboard &operator=(const QKVTClipboard &other);
    ~QKVTClipboard() override;

    void clear();
    // Takes back an item just appended, without touching the items that were there before.
    void removeLastItem();
    // data may be null (size zero bytes); an index at or past the end, -1 included, appends.
    void setItem(const void *data, int size, const char *name, unsigned index);
    void item(char **data, int *size, unsigned index);
    void lastItem(char **data, int *size);
    const char *itemName(unsigned index) const;
    const char *lastItemName() const;

signals:
    void clipboardChanged();

private:
    QList<QByteArray> itemNames;
    QList<QByteArray> itemData;
};
