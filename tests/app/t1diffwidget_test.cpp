// The comparison dialog: its form, the checks before a run, the twelve arguments it hands the engine, the
// pickers and the lines it reports; with the engine built, one real run on two Debian fonts.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/qkvtapplication.h"
#include "app/t1diffwidget.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/output_checks.h"

namespace {

// Drives the dialog through its widgets and slots and judges it by what comes out: the calls
// recorded by captureEngine, the questions recorded by ScriptedDialog and the text of the log
// pane. The file-level engine variables are the script of a run: a test sets them, then calls
// OnCompare, and the three captured functions hand them to the dialog as result, plot counts and
// run end. DialogTest sets them back in SetUp, so one test's script does not reach the next. Tests
// of the real engine switch to it with fillForRealEngine and also look at the files left on disk.
QKVTApplication &app()
{
    // The cast yields null unless the running application object is a QKVTApplication, and the
    // result is dereferenced at once, so that object has to exist before the first test starts.
    return *qobject_cast<QKVTApplication *>(QCoreApplication::instance());
}

// One engine call as the dialog made it.
struct EngineCall {
    // Strings are copied out of the call, because the pointers the dialog passes need to be good
    // only until the engine returns, while the tests read the record afterwards.
    std::string first;
    std::string second;
    std::string report;
    // The numbers start at -1, which no test expects, so a field that captureEngine forgot to fill
    // cannot pass for a 0 from the dialog.
    int mode = -1;
    int plot = -1;
    int svg = -1;
    int marks = -1;
    int listing = -1;
    // Kept apart from names: a null list and an empty list both leave names empty, and the tests
    // for the choice of all characters want the null.
    bool namesNull = false;
    std::vector<std::string> names;
    int count = -1;
    std::string plotDirectory;
    T1MessageCallback callback = nullptr;
};

// Calls in the order they were made. Tests that run the dialog in a loop clear this before a run,
// so that index 0 is the call of the current row.
std::vector<EngineCall> engineCalls;
// What captureEngine returns; the dialog picks its report lines from it, while the counts and the
// run end below come through separate functions.
int engineResult = 0;
int enginePlotsWritten = 0;
int enginePlotsNotWritten = 0;
// The default is a run that reached its end, so a test that scripts nothing gets the closing note
// instead of a stop line.
int engineRunEnd = CompareRunComplete;
int engineCharactersTaken = 0;
int engineCharactersSelected = 0;
// What the user does while the engine works, and how many engine calls are running.
std::function<void()> whileEngineRuns;
// Raised on entry to captureEngine and lowered on exit, so it is above 1 only while one engine
// call runs inside another.
int enginesRunning = 0;
// The highest value enginesRunning reached. It stays at 1 when the runs follow one another and
// would become 2 if OnCompare entered the engine again from within a run.
int mostEnginesRunning = 0;

// Given to setCompareEntry beside captureEngine. It reports the scripted numbers whatever the
// recorded call asked for, so a test has to keep them consistent with the result it sets.
void capturedPlotCounts(int *written, int *notWritten)
{
    *written = enginePlotsWritten;
    *notWritten = enginePlotsNotWritten;
}

// Reports how the scripted run ended and after how many of the selected characters. The values are
// independent of engineResult, which lets a test combine a stopped run with a failed report.
void capturedRunEnd(int *end, int *taken, int *selected)
{
    *end = engineRunEnd;
    *taken = engineCharactersTaken;
    *selected = engineCharactersSelected;
}

// Has the signature of the engine entry, so the dialog calls it with exactly what the engine would
// get. It records the arguments, lets the scripted user act while the dialog is still inside its
// call, then returns the scripted result without touching a file.
int captureEngine(const char *first, const char *second, const char *report, int mode, int plot, int svg, int marks,
                  int listing, const char *const *names, int count, const char *plotDirectory,
                  T1MessageCallback callback)
{
    // The path arguments must not be null, since a std::string cannot be built from null. With
    // plotting off the dialog has to pass an empty plot directory, which the tests check as "".
    EngineCall call;
    call.first = first;
    call.second = second;
    call.report = report;
    call.mode = mode;
    call.plot = plot;
    call.svg = svg;
    call.marks = marks;
    call.listing = listing;
    call.namesNull = names == nullptr;
    // With a count of 0 the loop does not run, so a null names pointer is not read.
    for (int i = 0; i < count; ++i)
        call.names.emplace_back(names[i]);
    call.count = count;
    call.plotDirectory = plotDirectory;
    call.callback = callback;
    // Recorded before the hook below runs, so a nested call would appear after its outer one and
    // the outer one is on record whatever the hook does.
    engineCalls.push_back(call);
    ++enginesRunning;
    // Taken right after the increment, when the depth is at its peak for this call: 1 for a plain
    // run, 2 for a run started inside another.
    mostEnginesRunning = std::max(mostEnginesRunning, enginesRunning);
    // Calling an empty std::function throws std::bad_function_call, and in most tests the hook is
    // empty.
    if (whileEngineRuns)
        whileEngineRuns();
    --enginesRunning;
    // Read after the hook, so the hook could still change the outcome of the run it belongs to.
    return engineResult;
}

// The dialog with its pickers answered from a script instead of a modal file dialog.
class ScriptedDialog : public T1diffWidget
{
public:
    // What the dialog asked for when it opened a picker; kind tells which of the three picker
    // functions was called.
    struct Question {
        QString kind;
        QString caption;
        QString directory;
        QString filter;
    };

    // Taken from the front, one for each question. A null string is an answer too: it plays the
    // user who cancels.
    std::vector<QString> answers;
    // Grows with each picker opened, cancelled ones included, so its indexes follow the order of
    // the picker calls in a test.
    std::vector<Question> questions;

protected:
    // The three overrides replace the points where the dialog would open a modal window and wait
    // for a user; each one turns its arguments into a Question and leaves the choice to answer().
    QString pickOpenFileName(const QString &caption, const QString &directory, const QString &filter) override
    {
        return answer({QStringLiteral("open"), caption, directory, filter});
    }
    QString pickSaveFileName(const QString &caption, const QString &directory, const QString &filter) override
    {
        return answer({QStringLiteral("save"), caption, directory, filter});
    }
    QString pickExistingDirectory(const QString &caption, const QString &directory) override
    {
        // A directory picker takes no name filter, so that field stays null.
        return answer({QStringLiteral("directory"), caption, directory, QString()});
    }

private:
    // Notes the question, then hands out the next scripted answer and removes it from the list.
    QString answer(const Question &question)
    {
        // Noted before the answers are looked at, so a question with no answer left is still
        // counted.
        questions.push_back(question);
        // Running out of answers counts as a cancel: QFileDialog's static functions return a null
        // string in that case as well.
        if (answers.empty())
            return QString();
        // Copied before the erase, which destroys the element that front() refers to.
        QString next = answers.front();
        answers.erase(answers.begin());
        return next;
    }
};

// Gives each test a fresh dialog wired to captureEngine, with its log pane attached to the
// application, and a temporary directory of its own for reports and plots.
class DialogTest : public ::testing::Test
{
protected:
    // Sets back the shared engine script before the dialog is made, then connects the dialog to
    // it. Whatever a test leaves in the file-level variables is gone when the next one starts.
    void SetUp() override
    {
        ASSERT_TRUE(tempDir.isValid());
        engineCalls.clear();
        engineResult = 0;
        enginePlotsWritten = 0;
        enginePlotsNotWritten = 0;
        engineRunEnd = CompareRunComplete;
        engineCharactersTaken = 0;
        engineCharactersSelected = 0;
        whileEngineRuns = nullptr;
        enginesRunning = 0;
        mostEnginesRunning = 0;
        dialog = std::make_unique<ScriptedDialog>();
        // From here on OnCompare reaches the three functions above instead of the engine.
        dialog->setCompareEntry(&captureEngine, &capturedPlotCounts, &capturedRunEnd);
        // Messages go to the pane the application was given last. The row loops call this again
        // between runs to start the pane afresh, with nothing but its open note in it.
        app().setLogView(dialog->m_log_edit);
    }
    // Undoes the wiring in the order the pointers need: the hook, the application's hold on the
    // pane, then the dialog that owns the pane.
    void TearDown() override
    {
        // The hook may hold a lambda that captured the fixture, which is about to be destroyed
        // while this variable lives on.
        whileEngineRuns = nullptr;
        // The application must let go of the pane before the next line deletes it with the dialog,
        // or a later message would be written to a deleted widget.
        app().closeLogView(dialog->m_log_edit);
        dialog.reset();
    }

    // Hands the dialog to the real engine with both fonts and the report named; a plot folder, when
    // given, turns plotting on.
    void fillForRealEngine(const QString &first, const QString &second, const QString &report,
                           const QString &plots = QString())
    {
        // A null entry selects the real engine; the two functions that report counts and run end
        // are left to their default arguments.
        dialog->setCompareEntry(nullptr);
        dialog->m_lineEdit_first->setText(first);
        dialog->m_lineEdit_second->setText(second);
        dialog->m_lineEdit_outputfile->setText(report);
        // Tests for null, not for empty: the default argument is null and leaves plotting off,
        // while an empty string that is not null would turn plotting on with no directory, a state
        // the dialog refuses.
        if (!plots.isNull()) {
            dialog->m_check_plot->setChecked(true);
            dialog->m_lineEdit_plot_output_dir->setText(plots);
        }
    }

