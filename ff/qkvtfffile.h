// File node: the root of the tree that presents one open file, with the file's path, format code,
// changed state and change records, and the signals that announce changes.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "ff/qkvtffnode.h"
#include "ff/qkvtffnodeselection.h"

class QKVTffFile : public QKVTffNode
{
    Q_OBJECT

public:
    QKVTffFile(const QString &path, int access);
    ~QKVTffFile() override;

    int fileFormat() override;
    int access() override;
    void notifyChange(const char *path) override;
    QKVTffNodeSelection *lastChange() override;
    QKVTffNodeSelection *auxChangeA() override;
    QKVTffNodeSelection *auxChangeB() override;

    virtual int close();
    virtual int changeFilePath(const QString &path);
    virtual void setFilePath(const QString &path);

    // Makes the record describe one change: the path and, unless first or last is -1, [min, max].
    static void recordChange(std::unique_ptr<QKVTffNodeSelection> &record, const char *path, quint32 first,
                             quint32 last);

    void setChangedFlag();
    void clearChangedFlag();
    bool changedFlag() const { return fileChanged_; }
    const QString &absolutePath() const { return absolutePath_; }
    const QByteArray &encodedPath() const { return encodedPath_; }

signals:
    void formatChanged(const char *path);
    void formatChanged();
    void changedFlagChanged();
    void filePathChanged();

protected:
    void setFileFormat(int format) { format_ = format; }

    QString absolutePath_;
    QByteArray encodedPath_;
    int format_ = 0;
    bool fileChanged_ = false;
    std::unique_ptr<QKVTffNodeSelection> lastChange_;
    // Handed out by auxChangeA and auxChangeB; what they record is up to the subclass.
    std::unique_ptr<QKVTffNodeSelection> auxChangeA_;
    std::unique_ptr<QKVTffNodeSelection> auxChangeB_;
};
