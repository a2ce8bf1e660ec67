// Value mediators on line edits: what the line edit shows and allows, keystroke checks, write-back
// of edited text only, refresh on announced changes, rebinding and the clean-up of a form.
#include "ff/qkvtfffile.h"
#include "ff/qkvtffvalue.h"
#include "ff/qkvtffvaluemediator.h"

#include "tests/ff/capture.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A file with one value of each kind the line edit shows differently.
class MediatorFile : public QKVTffFile
{
public:
    // load() below makes the values in code, so the path needs no file behind it. Access 3 gives a
    // line edit that can be edited; TargetsThatAreNoValue passes 1 and gets a disabled one.
    explicit MediatorFile(int access = 3) : QKVTffFile(QStringLiteral("/nonexistent/mediated.be"), access) {}
    void load() override
    {
        // Type 10 ends at 65535, which the refused 70000 further down depends on. Type 19 is shown
        // with three decimals, so the stored 0.12345 and its text 0.123 differ, and writing the
        // text back would lose digits.
        prepareUpdate();
        addStringValue("Text", QStringLiteral("hello"), 0);
        addIntegerValue("Word", 10, 101, false, 0);
        addFloatValue("Ratio", 19, 0.12345, 0);
        finishUpdate();
    }
};

// Tells edited text from unedited text: red while the mediator counts as modified, black after the
// write-back.
QColor text_colour(const QLineEdit &edit)
{
    return edit.palette().brush(QPalette::Active, QPalette::Text).color();
}

class ValueMediator : public ::testing::Test
{
protected:
    // The edit is a child of form and is deleted with it. Members are destroyed in reverse order,
    // so form takes the edit and the mediators below it away while file and its nodes still exist.
    ValueMediator() : edit(new QLineEdit(&form)) {}

    QKVTffValue *value(const char *name) { return qobject_cast<QKVTffValue *>(file.resolveNodePath(name, 3)); }
    QKVTffValueMediator *bind(const char *name) { return QKVTffValueMediator::create(&form, value(name), edit); }

    MediatorFile file;
    QWidget form;
    QLineEdit *edit;
};

} // namespace

TEST_F(ValueMediator, ShowsTheValueAsItsTypeWants)
{
    // A string starts with the cursor at 0, a number with the cursor behind its last digit: 3 for
    // 101 and 5 for 0.123.
    struct Case {
        const char *name;
        QString text;
        Qt::Alignment alignment;
        int cursor;
    };
    const Case cases[] = {
        {"Text", QStringLiteral("hello"), Qt::AlignLeft, 0},
        {"Word", QStringLiteral("101"), Qt::AlignRight, 3},
        {"Ratio", QStringLiteral("0.123"), Qt::AlignRight, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKVTffValueMediator *mediator = bind(c.name);
        ASSERT_NE(mediator, nullptr);
        EXPECT_EQ(mediator->parent(), &form);
        EXPECT_EQ(edit->text(), c.text);
        // The mask drops the vertical flags, which would otherwise spoil the comparison.
        EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, c.alignment);
        EXPECT_EQ(edit->cursorPosition(), c.cursor);
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_EQ(mediator->validator().type(), value(c.name)->validator()->type());
        // The cases share one line edit, so each mediator goes before the next one is bound to it.
        delete mediator;
    }
}

TEST_F(ValueMediator, TargetsThatAreNoValue)
{
    // The mediator made for these two locals is a child of form and so outlives both of them.
    MediatorFile readOnly(1);
    QLineEdit other;
    ASSERT_NE(QKVTffValueMediator::create(&form, readOnly.resolveNodePath("Word", 3), &other), nullptr);
    EXPECT_EQ(other.text(), QStringLiteral("101"));
    EXPECT_FALSE(other.isEnabled());

    ASSERT_NE(QKVTffValueMediator::create(&form, &file, "/", edit), nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("void"));
    EXPECT_TRUE(edit->isEnabled()); // the file node itself is writable

    ASSERT_NE(QKVTffValueMediator::create(&form, &file, "Missing", edit), nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("null"));
    EXPECT_FALSE(edit->isEnabled());

    // A null value still gets a mediator and reads like a missing path. A null owner with a path,
    // checked below, gets none.
    ASSERT_NE(QKVTffValueMediator::create(&form, nullptr, edit), nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("null"));

    EXPECT_EQ(QKVTffValueMediator::create(nullptr, value("Word"), edit), nullptr);
    EXPECT_EQ(QKVTffValueMediator::create(&form, &file, nullptr, edit), nullptr);
    EXPECT_EQ(QKVTffValueMediator::create(&form, nullptr, "Word", edit), nullptr);
    // With a path, a null widget is refused. The form of create() that takes the value itself
    // accepts one, as DeleteMediatorsReachesGrandchildren shows.
    EXPECT_EQ(QKVTffValueMediator::create(&form, &file, "Word", nullptr), nullptr);
}

TEST_F(ValueMediator, RejectsInvalidTypingAndWritesTheEditOnReturn)
{
    QKVTffValueMediator *mediator = bind("Word");
    ASSERT_NE(mediator, nullptr);
    // The cursor is at the end of 101. The rejected x still marks the edit as modified and turns
    // it red, although the text ends up as it was.
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), QStringLiteral("101")); // restored at once, not emptied
    EXPECT_TRUE(mediator->isModified());
    EXPECT_EQ(text_colour(*edit), QColor(Qt::red));
    QTest::keyClicks(edit, "5");
    EXPECT_EQ(edit->text(), QStringLiteral("1015"));
    // The fallback is the last accepted text, 1015, and no longer the 101 that was shown at
    // binding.
    QTest::keyClick(edit, 'x');
    EXPECT_EQ(edit->text(), QStringLiteral("1015"));

    const Captured captured = capture_output([&] { QTest::keyClick(edit, Qt::Key_Return); });
    EXPECT_EQ(captured.out, "*** format has been changed at \"/Word\".\n");
    EXPECT_EQ(value("Word")->integerValue(), 1015);
    EXPECT_FALSE(mediator->isModified());
    EXPECT_EQ(text_colour(*edit), QColor(Qt::black));
}

