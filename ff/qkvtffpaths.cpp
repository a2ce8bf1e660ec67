// Node path texts: parent paths, item indices, prefixes and the comparisons that ignore item indices.
#include "ff/qkvtff.h"

#include "ff/qkvtffnode.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstring>

namespace {

// Length of a path's text once a "#N" on its last component is cut.
size_t length_without_last_index(const char *path)
{
    const size_t length = std::strlen(path);
    for (size_t i = length; i > 0; --i) {
        const char c = path[i - 1];
        if (c == '#')
            return i - 1;
        // A slash before any "#" means the last component has no index, so indices further up
        // stay: "a/b#12" gives 3, while "a#1/b" keeps its full length 5.
        if (c == '/')
            break;
    }
    return length;
}

} // namespace

QByteArray QKVTff::nodePath(QKVTffNode *node)
{
    if (node == nullptr)
        return QByteArray();
    // The path is built on first request and kept until invalidateNodePath clears the flag. The
    // flag is set here, so an override of computeNodePath only has to fill cachedPath_.
    if (!node->pathValid_) {
        node->computeNodePath();
        node->pathValid_ = true;
    }
    return node->cachedPath_;
}

QByteArray QKVTff::parentPath(const char *path, bool keepIndex)
{
    if (path == nullptr)
        return QByteArray();
    const char *slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return QByteArray();
    QByteArray parent(path, slash - path);
    // The parent of "/a" is empty but not null, which lets a caller tell it from a path without
    // any slash, answered by a null array.
    if (parent.isNull())
        parent = QByteArray("");
    // For "/a/b#2/c" the result is "/a/b#2" with keepIndex and "/a/b" without.
    if (!keepIndex)
        parent.truncate(static_cast<qsizetype>(length_without_last_index(parent.constData())));
    return parent;
}

QByteArray QKVTff::indexedPath(const char *path, unsigned index, const char *name)
{
    // Path "/a/list", index 3 and name "x" give "/a/list#3/x"; a null name leaves the closing
    // slash.
    QByteArray result(path != nullptr ? path : "");
    result += '#';
    result += QByteArray::number(index);
    result += '/';
    result += name != nullptr ? name : "";
    return result;
}

const char *QKVTff::lastPathComponent(const char *path)
{
    if (path == nullptr)
        return nullptr;
    // The result points into the caller's text and lives only as long as that does. An index stays
    // on it, and a path ending in "/" gives an empty text.
    const char *slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

QByteArray QKVTff::stripIndices(const char *path, bool all)
{
    if (path == nullptr)
        return QByteArray();
    // With all set, "/a#1/b#2" becomes "/a/b", otherwise "/a#1/b". A "#" without digits is removed
    // as well.
    static const QRegularExpression every_index(QStringLiteral("#[0-9]*"));
    // \z, not $: $ also matches before a final line break, which would strip an index that is not last.
    static const QRegularExpression last_index(QStringLiteral("#[0-9]*\\z"));
    QString text = QString::fromLatin1(path);
    text.remove(all ? every_index : last_index);
    return text.toLatin1();
}

bool QKVTff::samePathIgnoringLastIndex(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // Only the last component's index is ignored: "/a#1/b#2" matches "/a#1/b#5" but not
    // "/a#2/b#2". Null matches only null.
    const size_t lengthA = length_without_last_index(a);
    const size_t lengthB = length_without_last_index(b);
    return lengthA == lengthB && std::memcmp(a, b, lengthA) == 0;
}

bool QKVTff::samePathIgnoringIndices(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    for (;;) {
        // Each side skips its own index up to the next slash or the end, so "/a#1/b" and "/a/b"
        // meet again at the slash before "b".
        if (*a == '#') {
            while (*a != '\0' && *a != '/')
                ++a;
        }
        if (*b == '#') {
            while (*b != '\0' && *b != '/')
                ++b;
        }
        // Once one text has ended, they are equal only if the other has ended too.
        if (*a == '\0' || *b == '\0')
            return *a == *b;
        if (*a != *b)
            return false;
        ++a;
        ++b;
    }
}

bool QKVTff::isPathPrefix(const char *a, const char *b)
{
    if (a == nullptr || *a == '\0' || b == nullptr)
        return false;
    // The first argument is the prefix looked for at the start of the second; an empty prefix was
    // refused above, as it would match every path.
    return std::strncmp(b, a, std::strlen(a)) == 0;
}

bool QKVTff::isPathPrefixEitherWay(const char *a, const char *b)
{
    return isPathPrefix(a, b) || isPathPrefix(b, a);
}

int QKVTff::pathIndex(const char *path, int depth)
{
    if (path == nullptr)
        return -1;
    const size_t length = std::strlen(path);
    const char *hash = nullptr;
    // Depth 0 is the last component, 1 the one before it; negative depths count from the start, -1
    // being the text before the first slash. In "/a#4/b#7" depth 0 gives 7, depth 1 gives 4, and
    // depth -2 gives 4 as well.
    if (depth >= 0) {
        int count = depth;
        for (size_t i = length; i > 0 && hash == nullptr; --i) {
            const char c = path[i - 1];
            if (c == '/') {
                // Going below zero means the wanted component has been passed without a "#", so it
                // has no index.
                if (--count < 0)
                    return -1;
            } else if (c == '#' && count == 0) {
                hash = path + i - 1;
            }
        }
    } else {
        int count = depth;
        for (size_t i = 0; i < length && hash == nullptr; ++i) {
            const char c = path[i];
            if (c == '/') {
                if (++count == 0)
                    return -1;
            } else if (c == '#' && count == -1) {
                hash = path + i;
            }
        }
    }
    if (hash == nullptr)
        return -1;
    uint64_t value = 0;
    const char *digit = hash + 1;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        value = value * 10 + static_cast<uint64_t>(*digit - '0');
        // Tested after each digit, so the 64-bit value cannot overflow on a long run of digits.
        if (value > 0xFFFFFFFFu)
            return -1;
    }
    if (digit == hash + 1)
        return -1;
    // The 32 bits are kept as they are: an index above 2147483647 comes back negative and has to
    // be read as unsigned by the caller.
    return static_cast<int>(static_cast<uint32_t>(value));
}

QByteArray &QKVTff::stripLastIndex(QByteArray &path)
{
    const qsizetype hash = path.lastIndexOf('#');
    // A "#" before the last slash belongs to an earlier component and stays. Without a slash the
    // right side is -1, so "b#2" is cut to "b".
    if (hash >= 0 && hash > path.lastIndexOf('/'))
        path.truncate(hash);
    return path;
}

QByteArray &stripAllIndices(QByteArray &path)
{
    // A trace outside the message service; the path is written as data, never as a format.
    std::fputs("stripAllIndices(", stdout);
    std::fwrite(path.constData(), 1, static_cast<size_t>(path.size()), stdout);
    std::fputs(") -> ", stdout);
    qsizetype from = 0;
    for (;;) {
        const qsizetype hash = path.indexOf('#', from);
        if (hash < 0)
            break;
        const qsizetype slash = path.indexOf('/', hash);
        if (slash < 0) {
            path.truncate(hash);
            break;
        }
        // Removes from the "#" up to the slash, which moves to position hash, so the search goes
        // on behind it. "a#1/b#2" first becomes "a/b#2"; the second "#" has no slash after it and
        // is cut by the truncate above.
        path.remove(hash, slash - hash);
        from = hash + 1;
    }
    std::fwrite(path.constData(), 1, static_cast<size_t>(path.size()), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return path;
}
