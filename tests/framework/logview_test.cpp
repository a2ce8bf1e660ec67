// Log view: the line model of insertText, whole-line scroll ranges, the step-by-step search with its
// messages and signals, clicks, the red match, and the text export with its remembered directory.
#include "framework/qkvtlogview.h"
#include "tests/framework/settings_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace {

QString written(const QKVTLogView &view)
{
    QString text;
    QTextStream stream(&text);
    view.writeLines(stream);
    stream.flush();
    return text;
}

// Taken from the viewport's font, the one the lines are drawn in, so that rows computed here match
// those on the screen.
int lineSpacingOf(const QKVTLogView &view)
{
    return QFontMetrics(view.viewport()->font()).lineSpacing();
}

// Sizes the view so that exactly `lines` whole lines fit, by the view's own measure.
void fitLines(QKVTLogView &view, int lines)
{
    const int spacing = lineSpacingOf(view);
    // Resizing can change the scroll bar height that the size is computed from, so the measurement
    // is repeated until it settles.
    for (int round = 0; round < 3; ++round) {
        // maximumViewportSize() leaves the scroll bars out of account, so this is the frame alone
        // and the bar is added separately.
        const int frame = view.height() - view.maximumViewportSize().height();
        const int bar = view.horizontalScrollBar()->geometry().height();
        // The half line is slack against rounding and too little for another whole line: with a
        // spacing of 16, five lines get 88 pixels.
        view.resize(300, frame + bar + lines * spacing + spacing / 2);
    }
}

int redPixels(QKVTLogView &view)
{
    const QImage image = view.viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits let through strong red and leave out black text and the pale pink edges
            // of smoothed letters.
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++count;
        }
    }
    return count;
}