TEST_F(ValueMediator, ReturnShowsTheNodesOwnFormOrItsOldValue)
{
    // 101 is 0x65, padded to the four digits of a 16-bit type. The typed 16 is read as decimal, so
    // the edit then shows it as 0x0010.
    value("Word")->setHexMode(true);
    QKVTffValueMediator *mediator = bind("Word");
    ASSERT_NE(mediator, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("0x0065"));
    edit->selectAll();
    QTest::keyClicks(edit, "16");
    capture_output([&] { QTest::keyClick(edit, Qt::Key_Return); });
    EXPECT_EQ(edit->text(), QStringLiteral("0x0010"));

    // Text the validator lets through but the value refuses: the old value comes back.
    edit->selectAll();
    QTest::keyClicks(edit, "70000");
    EXPECT_EQ(edit->text(), QStringLiteral("70000"));
    const Captured refused = capture_output([&] { QTest::keyClick(edit, Qt::Key_Return); });
    EXPECT_NE(refused.out.find("out of range"), std::string::npos);
    EXPECT_EQ(edit->text(), QStringLiteral("0x0010"));
    EXPECT_EQ(value("Word")->integerValue(), 16);
}

TEST_F(ValueMediator, FinishingWithoutAnEditWritesNothing)
{
    QKVTffValueMediator *mediator = bind("Ratio");
    ASSERT_NE(mediator, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("0.123"));
    // Writing the shown text back would turn 0.12345 into 0.123, so the unmodified edit must leave
    // both the value and the file's changed flag alone.
    const Captured captured = capture_output([&] { mediator->changeFormat(); });
    EXPECT_EQ(captured.out, "");
    EXPECT_DOUBLE_EQ(value("Ratio")->floatValue(), 0.12345);
    EXPECT_FALSE(file.changedFlag());
}

TEST_F(ValueMediator, RefreshesOnChangesAtOrAboveItsTarget)
{
    QKVTffValueMediator *mediator = bind("Word");
    ASSERT_NE(mediator, nullptr);
    value("Word")->assignInteger(7); // changes without an announcement
    EXPECT_EQ(edit->text(), QStringLiteral("101"));
    // /Text is a sibling of the target, so the stale 101 stays. The root path further down lies
    // above the target and brings the 7 in.
    capture_output([&] { file.notifyChange("/Text"); });
    EXPECT_EQ(edit->text(), QStringLiteral("101"));
    // Binding left the cursor at 3, a place the one-character text 7 does not have. Position 1
    // exists in both texts, so it can be kept.
    edit->setCursorPosition(1);
    capture_output([&] { file.notifyChange("/"); });
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    EXPECT_EQ(edit->cursorPosition(), 1);

    // The refreshed text is what a rejected keystroke falls back to.
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
}

TEST_F(ValueMediator, SetWidgetWithAnotherKindOfObjectUnbinds)
{
    QKVTffValueMediator *mediator = bind("Word");
    ASSERT_NE(mediator, nullptr);
    // form is a plain widget and no line edit, so the mediator ends up with none. The keys typed
    // afterwards still reach the edit but no longer the value.
    mediator->setWidget(&form);
    EXPECT_EQ(mediator->lineEdit(), nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "9");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(value("Word")->integerValue(), 101);
    EXPECT_FALSE(mediator->isModified());
}

TEST_F(ValueMediator, ALostOwnerShowsNull)
{
    auto owner = std::make_unique<MediatorFile>();
    QKVTffValueMediator *mediator = QKVTffValueMediator::create(&form, owner.get(), "Text", edit);
    ASSERT_NE(mediator, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("hello"));
    // This destroys the file together with its Text node while the mediator lives on under form.
    // The next update has to find the target gone and treat it like a missing path.
    owner.reset();
    mediator->updateWidget();
    EXPECT_EQ(edit->text(), QStringLiteral("null"));
    EXPECT_FALSE(edit->isEnabled());
}

TEST_F(ValueMediator, DeleteMediatorsReachesGrandchildren)
{
    // The three mediators sit at different depths: below form, below inner, and below another
    // mediator. The last one dies with its parent, so the clean-up must not touch it again
    // afterwards. The QPointers turn null when their objects are deleted.
    auto *inner = new QWidget(&form);
    QPointer<QKVTffValueMediator> child = bind("Word");
    QPointer<QKVTffValueMediator> grandchild = QKVTffValueMediator::create(inner, value("Text"), nullptr);
    QPointer<QKVTffValueMediator> nested = QKVTffValueMediator::create(grandchild, value("Text"), nullptr);
    ASSERT_TRUE(child && grandchild && nested);
    QKVTff::deleteMediators(nullptr);
    QKVTff::deleteMediators(&form);
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(grandchild.isNull());
    EXPECT_TRUE(nested.isNull());
    EXPECT_NE(edit, nullptr);
    // The clean-up takes the mediators and leaves the ordinary child widgets in place.
    EXPECT_EQ(inner->parent(), &form);
}
