// File checks: the format code of a path from its file-system state and suffix, access tests and
// their messages.
#include "ff/qkvtff.h"

#include "app/framework/qkvtapplication.h"

#include <QFileInfo>
#include <QObject>

int QKVTff::detectFileFormat(const QString &path)
{
    if (path.isEmpty())
        return 0;
    QFileInfo info(path);
    // One level of link is followed.
    if (info.isSymLink())
        info = QFileInfo(info.symLinkTarget());
    if (!info.exists())
        return 1;
    if (!info.isFile())
        return 2;
    const QString suffix = info.suffix().toLower();
    struct Known {
        const char *suffix;
        int code;
    };
    static constexpr Known known[] = {{"otf", 9}, {"ttf", 9}, {"ttc", 10}, {"be", 4},
                                      {"tv", 5},  {"sc", 6},  {"ib", 7},   {"ii", 8}};
    for (const Known &k : known) {
        if (suffix == QLatin1String(k.suffix))
            return k.code;
    }
    return 3;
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
    case 0:
        text = QObject::tr("[ERROR] File not specified.");
        break;
    case 1:
        text = QObject::tr("[ERROR] File \"%1\" does not exist.").arg(path);
        break;
    case 2:
        text = QObject::tr("[ERROR] File \"%1\" is not a regular file.").arg(path);
        break;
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