    // The lines written to the log pane after its open note.
    QStringList logLines() const
    {
        // Splitting keeps empty parts, so the list has at least one element and removeFirst below
        // has something to remove. A pane with "open note\nA\nB\n" gives four parts, the last one
        // empty, and ends as A and B.
        QStringList lines = dialog->m_log_edit->toPlainText().split(QLatin1Char('\n'));
        // Drops the note that setLogView writes. Tests that clear the pane themselves have no such
        // note and read the pane directly, since this line would swallow their first message.
        lines.removeFirst();
        // Removes the single empty part after a closing line break; empty lines further up stay
        // and would show in a comparison.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // Fills the three fields without which OnCompare refuses to run. The font paths need not
    // exist, because captureEngine opens nothing; plotting, mode and character choice are left as
    // they are.
    void fillRequired()
    {
        dialog->m_lineEdit_first->setText(QStringLiteral("/fonts/first.pfb"));
        dialog->m_lineEdit_second->setText(QStringLiteral("/fonts/second.pfa"));
        dialog->m_lineEdit_outputfile->setText(tempDir.filePath(QStringLiteral("report.txt")));
    }
    // Joins the name to the temporary directory without creating anything or checking that it
    // exists.
    QString path(const QString &name) const { return tempDir.filePath(name); }

    // Removed with its contents when the fixture is destroyed. TearDown has deleted the dialog by
    // then.
    QTemporaryDir tempDir;
    std::unique_ptr<ScriptedDialog> dialog;
};

// What one widget of the form has to look like; widgets are found by object name, so a renamed
// widget fails here.
struct FormRow {
    const char *name;
    const char *className;
    // The object name of the direct parent, which also decides what the geometry is measured from.
    const char *parentName;
    // A null pointer skips the text check, as for the log pane; an empty string demands an empty
    // text.
    const char *text;
    QRect geometry;
    QSize minimumSize;
};

TEST_F(DialogTest, FormHoldsEveryWidgetWithItsTextPlaceAndParent)
{
    // Positions count from the parent's corner. m_radio_cha at (10, 30) inside groupBox_2 at (280,
    // 210) therefore stands at (290, 240) in the dialog.
    const FormRow rows[] = {
        {"m_log_edit", "QTextEdit", "T1diffWidget", nullptr, {30, 380, 801, 141}, {0, 0}},
        {"m_lineEdit_first", "QLineEdit", "T1diffWidget", "", {390, 30, 441, 26}, {400, 0}},
        {"m_lineEdit_second", "QLineEdit", "T1diffWidget", "", {390, 70, 441, 26}, {400, 0}},
        {"m_lineEdit_outputfile", "QLineEdit", "T1diffWidget", "", {390, 110, 441, 26}, {400, 0}},
        {"m_lineEdit_plot_output_dir", "QLineEdit", "T1diffWidget", "", {390, 150, 441, 26}, {400, 0}},
        {"m_push_button_browse_1", "QPushButton", "T1diffWidget", "Browse ...", {280, 30, 101, 31}, {0, 0}},
        {"m_push_button_browse_2", "QPushButton", "T1diffWidget", "Browse ...", {280, 70, 101, 31}, {0, 0}},
        {"m_push_button_browse_output", "QPushButton", "T1diffWidget", "Browse ...", {280, 110, 101, 31}, {0, 0}},
        {"m_pushButton_plot_output", "QPushButton", "T1diffWidget", "Browse ...", {280, 150, 101, 31}, {0, 0}},
        {"label_2", "QLabel", "T1diffWidget", "Input second PS Type1 font", {40, 70, 211, 28}, {0, 0}},
        {"label", "QLabel", "T1diffWidget", "Input first PS Type1 font", {40, 30, 211, 28}, {0, 0}},
        {"label_3", "QLabel", "T1diffWidget", "Output log file", {40, 110, 211, 28}, {0, 0}},
        {"m_check_plot", "QCheckBox", "T1diffWidget", "Generate plot file(s) in", {40, 150, 161, 31}, {0, 0}},
        {"m_check_plotmarks", "QCheckBox", "T1diffWidget", "marks", {200, 150, 61, 31}, {0, 0}},
        {"groupBox_2", "QGroupBox", "T1diffWidget", "Character selection", {280, 210, 400, 151}, {400, 0}},
        {"m_radio_cha", "QRadioButton", "groupBox_2", "All characters", {10, 30, 300, 21}, {0, 0}},
        {"m_radio_single", "QRadioButton", "groupBox_2", "Single characters (comma-delimited)", {10, 60, 300, 24},
         {0, 0}},
        {"m_edit_single_chars", "QLineEdit", "groupBox_2", "", {10, 90, 341, 26}, {200, 0}},
        {"groupBox", "QGroupBox", "T1diffWidget", "Compare options", {30, 210, 231, 151}, {0, 0}},
        {"m_radio_summary", "QRadioButton", "groupBox", "Summary only", {20, 120, 169, 24}, {0, 0}},
        {"m_radio_ignore_curves", "QRadioButton", "groupBox", "Ignore curves", {20, 90, 169, 24}, {0, 0}},
        {"m_radio_ignore_control_points", "QRadioButton", "groupBox", "Ignore control points", {20, 60, 169, 24},
         {0, 0}},
        {"m_radio_all_digs", "QRadioButton", "groupBox", "Compare all digs", {20, 30, 169, 24}, {0, 0}},
        {"m_button_compare", "QPushButton", "T1diffWidget", "Compare", {700, 250, 121, 31}, {0, 0}},
        {"m_button_quit", "QPushButton", "T1diffWidget", "Quit", {700, 290, 121, 31}, {0, 0}},
    };
    for (const FormRow &row : rows) {
        SCOPED_TRACE(row.name);
        auto *widget = dialog->findChild<QWidget *>(QLatin1String(row.name));
        // Fatal, because the checks below dereference the widget.
        ASSERT_NE(widget, nullptr);
        // Compares the exact class name, so a subclass put in place of the Qt widget fails too.
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(row.parentName));
        EXPECT_EQ(widget->geometry(), row.geometry);
        EXPECT_EQ(widget->minimumSize(), row.minimumSize);
        if (row.text) {
            // A group box keeps its text in the title property; the other widgets with a text in
            // the table have a text property.
            const char *property = qobject_cast<QGroupBox *>(widget) ? "title" : "text";
            EXPECT_EQ(widget->property(property).toString(), QString::fromUtf8(row.text));
        }
    }
    EXPECT_EQ(dialog->objectName(), QStringLiteral("T1diffWidget"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("HVN Zendiffo"));
    // Size, minimum and maximum are the same, so the window cannot be resized; the fixed positions
    // in the table rely on that.
    EXPECT_EQ(dialog->size(), QSize(860, 551));
    EXPECT_EQ(dialog->minimumSize(), QSize(860, 551));
    EXPECT_EQ(dialog->maximumSize(), QSize(860, 551));
    EXPECT_EQ(dialog->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(dialog->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The state a user meets on opening: full comparison of all characters, no plots, no marks.
    // Several tests start a run from these defaults without setting them.
    EXPECT_TRUE(dialog->m_radio_all_digs->isChecked());
    EXPECT_TRUE(dialog->m_radio_cha->isChecked());
    EXPECT_FALSE(dialog->m_check_plot->isChecked());
    EXPECT_FALSE(dialog->m_check_plotmarks->isChecked());
    EXPECT_FALSE(dialog->m_log_edit->isReadOnly());
}

// Room for the text of a check box or radio button: what the style leaves beside the indicator, where the label is
// drawn and clipped.
int labelRoom(QAbstractButton *button)
{
    // A style computes its rectangles from an option that describes the widget; initFrom copies
    // rectangle, state and font metrics, and the text is added by hand because initFrom knows
    // nothing of it.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // Radio buttons and check boxes have indicators of their own size, so each kind has its own
    // sub-element. What is not a radio button is taken for a check box; the caller handles push
    // buttons before it gets here.
    const QStyle::SubElement contents =
        qobject_cast<QRadioButton *>(button) ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents;
    return button->style()->subElementRect(contents, &option, button).width();
}

// The form has fixed sizes, set for the English texts: every text the program ships has to fit them at the default
// font, or the dialog shows it cut off.
TEST(DialogTranslations, ShippedTextsFitTheFormAtTheDefaultFont)
{
    // The translation files are looked up beside the built program, so the test reads the ones
    // that belong to it.
    const QDir programDir = QFileInfo(QStringLiteral(T1DIFF_PROGRAM)).absoluteDir();
    // The empty name stands for the source texts shown without a translator; the other two passes
    // measure what the translation files put in their place.
    for (const char *translation : {"", "t1diff_de.qm", "t1diff_en.qm"}) {
        SCOPED_TRACE(translation);
        QTranslator translator;
        if (*translation) {
            // Fatal on a missing or unreadable file, since the pass would otherwise measure the
            // source texts again and succeed.
            ASSERT_TRUE(translator.load(programDir.filePath(QLatin1String(translation))));
            // Has to come before the form is built: widgets are given finished strings at
            // construction.
            QCoreApplication::installTranslator(&translator);
        }
        T1diffWidget form;
        // The strings are already in the widgets, so the translator can go before measuring. In
        // the pass without a translation nothing was installed and the call does nothing.
        QCoreApplication::removeTranslator(&translator);
        // QAbstractButton is the common base of push buttons, check boxes and radio buttons, so
        // one search finds the three kinds, those inside the group boxes included.
        for (QAbstractButton *button : form.findChildren<QAbstractButton *>()) {
            SCOPED_TRACE(button->text().toStdString());
            if (qobject_cast<QPushButton *>(button)) {
                // A push button also wants the style's margins around its text, so it is not filled edge to edge.
                EXPECT_LE(button->sizeHint().width(), button->width());
            } else {
                // Compares the bare width of the text with the room beside the indicator, as the
                // label would be clipped at the edge of that room.
                EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), labelRoom(button));
            }
        }
        for (QLabel *label : form.findChildren<QLabel *>()) {
            SCOPED_TRACE(label->text().toStdString());
            // A label's size hint covers its text and margins, so a hint wider than the fixed
            // width means a cut text.
            EXPECT_LE(label->sizeHint().width(), label->width());
        }
        for (QGroupBox *box : form.findChildren<QGroupBox *>()) {
            SCOPED_TRACE(box->title().toStdString());
            // The minimum size hint of a group box takes its title into account, which the box's
            // fixed width has to hold.
            EXPECT_LE(box->minimumSizeHint().width(), box->width());
        }
    }
}

// The palettes are set separately for the dialog and its two group boxes. Checking each colour
// group by itself catches a colour that was set for the active state alone.
TEST_F(DialogTest, DialogAndGroupBoxesCarryTheirPalettes)
{
    const QColor white(255, 255, 255);
    const QColor pale(218, 229, 255);
    const QColor blue(82, 115, 193);
    struct {
        QWidget *widget;
        QColor window;
    } rows[] = {{dialog.get(), pale}, {dialog->groupBox, blue}, {dialog->groupBox_2, blue}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.widget->objectName().toStdString());
        const QPalette palette = row.widget->palette();
        // In the active and inactive states input fields are white on the coloured window, so
        // losing the focus does not change the colours.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(palette.color(group, QPalette::Base), white);
            EXPECT_EQ(palette.color(group, QPalette::Window), row.window);
        }
        // Disabled fields take the window's colour instead of white: (82, 115, 193) in the group
        // boxes, (218, 229, 255) in the dialog.
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Base), row.window);
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Window), row.window);
    }
}

