// Value type rules: which codes are signed, tags, strings, floats or dates, their ranges, and how
// their texts are read, written, validated and repaired.
#include "ff/qkvtffvalidator.h"

#include "ff/tag_fixed_point.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

// Reads text into integers, doubles and tag values and writes them back, by the rules of one type
// code, and judges text while it is being typed. validate and fixup first ask isIntegerText which
// path a text takes, then use the integer, float, string or date helpers. Integers travel as int
// bit patterns, so unsigned types are cast back to uint32_t before they are compared or written.
// The setters record a real difference in changed_, which stays set until setChanged(false).
// globalMode is shared by all validators and overrides their own mode when it is not 0.
const QString QKVTffValidator::hexPrefix = QStringLiteral("0x");
int QKVTffValidator::globalMode = 0;

namespace {

// Seconds since 1904 shown and read in local time; month names from one fixed English locale, so
// that a stored text reads back on every machine.
const QString date_format = QStringLiteral("yyyy-MMM-dd hh:mm:ss");

// Decides how inRange compares and whether toInteger, isIntegerInput and fixupIntegerText let a
// minus sign through. A code not named here counts as unsigned.
bool is_signed_code(int type)
{
    switch (type) {
    case QKVTff::TypeInt8: case QKVTff::TypeTag1: case QKVTff::TypeInt16: case QKVTff::TypeTag2:
    case QKVTff::TypeFWord: case QKVTff::TypeF2Dot14: case QKVTff::TypeInt32: case QKVTff::TypeTag4:
    case QKVTff::TypeFixed:
        return true;
    default:
        return false;
    }
}

bool is_tag_code(int type)
{
    return type == QKVTff::TypeTag1 || type == QKVTff::TypeTag2 || type == QKVTff::TypeTag4;
}

// Tags and dates: their text is read as an integer when it reads as one.
bool is_mixed_code(int type)
{
    return is_tag_code(type) || type == QKVTff::TypeDateTime;
}

// A text that does not fit the format, such as "2001-01-05", gives an invalid QDateTime and no
// other sign of failure, so callers must test isValid.
QDateTime read_date_time(const QString &text)
{
    return QLocale::c().toDateTime(text, date_format);
}

// Anchored forms of the input patterns: the whole text has to match.
bool matches_whole(const QString &pattern, const QString &text)
{
    // anchoredPattern groups the pattern before anchoring it, so each alternative joined by | in
    // isIntegerInput is held to the whole text.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return expression.match(text).hasMatch();
}

} // namespace

QKVTffValidator::QKVTffValidator(QObject *parent, int type, int mode, unsigned int length)
    : QValidator(parent), type_(type), mode_(mode), length_(length)
{
}

QKVTffValidator::~QKVTffValidator() = default;

void QKVTffValidator::setType(int type)
{
    // Setting the same type again leaves the flag alone, so it causes no needless rebuild of the
    // text in the value node.
    if (type != type_) {
        type_ = type;
        changed_ = true;
    }
}

void QKVTffValidator::setMode(int mode)
{
    if (mode != mode_) {
        mode_ = mode;
        changed_ = true;
    }
}

void QKVTffValidator::setLength(uint length)
{
    if (length != length_) {
        length_ = length;
        changed_ = true;
    }
}

void QKVTffValidator::setChanged(bool changed)
{
    changed_ = changed;
}

void QKVTffValidator::setChanged()
{
    changed_ = true;
}

bool QKVTffValidator::isFloatType() const
{
    return isFloatCode(type_);
}

bool QKVTffValidator::isFixedStringType() const
{
    return type_ == TypeFixedString || is_tag_code(type_);
}

bool QKVTffValidator::isTagType() const
{
    return is_tag_code(type_);
}

bool QKVTffValidator::isDateTimeType() const
{
    return type_ == TypeDateTime;
}

bool QKVTffValidator::isSignedType() const
{
    return is_signed_code(type_);
}

// A tag's length follows from its type and ignores length_. The quotes around a text are not part
// of this count.
unsigned int QKVTffValidator::maxLength() const
{
    switch (type_) {
    case TypeTag1:
        return 1;
    case TypeTag2:
        return 2;
    case TypeTag4:
        return 4;
    default:
        return length_;
    }
}

bool QKVTffValidator::isHexMode() const
{
    // With globalMode 1, even a validator whose own mode is 2 writes decimal.
    if (globalMode != 0)
        return (globalMode & 2) != 0;
    return (mode_ & 2) != 0;
}

