// The message service of the application object: sinks, level, notes, the plain-routine bridges and the
// lifetimes of the sinks it does not own.
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "framework/qkvtapplication.h"
#include "framework/qkvtlogview.h"
#include "framework/qkvtmessenger.h"

namespace {

// Drives the one running application object through real sinks (a file in a temporary directory, a
// temporary stream, a text edit, a status bar and a messenger window) and compares what arrived in
// them with the expected text. The application outlives the tests, so the fixture sets its version
// texts and message level before a test and detaches the sinks afterwards. A sink gets an open
// note when it is attached, so tests step over that first line before they look at their own
// messages. Sinks must be detached, or known to the application as destroyed, before their memory
// or stream goes away.
QKVTApplication &app()
{
    return *qobject_cast<QKVTApplication *>(QCoreApplication::instance());
}

// A standard stream sink whose bytes can be read back.
class CapturedStream
{
public:
    // tmpfile returns null when no temporary file can be made, which is why the destructor tests
    // the pointer before closing it.
    CapturedStream() : file(std::tmpfile()) {}
    ~CapturedStream()
    {
        if (file)
            std::fclose(file);
    }
    // A copy would hold the same FILE pointer, and the second destructor would close it again.
    CapturedStream(const CapturedStream &) = delete;
    CapturedStream &operator=(const CapturedStream &) = delete;

    FILE *stream() const { return file; }
    // Reads the whole stream back without disturbing its writer. The position is at the end
    // between calls, so ftell gives the number of bytes written so far, and that many are read
    // from the start.
    std::string text() const
    {
        std::fflush(file);
        const long end = std::ftell(file);
        std::string bytes(static_cast<size_t>(end), '\0');
        std::rewind(file);
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        bytes.resize(got);
        // C requires a positioning call between reading and writing on one stream. Going to the
        // end also makes the next message append and keeps the next ftell equal to the full
        // length.
        std::fseek(file, 0, SEEK_END);
        return bytes;
    }

private:
    FILE *file;
};

// An unopenable file yields a marker text rather than an empty string, so a missing log cannot
// pass for an empty one.
QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromLocal8Bit(file.readAll());
}

QStringList messengerLines(QKVTMessenger *messenger)
{
    return messenger->m_logview->lines();
}

// The two blanks before "on" surround the extra text, which the fixture leaves empty: "2.0",
// ".000", a blank, nothing, a blank, "on". Only the date is left open.
const QRegularExpression openNotePattern(
    QStringLiteral("^\\[NOTE\\] Open log for Zendiffo Orvo 2\\.0\\.000  on .+\\.$"));
const QRegularExpression closeNotePattern(
    QStringLiteral("^\\[NOTE\\] Close log for Zendiffo Orvo 2\\.0\\.000  on .+\\.$"));

class ApplicationTest : public ::testing::Test
{
protected:
    // One test overwrites version and extra and another lowers the level, so these are set again
    // here, whatever ran before in the process. A failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_TRUE(tempDir.isValid());
        app().version = QStringLiteral("2.0");
        app().build = QStringLiteral(".000");
        app().extra = QString();
        QKVTApplication::showGuiMessages();
    }
    // Runs while the fixture's members still exist, so the close notes go into a live stream and
    // live widgets. Left to the destructors, the application would still have the stream attached
    // after it was closed.
    void TearDown() override
    {
        app().closeAllSinks();
        QKVTApplication::showGuiMessages();
    }

    // Every sink attached at once, the messenger as the application's own.
    void attachAll()
    {
        app().setLogFile(logPath());
        app().setLogStream(stream.stream());
        app().setStatusBar(&statusBar);
        app().setLogView(&edit);
        app().createMessenger(nullptr);
    }
    QString logPath() const { return tempDir.filePath(QStringLiteral("messages.log")); }
    QKVTMessenger *messenger() const { return findMessenger(); }
    // Looks through the top-level widgets, so the tests see the window itself. The result is null
    // until a messenger has been created.
    static QKVTMessenger *findMessenger()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<QKVTMessenger *>(widget))
                return found;
        return nullptr;
    }

    QTemporaryDir tempDir;
    CapturedStream stream;
    QStatusBar statusBar;
    QTextEdit edit;
};

TEST_F(ApplicationTest, OpenNoteQuotesNameVersionBuildAndEmptyExtraWithTwoBlanks)
{
    EXPECT_EQ(app().applicationInfo(), QStringLiteral("Zendiffo Orvo 2.0.000 "));
    const QString note = app().openLogNote();
    EXPECT_TRUE(openNotePattern.match(note).hasMatch()) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("2.0.000  on ")));
    EXPECT_TRUE(closeNotePattern.match(app().closeLogNote()).hasMatch());
}