// The focus chain is a ring through the widgets of the window. The test walks it once from the
// first browse button and notes the listed names in the order it meets them.
TEST_F(DialogTest, TabOrderFollowsTheFormAndLeavesOutSummaryOnly)
{
    const QStringList order = {
        "m_push_button_browse_1", "m_push_button_browse_2", "m_push_button_browse_output",
        "m_pushButton_plot_output", "m_check_plot", "m_check_plotmarks", "m_radio_all_digs",
        "m_radio_ignore_control_points", "m_radio_ignore_curves", "m_radio_cha", "m_radio_single",
        "m_edit_single_chars", "m_button_compare", "m_button_quit", "m_log_edit", "m_lineEdit_second",
        "m_lineEdit_plot_output_dir", "m_lineEdit_outputfile", "m_lineEdit_first"};
    QStringList seen;
    QWidget *start = dialog->m_push_button_browse_1;
    QWidget *widget = start;
    // The body has to run before the condition is tested, because the walk begins at the widget
    // that also ends it.
    do {
        // Labels, group boxes and the inner widgets of composite ones are in the ring as well;
        // names outside the list are passed over.
        if (order.contains(widget->objectName()) && !seen.contains(widget->objectName()))
            seen << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != start);
    EXPECT_EQ(seen, order);

}

// One filling of the form and what the dialog must answer. A false flag for a path leaves its
// field empty; for a check box it means unchecked.
struct ValidationRow {
    const char *label;
    bool first;
    bool second;
    bool report;
    bool plot;
    bool plotDirectory;
    bool marks;
    // Chooses between single characters and all characters; characters counts only with the
    // former.
    bool single;
    const char *characters;
    // The first lines of the pane, in order. A run may add more after them, a refusal may not.
    QStringList expectedMessages;
    bool runs;
};

// The checks run in a fixed order: first font, second font, report, plot directory, marks note,
// characters. An error ends the attempt, so later gaps go unmentioned; the marks note is only a
// hint and lets the checks go on.
TEST_F(DialogTest, EachMissingInputGivesExactlyItsOwnMessage)
{
    const QString noFirst = QStringLiteral("[ERROR] No name for first font specified !");
    const QString noSecond = QStringLiteral("[ERROR] No name for second font specified !");
    const QString noReport = QStringLiteral("[ERROR] No name for output log file specified !");
    const QString noPlotDir = QStringLiteral("[ERROR] No directory for plot files specified !");
    const QString marksNote = QStringLiteral("[NOTE] Cannot plot marks if plotting is not selected !");
    const QString noChars = QStringLiteral("[ERROR] No characters specified !");
    const QString done = QStringLiteral("[NOTE] Comparison is done: ");
    // Rows leave more than one gap where the order matters. "all missing" also lacks the plot
    // directory and the characters, yet expects the first font's message alone; "marks note before
    // characters" expects both of its lines because a note does not stop the checks.
    const ValidationRow rows[] = {
        {"all missing", false, false, false, true, false, true, true, "", {noFirst}, false},
        {"first missing", false, true, true, false, false, false, false, "", {noFirst}, false},
        {"second missing", true, false, true, false, false, false, false, "", {noSecond}, false},
        {"report missing", true, true, false, true, false, false, true, " , ", {noReport}, false},
        {"plot directory missing", true, true, true, true, false, true, true, "", {noPlotDir}, false},
        {"blanks and commas only", true, true, true, false, false, false, true, " ,, , ", {noChars}, false},
        {"marks note before characters", true, true, true, false, false, true, true, ",", {marksNote, noChars},
         false},
        {"marks without plot still runs", true, true, true, false, false, true, false, "", {marksNote, done}, true},
        {"everything given", true, true, true, true, true, true, true, "A", {done}, true},
    };
    for (const ValidationRow &row : rows) {
        SCOPED_TRACE(row.label);
        engineCalls.clear();
        // Starts the pane afresh, so logLines returns this row's messages and not those of the
        // rows before.
        app().setLogView(dialog->m_log_edit);
        dialog->m_lineEdit_first->setText(row.first ? QStringLiteral("/fonts/first.pfb") : QString());
        dialog->m_lineEdit_second->setText(row.second ? QStringLiteral("/fonts/second.pfb") : QString());
        dialog->m_lineEdit_outputfile->setText(row.report ? path(QStringLiteral("report.txt")) : QString());
        dialog->m_check_plot->setChecked(row.plot);
        dialog->m_lineEdit_plot_output_dir->setText(row.plotDirectory ? path(QStringLiteral("plots")) : QString());
        dialog->m_check_plotmarks->setChecked(row.marks);
        // Set before the radio button below: changing this text selects single characters, so with
        // the order reversed a row that wants all characters would lose its choice.
        dialog->m_edit_single_chars->setText(QString::fromUtf8(row.characters));
        (row.single ? dialog->m_radio_single : dialog->m_radio_cha)->setChecked(true);

        dialog->OnCompare();

        const QStringList lines = logLines();
        ASSERT_GE(lines.size(), row.expectedMessages.size());
        // Compares only the beginning, because a row that runs also gets the line naming its log
        // file after the done note.
        EXPECT_EQ(lines.mid(0, row.expectedMessages.size()), row.expectedMessages);
        ASSERT_EQ(engineCalls.size(), row.runs ? 1u : 0u);
        if (!row.runs) {
            // A refused run must leave nothing beyond its expected messages, least of all a line
            // about a created file.
            EXPECT_EQ(lines.size(), row.expectedMessages.size());
        }
    }
    // Marks without plotting reach the engine as marks 1, plot 0 and an empty plot directory.
    dialog->m_check_plot->setChecked(false);
    // The last row left single characters chosen, marks on and a plot directory in its field.
    // Marks and directory are kept on purpose for the checks below.
    dialog->m_radio_cha->setChecked(true);
    engineCalls.clear();
    dialog->OnCompare();
    ASSERT_EQ(engineCalls.size(), 1u);
    EXPECT_EQ(engineCalls[0].marks, 1);
    EXPECT_EQ(engineCalls[0].plot, 0);
    // The directory field still holds text at this point; with plotting off the dialog has to pass
    // an empty string all the same.
    EXPECT_EQ(engineCalls[0].plotDirectory, "");
}

