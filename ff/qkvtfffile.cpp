// File node: path, format code and access of the open file, and the announcement of every change that
// climbs up to the root.
#include "ff/qkvtfffile.h"

#include "framework/qkvtapplication.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

QKVTffFile::QKVTffFile(const QString &path, int access)
    : QKVTffNode(nullptr, nullptr, access)
{
    file_ = this;
    QKVTffFile::setFilePath(path);
}

QKVTffFile::~QKVTffFile() = default;

int QKVTffFile::fileFormat()
{
    return format_;
}

int QKVTffFile::access()
{
    const int own = QKVTffNode::access();
    if (own != 0)
        return own;
    if (QKVTff::checkFileAccess(absolutePath_, 2))
        return 2;
    if (QKVTff::checkFileAccess(absolutePath_, 1))
        return 1;
    return 0;
}

void QKVTffFile::notifyChange(const char *path)
{
    QKVTffNode::notifyChange(path);
    // A trace outside the message service; the path is data, written as it is.
    std::fputs("*** format has been changed at \"", stdout);
    std::fputs(path != nullptr ? path : "", stdout);
    std::fputs(signalsBlocked() ? "\", signals blocked.\n" : "\".\n", stdout);
    std::fflush(stdout);
    recordChange(lastChange_, path, QKVTffNodeSelection::noIndex, QKVTffNodeSelection::noIndex);
    emit formatChanged(path);
    emit formatChanged();
    setChangedFlag();
}

QKVTffNodeSelection *QKVTffFile::lastChange()
{
    return lastChange_.get();
}

QKVTffNodeSelection *QKVTffFile::auxChangeA()
{
    return auxChangeA_.get();
}

QKVTffNodeSelection *QKVTffFile::auxChangeB()
{
    return auxChangeB_.get();
}

void QKVTffFile::recordChange(std::unique_ptr<QKVTffNodeSelection> &record, const char *path, quint32 first,
                              quint32 last)
{
    if (record == nullptr) {
        record = std::make_unique<QKVTffNodeSelection>(path, first, last);
        return;
    }
    record->nodePath = path != nullptr ? QByteArray(path) : QByteArray("");
    record->ranges.ranges.clear();
    if (first != QKVTffNodeSelection::noIndex && last != QKVTffNodeSelection::noIndex)
        record->ranges.addRange(first, last);
}

int QKVTffFile::close()
{
    unload();
    status_ = 1;
    return status_;
}

void QKVTffFile::setFilePath(const QString &path)
{
    absolutePath_ = QFileInfo(path).absoluteFilePath();
    encodedPath_ = QFile::encodeName(absolutePath_);
}

int QKVTffFile::changeFilePath(const QString &path)
{
    if (!QKVTff::checkFileAccess(path, 2)) {
        QKVTApplication::message(tr("[ERROR] File \"%1\" access denied.").arg(path), true);
        status_ = 2;
        return status_;
    }
    const QString previous = absolutePath_;
    const QString previousCanonical = QFileInfo(previous).canonicalFilePath();
    setFilePath(path);
    if (!absolutePath_.isEmpty()) {
        // The old file is cleared away only for a fresh copy of the tree, and never when the new
        // path names the same file in another spelling.
        const QString canonical = QFileInfo(absolutePath_).canonicalFilePath();
        const bool sameFile = absolutePath_ == previous || (!canonical.isEmpty() && canonical == previousCanonical);
        if (loaded_) {
            if (!sameFile)
                QFile::remove(absolutePath_);
            store();
        }
        emit filePathChanged();
    }
    return status_;
}

void QKVTffFile::setChangedFlag()
{
    if (fileChanged_)
        return;
    fileChanged_ = true;
    emit changedFlagChanged();
}

void QKVTffFile::clearChangedFlag()
{
    if (!fileChanged_)
        return;
    fileChanged_ = false;
    emit changedFlagChanged();
}