// Runs `action` on the next modal file dialog once the event loop turns.
void onNextFileDialog(const std::function<void(QFileDialog *)> &action)
{
    // Has to be set up before the dialog opens: opening it blocks the caller, and the timer then
    // fires inside the dialog's own event loop. The action is captured by value because this
    // function has returned by then.
    QTimer::singleShot(0, [action] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

class LogView : public FreshSettings
{
protected:
    void SetUp() override
    {
        FreshSettings::SetUp();
        // Attaches the status label alone; the tests that need buttons attach their own.
        view.attachControls(nullptr, nullptr, nullptr, nullptr, &label, QStringLiteral("Save"));
        fitLines(view, 5);
    }

    // Declared before the view, so that it outlives the view that writes to it.
    QLabel label;
    QKVTLogView view;
};

} // namespace

TEST_F(LogView, TwoAddedLinesLeaveAnOpenThirdLineAndSaveAsTwoLines)
{
    const QFont font = view.viewport()->font();
    EXPECT_EQ(font.family(), QStringLiteral("Courier"));
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(view.lineCount(), 0);

    view.addLine(QStringLiteral("a"));
    view.addLine(QStringLiteral("b"));
    EXPECT_EQ(view.lines(), QStringList({"a", "b", ""}));
    EXPECT_EQ(label.text(), QStringLiteral("line 1-3 of 3"));
    // The lines are written with line feeds between them, so the open empty third line shows up as
    // nothing more than the final line feed.
    EXPECT_EQ(written(view), QStringLiteral("a\nb\n"));
}

TEST_F(LogView, InsertTextModes)
{
    struct Case {
        const char *what;
        QStringList before;
        const char *text;
        int mode;
        QStringList after;
    };
    // Mode 4 replaces the text, 5 appends to the open last line, and 7 also opens a new line
    // afterwards. So "y\nz" after "x" gives "xy" and "z" in mode 5. Mode 6 has the bit for a new
    // line but replaces, and there the bit has no effect.
    const Case cases[] = {
        {"strings join the open line", {"x"}, "y\nz", 5, {"xy", "z"}},
        {"a line opens a new one", {"x"}, "y", 7, {"xy", ""}},
        {"appending to nothing takes the parts", {}, "p\n\nq", 5, {"p", "", "q"}},
        {"an empty text appends nothing", {"x"}, "", 5, {"x"}},
        {"an empty line still opens a line", {"x"}, "", 7, {"x", ""}},
        {"a lone line feed ends the open line", {"x"}, "\n", 5, {"x", ""}},
        {"replace ignores the open-line bit", {"x", "y"}, "a\nb", 6, {"a", "b"}},
        {"replacing with nothing empties", {"x", "y"}, "", 4, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the view to the starting lines by replacing whatever the previous case left; an
        // empty list joins to an empty text, which leaves no lines.
        view.insertText(c.before.join(QLatin1Char('\n')), 4);
        ASSERT_EQ(view.lines(), c.before);
        view.insertText(QString::fromLatin1(c.text), c.mode);
        EXPECT_EQ(view.lines(), c.after);
    }
}

TEST_F(LogView, ClearingLeavesNoLines)
{
    view.setText(QStringLiteral("one\ntwo"));
    // An empty text means no lines at all, not one empty line, so the label changes to its special
    // wording.
    view.setText(QString());
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_EQ(label.text(), QStringLiteral("no lines of nothing"));
    EXPECT_EQ(written(view), QString());

    view.setText(QStringLiteral("one\ntwo"));
    EXPECT_EQ(label.text(), QStringLiteral("line 1-2 of 2"));
    view.clearText();
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_EQ(label.text(), QStringLiteral("no lines of nothing"));
}

TEST_F(LogView, VerticalRangeAndPageStepCountWholeLines)
{
    struct Case {
        int lines;
        int visible;
        int maximum;
        int pageStep;
    };
    // The maximum is the number of lines less the visible ones, but at least 0, so the last line
    // stops at the bottom edge. A page is one line less than what is visible, but at least 1: 100
    // lines with 20 visible give 80 and 19.
    const Case cases[] = {{100, 20, 80, 19}, {21, 20, 1, 19}, {20, 20, 0, 19}, {5, 20, 0, 19}, {10, 1, 9, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        SCOPED_TRACE(c.visible);
        fitLines(view, c.visible);
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines << QStringLiteral("line %1").arg(i);
        view.setText(lines.join(QLatin1Char('\n')));
        EXPECT_EQ(view.verticalScrollBar()->minimum(), 0);
        EXPECT_EQ(view.verticalScrollBar()->maximum(), c.maximum);
        EXPECT_EQ(view.verticalScrollBar()->pageStep(), c.pageStep);
    }
}

TEST_F(LogView, EnsureLineVisibleScrollsTheLeastAmount)
{
    fitLines(view, 20);
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QString::number(i);
    view.setText(lines.join(QLatin1Char('\n')));
    QScrollBar *bar = view.verticalScrollBar();

    view.ensureLineVisible(50);
    // With 20 lines visible, the top line must be 50 - 19 = 31. The label counts from 1 and so
    // shows 32-51.
    EXPECT_EQ(bar->value(), 31) << "line 50 becomes the last visible line";
    EXPECT_EQ(label.text(), QStringLiteral("line 32-51 of 100"));
    view.ensureLineVisible(40);
    EXPECT_EQ(bar->value(), 31) << "already visible";
    view.ensureLineVisible(10);
    // A line above the visible part becomes the top line.
    EXPECT_EQ(bar->value(), 10);
    // Lines run from 0 to 99, so both of these are out of range and must not scroll.
    view.ensureLineVisible(100);
    view.ensureLineVisible(-1);
    EXPECT_EQ(bar->value(), 10);

    // Appending lines keeps the last one in view.
    view.addLine(QStringLiteral("tail"));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(view.lineCount() - 1, bar->value() + 19);
}

TEST_F(LogView, RepeatedSearchesStepFromMatchToMatchAndStartOverAfterTheLast)
{
    view.setText(QStringLiteral("abab\ncb"));
    QSignalSpy found(&view, &QKVTLogView::lineFound);

    struct Step {
        int line;
        int position;
        int signal;
        const char *message;
    };
    // Each search resumes behind the previous match, first on the same line and then on the next.
    // The failed fourth search puts the position back to the start of the text, so the fifth finds
    // the first match again.
    const Step steps[] = {
        {0, 1, 0, "expression found at line 1 of 2"},
        {0, 3, 0, "expression found at line 1 of 2"},
        {1, 1, 1, "expression found at line 2 of 2"},
        {0, 0, -2, "expression not found starting from line 2"},
        {0, 1, 0, "expression found at line 1 of 2"},
    };
    // Counts the steps and is also the number of signals expected so far, one for each search.
    int number = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(++number);
        view.findExpression(QStringLiteral("b"));
        EXPECT_EQ(view.currentLine(), step.line);
        EXPECT_EQ(view.matchPosition(), step.position);
        EXPECT_EQ(view.matchLength(), step.signal >= 0 ? 1 : 0);
        ASSERT_EQ(found.count(), number);
        EXPECT_EQ(found.last().at(0).toInt(), step.signal);
        EXPECT_EQ(label.text(), QString::fromLatin1(step.message));
    }
}

TEST_F(LogView, SearchEdgeCases)
{
    QSignalSpy found(&view, &QKVTLogView::lineFound);

    // Nothing to search: not found from line 0.
    view.findExpression(QStringLiteral("x"));
    EXPECT_EQ(found.last().at(0).toInt(), -1);
    EXPECT_EQ(label.text(), QStringLiteral("expression not found starting from line 1"));

    // An expression that matches the empty string stays where it is.
    view.setText(QStringLiteral("abab"));
    for (int i = 0; i < 3; ++i) {
        // "x*" matches zero characters at position 0. The next search resumes behind a match of
        // length 0, that is, at the same place, so repeating it neither moves on nor fails.
        view.findExpression(QStringLiteral("x*"));
        EXPECT_EQ(found.last().at(0).toInt(), 0);
        EXPECT_EQ(view.matchPosition(), 0);
        EXPECT_EQ(view.matchLength(), 0);
    }

    // The caret anchors at the start of the line, not where the search resumes.
    view.setText(QStringLiteral("ab"));
    view.findExpression(QStringLiteral("a"));
    ASSERT_EQ(view.matchLength(), 1);
    // The search resumes at position 1, where the "b" is, but the caret still stands for position
    // 0 of the line, so nothing matches.
    view.findExpression(QStringLiteral("^b"));
    EXPECT_EQ(found.last().at(0).toInt(), -1);

    // A text change sends the next search back to the first line.
    view.setText(QStringLiteral("q\nq\nq"));
    view.findExpression(QStringLiteral("q"));
    view.findExpression(QStringLiteral("q"));
    ASSERT_EQ(view.currentLine(), 1);
    view.addString(QStringLiteral("!"));
    view.findExpression(QStringLiteral("q"));
    EXPECT_EQ(found.last().at(0).toInt(), 0);
}

TEST_F(LogView, AnInvalidExpressionFindsNothingWithoutWarnings)
{
    // The text contains the bracket itself, so a fallback to a plain text search would find it and
    // fail the test.
    view.setText(QStringLiteral("a(b\nc(d\ne"));
    QSignalSpy found(&view, &QKVTLogView::lineFound);
    // The message handler is a plain function pointer, so its lambda cannot capture; a static can
    // be used without a capture. It is reset on the next line because it keeps its value if the
    // test is run again.
    static int warnings = 0;
    warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &) {
            if (type == QtWarningMsg)
                ++warnings;
        });
    view.findExpression(QStringLiteral("("));
    // Put back before the checks, so that the counting handler does not stay installed if one of
    // them ends the test.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 0);
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.last().at(0).toInt(), -1);
    EXPECT_EQ(view.currentLine(), 0);
}