// Follows one call through all of its arguments, with the character list as the difficult one.
TEST_F(DialogTest, CharacterListReachesTheEngineWithoutBlanksInTypedOrder)
{
    fillRequired();
    dialog->m_check_plot->setChecked(true);
    dialog->m_lineEdit_plot_output_dir->setText(path(QStringLiteral("plots")));
    dialog->m_radio_summary->setChecked(true);
    // Setting the text also selects single characters. Split at the commas it gives " A ", " b",
    // an empty part, "c\td " and " A"; trimmed, and without the empty part, four names remain.
    dialog->m_edit_single_chars->setText(QStringLiteral(" A , b,,c\td , A"));

    dialog->OnCompare();

    ASSERT_EQ(engineCalls.size(), 1u);
    const EngineCall &call = engineCalls[0];
    EXPECT_EQ(call.first, "/fonts/first.pfb");
    EXPECT_EQ(call.second, "/fonts/second.pfa");
    EXPECT_EQ(call.report, path(QStringLiteral("report.txt")).toStdString());
    EXPECT_EQ(call.mode, SummaryOnly);
    EXPECT_EQ(call.plot, 1);
    // The form has no control for svg or listing, so both reach the engine as 0.
    EXPECT_EQ(call.svg, 0);
    EXPECT_EQ(call.marks, 0);
    EXPECT_EQ(call.listing, 0);
    EXPECT_FALSE(call.namesNull);
    // A blank inside a name stays, here the tab in "c\td", and a name given twice is passed twice.
    // Sorting or removing doubles in the dialog would fail here.
    EXPECT_EQ(call.names, (std::vector<std::string>{"A", "b", "c\td", "A"}));
    EXPECT_EQ(call.count, 4);
    // Plot file names are appended to the directory as they are: it ends in the platform's separator.
    EXPECT_EQ(call.plotDirectory, path(QStringLiteral("plots/")).toStdString());
    // The engine's messages come back through this function, so the dialog must pass it and not
    // null.
    EXPECT_EQ(call.callback, &QKVTApplication::messageCallback);
}

// The radio button is named by a pointer to member, so the table can be written without a dialog
// and applied to the one of the fixture.
struct ModeRow {
    QRadioButton *T1diffWidget::*radio;
    int mode;
};

// The four buttons exclude one another, so checking one is enough to leave the previous mode.
TEST_F(DialogTest, ModeFollowsTheCheckedRadioAndAllCharactersPassNoNames)
{
    const ModeRow rows[] = {
        {&T1diffWidget::m_radio_all_digs, CompareAllDigs},
        {&T1diffWidget::m_radio_ignore_control_points, IgnoreControlPoints},
        {&T1diffWidget::m_radio_ignore_curves, IgnoreCurves},
        {&T1diffWidget::m_radio_summary, SummaryOnly},
    };
    fillRequired();
    for (const ModeRow &row : rows) {
        // Cleared for each mode; without this, index 0 would keep showing the call of the first
        // row.
        engineCalls.clear();
        ((*dialog).*(row.radio))->setChecked(true);
        dialog->OnCompare();
        ASSERT_EQ(engineCalls.size(), 1u);
        EXPECT_EQ(engineCalls[0].mode, row.mode);
        // All characters is told to the engine as a null list with a count of 0, not as an empty
        // list.
        EXPECT_TRUE(engineCalls[0].namesNull);
        EXPECT_EQ(engineCalls[0].count, 0);
        EXPECT_EQ(engineCalls[0].plot, 0);
        EXPECT_EQ(engineCalls[0].plotDirectory, "");
    }
}

// Runs the same form twice, by the button and by Return in the character field, and compares the
// two calls. No setting is touched in between, so a difference can only come from the way the run
// was started.
TEST_F(DialogTest, ReturnInTheCharacterFieldRunsTheSameCallAsCompare)
{
    fillRequired();
    dialog->m_radio_ignore_curves->setChecked(true);
    dialog->m_check_plotmarks->setChecked(true);
    dialog->m_check_plot->setChecked(true);
    dialog->m_lineEdit_plot_output_dir->setText(path(QStringLiteral("plots")));
    dialog->m_edit_single_chars->setText(QStringLiteral("A, a"));
    // Simulated clicks and keys go through the window system layer of Qt, so the dialog is shown
    // first.
    dialog->show();

    QTest::mouseClick(dialog->m_button_compare, Qt::LeftButton);
    QTest::keyClick(dialog->m_edit_single_chars, Qt::Key_Return);

    ASSERT_EQ(engineCalls.size(), 2u);
    // References into the vector hold only while no further call is recorded; both runs are over
    // by now.
    const EngineCall &byButton = engineCalls[0];
    const EngineCall &byReturn = engineCalls[1];
    EXPECT_EQ(byReturn.first, byButton.first);
    EXPECT_EQ(byReturn.second, byButton.second);
    EXPECT_EQ(byReturn.report, byButton.report);
    // Compared with a constant rather than with the first call, so a setting lost in both calls is
    // noticed.
    EXPECT_EQ(byReturn.mode, IgnoreCurves);
    EXPECT_EQ(byReturn.plot, byButton.plot);
    EXPECT_EQ(byReturn.marks, 1);
    EXPECT_EQ(byReturn.names, (std::vector<std::string>{"A", "a"}));
    EXPECT_EQ(byReturn.plotDirectory, byButton.plotDirectory);
}

// Types through key events, the way a user does, where other tests use setText; the choice has to
// move in both cases.
TEST_F(DialogTest, TypingInTheCharacterFieldSelectsSingleCharacters)
{
    ASSERT_TRUE(dialog->m_radio_cha->isChecked());
    dialog->show();
    QTest::keyClicks(dialog->m_edit_single_chars, QStringLiteral("A"));
    EXPECT_TRUE(dialog->m_radio_single->isChecked());
    EXPECT_FALSE(dialog->m_radio_cha->isChecked());
}

// Two runs without restarting the pane: the second adds its lines below those of the first.
TEST_F(DialogTest, LogPaneEndsWithTheClosingLines)
{
    fillRequired();
    dialog->OnCompare();
    const QString report = path(QStringLiteral("report.txt"));
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("[NOTE] Comparison is done: "),
                                       QStringLiteral("Created logfile: %1").arg(report)}));

    dialog->m_check_plot->setChecked(true);
    dialog->m_lineEdit_plot_output_dir->setText(path(QStringLiteral("plots")));
    dialog->OnCompare();
    // Skips the two lines of the first run. The third line of the new run names the folder with
    // the separator the engine was given at its end.
    EXPECT_EQ(logLines().mid(2), (QStringList{QStringLiteral("[NOTE] Comparison is done: "),
                                              QStringLiteral("Created logfile: %1").arg(report),
                                              QStringLiteral("Created plot files in: %1/").arg(path("plots"))}));
}

TEST_F(DialogTest, ReportThatCouldNotBeOpenedIsNotAnnouncedAsCreated)
{
    fillRequired();
    dialog->m_check_plot->setChecked(true);
    dialog->m_lineEdit_plot_output_dir->setText(path(QStringLiteral("plots")));
    // A nonzero result for a run whose plot counts are 0: the single error has to replace the done
    // note, the log file line and the folder line.
    engineResult = 1;
    dialog->OnCompare();
    // Shows that the error comes from the engine's result and not from one of the checks before
    // the run.
    ASSERT_EQ(engineCalls.size(), 1u);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[ERROR] ")));
    EXPECT_TRUE(lines[0].contains(path(QStringLiteral("report.txt"))));
}

// A report that was opened but could not be written is told apart from one that could not be opened.
TEST_F(DialogTest, ReportThatCouldNotBeWrittenSaysSo)
{
    const QString report = path(QStringLiteral("report.txt"));
    const struct {
        int result;
        QString line;
    } cases[] = {
        {CompareReportNotOpened, QStringLiteral("[ERROR] Cannot open output log file \"%1\" !").arg(report)},
        {CompareReportNotWritten, QStringLiteral("[ERROR] Cannot write output log file \"%1\" !").arg(report)},
    };
    for (const auto &c : cases) {
        // Clears the pane instead of attaching it again, so there is no open note and the whole
        // text can be compared with the single expected line.
        dialog->m_log_edit->clear();
        fillRequired();
        engineResult = c.result;
        dialog->OnCompare();
        EXPECT_EQ(dialog->m_log_edit->toPlainText().trimmed(), c.line) << c.result;
    }
}

// Lets the real engine fail in the middle of writing. The report already exists, so the test can
// see whether a failed run harms it.
TEST_F(DialogTest, RealEngineOnAFullDiskSaysTheReportCouldNotBeWrittenAndKeepsTheEarlierOne)
{
    const QString font = QString::fromStdString(zen_test::urw_font("NimbusSans-Regular.pfb"));
    // Fatal, with the path in the message, so a font package that is not installed is not mistaken
    // for a failure of the dialog.
    ASSERT_TRUE(QFileInfo::exists(font)) << "missing font " << font.toStdString();
    const QString report = path(QStringLiteral("report.txt"));
    const QByteArray earlier = "earlier report\n";
    {
        // The braces close the file and so flush it before the engine looks at the same path.
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(earlier), earlier.size());
    }
    fillForRealEngine(font, font, report);
    {
        // Every write past 16 KiB fails; the report of a font against itself is longer.
        zen_test::file_size_limit limit(16384);
        // Without an active limit the run would succeed and the checks below would fail for the
        // wrong reason. The limit ends with the block and does not touch the rest of the test.
        ASSERT_TRUE(limit.active());
        dialog->OnCompare();
    }
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("[ERROR] Cannot write output log file \"%1\" !").arg(report)});
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte the old content, so no part of the new report may have reached the file.
    EXPECT_EQ(file.readAll(), earlier);
    // Hidden files are listed too, so a temporary file left behind by the failed run would show up
    // here.
    EXPECT_EQ(QDir(tempDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.txt")});
}

// Writing the report over an input would destroy the font, so the dialog has to notice that both
// names mean the same file and refuse before the engine is called.
TEST_F(DialogTest, ReportNamingOneOfTheFontsIsRefusedAndTheFontKept)
{
    const QString font = path(QStringLiteral("font.pfa"));
    const QString link = path(QStringLiteral("hardlink.txt"));
    {
        QFile file(font);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%!PS-AdobeFont-1.0: Keep\n");
    }
    // A hard link is a second name for the same file. Comparing the paths as text cannot reveal
    // it; the identity of the file has to be compared.
    ASSERT_EQ(::link(QFile::encodeName(font).constData(), QFile::encodeName(link).constData()), 0);
    // Three ways to name the font: the same path, a path with "./" in it given against the second
    // font, and the hard link.
    struct {
        QString first;
        QString second;
        QString report;
    } rows[] = {
        {font, QStringLiteral("/fonts/other.pfb"), font},
        {QStringLiteral("/fonts/other.pfb"), font, QDir(tempDir.path()).filePath(QStringLiteral("./font.pfa"))},
        {font, QStringLiteral("/fonts/other.pfb"), link},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.report.toStdString());
        app().setLogView(dialog->m_log_edit);
        dialog->m_lineEdit_first->setText(row.first);
        dialog->m_lineEdit_second->setText(row.second);
        dialog->m_lineEdit_outputfile->setText(row.report);
        dialog->OnCompare();
        // The refusal has to come before the engine, which would open the report for writing.
        EXPECT_TRUE(engineCalls.empty());
        const QStringList lines = logLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[ERROR] ")));
    }
    // The line written above is 25 bytes long, line break included, so an emptied or overwritten
    // font shows in the size.
    EXPECT_EQ(QFileInfo(font).size(), 25);
}