// Both bounds are returned as int, but for unsigned types they are bit patterns: the upper bounds
// of TypeUInt32 and TypeDateTime come out as -1 and -2. Compare them the way inRange does.
void QKVTffValidator::range(int &min, int &max) const
{
    switch (type_) {
    case TypeInt8: case TypeTag1:
        min = -128;
        max = 127;
        break;
    case TypeUInt8:
        min = 0;
        max = 255;
        break;
    case TypeInt16: case TypeTag2: case TypeFWord: case TypeF2Dot14:
        min = -32768;
        max = 32767;
        break;
    case TypeUInt16: case TypeUFWord:
        min = 0;
        max = 65535;
        break;
    case TypeUInt24:
        min = 0;
        max = 16777215;
        break;
    case TypeDateTime:
        // 1970-01-01 00:00:00 to 2040-02-06 06:28:14 UTC; 0xFFFFFFFF means "does not fit".
        min = static_cast<int>(2082844800u);
        max = static_cast<int>(0xFFFFFFFEu);
        break;
    case TypeUInt32:
        min = 0;
        max = static_cast<int>(0xFFFFFFFFu);
        break;
    // TypeInt32, TypeTag4 and TypeFixed are signed and get the full int range here. For a code
    // that is not signed, inRange reads the same bounds as 2147483648 to 2147483647, so no integer
    // is in range.
    default:
        min = INT_MIN;
        max = INT_MAX;
        break;
    }
}

bool QKVTffValidator::inRange(int value) const
{
    int min = 0;
    int max = 0;
    range(min, max);
    if (is_signed_code(type_))
        return min <= value && value <= max;
    // 3000000000, held as a negative int, passes for TypeUInt32 this way, while -1 becomes
    // 4294967295 and fails for TypeUInt8.
    const auto u = static_cast<uint32_t>(value);
    return static_cast<uint32_t>(min) <= u && u <= static_cast<uint32_t>(max);
}

bool QKVTffValidator::fitsLength(const char *text) const
{
    return text == nullptr || std::strlen(text) <= maxLength();
}

// Picks the integer path for toInteger, validate and fixup. True does not promise a readable
// number: outside the text codes, tags and dates it is returned for any text, and toInteger then
// reports the failure.
bool QKVTffValidator::isIntegerText(const QString &text) const
{
    if (isTextCode(type_))
        return false;
    if (!is_mixed_code(type_))
        return true;
    // An empty tag or date follows the display mode; fixedDataText passes an empty text to ask
    // just this.
    if (text.isEmpty())
        return isHexMode();
    // The later tries accept bare hexadecimal digits, so an unquoted face is the number 0xface.
    // With quotes, 'face' fails every try and is read as a tag.
    bool ok = false;
    text.toInt(&ok, 0);
    if (!ok)
        text.toUInt(&ok, 0);
    const QString stripped = stripHexPrefix(text);
    if (!ok)
        stripped.toInt(&ok, 16);
    if (!ok)
        stripped.toUInt(&ok, 16);
    return ok;
}

