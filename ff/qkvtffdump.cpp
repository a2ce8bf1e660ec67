// Tree dump: nodes write themselves and their subtrees as indented XML-like text for inspection;
// lists write their items one element each, long lists cut to their first and last items.
#include "ff/qkvtfflist.h"
#include "ff/qkvtffnode.h"
#include "ff/qkvtffvalue.h"

#include <QFile>
#include <QString>
#include <QTextStream>

namespace {

// One blank per "/" of the node's path; the root gets none.
QString indent_of(const QByteArray &path)
{
    return QString(static_cast<qsizetype>(path.count('/')), QLatin1Char(' '));
}

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace

void QKVTffNode::dump(QTextStream *stream, unsigned maxItems, const char *attributeName, const char *attributeValue)
{
    if (stream == nullptr)
        return;
    const QByteArray path = nodePath(this);
    const bool root = path == "/";
    const QString tag = root ? QStringLiteral("KVTFFL") : latin1(nodeName());
    const QString indent = root ? QString() : indent_of(path);
    const QList<QKVTffNode *> children = childNodes(3);
    if (root)
        *stream << "<?xml version=\"1.0\">\n";
    *stream << indent << '<' << tag;
    if (attributeName != nullptr && attributeValue != nullptr)
        *stream << ' ' << QString::fromLatin1(attributeName) << "=\"" << QString::fromLatin1(attributeValue)
                << "\">\n";
    else
        *stream << ">\n";
    for (QKVTffNode *child : children)
        child->dump(stream, maxItems, nullptr, nullptr);
    *stream << indent << "</" << tag << ">\n";
}

void QKVTffNode::dumpToFile(const char *fileName)
{
    if (fileName == nullptr)
        return;
    QFile file(QFile::decodeName(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream out(&file);
    out << tr("[NOTE] Don't know how to dump node \"%1\".").arg(latin1(nodePath(this)));
}

void QKVTffValue::dump(QTextStream *stream, unsigned, const char *, const char *)
{
    if (stream == nullptr)
        return;
    const QString tag = latin1(nodeName());
    *stream << indent_of(nodePath(this)) << '<' << tag << '>' << text() << "</" << tag << ">\n";
}

void QKVTffList::dump(QTextStream *stream, unsigned maxItems, const char *, const char *)
{
    if (stream == nullptr)
        return;
    // Fewer than eight would leave too little of a list's two ends to recognise it.
    const unsigned limit = maxItems <= 7 ? 8 : maxItems;
    const uint32_t count = itemCount();
    const unsigned half = limit / 2;
    uint32_t head = count;
    uint32_t leftOut = 0;
    uint32_t tailStart = count;
    if (count > limit) {
        head = half;
        leftOut = count - 2 * half;
        tailStart = count - half;
    }
    for (uint32_t i = 0; i < head && selectItem(i); ++i)
        QKVTffNode::dump(stream, maxItems, "index", QByteArray::number(i).constData());
    if (leftOut > 0) {
        *stream << "<!-- ...\n.\n.\n.\n"
                << tr("... left out %1 out of %2 <%3> nodes ...").arg(leftOut).arg(count).arg(latin1(nodeName()))
                << "\n.\n.\n.\n ...-->\n";
    }
    // The selection that fails ends the run and leaves the list without a current item.
    for (uint32_t d = tailStart; selectItem(d); ++d)
        QKVTffNode::dump(stream, maxItems, "index", QByteArray::number(d).constData());
}