// Paths are handed over as UTF-8 without a length limit on the dialog's side. Nothing is opened,
// so neither the directory nor the fonts have to exist.
TEST_F(DialogTest, LongAndNonAsciiPathsReachTheEngineWhole)
{
    // A single component of 300 letters, beyond the 255 bytes that common file systems allow for a
    // name, which serves here because it travels only as text.
    const QString longDirectory = path(QString(300, QLatin1Char('d')));
    // Holds letters that take two bytes each in UTF-8 and also "%1%2", which QString::arg would
    // take for placeholders.
    const QString umlautFont = QStringLiteral("/fonts/Schrift-\u00e4\u00f6\u00fc-%1%2.pfb");
    dialog->m_lineEdit_first->setText(longDirectory + QStringLiteral("/first.pfb"));
    dialog->m_lineEdit_second->setText(umlautFont);
    dialog->m_lineEdit_outputfile->setText(longDirectory + QStringLiteral("/report.txt"));
    dialog->m_check_plot->setChecked(true);
    dialog->m_lineEdit_plot_output_dir->setText(longDirectory);

    dialog->OnCompare();

    ASSERT_EQ(engineCalls.size(), 1u);
    EXPECT_EQ(engineCalls[0].first, (longDirectory + QStringLiteral("/first.pfb")).toUtf8().toStdString());
    EXPECT_EQ(engineCalls[0].second, umlautFont.toUtf8().toStdString());
    EXPECT_EQ(engineCalls[0].plotDirectory, (longDirectory + QLatin1Char('/')).toUtf8().toStdString());
    // A placeholder inside a path is shown as it stands.
    dialog->m_lineEdit_outputfile->setText(path(QStringLiteral("report-%1-%2.txt")));
    dialog->OnCompare();
    // The first run plotted and wrote three lines, so the second run begins at index 3. Its name
    // contains "%1" and "%2", which would be replaced if the finished line went through arg once
    // more.
    EXPECT_EQ(logLines().mid(3, 2),
              (QStringList{QStringLiteral("[NOTE] Comparison is done: "),
                           QStringLiteral("Created logfile: ") + path(QStringLiteral("report-%1-%2.txt"))}));
}

// Plays three questions: the first font is chosen, the second cancelled, then the second asked for
// again. The directory each question starts in shows what the dialog remembered.
TEST_F(DialogTest, FontPickersFillTheirFieldNoteTheChoiceAndMoveTheStartDirectory)
{
    const QString chosen = path(QStringLiteral("sub/first font %1.pfb"));
    // The null string in the middle is the cancel. The chosen files do not exist; the dialog only
    // stores and shows their names.
    dialog->answers = {chosen, QString(), path(QStringLiteral("other/second.pfa"))};

    // One picker is opened by its button, which checks the connection too; the others are called
    // as slots.
    QTest::mouseClick(dialog->m_push_button_browse_1, Qt::LeftButton);
    dialog->OnOpenSecondT1File();
    dialog->OnOpenSecondT1File();

    ASSERT_EQ(dialog->questions.size(), 3u);
    EXPECT_EQ(dialog->questions[0].kind, QStringLiteral("open"));
    EXPECT_EQ(dialog->questions[0].caption, QStringLiteral("Select first T1/PFB font file to open"));
    EXPECT_EQ(dialog->questions[0].directory, QStringLiteral("./"));
    EXPECT_EQ(dialog->questions[0].filter, QStringLiteral("All files (*);;"));
    EXPECT_EQ(dialog->questions[1].caption, QStringLiteral("Select second T1/PFB font file to open"));
    // The second font's picker starts in the folder of the first font, so the two font pickers
    // share their start directory.
    EXPECT_EQ(dialog->questions[1].directory, path(QStringLiteral("sub")));
    // A cancelled picker changes nothing, so the third question starts where the second did.
    EXPECT_EQ(dialog->questions[2].directory, path(QStringLiteral("sub")));

    EXPECT_EQ(dialog->m_lineEdit_first->text(), chosen);
    EXPECT_EQ(dialog->m_lineEdit_second->text(), path(QStringLiteral("other/second.pfa")));
    // Three questions but two notes: the cancelled one leaves no line. The "%1" inside the chosen
    // name has to survive being put into the note.
    EXPECT_EQ(logLines(),
              (QStringList{QStringLiteral("[NOTE] Open font file \"%1\".").arg(chosen),
                           QStringLiteral("[NOTE] Open font file \"%1\".").arg(path("other/second.pfa"))}));
}

// The ending is looked at without regard to case and only at the very end of the name:
// "report.TXT" stays, while "report.txt.bak" ends in something else and becomes
// "report.txt.bak.txt".
TEST_F(DialogTest, ReportPickerAddsTxtUnlessTheNameEndsInIt)
{
    const struct {
        const char *chosen;
        const char *field;
    } rows[] = {
        {"report.TXT", "report.TXT"},
        {"report", "report.txt"},
        {"report.txt.bak", "report.txt.bak.txt"},
        {"report.txt", "report.txt"},
    };
    for (const auto &row : rows) {
        // Replaces the whole list, so each row has exactly one answer and none is left over for
        // the next.
        dialog->answers = {path(QString::fromUtf8(row.chosen))};
        dialog->OnSelectLogFile();
        EXPECT_EQ(dialog->m_lineEdit_outputfile->text(), path(QString::fromUtf8(row.field)));
    }
    ASSERT_FALSE(dialog->questions.empty());
    EXPECT_EQ(dialog->questions[0].kind, QStringLiteral("save"));
    EXPECT_EQ(dialog->questions[0].caption, QStringLiteral("Select text output file to open"));
    EXPECT_EQ(dialog->questions[0].filter, QStringLiteral("Text files (*.txt);;"));
    // After the first choice the save picker starts in the folder of that choice, here the
    // temporary directory.
    EXPECT_EQ(dialog->questions[1].directory, tempDir.path());
    // Unlike the font pickers, choosing a report writes no note to the pane.
    EXPECT_TRUE(logLines().isEmpty());

    // No answers are left, so this question is cancelled and the field keeps the name from the
    // last row.
    dialog->OnSelectLogFile();
    EXPECT_EQ(dialog->m_lineEdit_outputfile->text(), path(QStringLiteral("report.txt")));
}

TEST_F(DialogTest, PlotPickerStartsWhereFilesWereFirstChosenThenKeepsItsOwnDirectory)
{
    // In the order of the five calls below: cancel, first font, plot folder, second font, cancel.
    dialog->answers = {QString(), path(QStringLiteral("fonts/a.pfb")), path(QStringLiteral("plots")),
                       path(QStringLiteral("elsewhere/b.pfb")), QString()};
    dialog->OnSelectPlotOutputDir();    // starts in "./", cancelled
    dialog->OnOpenFirstT1File();        // fonts/
    dialog->OnSelectPlotOutputDir();    // still "./": the first opening fixed it
    dialog->OnOpenSecondT1File();       // elsewhere/
    dialog->OnSelectPlotOutputDir();    // the chosen plot directory

    ASSERT_EQ(dialog->questions.size(), 5u);
    EXPECT_EQ(dialog->questions[0].kind, QStringLiteral("directory"));
    EXPECT_EQ(dialog->questions[0].caption, QStringLiteral("Select output directory for plot files"));
    EXPECT_EQ(dialog->questions[0].directory, QStringLiteral("./"));
    // The first font was chosen in another folder in the meantime, and still this picker starts
    // where it did before, even though its first opening was cancelled.
    EXPECT_EQ(dialog->questions[2].directory, QStringLiteral("./"));
    // Choosing the second font in "elsewhere" does not move this picker either; only its own
    // choice did.
    EXPECT_EQ(dialog->questions[4].directory, path(QStringLiteral("plots")));
    // The last question was cancelled, so the field still shows the folder chosen two steps
    // earlier.
    EXPECT_EQ(dialog->m_lineEdit_plot_output_dir->text(), path(QStringLiteral("plots")));
}