// Tries decimal, hexadecimal and floating point in that order on the integer path, and tag
// characters or a date otherwise. When ok comes back false, the result may be 0 or the refused
// number, so it must not be used.
int QKVTffValidator::toInteger(const QString &text, bool *ok) const
{
    bool done = false;
    int result = 0;
    if (ok != nullptr)
        *ok = false;

    if (isIntegerText(text)) {
        bool read = false;
        // Decimal goes first, so "10" is 10, while "1f" fails here and becomes 31. Hexadecimal
        // also precedes floating point, which makes "1e3" 483, not 1000. toUInt picks up
        // 2147483648 to 4294967295, kept as a negative int.
        result = text.toInt(&read, 10);
        if (!read)
            result = static_cast<int>(text.toUInt(&read, 10));
        if (read) {
            // A decimal number means the value itself and is scaled to fixed point, whereas
            // hexadecimal digits are taken as the raw bits. "1" and "0x1" therefore differ for
            // these types.
            if (type_ == TypeFixed)
                result = double_to_fixed(result);
            else if (type_ == TypeF2Dot14)
                result = double_to_f2dot14(result);
        } else {
            const QString stripped = stripHexPrefix(text);
            result = stripped.toInt(&read, 16);
            if (!read)
                result = static_cast<int>(stripped.toUInt(&read, 16));
        }
        if (!read) {
            const double x = text.toDouble(&read);
            // Not-a-number, infinities and values beyond 32 bits have no integer form.
            if (!read || !std::isfinite(x))
                return 0;
            if (type_ == TypeFixed) {
                result = double_to_fixed(x);
            } else if (type_ == TypeF2Dot14) {
                result = double_to_f2dot14(x);
            } else {
                // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2. The limits are tested
                // before the cast because converting a double outside the int range is undefined.
                const double rounded = std::floor(x + 0.5);
                if (rounded < static_cast<double>(INT_MIN) || rounded > static_cast<double>(INT_MAX))
                    return 0;
                result = static_cast<int>(rounded);
            }
        }
        done = true;
        // A narrow signed type may be given as its unsigned bit pattern: "0xff" for TypeInt8 is
        // 255 and becomes -1, so the output of hexText reads back. A larger number such as 256 is
        // left as it is for inRange to refuse.
        const auto u = static_cast<uint32_t>(result);
        if ((type_ == TypeInt8 || type_ == TypeTag1) && u <= 255u)
            result = static_cast<int8_t>(static_cast<uint8_t>(u));
        else if ((type_ == TypeInt16 || type_ == TypeTag2 || type_ == TypeFWord || type_ == TypeF2Dot14) && u <= 65535u)
            result = static_cast<int16_t>(static_cast<uint16_t>(u));
        // Without this, "-1" for TypeUInt32 would pass inRange as 4294967295.
        if (!is_signed_code(type_) && text.contains(QLatin1Char('-')))
            done = false;
    } else if (is_tag_code(type_)) {
        // The length of the tag text is not tested here; validate does that.
        result = tagValue(unquotedBytes(text).constData());
        done = true;
    } else if (type_ == TypeDateTime) {
        const QDateTime time = read_date_time(text);
        if (time.isValid()) {
            // A negative or oversized count is replaced by UINT32_MAX, since the plain cast would
            // wrap it into some other date. A converted time of 0xFFFFFFFF is reported as failure.
            const qint64 seconds = time.toSecsSinceEpoch();
            const uint32_t unixSeconds = seconds >= 0 && seconds <= static_cast<qint64>(UINT32_MAX)
                ? static_cast<uint32_t>(seconds)
                : UINT32_MAX;
            const uint32_t mac = QKVTff::unixToMacTime(unixSeconds);
            result = static_cast<int>(mac);
            done = mac != 0xFFFFFFFFu;
        }
    }
    if (ok != nullptr)
        *ok = done;
    return result;
}

double QKVTffValidator::toDouble(const QString &text, bool *ok) const
{
    if (!isFloatCode(type_)) {
        if (ok != nullptr)
            *ok = false;
        return 0.0;
    }
    double x = text.toDouble(ok);
    // Narrowing and widening again leaves the value a 32-bit float can hold: 0.1 becomes about
    // 0.1000000015.
    if (type_ == TypeFloat)
        x = static_cast<double>(static_cast<float>(x));
    return x;
}

// Expects bytes without quotes. Null or an empty string gives 0. TypeTag1 takes its first byte as
// signed, so byte 0xE9 is -23.
int QKVTffValidator::tagValue(const char *bytes) const
{
    if (bytes == nullptr || *bytes == '\0')
        return 0;
    if (type_ == TypeTag1)
        return static_cast<int8_t>(static_cast<uint8_t>(bytes[0]));
    if (type_ == TypeTag2)
        return string_to_tag2(bytes);
    return string_to_tag4(bytes);
}

// Latin-1 gives one byte per character, so the size of the result can be compared with maxLength.
// ok is set to true for any text.
QByteArray QKVTffValidator::unquotedBytes(const QString &text, bool *ok)
{
    QString copy = text;
    removeQuotes(copy);
    if (ok != nullptr)
        *ok = true;
    return copy.toLatin1();
}

QString QKVTffValidator::integerText(int value) const
{
    QString text;
    if (isHexMode())
        hexText(value, text);
    else
        decimalText(value, text);
    return text;
}

// Masks to the width of the type and pads with zeros to the same width: -1 is 0xff for TypeInt8
// and 0xffff for TypeInt16. Codes not listed show all 32 bits.
void QKVTffValidator::hexText(int value, QString &out) const
{
    const auto u = static_cast<uint32_t>(value);
    uint32_t masked = u;
    int width = 8;
    switch (type_) {
    case TypeInt8: case TypeTag1: case TypeUInt8:
        masked = u & 0xFFu;
        width = 2;
        break;
    case TypeInt16: case TypeTag2: case TypeFWord: case TypeF2Dot14: case TypeUInt16: case TypeUFWord:
        masked = u & 0xFFFFu;
        width = 4;
        break;
    case TypeUInt24:
        masked = u & 0xFFFFFFu;
        width = 6;
        break;
    default:
        break;
    }
    out = hexPrefix + QStringLiteral("%1").arg(masked, width, 16, QLatin1Char('0'));
}

