// Value types: reading typed text per type code and display mode, writing it back, validation states,
// repairs of typed text, and the tag, fixed-point and epoch helpers.
#include "ff/qkvtff.h"
#include "ff/qkvtffvalidator.h"
#include "ff/tag_fixed_point.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Display modes as the validator takes them. They decide how a value is written, while a text such
// as 1F is read as 31 in both.
constexpr int dec = 1;
constexpr int hex = 2;

} // namespace

// Sends each text through toInteger, then integerText, then validate. Reading and validation are
// judged apart, since they can disagree: 256 under code 3 is read as 256 but is only Intermediate,
// and free text under code 1 gives no integer yet is Acceptable.
TEST(Validator, ReadsWritesAndValidatesTypedText)
{
    struct Case {
        int code;
        int mode;
        const char *input;
        bool ok;
        int value;
        const char *text; // integerText of the value read; null when not checked
        QValidator::State state;
    };
    using S = QValidator::State;
    // Values that fit the width are taken as bit patterns, so 128 under code 3 becomes -128.
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2. Digits mixed with hex letters are read
    // as hex even without a prefix, so 1e5 is 0x1E5, or 485. Code 9 scales by 16384 and code 15 by
    // 65536, both stopping at their limits: 2 would be 32768 and becomes 32767. Short quoted tags
    // are filled with spaces, so 'ab' under code 14 is 0x61622020. Under code 16 the latest date
    // accepted is 0xFFFFFFFE.
    const Case cases[] = {
        {3, dec, "127", true, 127, "127", S::Acceptable},
        {3, dec, "128", true, -128, "-128", S::Acceptable},
        {3, dec, "200", true, -56, "-56", S::Acceptable},
        {3, dec, "0x80", true, -128, "-128", S::Acceptable},
        {3, dec, "256", true, 256, nullptr, S::Intermediate},
        {3, dec, "-129", true, -129, nullptr, S::Intermediate},
        {3, dec, "-", false, 0, nullptr, S::Intermediate},
        {3, dec, "", false, 0, nullptr, S::Intermediate},
        {3, dec, "12z", false, 0, nullptr, S::Invalid},
        {3, dec, "1F", true, 31, "31", S::Acceptable},
        {3, hex, "1F", true, 31, "0x1f", S::Acceptable},
        {3, dec, "2.5", true, 3, "3", S::Acceptable},
        {3, dec, "-2.5", true, -2, "-2", S::Acceptable},
        {3, hex, "-1", true, -1, "0xff", S::Acceptable},
        {5, dec, "-1", false, -1, nullptr, S::Invalid},
        {5, dec, "+7", true, 7, "7", S::Acceptable},
        {5, dec, "2.5", true, 3, "3", S::Acceptable},
        {6, hex, "-2", true, -2, "0xfffe", S::Acceptable},
        {6, dec, "65535", true, -1, "-1", S::Acceptable},
        {10, dec, "70000", true, 70000, nullptr, S::Intermediate},
        {12, hex, "0x123", true, 0x123, "0x000123", S::Acceptable},
        {13, dec, "4294967295", true, -1, "-1", S::Acceptable},
        {13, dec, "-2.5", true, -2, "-2", S::Acceptable},
        {13, dec, "1e5", true, 0x1E5, "485", S::Acceptable},
        {13, dec, "1.5e10", false, 0, nullptr, S::Invalid},
        {13, dec, "inf", false, 0, nullptr, S::Invalid},
        {13, dec, "nan", false, 0, nullptr, S::Invalid},
        {17, hex, "255", true, 255, "0x000000ff", S::Acceptable},
        {17, dec, "4294967295", true, -1, "4294967295", S::Acceptable},
        {9, dec, "1", true, 16384, "1.000000", S::Acceptable},
        {9, dec, "2", true, 32767, "1.999939", S::Acceptable},
        {9, dec, "0x4000", true, 16384, "1.000000", S::Acceptable},
        {9, dec, "-0.5", true, -8192, "-0.500000", S::Acceptable},
        {15, dec, "1.5", true, 98304, "1.500", S::Acceptable},
        {15, dec, "-32769", true, INT_MIN, "-32768.000", S::Acceptable},
        {15, hex, "0x18000", true, 98304, "0x00018000", S::Acceptable},
        {14, dec, "'abcd'", true, 0x61626364, "'abcd'", S::Acceptable},
        {14, hex, "'abcd'", true, 0x61626364, "0x61626364", S::Acceptable},
        {14, dec, "'ab'", true, 0x61622020, "'ab  '", S::Acceptable},
        {14, dec, "abcd", true, 0xABCD, "43981", S::Acceptable},
        {14, dec, "2.5", true, 0x322E3520, "'2.5 '", S::Acceptable},
        {7, dec, "'ab'", true, 0x6162, "'ab'", S::Acceptable},
        {7, dec, "ab", true, 171, "171", S::Acceptable},
        {4, dec, "'A'", true, 65, "'A'", S::Acceptable},
        {16, dec, "2082844800", true, 2082844800, "1970-Jan-01 00:00:00", S::Acceptable},
        {16, dec, "1970-Jan-01 00:00:00", true, 2082844800, "1970-Jan-01 00:00:00", S::Acceptable},
        {16, dec, "2040-Feb-06 06:28:14", true, static_cast<int>(0xFFFFFFFEu), "2040-Feb-06 06:28:14",
         S::Acceptable},
        {16, dec, "2040-Feb-06 06:28:15", false, static_cast<int>(0xFFFFFFFFu), nullptr, S::Acceptable},
        {16, hex, "2082844800", true, 2082844800, "0x7c25b080", S::Acceptable},
        {16, dec, "0", true, 0, nullptr, S::Intermediate},
        {16, dec, "-5", false, -5, nullptr, S::Invalid},
        {16, dec, "1970-Jan-32 00:00:00", false, 0, nullptr, S::Intermediate},
        {1, dec, "anything", false, 0, nullptr, S::Acceptable},
        {2, dec, "'abcd'", false, 0, nullptr, S::Acceptable},
        {2, dec, "'abcdef'", false, 0, nullptr, S::Intermediate},
        {18, dec, "0.1", false, 0, nullptr, S::Acceptable},
        {19, dec, "1.2.3", false, 0, nullptr, S::Invalid},
        {19, dec, "1.", false, 0, nullptr, S::Acceptable},
        {19, dec, "-.", false, 0, nullptr, S::Intermediate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.mode == hex ? " hex " : " dec ") + c.input);
        QKVTffValidator validator(nullptr, c.code, c.mode, 4);
        // Starts as the opposite of the expected result, so the check fails if toInteger leaves
        // the flag unset.
        bool ok = !c.ok;
        const int value = validator.toInteger(QString::fromLatin1(c.input), &ok);
        EXPECT_EQ(ok, c.ok);
        // Some refused texts still give a value, such as -1 under code 5, and that is checked too.
        // A zero in a refused row means the value is left open.
        if (c.ok || c.value != 0) {
            EXPECT_EQ(value, c.value);
        }
        // Writes the value that was read, not the one in the table, so this is a true round trip.
        if (c.text != nullptr) {
            EXPECT_EQ(validator.integerText(value).toStdString(), c.text);
        }
        // validate takes the text and the position by reference and could edit them. It therefore
        // gets its own copy, and the last check shows that the text is left alone; repairs are the
        // work of fixup.
        QString text = QString::fromLatin1(c.input);
        int position = 0;
        EXPECT_EQ(validator.validate(text, position), c.state);
        EXPECT_EQ(text, QString::fromLatin1(c.input));
    }
}