TEST_F(DialogTest, QuitClosesTheDialog)
{
    dialog->show();
    // Checked first, because a dialog that was not shown would pass the final check without the
    // button doing anything.
    ASSERT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->m_button_quit, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DialogTest, RealEngineComparesTwoDebianFontsAndWritesThePlots)
{
    const QString first = QString::fromStdString(zen_test::urw_font("NimbusSans-Regular.pfb"));
    const QString second = QString::fromStdString(zen_test::texgyre_font("qhvr.pfb"));
    ASSERT_TRUE(QFileInfo::exists(first)) << "missing font " << first.toStdString();
    ASSERT_TRUE(QFileInfo::exists(second)) << "missing font " << second.toStdString();
    const QString plots = path(QStringLiteral("plots"));
    // Made beforehand: a plot folder that does not exist stops the engine at the first character
    // it plots.
    ASSERT_TRUE(QDir().mkpath(plots));
    const QString report = path(QStringLiteral("report.txt"));

    fillForRealEngine(first, second, report, plots);
    dialog->m_check_plotmarks->setChecked(true);
    // Also selects single characters, so the run plots two characters instead of the whole font.
    dialog->m_edit_single_chars->setText(QStringLiteral("A, a"));
    dialog->OnCompare();

    // The plot of a capital has "uc_" before its name and that of the small letter has none. The
    // size is checked because an empty file would exist as well.
    EXPECT_GT(QFileInfo(plots + QStringLiteral("/uc_A.ps")).size(), 0);
    EXPECT_GT(QFileInfo(plots + QStringLiteral("/a.ps")).size(), 0);
    QFile reportFile(report);
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    // The report's last line proves that it was written to its end, which its mere existence would
    // not.
    EXPECT_TRUE(reportFile.readAll().endsWith("\nEnd of report. \n"));
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 3);
    // The engine may have sent messages of its own to the same pane, so only the last three lines
    // are compared.
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{QStringLiteral("[NOTE] Comparison is done: "), QStringLiteral("Created logfile: ") + report,
                           QStringLiteral("Created plot files in: ") + plots + QLatin1Char('/')}));
}

// What the dialog says after a run with plots: the plot folder only when plot files were created in it, how
// many were created when the report failed, and how many could not be written, in either translation.
TEST_F(DialogTest, PlotFilesThatCouldNotBeWrittenAreCounted)
{
    // Each expected line is put together once here and combined in the rows, so the rows show
    // which lines appear and in what order.
    const QString report = path(QStringLiteral("report.txt"));
    const QString plots = path(QStringLiteral("plots")) + QLatin1Char('/');
    const QString done = QStringLiteral("[NOTE] Comparison is done: ");
    const QString created = QStringLiteral("Created logfile: %1").arg(report);
    const QString folder = QStringLiteral("Created plot files in: %1").arg(plots);
    const QString notWritten = QStringLiteral("[ERROR] Cannot write output log file \"%1\" !").arg(report);
    const QString lost =
        QStringLiteral("[ERROR] The earlier output log file \"%1\" could not be written back either !").arg(report);
    // With 2 written and 3 lost the folder line appears, as something is in the folder; with 0
    // written it does not. When the report failed, the folder line gives way to a count of the
    // files created, even if that count is 0.
    const struct {
        const char *what;
        int result;
        int written;
        int notWritten;
        QStringList english;
        // The last line of the German run. Empty means that no line counting plot files may appear
        // at all.
        QString germanPlotLine;
    } rows[] = {
        {"all written", CompareDone, 5, 0, {done, created, folder}, QString()},
        {"some not written", ComparePlotsNotWritten, 2, 3,
         {done, created, folder, QStringLiteral("[ERROR] 3 plot files in \"%1\" could not be written !").arg(plots)},
         QStringLiteral("[ERROR] 3 Plotdateien in \"%1\" konnten nicht geschrieben werden !").arg(plots)},
        {"none written", ComparePlotsNotWritten, 0, 1,
         {done, created, QStringLiteral("[ERROR] 1 plot file in \"%1\" could not be written !").arg(plots)},
         QStringLiteral("[ERROR] 1 Plotdatei in \"%1\" konnte nicht geschrieben werden !").arg(plots)},
        {"report not written either", CompareReportNotWritten, 1, 2,
         {notWritten, QStringLiteral("[NOTE] 1 plot file created in \"%1\".").arg(plots),
          QStringLiteral("[ERROR] 2 plot files in \"%1\" could not be written !").arg(plots)},
         QStringLiteral("[ERROR] 2 Plotdateien in \"%1\" konnten nicht geschrieben werden !").arg(plots)},
        {"report not written, every plot written", CompareReportNotWritten, 854, 0,
         {notWritten, QStringLiteral("[NOTE] 854 plot files created in \"%1\".").arg(plots)},
         QStringLiteral("[NOTE] 854 Plotdateien in \"%1\" erzeugt.").arg(plots)},
        {"report not written, no plot either", CompareReportNotWritten, 0, 0,
         {notWritten, QStringLiteral("[NOTE] 0 plot files created in \"%1\".").arg(plots)},
         QStringLiteral("[NOTE] 0 Plotdateien in \"%1\" erzeugt.").arg(plots)},
        {"report lost, plots written", CompareReportLost, 1, 0,
         {notWritten, lost, QStringLiteral("[NOTE] 1 plot file created in \"%1\".").arg(plots)},
         QStringLiteral("[NOTE] 1 Plotdatei in \"%1\" erzeugt.").arg(plots)},
    };
    const QDir programDir = QFileInfo(QStringLiteral(T1DIFF_PROGRAM)).absoluteDir();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        fillRequired();
        dialog->m_check_plot->setChecked(true);
        dialog->m_lineEdit_plot_output_dir->setText(path(QStringLiteral("plots")));
        // The three values together script one outcome; both language runs below use them
        // unchanged.
        engineResult = row.result;
        enginePlotsWritten = row.written;
        enginePlotsNotWritten = row.notWritten;
        // The program speaks English through its English translation, which gives the plural its forms.
        QTranslator english;
        ASSERT_TRUE(english.load(programDir.filePath(QStringLiteral("t1diff_en.qm"))));
        QCoreApplication::installTranslator(&english);
        // Restarts the pane for this run; it is done again before the German run, so neither
        // comparison sees the other's lines.
        app().setLogView(dialog->m_log_edit);
        dialog->OnCompare();
        // Taken out before the German translator goes in, so the two are not installed together.
        QCoreApplication::removeTranslator(&english);
        // Compares the complete list, so an extra line fails as much as a missing one. The
        // singular, as in "1 plot file", comes from the plural forms of the translation.
        EXPECT_EQ(logLines(), row.english);

        QTranslator german;
        ASSERT_TRUE(german.load(programDir.filePath(QStringLiteral("t1diff_de.qm"))));
        QCoreApplication::installTranslator(&german);
        app().setLogView(dialog->m_log_edit);
        dialog->OnCompare();
        QCoreApplication::removeTranslator(&german);
        const QStringList lines = logLines();
        // The run with everything written has nothing to count, so the word must be absent
        // altogether.
        if (row.germanPlotLine.isEmpty()) {
            EXPECT_TRUE(lines.filter(QStringLiteral("Plotdatei")).isEmpty());
        } else {
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.last(), row.germanPlotLine);
        }
    }
}

// A report written in place that failed, and whose earlier content could not be written back either: the dialog
// says both.
TEST_F(DialogTest, ReportLostInPlaceSaysTheEarlierOneIsGoneToo)
{
    const QString report = path(QStringLiteral("report.txt"));
    fillRequired();
    // Plotting stays off here, so the two errors about the report have to be the whole output.
    engineResult = CompareReportLost;
    dialog->OnCompare();
    // The failure of the new report comes first and the loss of the earlier one after it.
    EXPECT_EQ(logLines(),
              (QStringList{QStringLiteral("[ERROR] Cannot write output log file \"%1\" !").arg(report),
                           QStringLiteral("[ERROR] The earlier output log file \"%1\" could not be written back either !")
                               .arg(report)}));
}

// The report named after a pipe whose reader takes its first bytes and goes away (`head -c 1000`): the dialog
// says the report could not be written, and the program, SIGPIPE at its default action, is still here to say it.
TEST_F(DialogTest, RealEngineWithAPipeWhoseReaderLeavesSaysTheReportCouldNotBeWritten)
{
    const QString font = QString::fromStdString(zen_test::urw_font("NimbusSans-Regular.pfb"));
    ASSERT_TRUE(QFileInfo::exists(font)) << "missing font " << font.toStdString();
    const QString pipe = path(QStringLiteral("report.pipe"));
    // The pipe needs its reader before the run, because opening a pipe for writing waits until
    // someone reads from it.
    zen_test::leaving_pipe_reader reader(QFile::encodeName(pipe).toStdString(), 1000);
    ASSERT_TRUE(reader.made());
    fillForRealEngine(font, font, pipe);
    {
        // Puts the signals at their default action for the run only. A SIGPIPE raised by the
        // engine's write would then end the test program, so reaching the next check is part of
        // the result.
        zen_test::signals_at_default fatal;
        dialog->OnCompare();
    }
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("[ERROR] Cannot write output log file \"%1\" !").arg(pipe)});
    // The reader got its first bytes, so the failure came while writing and not on opening the
    // pipe.
    EXPECT_EQ(reader.taken().size(), 1000u);
}

