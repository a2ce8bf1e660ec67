// File checks: the format code of a path from its file-system state and suffix, access tests and
// their messages.
#include "ff/qkvtff.h"

#include "framework/qkvtapplication.h"
#include "ff/qkvtfffileformat.h"

#include <QFileInfo>
#include <QObject>

// Classifies a path by checks in a fixed order and tests whether the file behind it can be read or
// written. checkFile joins the two: format first, access second, so a wrong format hides a denied
// access and a failure shows one message. The detection and access functions themselves stay
// silent and only return their result.
int QKVTff::detectFileFormat(const QString &path)
{
    using namespace QKVTffFileFormat;
    if (path.isEmpty())
        return NoPath;
    QFileInfo info(path);
    // One level of link is followed.
    if (info.isSymLink())
        info = QFileInfo(info.symLinkTarget());
    if (!info.exists())
        return MissingFile;
    if (!info.isFile())
        return NotRegularFile;
    // After a link, the target's suffix counts, not the link's. Lower-casing matches the table's
    // spelling: "A.TTF" gives "ttf" and so OpenType.
    return codeOfSuffix(info.suffix().toLower().toLatin1().constData());
}

bool QKVTff::isFileFormat(const QString &path, int code)
{
    return detectFileFormat(path) == code;
}

bool QKVTff::checkFileAccess(const QString &path, int mode)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if ((mode & 2) != 0) {
        if (info.exists())
            return info.isWritable();
        // A file that does not exist yet passes if its directory is writable, so a new name can be
        // saved to.
        return QFileInfo(info.path()).isWritable();
    }
    if ((mode & 1) != 0)
        return info.isReadable();
    return true;
}

void QKVTff::reportFileError(const QString &path, int code)
{
    QString text;
    switch (code) {
    case QKVTffFileFormat::NoPath:
        text = QObject::tr("[ERROR] File not specified.");
        break;
    case QKVTffFileFormat::MissingFile:
        text = QObject::tr("[ERROR] File \"%1\" does not exist.").arg(path);
        break;
    case QKVTffFileFormat::NotRegularFile:
        text = QObject::tr("[ERROR] File \"%1\" is not a regular file.").arg(path);
        break;
    // Also reached by a known format that is not the wanted one, such as FontCollection where
    // checkFile was asked for OpenType.
    default:
        text = QObject::tr("[ERROR] Format of file \"%1\" not supported.").arg(path);
        break;
    }
    QKVTApplication::message(text, true);
}

bool QKVTff::checkFile(const QString &path, int code, int mode)
{
    const int detected = detectFileFormat(path);
    if (detected != code) {
        reportFileError(path, detected);
        return false;
    }
    if (!checkFileAccess(path, mode)) {
        QKVTApplication::message(QObject::tr("[ERROR] File \"%1\" access denied.").arg(path), true);
        return false;
    }
    return true;
}