TEST_F(LogView, ClickingALineMakesItCurrentAndClickingBelowDoesNothing)
{
    view.show();
    view.setText(QStringLiteral("abab\ncb\nxx"));
    view.findExpression(QStringLiteral("b"));
    ASSERT_EQ(view.matchLength(), 1);
    QSignalSpy clicked(&view, &QKVTLogView::lineClicked);
    const int spacing = lineSpacingOf(view);

    // One and a half line heights down is the middle of the second line, index 1.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(5, spacing + spacing / 2));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.last().at(0).toInt(), 1);
    EXPECT_EQ(view.currentLine(), 1);
    // The click drops the match of the earlier search, so nothing stays marked on a line that is
    // no longer current.
    EXPECT_EQ(view.matchLength(), 0);
    EXPECT_EQ(label.text(), QStringLiteral("mouse button pressed at line 2 of 3"));

    // The row of index 3 is inside the five-line viewport but below the last line of text, so
    // there is no line to report.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(5, 3 * spacing + spacing / 2));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(view.currentLine(), 1);
    EXPECT_EQ(label.text(), QStringLiteral("mouse button pressed at line 2 of 3"));
}

TEST_F(LogView, TheRangeMessageReturnsAfterAFoundMessage)
{
    view.setText(QStringLiteral("abc"));
    view.findExpression(QStringLiteral("b"));
    ASSERT_EQ(label.text(), QStringLiteral("expression found at line 1 of 1"));
    // The found message is temporary. Waiting runs the event loop, so the range message has to
    // come back without another call to the view.
    EXPECT_TRUE(QTest::qWaitFor([this] { return label.text() == QStringLiteral("line 1-1 of 1"); }, 5000));
}