// A report that fails after the plot files were written (a file size limit above every plot of the font but
// below its report): the dialog says the report could not be written, and how many plot files were created.
TEST_F(DialogTest, RealEngineWhoseReportFailsSaysHowManyPlotFilesItCreated)
{
    const QString font = QString::fromStdString(zen_test::urw_font("NimbusSans-Regular.pfb"));
    ASSERT_TRUE(QFileInfo::exists(font)) << "missing font " << font.toStdString();
    const QString plots = path(QStringLiteral("plots"));
    ASSERT_TRUE(QDir().mkpath(plots));
    const QString report = path(QStringLiteral("report.txt"));
    fillForRealEngine(font, font, report, plots);
    // Needed for the plural in the expected note; it is installed before the run because the
    // dialog translates its lines as it writes them.
    QTranslator english;
    ASSERT_TRUE(english.load(QFileInfo(QStringLiteral(T1DIFF_PROGRAM)).absoluteDir().filePath(QStringLiteral("t1diff_en.qm"))));
    QCoreApplication::installTranslator(&english);
    {
        // With the default action, writing past the limit raises a signal that would end the
        // program, so the engine has to cope with it by itself.
        zen_test::signals_at_default fatal;
        // 65536 bytes leave room for each plot file of this font but not for the report, so the
        // plots succeed and the report fails.
        zen_test::raw_file_size_limit limit(65536);
        ASSERT_TRUE(limit.active());
        dialog->OnCompare();
    }
    QCoreApplication::removeTranslator(&english);
    // Counted on disk rather than written down as a number, so the note is compared with what is
    // really in the folder.
    const int created = static_cast<int>(QDir(plots).entryList(QDir::Files | QDir::Hidden).size());
    // Guards against an equal but meaningless count, such as 0 in the folder and 0 in the note.
    EXPECT_GT(created, 100);
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("[ERROR] Cannot write output log file \"%1\" !").arg(report),
                                       QStringLiteral("[NOTE] %1 plot files created in \"%2/\".").arg(created).arg(plots)}));
    // No report existed before the run, so the failed one must not leave a partial file under its
    // name.
    EXPECT_FALSE(QFileInfo::exists(report));
}

// Plots on a full disk (a file size limit smaller than any plot; SIGXFSZ at its default action): the dialog counts
// the plot files not written and does not announce a plot folder with none created in it.
TEST_F(DialogTest, RealEngineWithPlotsOnAFullDiskCountsThem)
{
    const QString font = QString::fromStdString(zen_test::urw_font("NimbusSans-Regular.pfb"));
    ASSERT_TRUE(QFileInfo::exists(font)) << "missing font " << font.toStdString();
    const QString plots = path(QStringLiteral("plots"));
    ASSERT_TRUE(QDir().mkpath(plots));
    // The report goes to a pipe, which the limit does not reach.
    const QString pipe = path(QStringLiteral("report.pipe"));
    // Reads the pipe while the engine writes, since a pipe holds only a limited amount and the
    // writer would otherwise wait for ever.
    zen_test::fifo_reader reader(QFile::encodeName(pipe).toStdString(), QFile::encodeName(tempDir.path()).toStdString());
    ASSERT_TRUE(reader.made());
    fillForRealEngine(font, font, pipe, plots);
    // Three characters, so three plots that fail; the expected error counts exactly those.
    dialog->m_edit_single_chars->setText(QStringLiteral("A, a, B"));
    QTranslator english;
    ASSERT_TRUE(english.load(QFileInfo(QStringLiteral(T1DIFF_PROGRAM)).absoluteDir().filePath(QStringLiteral("t1diff_en.qm"))));
    QCoreApplication::installTranslator(&english);
    {
        zen_test::signals_at_default fatal;
        // At 100 bytes none of the plots fits, while the pipe takes the report in full, so plots
        // and report can be told apart.
        zen_test::raw_file_size_limit limit(100);
        ASSERT_TRUE(limit.active());
        dialog->OnCompare();
    }
    QCoreApplication::removeTranslator(&english);
    // The report arrived, which shows that the lost plots did not end the run.
    EXPECT_TRUE(reader.take().size() > 0);
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("[NOTE] Comparison is done: "),
                                       QStringLiteral("Created logfile: ") + pipe,
                                       QStringLiteral("[ERROR] 3 plot files in \"%1/\" could not be written !").arg(plots)}));
    // Plots that could not be finished are removed, so the folder holds no truncated files.
    EXPECT_TRUE(QDir(plots).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A run that stopped before its end says where and why in the log pane, in either translation, in place of the
// note that it is done: a font not read or not decrypted, memory, the FontMatrix, a plot file not opened (after
// how many of the selected characters). Without a report the stop line follows the report's error. The plot folder
// is announced only when plot files were created in it.
TEST_F(DialogTest, StoppedRunSaysWhereItStoppedInEitherTranslation)
{
    // The stop lines used by several rows are made here; the rest stand in their rows.
    const QString report = path(QStringLiteral("report.txt"));
    const QString plots = path(QStringLiteral("plots")) + QLatin1Char('/');
    const QString created = QStringLiteral("Created logfile: %1").arg(report);
    const QString folder = QStringLiteral("Created plot files in: %1").arg(plots);
    const QString notWritten = QStringLiteral("[ERROR] Cannot write output log file \"%1\" !").arg(report);
    const QString onePlotLost = QStringLiteral("[ERROR] 1 plot file in \"%1\" could not be written !").arg(plots);
    const QString firstNotRead =
        QStringLiteral("[ERROR] The comparison stopped: the first font \"/fonts/first.pfb\" could not be read !");
    const QString plotAfter1Of854 = QStringLiteral(
        "[ERROR] The comparison stopped after 1 of 854 characters: a plot file in \"%1\" could not be opened !")
                                        .arg(plots);
    const QString germanStopped = QStringLiteral("[ERROR] Der Vergleich wurde abgebrochen: ");
    // Each row scripts the result, the run end, both character counts and both plot counts,
    // because the dialog puts its lines together from all of them.
    const struct {
        const char *what;
        int result;
        int end;
        // Includes the character the run stopped at: with 3 taken, two plots were written and the
        // third could not be opened.
        int taken;
        int selected;
        bool plot;
        int written;
        int notWritten;
        QStringList english;
        // The stop line in German. Rows that leave it empty repeat a stop already checked in
        // German or have none, and skip the German run.
        QString german;
    } rows[] = {
        {"first font not read", CompareDone, CompareFirstFontNotRead, 0, 0, false, 0, 0, {firstNotRead, created},
         germanStopped + QStringLiteral("die erste Schrift \"/fonts/first.pfb\" konnte nicht gelesen werden !")},
        {"first font not decrypted", CompareDone, CompareFirstFontNotDecrypted, 0, 0, false, 0, 0,
         {QStringLiteral(
              "[ERROR] The comparison stopped: the first font \"/fonts/first.pfb\" could not be decrypted !"),
          created},
         germanStopped + QStringLiteral("die erste Schrift \"/fonts/first.pfb\" konnte nicht entschlüsselt werden !")},
        {"second font not read", CompareDone, CompareSecondFontNotRead, 0, 0, false, 0, 0,
         {QStringLiteral("[ERROR] The comparison stopped: the second font \"/fonts/second.pfa\" could not be read !"),
          created},
         germanStopped + QStringLiteral("die zweite Schrift \"/fonts/second.pfa\" konnte nicht gelesen werden !")},
        {"second font not decrypted", CompareDone, CompareSecondFontNotDecrypted, 0, 0, false, 0, 0,
         {QStringLiteral(
              "[ERROR] The comparison stopped: the second font \"/fonts/second.pfa\" could not be decrypted !"),
          created},
         germanStopped +
             QStringLiteral("die zweite Schrift \"/fonts/second.pfa\" konnte nicht entschlüsselt werden !")},
        {"no FontMatrix", CompareDone, CompareFontMatrixMissing, 0, 0, false, 0, 0,
         {QStringLiteral("[ERROR] The comparison stopped: a font has no readable FontMatrix !"), created},
         germanStopped + QStringLiteral("eine Schrift hat keine lesbare FontMatrix !")},
        {"memory, report not written either", CompareReportNotWritten, CompareMemoryRanOut, 12, 854, false, 0, 0,
         {notWritten, QStringLiteral("[ERROR] The comparison stopped: memory ran out !")},
         germanStopped + QStringLiteral("der Speicher reichte nicht aus !")},
        {"plot file not opened at the first character", ComparePlotsNotWritten, ComparePlotNotOpened, 1, 854, true, 0,
         1, {plotAfter1Of854, created, onePlotLost},
         QStringLiteral("[ERROR] Der Vergleich wurde nach 1 von 854 Zeichen abgebrochen: eine Plotdatei in \"%1\" "
                        "konnte nicht geöffnet werden !")
             .arg(plots)},
        {"plot file not opened after two plots", ComparePlotsNotWritten, ComparePlotNotOpened, 3, 854, true, 2, 1,
         {QStringLiteral("[ERROR] The comparison stopped after 3 of 854 characters: a plot file in \"%1\" could not "
                         "be opened !")
              .arg(plots),
          created, folder, onePlotLost},
         QString()},
        {"plot file not opened, the only character", ComparePlotsNotWritten, ComparePlotNotOpened, 1, 1, true, 0, 1,
         {QStringLiteral("[ERROR] The comparison stopped after 1 of 1 character: a plot file in \"%1\" could not be "
                         "opened !")
              .arg(plots),
          created, onePlotLost},
         QString()},
        {"first font not read, plotting on", CompareDone, CompareFirstFontNotRead, 0, 0, true, 0, 0,
         {firstNotRead, created}, QString()},
        {"run complete, plotting on", CompareDone, CompareRunComplete, 854, 854, true, 854, 0,
         {QStringLiteral("[NOTE] Comparison is done: "), created, folder}, QString()},
    };
    const QDir programDir = QFileInfo(QStringLiteral(T1DIFF_PROGRAM)).absoluteDir();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        fillRequired();
        dialog->m_check_plot->setChecked(row.plot);
        dialog->m_lineEdit_plot_output_dir->setText(path(QStringLiteral("plots")));
        engineResult = row.result;
        // A run end other than CompareRunComplete replaces the done note by a stop line, also when
        // the result says CompareDone.
        engineRunEnd = row.end;
        // Shown only for a plot file that could not be opened. The row for memory sets 12 of 854,
        // and its stop line gives no count.
        engineCharactersTaken = row.taken;
        engineCharactersSelected = row.selected;
        enginePlotsWritten = row.written;
        enginePlotsNotWritten = row.notWritten;
        QTranslator english;
        ASSERT_TRUE(english.load(programDir.filePath(QStringLiteral("t1diff_en.qm"))));
        QCoreApplication::installTranslator(&english);
        app().setLogView(dialog->m_log_edit);
        dialog->OnCompare();
        QCoreApplication::removeTranslator(&english);
        // The order is part of the check: stop line, log file, folder if plots exist, lost plots.
        // A failed report puts its own error before the stop line.
        EXPECT_EQ(logLines(), row.english);

        if (row.german.isEmpty())
            continue;
        QTranslator german;
        ASSERT_TRUE(german.load(programDir.filePath(QStringLiteral("t1diff_de.qm"))));
        QCoreApplication::installTranslator(&german);
        app().setLogView(dialog->m_log_edit);
        dialog->OnCompare();
        QCoreApplication::removeTranslator(&german);
        // Looks for the line anywhere in the pane, since it comes first in most rows but after the
        // report's error in one; the list of lines is printed on failure.
        EXPECT_TRUE(logLines().contains(row.german)) << logLines().join(QLatin1Char('\n')).toStdString();
    }
}

