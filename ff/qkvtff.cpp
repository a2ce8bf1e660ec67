// Node type tests, value access by path, value copies into C records, epoch conversions and list
// item names.
#include "ff/qkvtff.h"

#include "framework/qkvtapplication.h"
#include "ff/qkvtfffile.h"
#include "ff/qkvtfflist.h"
#include "ff/qkvtffnode.h"
#include "ff/qkvtffvalidator.h"
#include "ff/qkvtffvalue.h"

#include <QObject>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// 1970-01-01 00:00:00 in seconds since 1904-01-01 00:00:00.
constexpr uint32_t mac_epoch_offset = 2082844800u;
// The last Unix second whose Mac count still fits below the "does not fit" mark 0xFFFFFFFF.
constexpr uint32_t last_unix_second = 0x83DA4F7Fu;

// The path bytes are widened as Latin-1, one character per byte, so the text can go into a
// translated message.
QString node_path_text(QKVTffNode *node)
{
    return QString::fromLatin1(QKVTff::nodePath(node).constData());
}

// Resolves the path and casts in one step: a null node, a path that leads nowhere and a node that
// holds no value all come back as null, so callers need a single test.
QKVTffValue *value_at(QKVTffNode *node, const char *path, int flags)
{
    return node != nullptr ? qobject_cast<QKVTffValue *>(node->resolveNodePath(path, flags)) : nullptr;
}

} // namespace

bool QKVTff::isValueNode(const QObject *object)
{
    return qobject_cast<const QKVTffValue *>(object) != nullptr;
}

bool QKVTff::isListNode(const QObject *object)
{
    return qobject_cast<const QKVTffList *>(object) != nullptr;
}

bool QKVTff::isFileNode(const QObject *object)
{
    return qobject_cast<const QKVTffFile *>(object) != nullptr;
}

bool QKVTff::isIntegerNode(const QObject *object)
{
    // A node of another class casts to null, which the value test then answers with false.
    return isIntegerValue(qobject_cast<const QKVTffValue *>(object));
}

bool QKVTff::isFloatNode(const QObject *object)
{
    return isFloatValue(qobject_cast<const QKVTffValue *>(object));
}

int QKVTff::valueType(const QKVTffValue *value)
{
    // A null value gives 0, which lies outside ValueType since its codes start at 1. Any other
    // value must have a validator, as its type is read from there.
    return value != nullptr ? value->validator()->type() : 0;
}

bool QKVTff::isIntegerValue(const QKVTffValue *value)
{
    if (value == nullptr)
        return false;
    // Everything that is not text or floating point counts as integer, so tags, fixed-point
    // numbers and date-times pass too.
    return !isTextCode(valueType(value));
}

bool QKVTff::isFloatValue(const QKVTffValue *value)
{
    if (value == nullptr)
        return false;
    return isFloatCode(valueType(value));
}

unsigned int QKVTff::valueLength(const QKVTffValue *value)
{
    return value != nullptr ? value->validator()->length() : 0;
}

int QKVTff::valueSize(int type)
{
    // These tests rely on the numeric order of ValueType: codes 3 to 5 take one byte, 6 to 11 two,
    // 12 three and 13 to 17 four. Tags fall in by their length, for example TypeTag2 (7) gives 2.
    if (type >= TypeInt8 && type <= TypeUInt8)
        return 1;
    if (type >= TypeInt16 && type <= TypeUFWord)
        return 2;
    if (type == TypeUInt24)
        return 3;
    if (type >= TypeInt32 && type <= TypeUInt32)
        return 4;
    // Text, fixed strings, floats and unknown codes have no integer size.
    return -1;
}

int QKVTff::integerType(int size, bool isSigned)
{
    switch (size) {
    case 1:
        return isSigned ? TypeInt8 : TypeUInt8;
    case 2:
        return isSigned ? TypeInt16 : TypeUInt16;
    case 3:
        // There is no signed 24-bit type code, so 0 reports that nothing matches.
        return isSigned ? 0 : TypeUInt24;
    case 4:
        return isSigned ? TypeInt32 : TypeUInt32;
    default:
        return 0;
    }
}

bool QKVTff::moveValue(char **target, QKVTffNode *node)
{
    // An absent node counts as success and leaves the target as it was, so a record keeps its
    // default.
    if (node == nullptr)
        return true;
    auto *value = qobject_cast<QKVTffValue *>(node);
    if (value == nullptr || target == nullptr)
        return false;
    // The copy is made before the old string is released, so a failed allocation leaves the target
    // intact. The target must hold null or a malloc block, and the caller owns the new string.
    char *copy = ::strdup(value->text().toLatin1().constData());
    if (copy == nullptr) {
        QKVTApplication::message(QObject::tr("[ERROR] QKVTff::moveValue(%1) : out of memory.").arg(node_path_text(node)),
                                 true);
        return false;
    }
    std::free(*target);
    *target = copy;
    return true;
}

