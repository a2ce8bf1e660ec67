// Value node: assignments that keep the four forms of a value in step, typed-text parsing with its
// error messages, and change notification when the text changes.
#include "ff/qkvtffvalue.h"

#include "framework/qkvtapplication.h"
#include "ff/qkvtffvalidator.h"

#include <cstdint>

// Holds one value as text, bytes, integer and double, and renews the other forms whenever one is
// assigned, largely by way of the text. The set methods compare the text before and after and
// notify on a difference; the assign methods store without notifying. A change of type, mode or
// length only marks the validator, and the next call of text() rebuilds; the other getters return
// what is stored. Changing QKVTffValidator::globalMode marks no validator, so forceTextUpdate is
// the way to make existing texts follow it on reading.
bool QKVTffValue::forceTextUpdate = false;

// assignFloat does not check the type, so a floating code is expected here. The validator gets no
// QObject parent, which leaves the unique_ptr as its only owner.
QKVTffValue::QKVTffValue(QKVTffNode *parent, int type, double value, const char *name, int access)
    : QKVTffNode(parent, name, access), validator_(std::make_unique<QKVTffValidator>(nullptr, type, 1, 4))
{
    QKVTffValue::assignFloat(value);
}

// integer_ is still 0 at this point, so a refused value leaves 0, or the lowest valid value if the
// type excludes 0: TypeDateTime given 0 starts at 2082844800.
QKVTffValue::QKVTffValue(QKVTffNode *parent, int type, int value, bool hex, const char *name, int access)
    : QKVTffNode(parent, name, access),
      validator_(std::make_unique<QKVTffValidator>(nullptr, type, hex ? 2 : 1, 4))
{
    QKVTffValue::assignInteger(value);
}

// length is both the validator's limit and the number of bytes read, so data must hold that many
// unless it is null.
QKVTffValue::QKVTffValue(QKVTffNode *parent, int length, const char *data, const char *name, int access)
    : QKVTffNode(parent, name, access),
      validator_(std::make_unique<QKVTffValidator>(nullptr, TypeFixedString, 1, static_cast<unsigned int>(length)))
{
    QKVTffValue::assignFixedString(data, length);
}

QKVTffValue::QKVTffValue(QKVTffNode *parent, const QString &text, const char *name, int access)
    : QKVTffNode(parent, name, access), validator_(std::make_unique<QKVTffValidator>(nullptr, TypeText, 1, 4))
{
    QKVTffValue::assignText(text);
}

// Defaulted here because deleting through the unique_ptr needs the complete QKVTffValidator, which
// the header only declares.
QKVTffValue::~QKVTffValue() = default;

// Reads the node's own mode; unlike the validator's isHexMode it ignores globalMode.
bool QKVTffValue::isHexMode() const
{
    return (validator_->mode() & 2) != 0;
}

void QKVTffValue::reportError(const QString &text)
{
    QKVTApplication::message(text, true);
}

const QString &QKVTffValue::text()
{
    const int type = validator_->type();
    // Rebuilds from the form native to the type, and assignText then renews the rest and clears
    // the mark. After setHexMode(true), a TypeUInt16 value of 255 turns from "255" into "0x00ff"
    // here. Plain text is its own source and is skipped.
    if ((validator_->changed() || forceTextUpdate) && type != TypeText) {
        QString rebuilt;
        if (type == TypeFixedString)
            rebuilt = validator_->fixedDataText(fixed_.constData());
        else if (isFloatCode(type))
            rebuilt = validator_->floatText(double_);
        else
            rebuilt = validator_->integerText(integer_);
        assignText(rebuilt);
    }
    return text_;
}

// The pointer belongs to the node and must not be kept across an assignment, or across text(),
// which may assign.
const char *QKVTffValue::fixedData()
{
    return fixed_.constData();
}

int QKVTffValue::integerValue()
{
    return integer_;
}

double QKVTffValue::floatValue()
{
    return double_;
}

void QKVTffValue::setText(const QString &text)
{
    // Has to be a copy, as text() returns a reference to text_, which the assignment overwrites.
    // It also settles a pending rebuild, so a mere mode switch does not count as a change.
    const QString before = this->text();
    assignText(text);
    if (this->text() != before)
        notifyChange(nodePath(this).constData());
}

void QKVTffValue::setInteger(int value)
{
    const QString before = text();
    assignInteger(value);
    if (text() != before)
        notifyChange(nodePath(this).constData());
}

// Compares three-decimal texts: going from 1.0001 to 1.0002 stores the new double without a
// notification.
void QKVTffValue::setFloat(double value)
{
    const QString before = text();
    assignFloat(value);
    if (text() != before)
        notifyChange(nodePath(this).constData());
}

