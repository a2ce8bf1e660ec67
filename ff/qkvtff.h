// Holder of the node model's static functions: node type tests, node path texts, value access by
// path, value copies into C records, epoch conversions and the file checks.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

class QObject;
class QKVTffList;
class QKVTffNode;
class QKVTffNodeDictionary;
class QKVTffValue;
class QWidget;

class QPolygon;
class QTransform;

class QKVTff
{
public:
    // Value type codes: how a value is stored, which range it may take and how it is written and
    // read as text (QKVTffValidator holds the rules). Callers pass them as plain ints, so the
    // numbers never change. 8 behaves as 6, and 11 as 10.
    enum ValueType : int {
        TypeText = 1,
        // A string of the validator's length.
        TypeFixedString = 2,
        TypeInt8 = 3,
        // Tags of one, two and four characters, held as the integer of their bytes.
        TypeTag1 = 4,
        TypeUInt8 = 5,
        TypeInt16 = 6,
        TypeTag2 = 7,
        TypeFWord = 8,
        // 2.14 fixed point, held as its signed 16-bit raw integer.
        TypeF2Dot14 = 9,
        TypeUInt16 = 10,
        TypeUFWord = 11,
        TypeUInt24 = 12,
        TypeInt32 = 13,
        TypeTag4 = 14,
        // 16.16 fixed point, held as its signed 32-bit raw integer.
        TypeFixed = 15,
        // Seconds since 1904-01-01, unsigned 32 bits.
        TypeDateTime = 16,
        TypeUInt32 = 17,
        TypeFloat = 18,
        TypeDouble = 19,
    };
    // Values held as a double: single and double precision.
    static constexpr bool isFloatCode(int type) { return type == TypeFloat || type == TypeDouble; }
    // Values whose text is never read as an integer: free text, fixed strings and the floats.
    static constexpr bool isTextCode(int type) { return type == TypeText || type == TypeFixedString || isFloatCode(type); }

    // Node type tests; each accepts a null object.
    static bool isValueNode(const QObject *object);
    static bool isListNode(const QObject *object);
    static bool isFileNode(const QObject *object);
    static bool isIntegerNode(const QObject *object);
    static bool isFloatNode(const QObject *object);

    // Node paths.
    static QByteArray nodePath(QKVTffNode *node);
    static QByteArray parentPath(const char *path, bool keepIndex);
    static QByteArray indexedPath(const char *path, unsigned index, const char *name);
    static const char *lastPathComponent(const char *path);
    static QByteArray stripIndices(const char *path, bool all);
    static bool samePathIgnoringLastIndex(const char *a, const char *b);
    static bool samePathIgnoringIndices(const char *a, const char *b);
    static bool isPathPrefix(const char *a, const char *b);
    static bool isPathPrefixEitherWay(const char *a, const char *b);
    static int pathIndex(const char *path, int depth);
    static QByteArray &stripLastIndex(QByteArray &path);

    // Values.
    static int valueType(const QKVTffValue *value);
    static bool isIntegerValue(const QKVTffValue *value);
    static bool isFloatValue(const QKVTffValue *value);
    static unsigned int valueLength(const QKVTffValue *value);
    static int valueSize(int type);
    static int integerType(int size, bool isSigned);
    static bool moveValue(char **target, QKVTffNode *node);
    static bool moveValue(void *target, QKVTffNode *node, int size);
    static void setTextAt(QKVTffNode *node, const char *path, const QString &text);
    static void setIntegerAt(QKVTffNode *node, const char *path, int value);
    static void setFloatAt(QKVTffNode *node, const char *path, double value);
    static QString textAt(QKVTffNode *node, const char *path, bool *ok, int flags);
    static int integerAt(QKVTffNode *node, const char *path, bool *ok, int flags);
    static double floatAt(QKVTffNode *node, const char *path, bool *ok, int flags);

    // Seconds since 1904-01-01 (the date-time value type) and seconds since 1970-01-01.
    static uint32_t macToUnixTime(uint32_t macSeconds);
    static uint32_t unixToMacTime(uint32_t unixSeconds);

    // File checks: format codes 0 no path, 1 missing, 2 not a regular file, 3 unknown suffix, 4 be,
    // 5 tv, 6 sc, 7 ib, 8 ii, 9 otf or ttf, 10 ttc; access mode bit 1 read, bit 2 write.
    static int detectFileFormat(const QString &path);
    static bool isFileFormat(const QString &path, int code);
    static bool checkFileAccess(const QString &path, int mode);
    static void reportFileError(const QString &path, int code);
    static bool checkFile(const QString &path, int code, int mode);

    // Any of show-flag bits 0 to 3: the glyph's image, outline, points or point numbers are shown.
    static bool lowFlagsSet(int flags) { return (flags & 0xf) != 0; }

    // Words for people about nodes: the installed dictionary's answers, or fall-back texts without one.
    static QString nodeName(const QKVTffNode *node);
    static QString pathDescription(const QString &path);
    static QString nodeDescription(const QKVTffNode *node);
    static QString infoText(const QKVTffNode *node);
    static QString className(const QObject *object);
    static QString nodeDisplayName(const QKVTffNode *node);
    // The process-wide dictionary; not owned, null unless a caller installs one.
    static QKVTffNodeDictionary *dictionary;

    // Deletes every mediator among the widget's descendants.
    static void deleteMediators(QWidget *widget);

    // List item child names without the given ones.
    static QList<QByteArray> namesWithout(const QKVTffList *list, const QList<QByteArray> *names);

    // Matrix and polygon tests the outline edits use to recognise translations and rotations and to
    // tell the turning sense of a contour.
    // Scale and translation of a matrix without shear or rotation; false (1, 1, 0, 0) otherwise.
    static bool scaleTranslateParts(const QTransform &matrix, double *sx, double *sy, double *dx, double *dy);
    // The translation of a pure translation; false (0, 0) otherwise.
    static bool translationParts(const QTransform &matrix, double *dx, double *dy);
    // Angle and fixed point of a rotation (a pure translation counts as angle 0 about the origin).
    static bool rotationAboutPoint(const QTransform &matrix, double *angle, double *cx, double *cy);
    // 1 when the polygon turns clockwise in y-up coordinates (negative shoelace sum), else 0.
    static int isNegativeOrientation(const QPolygon &polygon);
};

// Removes every "#N" item index of the path in place and traces the call on the standard output.
QByteArray &stripAllIndices(QByteArray &path);