TEST(LogViewControls, WithoutAStatusLabelTheMessagesGoNowhere)
{
    QLabel detached(QStringLiteral("untouched"));
    QKVTLogView bare;
    bare.attachControls(nullptr, nullptr, nullptr, nullptr, &detached, QString());
    // From here the view has neither a label nor an expression field. Each call below must cope
    // with that, including findExpression() without an argument, and must not write to the old
    // label.
    bare.detachControls();
    bare.setText(QStringLiteral("abc"));
    bare.findExpression(QStringLiteral("b"));
    bare.showLineClicked(0);
    bare.showLineFound(-1);
    bare.showLineRange();
    bare.updateFindButton();
    bare.findExpression();
    EXPECT_EQ(detached.text(), QStringLiteral("untouched"));
}

TEST_F(LogView, TheMatchIsDrawnInRed)
{
    view.show();
    view.setText(QStringLiteral("WWWW MMMM WWWW"));
    EXPECT_EQ(redPixels(view), 0);
    view.findExpression(QStringLiteral("MMMM"));
    // The limit is low because the number of red pixels depends on the font and its smoothing.
    EXPECT_GT(redPixels(view), 10);
    view.clearText();
    EXPECT_EQ(redPixels(view), 0);
}

TEST(LogViewControls, AttachedControlsDriveTheViewUntilDetached)
{
    QPushButton clear, save, find;
    QLineEdit edit;
    QLabel status;
    find.setEnabled(false);
    // Declared after the controls, so that the view is destroyed first.
    QKVTLogView view;
    view.setText(QStringLiteral("abc\nxbx"));
    view.attachControls(&clear, &save, &find, &edit, &status, QStringLiteral("Save"));
    EXPECT_FALSE(find.isEnabled()) << "attaching changes no control's state";

    edit.setText(QStringLiteral("b"));
    // Typing enables the button while the view is attached, and emptying the field disables it
    // again.
    EXPECT_TRUE(find.isEnabled());
    QSignalSpy found(&view, &QKVTLogView::lineFound);
    find.click();
    find.click();
    ASSERT_EQ(found.count(), 2);
    EXPECT_EQ(found.last().at(0).toInt(), 1);
    edit.clear();
    EXPECT_FALSE(find.isEnabled());

    clear.click();
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_EQ(status.text(), QStringLiteral("no lines of nothing"));

    // Attaching other controls detaches these first.
    QPushButton otherClear;
    view.setText(QStringLiteral("kept"));
    // The null controls are not kept from the earlier call: the old clear button, field and find
    // button must all have lost their effect on the view.
    view.attachControls(&otherClear, nullptr, nullptr, nullptr, nullptr, QString());
    clear.click();
    edit.setText(QStringLiteral("k"));
    find.click();
    EXPECT_EQ(view.lineCount(), 1);
    EXPECT_EQ(found.count(), 2);
    view.detachControls();
    otherClear.click();
    EXPECT_EQ(view.lineCount(), 1);
}

TEST_F(LogView, SavingWritesTheLinesAndRemembersTheDirectory)
{
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const QString path = target.path() + QStringLiteral("/log.txt");
    view.addLine(QStringLiteral("first"));
    view.addLine(QStringLiteral("zweite Zeile"));

    QString startDirectory;
    // Registered before saveText(), which does not return until the dialog is closed.
    onNextFileDialog([&](QFileDialog *dialog) {
        startDirectory = dialog->directory().absolutePath();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save"));
        EXPECT_EQ(dialog->nameFilters(), QStringList({"text file (*.txt)"}));
        dialog->selectFile(path);
        // QFileDialog makes accept() protected, while it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    view.saveText();
    // Nothing is stored in the fresh settings yet, so the dialog starts in the current directory.
    EXPECT_EQ(startDirectory, QDir::current().absolutePath());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first\nzweite Zeile\n"));
    EXPECT_EQ(settingsValue(&settingsStore, QStringLiteral("/directory/text")).toString(), target.path());

    // The next dialog starts there; cancelling stores nothing new and writes nothing.
    settingsSetValue(&settingsStore, QStringLiteral("/directory/text"), target.path());
    onNextFileDialog([&](QFileDialog *dialog) {
        startDirectory = dialog->directory().absolutePath();
        dialog->reject();
    });
    // The text differs from what was saved, so a write despite the cancelled dialog would show in
    // the file.
    view.setText(QStringLiteral("other"));
    view.saveText();
    EXPECT_EQ(startDirectory, target.path());
    // Closed and opened again, so that the second read starts at the beginning and sees what is on
    // disk now.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first\nzweite Zeile\n"));
}