// Printable tags are written in quotes, other tags as signed numbers. The quotes decide how the
// text reads back: TypeTag1 value 49 is written '1' and returns as 49, while an unquoted 1 is the
// number 1.
void QKVTffValidator::decimalText(int value, QString &out) const
{
    const auto u = static_cast<uint32_t>(value);
    char tag[5] = {};
    switch (type_) {
    case TypeInt8:
        out = QString::number(static_cast<int8_t>(static_cast<uint8_t>(u)));
        break;
    case TypeTag1:
        if (isPrintableTag(value))
            out = QStringLiteral("'%1'").arg(QChar::fromLatin1(static_cast<char>(u & 0xFFu)));
        else
            out = QString::number(static_cast<int8_t>(static_cast<uint8_t>(u)));
        break;
    case TypeUInt8:
        out = QString::number(u & 0xFFu);
        break;
    case TypeInt16: case TypeFWord:
        out = QString::number(static_cast<int16_t>(static_cast<uint16_t>(u)));
        break;
    case TypeTag2:
        if (isPrintableTag(value))
            out = QStringLiteral("'%1'").arg(QString::fromLatin1(tag2_to_string(value, tag), 2));
        else
            out = QString::number(static_cast<int16_t>(static_cast<uint16_t>(u)));
        break;
    case TypeF2Dot14:
        // Neighbouring 2.14 values lie 1/16384, about 0.000061, apart, so six decimals keep them
        // distinct.
        out.setNum(f2dot14_to_double(value), 'f', 6);
        break;
    case TypeUInt16: case TypeUFWord:
        out = QString::number(u & 0xFFFFu);
        break;
    case TypeUInt24:
        out = QString::number(u & 0xFFFFFFu);
        break;
    case TypeTag4:
        if (isPrintableTag(value))
            out = QStringLiteral("'%1'").arg(QString::fromLatin1(tag4_to_string(value, tag), 4));
        else
            out = QString::number(value);
        break;
    case TypeFixed:
        out.setNum(fixed_to_double(value), 'f', 3);
        break;
    case TypeDateTime:
        out = QLocale::c().toString(QDateTime::fromSecsSinceEpoch(QKVTff::macToUnixTime(u)), date_format);
        break;
    case TypeUInt32:
        out = QString::number(u);
        break;
    default:
        out = QString::number(value);
        break;
    }
}

QString QKVTffValidator::floatText(double value) const
{
    QString text;
    floatText(value, text);
    return text;
}

void QKVTffValidator::floatText(double value, QString &out) const
{
    out.setNum(value, 'f', 3);
}

void QKVTffValidator::tagText(const char *bytes, QString &out) const
{
    out = integerText(tagValue(bytes));
}

// A tag in hexadecimal mode is shown as a number, otherwise as quoted characters.
QString QKVTffValidator::fixedDataText(const char *bytes) const
{
    QString text;
    if (isIntegerText(QString()))
        tagText(bytes, text);
    else
        quotedFixedText(bytes, text);
    return text;
}

// Pads with spaces or cuts to exactly maxLength characters inside the quotes: "ab" with length 4
// gives 'ab  '. Null gives only spaces.
void QKVTffValidator::quotedFixedText(const char *bytes, QString &out) const
{
    const QString text = QString::fromLatin1(bytes != nullptr ? bytes : "");
    out = QLatin1Char('\'') + text.leftJustified(static_cast<qsizetype>(maxLength()), QLatin1Char(' '), true)
        + QLatin1Char('\'');
}

