// Node dictionary: the plain answers of the base dictionary, and the static look-ups that ask the
// installed dictionary or fall back to texts of their own.
#include "ff/qkvtffnodedictionary.h"

#include "ff/qkvtfffile.h"
#include "ff/qkvtffnode.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

namespace {

// Paths are computed and cached on demand; reading one changes nothing a caller can see.
QByteArray path_of(const QKVTffNode *node)
{
    return QKVTff::nodePath(const_cast<QKVTffNode *>(node));
}

QString latin1(const QByteArray &bytes)
{
    // Up to the first zero byte, as the path is a C text.
    return QString::fromLatin1(bytes.constData());
}

QString no_dictionary()
{
    return QObject::tr("node dictionary is empty");
}

} // namespace

QKVTffNodeDictionary *QKVTff::dictionary = nullptr;

QKVTffNodeDictionary::QKVTffNodeDictionary()
    : QObject(nullptr)
{
}

QKVTffNodeDictionary::~QKVTffNodeDictionary() = default;

QString QKVTffNodeDictionary::nodeName(const QKVTffNode *node)
{
    if (node == nullptr)
        return tr("void");
    return latin1(node->nodeName());
}

QString QKVTffNodeDictionary::pathDescription(const QString &path)
{
    return path;
}

QString QKVTffNodeDictionary::nodeDescription(const QKVTffNode *node)
{
    if (node == nullptr)
        return tr("node is empty");
    return pathDescription(latin1(path_of(node)));
}

QString QKVTffNodeDictionary::infoText(const QKVTffNode *node)
{
    if (node == nullptr)
        return tr("node is empty");
    return tr("no further information");
}

QString QKVTffNodeDictionary::className(const QObject *object)
{
    if (object == nullptr)
        return QStringLiteral("void");
    return QString::fromLatin1(object->metaObject()->className());
}

QString QKVTff::nodeName(const QKVTffNode *node)
{
    if (dictionary != nullptr)
        return dictionary->nodeName(node);
    if (node == nullptr)
        return QStringLiteral("void");
    return latin1(path_of(node));
}

QString QKVTff::pathDescription(const QString &path)
{
    return dictionary != nullptr ? dictionary->pathDescription(path) : no_dictionary();
}

QString QKVTff::nodeDescription(const QKVTffNode *node)
{
    return dictionary != nullptr ? dictionary->nodeDescription(node) : no_dictionary();
}

QString QKVTff::infoText(const QKVTffNode *node)
{
    return dictionary != nullptr ? dictionary->infoText(node) : no_dictionary();
}

QString QKVTff::className(const QObject *object)
{
    if (dictionary != nullptr)
        return dictionary->className(object);
    // Answered like the dictionary does rather than read through a null object.
    if (object == nullptr)
        return QStringLiteral("void");
    return QString::fromLatin1(object->metaObject()->className());
}

QString QKVTff::nodeDisplayName(const QKVTffNode *node)
{
    QString name = QCoreApplication::applicationName();
    if (node != nullptr) {
        if (QKVTffFile *file = const_cast<QKVTffNode *>(node)->fileNode())
            name += QStringLiteral(" - ") + QFileInfo(file->absolutePath()).fileName();
        name += latin1(QKVTff::stripIndices(path_of(node).constData(), false));
    }
    const QString description = nodeDescription(node);
    if (!description.isEmpty())
        name += QStringLiteral(" - ") + description;
    return name;
}
