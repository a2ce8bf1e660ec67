// Value nodes: assignments in every form, the error messages with their exact texts, falling back to
// the minimum, change notification only when the text changes, copies into C records and access by
// path.
#include "ff/qkvtff.h"
#include "ff/qkvtfffile.h"
#include "ff/qkvtffnode.h"
#include "ff/qkvtffvalidator.h"
#include "ff/qkvtffvalue.h"

#include "tests/ff/capture.h"
#include "tests/ff/test_tree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A file root with values made directly below it; the file announces every notified change.
struct ValueFixture {
    // qOverload picks the signal that carries the path. The spy connects to file during
    // construction, so file has to be declared before it.
    ValueFixture()
        : file(QStringLiteral("/nonexistent/values.be"), 3),
          changes(&file, qOverload<const char *>(&QKVTffFile::formatChanged))
    {
    }
    QKVTffFile file;
    QSignalSpy changes;
};

// Keeps the standard output alone, where the node messages go, so that a test can compare it with
// an exact text.
std::string messages_of(const std::function<void()> &action)
{
    return capture_output(action).out;
}

} // namespace

TEST(ValueNode, OutOfRangeMessagesAndFallBack)
{
    // Each action must be refused, so valueAfter equals start in these cases.
    struct Case {
        const char *what;
        int type;
        bool hex;
        int start;
        std::function<void(QKVTffValue &)> action;
        std::string message;
        int valueAfter;
    };
    // Limits and values follow the display mode: 70000 prints as 0x11170 in hexadecimal, and -200
    // as 0x-c8 with the limits -128 and 127 as 0x80 and 0x7f. An unsigned type prints the 32-bit
    // pattern, which makes -1 appear as 4294967295.
    const std::vector<Case> cases = {
        {"unsigned decimal text", 10, false, 5, [](QKVTffValue &v) { v.setText(QStringLiteral("70000")); },
         "[ERROR] Node \"/v\" value 70000 out of range (0 - 65535).\n", 5},
        {"unsigned hexadecimal text", 10, true, 5, [](QKVTffValue &v) { v.setText(QStringLiteral("70000")); },
         "[ERROR] Node \"/v\" value 0x11170 out of range (0x0000 - 0xffff).\n", 5},
        {"signed decimal", 6, false, -3, [](QKVTffValue &v) { v.setInteger(40000); },
         "[ERROR] Node \"/v\" value 40000 out of range (-32768 - 32767).\n", -3},
        {"negative in hexadecimal display", 3, true, 1, [](QKVTffValue &v) { v.setInteger(-200); },
         "[ERROR] Node \"/v\" value 0x-c8 out of range (0x80 - 0x7f).\n", 1},
        {"unsigned shows the bit pattern", 5, false, 9, [](QKVTffValue &v) { v.setInteger(-1); },
         "[ERROR] Node \"/v\" value 4294967295 out of range (0 - 255).\n", 9},
        {"invalid integer text", 13, false, 4, [](QKVTffValue &v) { v.setText(QStringLiteral("zz")); },
         "[ERROR] Node \"/v\" invalid integer number format \"zz\".\n", 4},
        {"invalid date text", 16, false, 2082844800,
         [](QKVTffValue &v) { v.setText(QStringLiteral("yesterday")); },
         "[ERROR] Node \"/v\" invalid date/time string \"yesterday\".\n", 2082844800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ValueFixture fixture;
        // The value lives on the stack with the file as its parent. Declared after the fixture, it
        // is destroyed before that parent.
        QKVTffValue value(&fixture.file, c.type, c.start, c.hex, "v", 0);
        const std::string message = messages_of([&] { c.action(value); });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(value.integerValue(), c.valueAfter);
        // A refused change must not be announced.
        EXPECT_EQ(fixture.changes.count(), 0);
    }
}

TEST(ValueNode, ConstructionOutOfRange)
{
    ValueFixture fixture;
    QKVTffValue *date = nullptr;
    // The start value 0 lies below the smallest date, so the node takes that minimum, 2082844800,
    // which reads as the first second of 1970.
    const std::string dateMessage = messages_of([&] { date = new QKVTffValue(&fixture.file, 16, 0, false, "d", 0); });
    EXPECT_EQ(dateMessage, "[ERROR] Node \"/d\" value 0 out of range (2082844800 - 4294967294).\n");
    EXPECT_EQ(date->integerValue(), 2082844800);
    EXPECT_EQ(date->text(), QStringLiteral("1970-Jan-01 00:00:00"));

    QKVTffValue *small = nullptr;
    // Here the fallback is not the minimum of -128: the integer stays 0 and the text stays empty,
    // so the node shows nothing rather than a number that was never given.
    const std::string smallMessage = messages_of([&] { small = new QKVTffValue(&fixture.file, 3, 300, false, "s", 0); });
    EXPECT_EQ(smallMessage, "[ERROR] Node \"/s\" value 300 out of range (-128 - 127).\n");
    EXPECT_EQ(small->integerValue(), 0);
    EXPECT_EQ(small->text(), QString());
}

TEST(ValueNode, NotifiesOnlyWhenTheTextChanges)
{
    ValueFixture fixture;
    QKVTffValue value(&fixture.file, 13, 12, false, "v", 0);
    // Four ways to say 12: 0xc is hexadecimal for it and 11.6 is rounded up to it. The resulting
    // text is 12 each time, so nothing is announced.
    capture_output([&] {
        value.setText(QStringLiteral("12"));
        value.setText(QStringLiteral("0xc"));
        value.setText(QStringLiteral("11.6"));
        value.setInteger(12);
    });
    EXPECT_EQ(fixture.changes.count(), 0);
    const Captured captured = capture_output([&] { value.setText(QStringLiteral("13")); });
    EXPECT_EQ(fixture.changes.count(), 1);
    EXPECT_EQ(captured.out, "*** format has been changed at \"/v\".\n");
    EXPECT_TRUE(fixture.file.changedFlag());
    // The first call changes 13 to 14 and is announced; the second repeats 14 and is not, so the
    // count goes from 1 to 2.
    capture_output([&] {
        value.setInteger(14);
        value.setInteger(14);
    });
    EXPECT_EQ(fixture.changes.count(), 2);

    // This second value hangs below the same file, so the spy goes on counting from 2. 1.0004
    // still reads 1.000 and is silent; the 2 brings the count to 3.
    QKVTffValue number(&fixture.file, 19, 1.0, "f", 0);
    capture_output([&] {
        number.setFloat(1.0004); // still 1.000
        number.setText(QStringLiteral("2"));
    });
    EXPECT_EQ(fixture.changes.count(), 3);
}

TEST(ValueNode, HexModeRebuildsTheText)
{
    ValueFixture fixture;
    // -2 in 16 bits is the pattern 0xfffe. Reading that text back must give -2 again and not
    // 65534, which a signed 16-bit type could not hold.
    QKVTffValue value(&fixture.file, 6, -2, false, "v", 0);
    EXPECT_EQ(value.setHexMode(true), 2);
    EXPECT_EQ(value.integerValue(), -2);
    EXPECT_EQ(value.text(), QStringLiteral("0xfffe"));
    EXPECT_TRUE(value.isHexMode());
    capture_output([&] { value.setText(QStringLiteral("0xfffe")); });
    EXPECT_EQ(value.integerValue(), -2);
    // Neither the switch to hexadecimal nor setting the same text again counts as a change.
    EXPECT_EQ(fixture.changes.count(), 0);
}

TEST(ValueNode, FixedStrings)
{
    ValueFixture fixture;
    // With a byte string the number after the parent is the length in characters, not a type code.
    QKVTffValue value(&fixture.file, 4, "wxyz", "s", 0);
    EXPECT_EQ(value.text(), QStringLiteral("'wxyz'"));
    // The quotes are not counted: six characters are between them, and four are allowed. The old
    // bytes survive the refusal.
    const std::string message = messages_of([&] { value.setText(QStringLiteral("'abcdef'")); });
    EXPECT_EQ(message, "[ERROR] Node \"/s\" string \"'abcdef'\" has more than 4 characters.\n");
    EXPECT_EQ(value.fixedBytes(), QByteArray("wxyz"));

    // A shorter string is stored as its two bytes. The spaces belong to the displayed text, which
    // is filled up to the length.
    capture_output([&] { value.setText(QStringLiteral("'ab'")); });
    EXPECT_EQ(value.fixedBytes(), QByteArray("ab"));
    EXPECT_EQ(value.text(), QStringLiteral("'ab  '"));
    // Changing the length turns the padding into content: the bytes were ab before and are ab with
    // four real spaces afterwards.
    value.setLength(6);
    EXPECT_EQ(value.text(), QStringLiteral("'ab    '"));
    EXPECT_EQ(value.fixedBytes(), QByteArray("ab    "));

    // Bytes with zeros: all stored, shown up to the first zero.
    QKVTffValue zeros(&fixture.file, 4, "ab\0\0", "z", 0);
    // The explicit 4 is needed, because QByteArray would otherwise stop at the first zero and
    // compare two bytes.
    EXPECT_EQ(zeros.fixedBytes(), QByteArray("ab\0\0", 4));
    EXPECT_EQ(zeros.text(), QStringLiteral("'ab  '"));
}

TEST(ValueNode, SinglePrecisionFromTextOnly)
{
    ValueFixture fixture;
    QKVTffValue value(&fixture.file, 18, 0.0, "f", 0);
    // setFloat() keeps the double it is given, even for the single-precision type 18. Text is
    // rounded to a float first, which gives about 0.1000000015. Both read 0.100, so the exact
    // comparisons of floatValue() are what tells the two ways apart.
    capture_output([&] { value.setFloat(0.1); });
    EXPECT_EQ(value.floatValue(), 0.1);
    EXPECT_EQ(value.text(), QStringLiteral("0.100"));
    capture_output([&] { value.setText(QStringLiteral("0.1")); });
    EXPECT_EQ(value.floatValue(), static_cast<double>(0.1f));
    EXPECT_EQ(value.text(), QStringLiteral("0.100"));
    const std::string message = messages_of([&] { value.setText(QStringLiteral("x")); });
    EXPECT_EQ(message, "[ERROR] Node \"/f\" invalid floating point number format \"x\".\n");
}

TEST(ValueNode, IntegersForTypesWithoutAnIntegerRange)
{
    ValueFixture fixture;
    QKVTffValue text(&fixture.file, QStringLiteral("old"), "t", 0);
    // The integer is stored in the form its type has: as digits for a text, as bytes for a fixed
    // string, as a double for a float.
    text.assignInteger(5);
    EXPECT_EQ(text.text(), QStringLiteral("5"));

    QKVTffValue fixed(&fixture.file, 4, "ab\0\0", "s", 0);
    fixed.assignInteger(12);
    // The two digits replace the four old bytes; no zeros are left behind them.
    EXPECT_EQ(fixed.fixedBytes(), QByteArray("12"));

    QKVTffValue number(&fixture.file, 19, 0.5, "d", 0);
    number.assignInteger(7);
    EXPECT_EQ(number.floatValue(), 7.0);
    EXPECT_EQ(number.text(), QStringLiteral("7.000"));

    // A code outside the table takes no integer at all and keeps what it has.
    QKVTffValue *unknown = nullptr;
    const std::string message =
        messages_of([&] { unknown = new QKVTffValue(&fixture.file, 0, 3, false, "u", 0); });
    // As printed, the lower limit lies above the upper one, so no number fits between them. The
    // node still counts as an integer value and holds 0.
    EXPECT_EQ(message, "[ERROR] Node \"/u\" value 3 out of range (2147483648 - 2147483647).\n");
    EXPECT_EQ(unknown->integerValue(), 0);
    EXPECT_TRUE(QKVTff::isIntegerValue(unknown));
}

TEST(ValueNode, UpdateProtocolRefreshesInPlace)
{
    // A root without parent or name is enough here, as the update protocol needs no file.
    QKVTffNode root(nullptr, nullptr, 3);
    root.prepareUpdate();
    QKVTffValue *text = root.addStringValue("t", QStringLiteral("one"), 1);
    QKVTffValue *number = root.addIntegerValue("n", 13, 5, false, 1);
    root.finishUpdate();
    // The node was made as a string and becomes an integer type. The refresh below hands it the
    // text 77, which it must then read as the number 77.
    text->setType(13);
    capture_output([&] {
        root.prepareUpdate();
        // Adding a name that exists returns the same node, so pointers held elsewhere stay valid
        // across a reload. The last argument is the access: 3 is passed both times, but the string
        // node keeps its 1.
        EXPECT_EQ(root.addStringValue("t", QStringLiteral("77"), 3), text);
        EXPECT_EQ(root.addIntegerValue("n", 10, 0xabc, true, 3), number);
        root.finishUpdate();
    });
    // The string refresh keeps type and access; the integer refresh takes the new ones.
    EXPECT_EQ(QKVTff::valueType(text), 13);
    EXPECT_EQ(text->integerValue(), 77);
    EXPECT_EQ(text->accessMode(), 1);
    EXPECT_EQ(QKVTff::valueType(number), 10);
    EXPECT_EQ(number->text(), QStringLiteral("0x0abc"));
    EXPECT_EQ(number->accessMode(), 3);

    // The two names now swap roles and come in reverse order: the integer n becomes a fixed string
    // and t a float. Nodes are matched by name, whatever kind they were, and the hexadecimal mode
    // of n must not survive the change.
    root.prepareUpdate();
    QKVTffValue *fixed = root.addFixedStringValue("n", 4, "abcd", 2);
    QKVTffValue *real = root.addFloatValue("t", 19, 2.5, 2);
    root.finishUpdate();
    EXPECT_EQ(fixed, number);
    EXPECT_EQ(fixed->text(), QStringLiteral("'abcd'"));
    EXPECT_FALSE(fixed->isHexMode());
    EXPECT_EQ(real, text);
    EXPECT_EQ(real->text(), QStringLiteral("2.500"));
}

TEST(ValueNode, MoveValueCopiesExactSizes)
{
    struct Case {
        const char *what;
        std::function<QKVTffValue *(QKVTffNode *)> make;
        int size;
        std::vector<unsigned char> bytes; // empty: refused
        std::string message;
    };
    // Returns a maker for an integer node. It captures by value, since it runs after this lambda's
    // own arguments are gone.
    auto integer = [](int type, int value) {
        return [type, value](QKVTffNode *parent) { return new QKVTffValue(parent, type, value, false, "v", 0); };
    };
    // The expected bytes are little-endian: -2 is FE FF, and 0x123456 is 56 34 12 followed by a
    // zero, because the 24-bit type fills four bytes. The size passed in must match the source
    // exactly; a 4-byte integer into 2 bytes is refused.
    const std::vector<Case> cases = {
        {"8 bits", integer(5, 200), 1, {200}, ""},
        {"16 bits", integer(6, -2), 2, {0xFE, 0xFF}, ""},
        {"24-bit type takes 4 bytes", integer(12, 0x123456), 4, {0x56, 0x34, 0x12, 0}, ""},
        {"32 bits", integer(17, 1), 4, {1, 0, 0, 0}, ""},
        {"size mismatch", integer(13, 1), 2, {},
         "[ERROR] QKVTff::moveValue(/v) : size mismatch (source=4,target=2).\n"},
        {"single precision", [](QKVTffNode *p) { return new QKVTffValue(p, 18, 1.0, "v", 0); }, 4, {0, 0, 0x80, 0x3F},
         ""},
        {"double", [](QKVTffNode *p) { return new QKVTffValue(p, 19, 1.0, "v", 0); }, 8,
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, ""},
        {"text without terminator", [](QKVTffNode *p) { return new QKVTffValue(p, QStringLiteral("abc"), "v", 0); },
         3, {'a', 'b', 'c'}, ""},
        {"short fixed string is zero-filled",
         [](QKVTffNode *p) {
             auto *v = new QKVTffValue(p, 6, "abcdef", "v", 0);
             // Leaves two bytes in a value of length 6. The copy fills the other four with zeros,
             // not with the spaces the text would show.
             v->assignText(QStringLiteral("'ab'"));
             return v;
         },
         6, {'a', 'b', 0, 0, 0, 0}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKVTffNode root(nullptr, nullptr, 3);
        QKVTffValue *value = c.make(&root);
        // The 0xAA filling makes a byte that was not written stand out, and after a refusal it
        // proves that the target was left untouched.
        std::vector<unsigned char> target(static_cast<size_t>(c.size), 0xAA);
        bool moved = false;
        const std::string message = messages_of([&] { moved = QKVTff::moveValue(target.data(), value, c.size); });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(moved, !c.bytes.empty());
        if (moved) {
            EXPECT_EQ(target, c.bytes);
        } else {
            EXPECT_EQ(target, std::vector<unsigned char>(static_cast<size_t>(c.size), 0xAA));
        }
    }
    int untouched = 7;
    // A null value is no error: the call reports success and the target keeps its 7.
    EXPECT_TRUE(QKVTff::moveValue(&untouched, nullptr, 4));
    EXPECT_EQ(untouched, 7);
}

TEST(ValueNode, MoveValueIntoACString)
{
    QKVTffNode root(nullptr, nullptr, 3);
    QKVTffValue value(&root, 13, 42, false, "v", 0);
    // The pointer is passed by address, so the call can put another block in its place. Whatever
    // it points to at the end goes to std::free and therefore has to come from malloc.
    char *text = static_cast<char *>(std::malloc(4));
    std::strcpy(text, "old");
    ASSERT_TRUE(QKVTff::moveValue(&text, &value));
    EXPECT_STREQ(text, "42");
    EXPECT_TRUE(QKVTff::moveValue(&text, nullptr));
    EXPECT_STREQ(text, "42");
    std::free(text);
}

TEST(ValueNode, AccessByPath)
{
    TestData data = make_test_data(3);
    TestFile file(data);
    bool ok = false;
    EXPECT_EQ(QKVTff::textAt(&file, "Items#1/Label", &ok, 3), QStringLiteral("item1"));
    EXPECT_TRUE(ok);
    // A node that holds no value reads as void and a path that leads nowhere as null. Both clear
    // ok, which tells them from a real text with the same letters.
    EXPECT_EQ(QKVTff::textAt(&file, "Items", &ok, 3), QStringLiteral("void"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(QKVTff::textAt(&file, "Nowhere", &ok, 3), QStringLiteral("null"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(QKVTff::integerAt(&file, "Items#2/Number", &ok, 3), 102);
    EXPECT_TRUE(ok);
    // The readers do not convert between kinds: a label gives no integer, and the integer 102
    // gives 0.0 as a float, each with ok cleared.
    EXPECT_EQ(QKVTff::integerAt(&file, "Items#2/Label", &ok, 3), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(QKVTff::floatAt(&file, "Items#2/Number", &ok, 3), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(QKVTff::textAt(&file, "Header/Tag", nullptr, 3), QStringLiteral("'abcd'"));

    // Setting through a path that does not lead to a fitting value changes nothing.
    capture_output([&] {
        QKVTff::setIntegerAt(&file, "Items#2/Label", 5);
        QKVTff::setFloatAt(&file, "Items#2/Number", 5.0);
        QKVTff::setTextAt(&file, "Items", QStringLiteral("x"));
    });
    EXPECT_EQ(QKVTff::textAt(&file, "Items#2/Label", nullptr, 3), QStringLiteral("item2"));
    EXPECT_FALSE(file.changedFlag());
    // The same call on a fitting node does set the value and the changed flag, which shows that
    // the refusals above came from the targets.
    capture_output([&] { QKVTff::setIntegerAt(&file, "Items#2/Number", 5); });
    EXPECT_EQ(QKVTff::integerAt(&file, "Items#2/Number", nullptr, 3), 5);
    EXPECT_TRUE(file.changedFlag());
}

TEST(ValueNode, TypeTests)
{
    QKVTffNode root(nullptr, nullptr, 3);
    // 0x61626364 holds the letters a to d with the first in the highest byte. Tags and dates are
    // shown as text but stored as integers, so they pass the integer test.
    QKVTffValue tag(&root, 14, 0x61626364, false, "tag", 0);
    QKVTffValue date(&root, 16, 2082844800, false, "date", 0);
    QKVTffValue real(&root, 19, 1.0, "real", 0);
    QKVTffValue text(&root, QStringLiteral("t"), "text", 0);
    EXPECT_TRUE(QKVTff::isIntegerNode(&tag));
    EXPECT_TRUE(QKVTff::isIntegerNode(&date));
    EXPECT_FALSE(QKVTff::isIntegerNode(&real));
    EXPECT_TRUE(QKVTff::isFloatNode(&real));
    EXPECT_FALSE(QKVTff::isIntegerNode(&text));
    EXPECT_FALSE(QKVTff::isFloatNode(&root));
    EXPECT_TRUE(QKVTff::isValueNode(&text));
    EXPECT_FALSE(QKVTff::isValueNode(&root));
    EXPECT_FALSE(QKVTff::isValueNode(nullptr));
    EXPECT_FALSE(QKVTff::isListNode(&root));
    EXPECT_FALSE(QKVTff::isFileNode(&root));
    EXPECT_EQ(QKVTff::valueLength(&tag), 4u);
    // The cast by class name also answers the static-function base.
    EXPECT_EQ(root.qt_metacast("QKVTff"), static_cast<QKVTff *>(&root));
    EXPECT_EQ(tag.qt_metacast("QKVTffValue"), &tag);
    // qt_metacast() returns a bare address. The expected side is cast to the same base, since a
    // second base class may lie at another address than the object itself.
    EXPECT_EQ(tag.validator()->qt_metacast("QKVTff"), static_cast<QKVTff *>(tag.validator()));
    EXPECT_EQ(tag.text(), QStringLiteral("'abcd'"));
}