// Builds the value's bytes in host byte order according to its type, then copies them only if
// their number equals the size of the target field.
bool QKVTff::moveValue(void *target, QKVTffNode *node, int size)
{
    if (node == nullptr)
        return true;
    auto *value = qobject_cast<QKVTffValue *>(node);
    if (value == nullptr || target == nullptr)
        return false;
    QByteArray bytes;
    const int type = valueType(value);
    const int32_t integer = value->integerValue();
    if (type == TypeFixedString) {
        // A field of the validator's length: the stored bytes, zeros after them when fewer are stored.
        const auto length = static_cast<qsizetype>(value->validator()->length());
        // Cutting to the length first keeps the padding count from going negative: with length 4,
        // two stored bytes get two zeros and six stored bytes lose two.
        bytes = value->fixedBytes().left(length);
        bytes.append(QByteArray(length - bytes.size(), '\0'));
    } else if (type >= TypeInt8 && type <= TypeUInt8) {
        const auto byte = static_cast<uint8_t>(integer);
        bytes = QByteArray(reinterpret_cast<const char *>(&byte), 1);
    } else if (type >= TypeInt16 && type <= TypeUFWord) {
        // Only the low 16 bits are kept, so unsigned types come out with the same bit pattern:
        // 40000 is stored as 0x9C40.
        const auto word = static_cast<int16_t>(integer);
        bytes = QByteArray(reinterpret_cast<const char *>(&word), 2);
    } else if (type >= TypeUInt24 && type <= TypeUInt32) {
        // A 24-bit value is copied as a full four-byte integer here, although valueSize gives 3
        // for it; the target field must be four bytes wide.
        bytes = QByteArray(reinterpret_cast<const char *>(&integer), 4);
    } else if (type == TypeFloat) {
        const auto single = static_cast<float>(value->floatValue());
        bytes = QByteArray(reinterpret_cast<const char *>(&single), 4);
    } else if (type == TypeDouble) {
        const double number = value->floatValue();
        bytes = QByteArray(reinterpret_cast<const char *>(&number), 8);
    } else {
        // Plain text is copied without a terminating zero, so its length must match the field
        // exactly.
        bytes = value->text().toLatin1();
    }
    // On a mismatch nothing is written. This test also turns away a negative size before it is
    // converted to size_t below.
    if (bytes.size() != size) {
        QKVTApplication::message(QObject::tr("[ERROR] QKVTff::moveValue(%1) : size mismatch (source=%2,target=%3).")
                                     .arg(node_path_text(node), QString::number(bytes.size()), QString::number(size)),
                                 true);
        return false;
    }
    std::memcpy(target, bytes.constData(), static_cast<size_t>(size));
    return true;
}

void QKVTff::setTextAt(QKVTffNode *node, const char *path, const QString &text)
{
    // Text may be set on a value of any type, whereas the integer and float setters skip values of
    // another kind without a report.
    if (QKVTffValue *value = value_at(node, path, 3))
        value->setText(text);
}

void QKVTff::setIntegerAt(QKVTffNode *node, const char *path, int value)
{
    QKVTffValue *found = value_at(node, path, 3);
    if (isIntegerValue(found))
        found->setInteger(value);
}

void QKVTff::setFloatAt(QKVTffNode *node, const char *path, double value)
{
    QKVTffValue *found = value_at(node, path, 3);
    if (isFloatValue(found))
        found->setFloat(value);
}

// Without a value the result is a marker word: "null" when the path finds no node, "void" when the
// node holds no value. A value's own text may read the same, so only ok tells them apart.
QString QKVTff::textAt(QKVTffNode *node, const char *path, bool *ok, int flags)
{
    QKVTffNode *found = node != nullptr ? node->resolveNodePath(path, flags) : nullptr;
    if (ok != nullptr)
        *ok = false;
    if (found == nullptr)
        return QStringLiteral("null");
    auto *value = qobject_cast<QKVTffValue *>(found);
    if (value == nullptr)
        return QStringLiteral("void");
    if (ok != nullptr)
        *ok = true;
    return value->text();
}

int QKVTff::integerAt(QKVTffNode *node, const char *path, bool *ok, int flags)
{
    QKVTffValue *value = value_at(node, path, flags);
    const bool found = isIntegerValue(value);
    if (ok != nullptr)
        *ok = found;
    // 0 is also a valid value, so callers that must notice a missing or non-integer value need ok.
    return found ? value->integerValue() : 0;
}

double QKVTff::floatAt(QKVTffNode *node, const char *path, bool *ok, int flags)
{
    QKVTffValue *value = value_at(node, path, flags);
    const bool found = isFloatValue(value);
    if (ok != nullptr)
        *ok = found;
    return found ? value->floatValue() : 0.0;
}

uint32_t QKVTff::macToUnixTime(uint32_t macSeconds)
{
    // Times before 1970 become 0 instead of wrapping to a huge unsigned number; 2082844801 becomes
    // 1.
    return macSeconds < mac_epoch_offset ? 0 : macSeconds - mac_epoch_offset;
}

uint32_t QKVTff::unixToMacTime(uint32_t unixSeconds)
{
    // Past the limit the sum would exceed 32 bits and wrap to an early date: 2212122496 would turn
    // into 0. Such times give 0xFFFFFFFF instead.
    return unixSeconds > last_unix_second ? 0xFFFFFFFFu : unixSeconds + mac_epoch_offset;
}

QList<QByteArray> QKVTff::namesWithout(const QKVTffList *list, const QList<QByteArray> *names)
{
    if (list == nullptr)
        return {};
    QList<QByteArray> result = list->itemChildNames();
    if (names != nullptr) {
        // Each given name removes one occurrence at most, so a, a, b without a leaves a, b. Names
        // not in the list are ignored, and the rest keep their order.
        for (const QByteArray &name : *names)
            result.removeOne(name);
    }
    return result;
}