void QKVTffValidator::addQuotes(QString &text)
{
    text = QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Takes at most one quote from each end, so quoted and unquoted input yield the same characters
// and inner quotes survive.
void QKVTffValidator::removeQuotes(QString &text)
{
    if (text.startsWith(QLatin1Char('\'')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('\'')))
        text.chop(1);
}

void QKVTffValidator::cleanFloatText(QString &text)
{
    static const QRegularExpression not_float(QStringLiteral("[^0-9\\.+\\-]"));
    text.remove(not_float);
}

// The prefix comes off first because the filter would delete its x. "0x1g" goes to "1g", then "1",
// and ends as "0x1".
void QKVTffValidator::fixupIntegerText(QString &text) const
{
    QString stripped = stripHexPrefix(text);
    const bool hadPrefix = stripped != text;
    static const QRegularExpression not_signed(QStringLiteral("[^0-9a-fA-F\\.+\\-]"));
    static const QRegularExpression not_unsigned(QStringLiteral("[^0-9a-fA-F\\.+]"));
    stripped.remove(is_signed_code(type_) ? not_signed : not_unsigned);
    text = hadPrefix ? restoreHexPrefix(stripped) : stripped;
}

// Quotes come off before the cut and go back after it, so they do not use up the length: 'abcdef'
// with length 4 becomes 'abcd'. An unreadable date stays as typed.
void QKVTffValidator::fixupOtherText(QString &text) const
{
    if (isFixedStringType()) {
        removeQuotes(text);
        text.truncate(static_cast<qsizetype>(maxLength()));
        addQuotes(text);
    } else if (type_ == TypeDateTime) {
        const QDateTime time = read_date_time(text);
        if (time.isValid())
            text = QLocale::c().toString(time, date_format);
    }
}

// Keeps a sign in front of the prefix: "-0x1f" becomes "-1f", which reads in base 16 as -31. Text
// without the prefix returns unchanged, which is how fixupIntegerText notices whether there was
// one.
QString QKVTffValidator::stripHexPrefix(const QString &text)
{
    const QRegularExpression prefix(QStringLiteral("^([+-]?)(") + QRegularExpression::escape(hexPrefix)
                                    + QStringLiteral(")"));
    const QRegularExpressionMatch match = prefix.match(text);
    if (!match.hasMatch() || match.capturedStart() != 0)
        return text;
    return match.captured(1) + text.mid(match.capturedEnd());
}

QString QKVTffValidator::restoreHexPrefix(const QString &text)
{
    static const QRegularExpression sign(QStringLiteral("^([+-]?)"));
    const QRegularExpressionMatch match = sign.match(text);
    return match.captured(1) + hexPrefix + text.mid(match.capturedEnd());
}

bool QKVTffValidator::isFloatInput(const QString &text)
{
    return matches_whole(QStringLiteral("[+\\-]?[0-9]*\\.?[0-9]*"), text);
}

// Also matches unfinished numbers such as "+", "0x" or an empty text. validate asks only after
// toInteger has failed, to tell a number still being typed from a wrong one.
bool QKVTffValidator::isIntegerInput(const QString &text) const
{
    const QString prefix = QRegularExpression::escape(hexPrefix);
    const QString pattern = is_signed_code(type_)
        ? QStringLiteral("([+\\-]?[0-9]*\\.?[0-9]*)|([+\\-]?") + prefix + QStringLiteral("[0-9a-fA-F]*)")
        : QStringLiteral("(\\+?[0-9]*\\.?[0-9]*)|(\\+?") + prefix + QStringLiteral("[0-9a-fA-F]*)");
    return matches_whole(pattern, text);
}

// Looks only at the bytes the tag type uses, lowest first. One unprintable byte makes decimalText
// write the whole tag as a number.
bool QKVTffValidator::isPrintableTag(int value) const
{
    const auto u = static_cast<uint32_t>(value);
    auto printable = [u](int shift) { return QChar::fromLatin1(static_cast<char>((u >> shift) & 0xFFu)).isPrint(); };
    if (!printable(0))
        return false;
    if (type_ == TypeTag1)
        return true;
    if (!printable(8))
        return false;
    if (type_ == TypeTag2)
        return true;
    return printable(16) && printable(24);
}

// Intermediate lets typing go on, while Invalid makes a line edit refuse the input. A number out
// of range is Intermediate, as further typing may mend it; "-5" for an unsigned type is Invalid.
QValidator::State QKVTffValidator::validate(QString &text, int &) const
{
    if (isIntegerText(text)) {
        bool ok = false;
        const int value = toInteger(text, &ok);
        if (ok)
            return inRange(value) ? Acceptable : Intermediate;
        return isIntegerInput(text) ? Intermediate : Invalid;
    }
    if (isFloatCode(type_)) {
        bool ok = false;
        toDouble(text, &ok);
        if (ok)
            return Acceptable;
        return isFloatInput(text) ? Intermediate : Invalid;
    }
    if (isFixedStringType())
        return static_cast<qsizetype>(unquotedBytes(text).size()) > static_cast<qsizetype>(maxLength()) ? Intermediate
                                                                                                      : Acceptable;
    if (type_ == TypeDateTime)
        return read_date_time(text).isValid() ? Acceptable : Intermediate;
    return Acceptable;
}

// Repairs characters and length but not range: 300 for TypeUInt8 is still out of range afterwards.
void QKVTffValidator::fixup(QString &text) const
{
    if (isIntegerText(text))
        fixupIntegerText(text);
    else if (isFloatCode(type_))
        cleanFloatText(text);
    else
        fixupOtherText(text);
}