// Code 18 goes through float, so 0.1 comes back as the nearest float widened to double, which
// differs from the double 0.1 that code 19 returns. Exact comparison is intended here.
TEST(Validator, FloatingTypesReadAndWrite)
{
    QKVTffValidator single(nullptr, 18, dec, 4);
    QKVTffValidator twice(nullptr, 19, dec, 4);
    bool ok = false;
    EXPECT_EQ(single.toDouble(QStringLiteral("0.1"), &ok), static_cast<double>(0.1f));
    EXPECT_TRUE(ok);
    EXPECT_EQ(twice.toDouble(QStringLiteral("0.1"), &ok), 0.1);
    EXPECT_EQ(single.floatText(0.1), QStringLiteral("0.100"));
    QKVTffValidator integer(nullptr, 13, dec, 4);
    EXPECT_EQ(integer.toDouble(QStringLiteral("1.5"), &ok), 0.0);
    EXPECT_FALSE(ok);
}

TEST(Validator, RangesPerType)
{
    struct Case {
        int code;
        int min;
        int max;
        int inside;
        int outside;
    };
    // The limits are ints, but codes 16 and 17 have to be read as unsigned. For code 16 the
    // maximum -2 is 0xFFFFFFFE, and -1 is the one value above it. For code 17 the range from 0 to
    // -1 covers all 32 bits.
    const Case cases[] = {
        {3, -128, 127, -128, 128},
        {5, 0, 255, 255, -1},
        {9, -32768, 32767, 32767, 32768},
        {11, 0, 65535, 65535, 65536},
        {12, 0, 16777215, 16777215, 16777216},
        {16, 2082844800, -2, -2, -1},
        {17, 0, -1, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QKVTffValidator validator(nullptr, c.code, dec, 4);
        int min = 0;
        int max = 0;
        validator.range(min, max);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        EXPECT_TRUE(validator.inRange(c.inside));
        // Code 17 has no value outside its range, so the 0 in its row only fills the column.
        if (c.code != 17) {
            EXPECT_FALSE(validator.inRange(c.outside));
        }
    }
    // No integer fits the text and floating types, nor unknown codes.
    for (int code : {1, 2, 18, 19, 0, 20}) {
        // Codes 0 and 20 lie just below and just above the known codes 1 to 19.
        QKVTffValidator validator(nullptr, code, dec, 4);
        EXPECT_FALSE(validator.inRange(0));
        EXPECT_FALSE(validator.inRange(-1));
    }
}

// The length of 4 counts the characters between the quotes. Shorter data is filled with spaces and
// longer data is cut.
TEST(Validator, FixedStringsAreQuotedAndPadded)
{
    QKVTffValidator fixed(nullptr, 2, dec, 4);
    EXPECT_EQ(fixed.fixedDataText("ab"), QStringLiteral("'ab  '"));
    EXPECT_EQ(fixed.fixedDataText("abcdef"), QStringLiteral("'abcd'"));
    EXPECT_EQ(fixed.maxLength(), 4u);
    EXPECT_TRUE(fixed.fitsLength("abcd"));
    EXPECT_FALSE(fixed.fitsLength("abcde"));
    // Six characters between quotes are cut to four, and the closing quote is kept.
    QString text = QStringLiteral("'abcdef'");
    fixed.fixup(text);
    EXPECT_EQ(text, QStringLiteral("'abcd'"));

    // A tag shows quoted in decimal display and as a number in hexadecimal display.
    QKVTffValidator tag(nullptr, 14, dec, 4);
    EXPECT_EQ(tag.fixedDataText("abcd"), QStringLiteral("'abcd'"));
    tag.setMode(hex);
    // The mode went from decimal to hexadecimal, a real change, so the flag is set.
    EXPECT_TRUE(tag.changed());
    EXPECT_EQ(tag.fixedDataText("abcd"), QStringLiteral("0x61626364"));
    // A tag with a byte that does not print is written as a number.
    tag.setMode(dec);
    // The two middle bytes are zero, so the quoted form is not used even in decimal mode:
    // 0x61000064 is 1627390052.
    EXPECT_EQ(tag.integerText(0x61000064), QStringLiteral("1627390052"));
}

TEST(Validator, FixupRepairsTypedText)
{
    struct Case {
        int code;
        const char *input;
        const char *expected;
    };
    // Characters that the type cannot use are dropped and the rest is kept in order. The same
    // input under codes 5 and 3 differs only in the sign, which the unsigned type loses. The g
    // goes while the 0x prefix stays. A quoted tag is cut to four characters, and a valid date and
    // free text pass unchanged.
    const Case cases[] = {
        {5, "-0x1g2", "0x12"},
        {3, "-0x1g2", "-0x12"},
        {13, "1 2,3", "123"},
        {19, "1a.5b", "1.5"},
        {14, "'abcdef'", "'abcd'"},
        {16, "1970-Jan-01 00:00:00", "1970-Jan-01 00:00:00"},
        {1, "free text", "free text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        QKVTffValidator validator(nullptr, c.code, dec, 4);
        QString text = QString::fromLatin1(c.input);
        validator.fixup(text);
        EXPECT_EQ(text.toStdString(), c.expected);
    }
    // The prefix is looked for after the sign, and the sign survives. Only a lower-case x counts,
    // so 0X12 comes back as it was. Restoring likewise puts the prefix behind the sign.
    EXPECT_EQ(QKVTffValidator::stripHexPrefix(QStringLiteral("-0x12")), QStringLiteral("-12"));
    EXPECT_EQ(QKVTffValidator::stripHexPrefix(QStringLiteral("0X12")), QStringLiteral("0X12"));
    EXPECT_EQ(QKVTffValidator::restoreHexPrefix(QStringLiteral("+12")), QStringLiteral("+0x12"));
}

TEST(Validator, SlotsMarkRealChangesOnly)
{
    QKVTffValidator validator(nullptr, 13, dec, 4);
    // These three calls repeat the values given to the constructor, so they must not count as
    // changes.
    validator.setType(13);
    validator.setMode(dec);
    validator.setLength(4);
    EXPECT_FALSE(validator.changed());
    validator.setLength(5);
    EXPECT_TRUE(validator.changed());
    // The flag stays set until it is cleared by hand. Called without an argument, setChanged sets
    // it again.
    validator.setChanged(false);
    validator.setChanged();
    EXPECT_TRUE(validator.changed());
    EXPECT_NE(qobject_cast<QValidator *>(&validator), nullptr);
}

TEST(TagsAndFixedPoint, Conversions)
{
    // Room for four characters and the terminator. The buffer is used twice: after abcd, the
    // second call has to end the string after ab, or the old c and d would show.
    char bytes[5] = {};
    EXPECT_STREQ(tag4_to_string(0x61626364, bytes), "abcd");
    EXPECT_STREQ(tag2_to_string(0x6162, bytes), "ab");
    // The two readers differ in sign: bytes_to_tag2 gives an unsigned 0xFF01, while string_to_tag2
    // turns two 0xFF bytes into -1. Short strings are filled with spaces, 0x20, and an empty one
    // becomes all spaces.
    EXPECT_EQ(bytes_to_tag2("\xff\x01"), 0xFF01);
    EXPECT_EQ(string_to_tag2("\xff\xff"), -1);
    EXPECT_EQ(string_to_tag2("a"), 0x6120);
    EXPECT_EQ(string_to_tag4(""), 0x20202020);
    EXPECT_EQ(string_to_tag4("abcdef"), 0x61626364);
    // Only the low 16 bits count: 0x1C000 is cut to 0xC000, which is -16384 as a signed number,
    // and divided by 16384 gives -1.0.
    EXPECT_EQ(f2dot14_to_double(0x1C000), -1.0);
    EXPECT_EQ(fixed_to_double(98304), 1.5);
    // Results that do not fit stop at the limit: -3.0 would be -49152 and becomes -32768. In
    // range, 1.99 * 16384 is 32604.16 and gives 32604.
    EXPECT_EQ(double_to_f2dot14(-3.0), -32768);
    EXPECT_EQ(double_to_f2dot14(1.99), 32604);
    EXPECT_EQ(double_to_fixed(1e9), INT_MAX);
    EXPECT_EQ(double_to_fixed(-1.5), -98304);
    // Converting NaN or infinity to int is undefined in C++, so both need a defined answer: NaN
    // gives 0 and infinity the largest value.
    EXPECT_EQ(double_to_fixed(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(double_to_f2dot14(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(double_to_fixed(std::numeric_limits<double>::infinity()), INT_MAX);
    // The bytes are lowered one by one. Z, 0x5A, becomes 0x7A, while 0x5B, the character right
    // after Z, stays.
    EXPECT_EQ(tag_lower(0x41425A5B), 0x61627A5B);
}

TEST(TagsAndFixedPoint, CompareAndPrintability)
{
    EXPECT_EQ(tag_compare(0x61626364, 0x61626364, 0), 0);
    // The result is the difference of the first bytes that differ, not just a sign. A last
    // argument of 1 ignores case.
    EXPECT_EQ(tag_compare(0x61626364, 0x61636364, 0), 0x62 - 0x63);
    EXPECT_EQ(tag_compare(0x41626364, 0x61626364, 0), 0x41 - 0x61);
    EXPECT_EQ(tag_compare(0x41626364, 0x61626364, 1), 0);
    // Bytes compare as unsigned, so 0xFF ranks above 0x01 with a result of 254, although the whole
    // tag is negative as an int.
    EXPECT_EQ(tag_compare(static_cast<int>(0xFF000000u), 0x01000000, 0), 0xFF - 0x01);
    EXPECT_EQ(is_print_tag1(0x20), 1);
    EXPECT_EQ(is_print_tag1(0x7F), 0);
    EXPECT_EQ(is_print_tag1(0xE9), 0); // ASCII only, whatever the C locale
    EXPECT_EQ(is_print_tag2(0x6162), 1);
    // One byte that does not print is enough to fail the whole tag, be it the first, as here, or
    // the last, as in the four-byte case below.
    EXPECT_EQ(is_print_tag2(0x0062), 0);
    EXPECT_EQ(is_print_tag4(0x61626364), 1);
    EXPECT_EQ(is_print_tag4(0x61626300), 0);
}

TEST(TagsAndFixedPoint, EpochConversions)
{
    // The offset is the number of seconds from the start of 1904 to the start of 1970. Adding it
    // to 2212122495 just reaches 0xFFFFFFFF; later times stay at that value instead of wrapping
    // round. In the other direction, times before 1970 become 0.
    EXPECT_EQ(QKVTff::unixToMacTime(0), 2082844800u);
    EXPECT_EQ(QKVTff::unixToMacTime(2212122494u), 0xFFFFFFFEu);
    EXPECT_EQ(QKVTff::unixToMacTime(2212122495u), 0xFFFFFFFFu);
    EXPECT_EQ(QKVTff::unixToMacTime(0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(QKVTff::macToUnixTime(1000), 0u);
    EXPECT_EQ(QKVTff::macToUnixTime(2082844801u), 1u);
}

TEST(ValueTypes, SizesAndIntegerTypes)
{
    // The index is the type code and the entry its size in bytes. Code 0, the text types 1 and 2
    // and the floating types 18 and 19 give -1.
    const int sizes[20] = {-1, -1, -1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 4, 4, 4, 4, 4, -1, -1};
    for (int code = 0; code < 20; ++code)
        EXPECT_EQ(QKVTff::valueSize(code), sizes[code]) << code;
    // Goes from a byte count and a signed flag back to a type code, with 0 when there is none.
    // Three bytes exist only unsigned, as code 12, and eight bytes have no signed type.
    EXPECT_EQ(QKVTff::integerType(1, true), 3);
    EXPECT_EQ(QKVTff::integerType(1, false), 5);
    EXPECT_EQ(QKVTff::integerType(2, true), 6);
    EXPECT_EQ(QKVTff::integerType(2, false), 10);
    EXPECT_EQ(QKVTff::integerType(3, true), 0);
    EXPECT_EQ(QKVTff::integerType(3, false), 12);
    EXPECT_EQ(QKVTff::integerType(4, true), 13);
    EXPECT_EQ(QKVTff::integerType(4, false), 17);
    EXPECT_EQ(QKVTff::integerType(8, true), 0);
}