// Unreadable or overlong text is reported and the old value stays.
void QKVTffValue::assignText(const QString &text)
{
    // The path is only needed for a message; computing it caches it, so it is taken late.
    auto path = [this]() { return QString::fromLatin1(nodePath(this).constData()); };
    bool ok = false;
    switch (validator_->type()) {
    case TypeText:
        text_ = text;
        fixed_ = QKVTffValidator::unquotedBytes(text);
        integer_ = validator_->toInteger(text);
        double_ = validator_->toDouble(text);
        validator_->setChanged(false);
        break;
    case TypeFixedString: {
        const QByteArray bytes = QKVTffValidator::unquotedBytes(text);
        if (validator_->fitsLength(bytes.constData()))
            assignFixedString(bytes.constData(), static_cast<int>(bytes.size()));
        else
            reportError(tr("[ERROR] Node \"%1\" string \"%2\" has more than %3 characters.")
                            .arg(path(), text, QString::number(validator_->length())));
        break;
    }
    case TypeDateTime: {
        const int value = validator_->toInteger(text, &ok);
        if (ok)
            assignInteger(value);
        else
            reportError(tr("[ERROR] Node \"%1\" invalid date/time string \"%2\".").arg(path(), text));
        break;
    }
    case TypeFloat:
    case TypeDouble: {
        const double value = validator_->toDouble(text, &ok);
        if (ok)
            assignFloat(value);
        else
            reportError(tr("[ERROR] Node \"%1\" invalid floating point number format \"%2\".").arg(path(), text));
        break;
    }
    default: {
        const int value = validator_->toInteger(text, &ok);
        if (ok)
            assignInteger(value);
        else
            reportError(tr("[ERROR] Node \"%1\" invalid integer number format \"%2\".").arg(path(), text));
        break;
    }
    }
}

// Copies the bytes, so the caller keeps its buffer. Null data with a positive length gives that
// many zero bytes.
void QKVTffValue::assignFixedString(const char *data, int length)
{
    if (length <= 0)
        fixed_ = QByteArray();
    else if (data == nullptr)
        fixed_ = QByteArray(length, '\0');
    else
        fixed_ = QByteArray(data, length);
    text_ = validator_->fixedDataText(fixed_.constData());
    integer_ = validator_->toInteger(text_);
    double_ = validator_->toDouble(text_);
    validator_->setChanged(false);
}

void QKVTffValue::reportOutOfRange(int value)
{
    int min = 0;
    int max = 0;
    validator_->range(min, max);
    const QString path = QString::fromLatin1(nodePath(this).constData());
    if (validator_->isHexMode()) {
        reportError(tr("[ERROR] Node \"%1\" value %2%3 out of range (%4 - %5).")
                        .arg(path, QKVTffValidator::hexPrefix, QString::number(static_cast<qint64>(value), 16),
                             validator_->integerText(min), validator_->integerText(max)));
    } else if (validator_->isSignedType()) {
        reportError(tr("[ERROR] Node \"%1\" value %2 out of range (%3 - %4).")
                        .arg(path, QString::number(value), QString::number(min), QString::number(max)));
    } else {
        // Without the casts the upper bound of TypeUInt32 would print as -1.
        reportError(tr("[ERROR] Node \"%1\" value %2 out of range (%3 - %4).")
                        .arg(path, QString::number(static_cast<uint32_t>(value)),
                             QString::number(static_cast<uint32_t>(min)), QString::number(static_cast<uint32_t>(max))));
    }
}

void QKVTffValue::assignInteger(int value)
{
    const int type = validator_->type();
    // The text and floating types have no integer range: the number goes in through their own form.
    if (isFloatCode(type)) {
        assignFloat(value);
        return;
    }
    // The digits obey the string's length: 12345 is refused by a fixed string of length 4.
    if (type == TypeText || type == TypeFixedString) {
        assignText(QString::number(value));
        return;
    }
    if (validator_->inRange(value)) {
        integer_ = value;
        text_ = validator_->integerText(value);
        double_ = validator_->toDouble(text_);
        fixed_ = QKVTffValidator::unquotedBytes(text_);
        validator_->setChanged(false);
        return;
    }
    reportOutOfRange(value);
    // A refused value leaves the old one in place, unless that is out of range too, as after a
    // change of type; then the lowest valid value goes in.
    if (!validator_->inRange(integer_)) {
        int min = 0;
        int max = 0;
        validator_->range(min, max);
        // A type without any valid integer keeps its old value rather than trying without end.
        if (validator_->inRange(min))
            assignInteger(min);
    }
}

void QKVTffValue::assignFloat(double value)
{
    // The double keeps its full precision, while the text has three decimals: 1.23456 is shown as
    // "1.235".
    double_ = value;
    text_ = validator_->floatText(value);
    integer_ = validator_->toInteger(text_);
    fixed_ = QKVTffValidator::unquotedBytes(text_);
    validator_->setChanged(false);
}

QKVTffValidator *QKVTffValue::setLength(unsigned int length)
{
    validator_->setLength(length);
    return validator_.get();
}

// The stored forms stay as they are until text() is next called. The returned validator remains
// owned by the node.
QKVTffValidator *QKVTffValue::setType(int type)
{
    validator_->setType(type);
    return validator_.get();
}

int QKVTffValue::setHexMode(bool hex)
{
    const int mode = hex ? 2 : 1;
    validator_->setMode(mode);
    return mode;
}