// Filling the note by repeated substitution would treat the inserted "%2" and "%1" as places for
// later values. Both must come out literally.
TEST_F(ApplicationTest, PlaceholdersInsideTheTextsAreNotFilledAgain)
{
    app().version = QStringLiteral("%2");
    app().extra = QStringLiteral("%1");
    const QString note = app().openLogNote();
    EXPECT_TRUE(note.startsWith(QStringLiteral("[NOTE] Open log for Zendiffo Orvo %2.000 %1 on ")))
        << note.toStdString();
}

// The stream is attached first, so a note sent to all sinks when the text edit joins would show up
// as a second line feed in the stream.
TEST_F(ApplicationTest, EverySinkGetsOnlyItsOwnOpenNote)
{
    app().setLogStream(stream.stream());
    app().setLogView(&edit);
    const QString streamText = QString::fromStdString(stream.text());
    ASSERT_EQ(streamText.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(openNotePattern.match(streamText.trimmed()).hasMatch());
    EXPECT_EQ(edit.toPlainText().count(QStringLiteral("[NOTE] Open log")), 1);
}

TEST_F(ApplicationTest, TextWithoutLineBreakJoinsTheNextOneInEverySinkButTheStatusBar)
{
    attachAll();
    QKVTApplication::message(QStringLiteral("first "), false);
    QKVTApplication::message(QStringLiteral("second"), true);

    const QStringList streamLines = QString::fromStdString(stream.text()).split(QLatin1Char('\n'));
    // Three parts: the open note, the joined message, and the empty rest after the last line feed.
    ASSERT_EQ(streamLines.size(), 3);
    EXPECT_EQ(streamLines[1], QStringLiteral("first second"));
    EXPECT_EQ(streamLines[2], QString());

    const QStringList editLines = edit.toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(editLines.size(), 3);
    EXPECT_EQ(editLines[1], QStringLiteral("first second"));

    const QStringList messenger = messengerLines(this->messenger());
    ASSERT_GE(messenger.size(), 2);
    EXPECT_EQ(messenger[1], QStringLiteral("first second"));

    // A status bar shows one message at a time, so the second text replaces the first instead of
    // continuing it.
    EXPECT_EQ(statusBar.currentMessage(), QStringLiteral("second"));

    app().closeAllSinks();
    const QStringList fileLines = readFile(logPath()).split(QLatin1Char('\n'));
    // Closing adds one line to the file: open note, "first second", close note and the empty rest
    // make four parts.
    ASSERT_EQ(fileLines.size(), 4);
    EXPECT_TRUE(openNotePattern.match(fileLines[0]).hasMatch());
    EXPECT_EQ(fileLines[1], QStringLiteral("first second"));
    EXPECT_TRUE(closeNotePattern.match(fileLines[2]).hasMatch());
    EXPECT_EQ(fileLines[3], QString());
}

TEST_F(ApplicationTest, LogFileHoldsEveryMessageAtOnce)
{
    app().setLogFile(logPath());
    QKVTApplication::message(QStringLiteral("[NOTE] on disk"), true);
    // The file is read while still attached, so the message must have left the application's
    // buffers without the help of a close.
    EXPECT_TRUE(readFile(logPath()).endsWith(QStringLiteral("[NOTE] on disk\n")));
}

// A pipe is fully buffered by the C library: what the sink does not flush stays in the process.
TEST_F(ApplicationTest, StreamSinkOnAPipePassesEveryMessageOnAtOnce)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    // With a non-blocking read end, read returns -1 once the pipe is empty, which ends the loop in
    // readAvailable. A blocking read would wait forever, because the write end stays open.
    ASSERT_EQ(::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
    FILE *writer = ::fdopen(ends[1], "w");
    ASSERT_NE(writer, nullptr);
    const auto readAvailable = [&ends] {
        std::string bytes;
        char chunk[512];
        ssize_t got = 0;
        while ((got = ::read(ends[0], chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<size_t>(got));
        return bytes;
    };

    app().setLogStream(writer);
    EXPECT_TRUE(openNotePattern.match(QString::fromStdString(readAvailable()).trimmed()).hasMatch());
    // No line feed is sent here, so flushing at line ends alone would not be enough to pass.
    QKVTApplication::message(QStringLiteral("[NOTE] half a line"), false);
    EXPECT_EQ(readAvailable(), "[NOTE] half a line");
    QKVTApplication::messageFromChars("and the rest\n", 1);
    EXPECT_EQ(readAvailable(), "and the rest\n");

    // Detaching comes before fclose, so the application no longer holds the stream when it is
    // closed. The read end is still open, so a last note has a reader.
    app().closeLogStream(writer);
    std::fclose(writer);
    ::close(ends[0]);
}

TEST_F(ApplicationTest, LevelOneKeepsMessagesAndNotesOutOfTheWindows)
{
    // The level is lowered before the sinks are attached, so that the open notes are held back
    // from the windows too, not just the message and the close notes.
    QKVTApplication::hideGuiMessages();
    attachAll();
    QKVTApplication::message(QStringLiteral("quiet"), true);
    app().closeAllSinks();

    EXPECT_TRUE(edit.toPlainText().isEmpty());
    EXPECT_TRUE(statusBar.currentMessage().isEmpty());
    EXPECT_TRUE(messengerLines(messenger()).join(QString()).isEmpty());
    const QStringList streamLines = QString::fromStdString(stream.text()).split(QLatin1Char('\n'));
    // File and stream ignore the level: open note, "quiet", close note and the empty rest make
    // four parts.
    ASSERT_EQ(streamLines.size(), 4);
    EXPECT_EQ(streamLines[1], QStringLiteral("quiet"));
    EXPECT_TRUE(readFile(logPath()).contains(QStringLiteral("\nquiet\n")));
}

// One call and the bytes it must add after the open note; newline is the integer flag passed along
// with the text.
struct FromCharsCase {
    const char *text;
    int newline;
    const char *expected;
};

// With the flag set, "two\n\n" loses one line feed and gets one back, so both remain, while
// "one\n" does not grow a second. With the flag at 0, "three\n" still ends its line and "four"
// stays open. A null text counts as an empty one.
TEST_F(ApplicationTest, MessageFromCharsDropsExactlyOneTrailingLineFeed)
{
    const FromCharsCase cases[] = {
        {"one\n", 1, "one\n"},
        {"two\n\n", 1, "two\n\n"},
        {"three\n", 0, "three\n"},
        {"four", 0, "four"},
        {"", 1, "\n"},
        {nullptr, 1, "\n"},
    };
    for (const FromCharsCase &row : cases) {
        CapturedStream sink;
        app().setLogStream(sink.stream());
        const std::string note = sink.text();
        EXPECT_EQ(QKVTApplication::messageFromChars(row.text, row.newline), 0);
        EXPECT_EQ(sink.text().substr(note.size()), row.expected) << (row.text ? row.text : "(null)");
        // The sink is destroyed at the end of this pass, so it has to be detached first.
        app().closeLogStream(sink.stream());
    }
}

TEST_F(ApplicationTest, MessageCallbackIgnoresItsContextAndEndsTheLine)
{
    app().setLogStream(stream.stream());
    const std::string note = stream.text();
    int context = 7;
    EXPECT_EQ(QKVTApplication::messageCallback(&context, "[NOTE] from the engine\n"), 0);
    EXPECT_EQ(stream.text().substr(note.size()), "[NOTE] from the engine\n");
}

TEST_F(ApplicationTest, AttachingTheSameTextEditTwiceLeavesOnlyTheSecondOpenNote)
{
    edit.setPlainText(QStringLiteral("old text"));
    app().setLogView(&edit);
    QKVTApplication::message(QStringLiteral("between"), true);
    app().setLogView(&edit);
    const QStringList lines = edit.toPlainText().split(QLatin1Char('\n'));
    // Attaching clears the widget: "old text", the first open note and "between" are all gone.
    // What remains is the new note and the empty rest after its line feed.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(openNotePattern.match(lines[0]).hasMatch());
    EXPECT_EQ(lines[1], QString());
}

TEST_F(ApplicationTest, ClosingAStreamThatIsNotAttachedChangesNothing)
{
    app().setLogStream(stream.stream());
    CapturedStream other;
    // A closer acts only when its argument is the attached sink. The foreign stream gets no close
    // note and the attached one keeps receiving messages.
    app().closeLogStream(other.stream());
    EXPECT_TRUE(other.text().empty());
    QKVTApplication::message(QStringLiteral("still attached"), true);
    EXPECT_NE(stream.text().find("still attached\n"), std::string::npos);
    EXPECT_EQ(stream.text().find("Close log"), std::string::npos);
}

TEST_F(ApplicationTest, ClosersWriteTheCloseNoteIntoTheirOwnSinkOnly)
{
    app().setLogStream(stream.stream());
    app().setLogView(&edit);
    app().closeLogView(&edit);
    EXPECT_EQ(stream.text().find("Close log"), std::string::npos);
    EXPECT_TRUE(edit.toPlainText().contains(QStringLiteral("[NOTE] Close log for")));
    QKVTApplication::message(QStringLiteral("after close"), true);
    EXPECT_FALSE(edit.toPlainText().contains(QStringLiteral("after close")));
}

TEST_F(ApplicationTest, ReattachingTheSameLogFileTruncatesIt)
{
    app().setLogFile(logPath());
    QKVTApplication::message(QStringLiteral("before"), true);
    app().setLogFile(logPath());
    QKVTApplication::message(QStringLiteral("after"), true);
    const QStringList lines = readFile(logPath()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(openNotePattern.match(lines[0]).hasMatch());
    EXPECT_EQ(lines[1], QStringLiteral("after"));
}

TEST_F(ApplicationTest, LogFileThatCannotBeOpenedLeavesNoSinkAndSaysNothing)
{
    app().setLogStream(stream.stream());
    const std::string before = stream.text();
    // Opening a file for writing does not create its directories, so this path fails. The
    // comparison below shows that the failure is not reported to the other sinks.
    app().setLogFile(tempDir.filePath(QStringLiteral("missing/dir/messages.log")));
    EXPECT_EQ(stream.text(), before);
    QKVTApplication::message(QStringLiteral("goes on"), true);
    EXPECT_FALSE(QFile::exists(tempDir.filePath(QStringLiteral("missing/dir/messages.log"))));
}

TEST_F(ApplicationTest, ReopeningStartsEverySinkAfresh)
{
    attachAll();
    QKVTApplication::message(QStringLiteral("old"), true);
    QKVTApplication::reopenLogs();

    EXPECT_FALSE(edit.toPlainText().contains(QStringLiteral("old")));
    EXPECT_TRUE(openNotePattern.match(edit.toPlainText().split(QLatin1Char('\n')).first()).hasMatch());
    EXPECT_FALSE(messengerLines(messenger()).join(QLatin1Char('\n')).contains(QStringLiteral("old")));
    const QString file = readFile(logPath());
    EXPECT_FALSE(file.contains(QStringLiteral("old")));
    EXPECT_TRUE(openNotePattern.match(file.split(QLatin1Char('\n')).first()).hasMatch());
    // The stream is not truncated: it gets a close note, then a new open note.
    const QString streamText = QString::fromStdString(stream.text());
    EXPECT_TRUE(streamText.contains(QStringLiteral("old\n[NOTE] Close log for")));
    EXPECT_EQ(streamText.count(QStringLiteral("[NOTE] Open log for")), 2);
}

TEST_F(ApplicationTest, MessengerIsCreatedOnceHiddenAndShownOnRequest)
{
    // Asking to show the messenger must not create one. This check needs an application without a
    // messenger, and closeAllSinks does not remove one that an earlier test created.
    app().showMessenger();
    EXPECT_EQ(findMessenger(), nullptr);

    app().createMessenger(nullptr);
    QKVTMessenger *first = findMessenger();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isVisible());
    // Without this attribute an open messenger does not keep the application running after its
    // other windows have closed.
    EXPECT_FALSE(first->testAttribute(Qt::WA_QuitOnClose));
    app().createMessenger(nullptr);
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<QKVTMessenger *>(widget) ? 1 : 0;
    EXPECT_EQ(count, 1);

    // A minimized window already counts as visible, so the window state has to be checked as well
    // to see that it was restored.
    first->showMinimized();
    app().showMessenger();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->windowState() & Qt::WindowMinimized);
    first->hide();
}

TEST_F(ApplicationTest, SinksDestroyedWhileAttachedAreNoLongerWritten)
{
    auto doomedEdit = std::make_unique<QTextEdit>();
    auto doomedBar = std::make_unique<QStatusBar>();
    app().setLogView(doomedEdit.get());
    app().setStatusBar(doomedBar.get());
    // Both widgets die while attached. If the application kept plain pointers to them, the message
    // and closeAllSinks below would use freed objects; the test passes by reaching its end.
    doomedEdit.reset();
    doomedBar.reset();
    QKVTApplication::message(QStringLiteral("nobody listens"), true);
    app().closeAllSinks();
    SUCCEED();
}

TEST_F(ApplicationTest, NodeClipboardIsTheApplicationsOwn)
{
    // Compares addresses, so a copy of the clipboard would not do.
    EXPECT_EQ(QKVTApplication::nodeClipboard(), &app().clipboard);
}

} // namespace