// The number of characters of the first font, as the report counts them.
int firstFontCharacters(const QString &report)
{
    // Gives -1 for a report that cannot be opened or lacks the label, so callers that expect a
    // positive number fail clearly.
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    // The label ends with a line break, and the number stands at the start of the line after it.
    const QByteArray label = "Number of characters: \n";
    const qsizetype at = text.indexOf(label);
    // Takes the text behind the label up to the first space. If "854 854" follows, the first part
    // is "854" and the result 854; text that is no number would give 0.
    return at < 0 ? -1 : text.mid(at + label.size()).split(' ').first().toInt();
}

// With the engine: a plot folder that cannot be opened stops the run at the first character, and a font that
// cannot be read stops it before any; the log pane says so, and the report holds the details.
TEST_F(DialogTest, RealEngineThatStopsEarlySaysWhereInTheLogPane)
{
    const QString font = QString::fromStdString(zen_test::urw_font("NimbusSans-Regular.pfb"));
    ASSERT_TRUE(QFileInfo::exists(font)) << "missing font " << font.toStdString();
    const QString report = path(QStringLiteral("report.txt"));
    // Not created on purpose: opening the first plot file in it fails.
    const QString missing = path(QStringLiteral("missing"));
    fillForRealEngine(font, font, report, missing);
    QTranslator english;
    ASSERT_TRUE(english.load(
        QFileInfo(QStringLiteral(T1DIFF_PROGRAM)).absoluteDir().filePath(QStringLiteral("t1diff_en.qm"))));
    QCoreApplication::installTranslator(&english);
    {
        // Takes what the engine writes to standard error during this run, so it does not mix with
        // the output of the tests.
        zen_test::stderr_in_pipe engineMessages;
        dialog->OnCompare();
    }
    // The total comes from the report of the same run, so the expected line does not depend on the
    // number of characters in the installed font.
    const int characters = firstFontCharacters(report);
    EXPECT_GT(characters, 100);
    EXPECT_EQ(logLines(),
              (QStringList{QStringLiteral("[ERROR] The comparison stopped after 1 of %1 characters: a plot file in "
                                          "\"%2/\" could not be opened !")
                               .arg(characters)
                               .arg(missing),
                           QStringLiteral("Created logfile: ") + report,
                           QStringLiteral("[ERROR] 1 plot file in \"%1/\" could not be written !").arg(missing)}));

    // Leaves the pane without an open note, which is why the lines are split here directly and not
    // through logLines.
    dialog->m_log_edit->clear();
    const QString absent = path(QStringLiteral("absent.pfb"));
    dialog->m_lineEdit_first->setText(absent);
    // With plotting off, the lines of the second run are the stop and the report alone. The report
    // is still created, since it holds the details of the failure.
    dialog->m_check_plot->setChecked(false);
    dialog->OnCompare();
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(dialog->m_log_edit->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("[ERROR] The comparison stopped: the first font \"%1\" could not be read !")
                               .arg(absent),
                           QStringLiteral("Created logfile: ") + report}));
}

// Puts a key press and its release into the event queue without delivering them, as typing does
// while the GUI thread is busy. The queue takes ownership of the events and deletes them.
void postKey(QObject *to, Qt::Key key, const QString &text)
{
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

// Queues a left click on the middle of a widget, with the position given both relative to the
// widget and on the screen.
void postClick(QWidget *on)
{
    const QPointF local = QRectF(on->rect()).center();
    const QPointF global = on->mapToGlobal(local);
    QCoreApplication::postEvent(
        on, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // On release the second button argument is empty: it holds the buttons still down after the
    // event, whereas the press above counts its own button.
    QCoreApplication::postEvent(
        on, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// The engine holds the GUI thread, so what the user types or clicks meanwhile waits in the queue. It is dropped,
// not replayed once the run is over: "xyz" typed into the character list does not select single characters, a
// click on Compare or Return does not start the run again, a click on a check box or the window's close button
// changes nothing. What the user does after the run reaches the dialog as usual.
TEST_F(DialogTest, InputGivenWhileTheEngineWorksIsDropped)
{
    fillRequired();
    // Besides making the dialog visible, this creates the native window that windowHandle returns
    // below.
    dialog->show();
    dialog->m_edit_single_chars->setFocus();
    // Called by captureEngine, so these events are queued while OnCompare is still on the stack,
    // with nothing delivering them yet.
    whileEngineRuns = [this] {
        // Turns a letter into its key code by its distance from 'a': 'x' is 23 places on, which
        // gives Key_X.
        for (const QChar c : QStringLiteral("xyz"))
            postKey(dialog->m_edit_single_chars, Qt::Key(Qt::Key_A + (c.unicode() - 'a')), QString(c));
        postKey(dialog->m_edit_single_chars, Qt::Key_Return, QStringLiteral("\r"));
        postClick(dialog->m_button_compare);
        postClick(dialog->m_check_plot);
        // Posted to the window and not to the widget, because that is where a click on the close
        // button arrives.
        QCoreApplication::postEvent(dialog->windowHandle(), new QCloseEvent);
        // Asked for while the run's input is dropped, a compare does not run the engine a second time.
        QMetaObject::invokeMethod(dialog.get(), &T1diffWidget::OnCompare, Qt::QueuedConnection);
    };
    dialog->OnCompare();
    // What the event loop would deliver next.
    QCoreApplication::processEvents();
    // Return, the click on Compare and the queued OnCompare have each had their chance by now, and
    // none of them led to a second run.
    EXPECT_EQ(engineCalls.size(), 1u);
    // Separate from the count of calls: it would show a run that began inside another.
    EXPECT_EQ(mostEnginesRunning, 1);
    // The three letters were dropped, and with them the switch to single characters that typing
    // causes.
    EXPECT_EQ(dialog->m_edit_single_chars->text().toStdString(), "");
    EXPECT_TRUE(dialog->m_radio_cha->isChecked());
    EXPECT_FALSE(dialog->m_check_plot->isChecked());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("[NOTE] Comparison is done: "),
                                       QStringLiteral("Created logfile: %1").arg(path(QStringLiteral("report.txt")))}));

    // The next run must not queue the same input again.
    whileEngineRuns = nullptr;
    // One letter and one click, given after the run, show that the dropping has ended: the letter
    // selects single characters and the click starts a run with it.
    postKey(dialog->m_edit_single_chars, Qt::Key_Q, QStringLiteral("q"));
    postClick(dialog->m_button_compare);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->m_edit_single_chars->text().toStdString(), "q");
    EXPECT_TRUE(dialog->m_radio_single->isChecked());
    ASSERT_EQ(engineCalls.size(), 2u);
    // The list holds the new letter alone, so nothing typed during the first run turned up late.
    EXPECT_EQ(engineCalls[1].names, std::vector<std::string>{"q"});
    dialog->hide();
}

} // namespace
