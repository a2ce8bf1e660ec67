// The application object's message service: five sinks gated by the message level, the open and close notes
// that frame each sink, and the bridges through which plain routines report.
#include "framework/qkvtapplication.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextStream>
#include <QTranslator>

#include "framework/qkvtlogview.h"
#include "framework/qkvtmessenger.h"

namespace {

// Sinks that write from level 1 on (log file, standard stream) and from level 2 on (the windows).
constexpr qint32 streamSinkLevel = 1;
constexpr qint32 guiSinkLevel = 2;
// How long a message stays in the status bar; each message replaces the previous one anyway.
constexpr int statusBarTimeoutMs = 60000;
// Log view modes: append as a line (then open a new one), append to the open line, replace everything.
constexpr int logViewAppendLine = 7;
constexpr int logViewAppendString = 5;
constexpr int logViewReplace = 4;

} // namespace

QKVTApplication::QKVTApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

QKVTApplication::~QKVTApplication()
{
    closeAllSinks();
    translator.reset();
    // The messenger may have gone with a parent given to createMessenger; the guard is null then.
    delete ownedMessenger.data();
}

QKVTApplication *QKVTApplication::instance()
{
    return qobject_cast<QKVTApplication *>(QCoreApplication::instance());
}

void QKVTApplication::message(const QString &text, bool newline)
{
    if (QKVTApplication *application = instance()) {
        application->broadcast(text, newline);
        return;
    }
    std::fputs(text.toLocal8Bit().constData(), stdout);
    if (newline)
        std::fputs("\n", stdout);
    // On a pipe or a file the C library holds output back until the program ends, and loses it when the
    // program is killed.
    std::fflush(stdout);
}

int QKVTApplication::messageFromChars(const char *text, int newline)
{
    // The plain routines write in the system's 8-bit encoding, the same one the stream sink writes back.
    QString line = QString::fromLocal8Bit(text ? text : "");
    if (newline && !line.isEmpty() && line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    message(line, newline != 0);
    return 0;
}

int QKVTApplication::messageCallback(void *context, const char *text)
{
    Q_UNUSED(context);
    return messageFromChars(text, 1);
}

void QKVTApplication::showGuiMessages()
{
    if (QKVTApplication *application = instance())
        application->messageLevel = guiSinkLevel;
}

void QKVTApplication::hideGuiMessages()
{
    if (QKVTApplication *application = instance())
        application->messageLevel = streamSinkLevel;
}

void QKVTApplication::reopenLogs()
{
    if (QKVTApplication *application = instance())
        application->reopenAllSinks();
}

QKVTClipboard *QKVTApplication::nodeClipboard()
{
    QKVTApplication *application = instance();
    return application ? &application->clipboard : nullptr;
}

void QKVTApplication::broadcast(const QString &text, bool newline)
{
    writeToLogFile(text, newline);
    writeToStream(text, newline);
    writeToStatusBar(text, newline);
    writeToLogView(text, newline);
    writeToMessenger(text, newline);
}

void QKVTApplication::writeToLogFile(const QString &text, bool newline)
{
    if (!logFile || messageLevel < streamSinkLevel)
        return;
    // One stream per message, flushed when it goes, so every message is on disk while a long run holds the thread.
    QTextStream stream(logFile.get());
    stream.setEncoding(QStringConverter::System);
    stream << text;
    if (newline)
        stream << '\n';
}

void QKVTApplication::writeToStream(const QString &text, bool newline)
{
    if (!logStream || messageLevel < streamSinkLevel)
        return;
    std::fputs(text.toLocal8Bit().constData(), logStream);
    if (newline)
        std::fputs("\n", logStream);
    // Like the log file: a stream on a pipe or a file (a log collector, "t1diff > run.log") would otherwise get
    // nothing until the program ends, and nothing at all if it is killed.
    std::fflush(logStream);
}

void QKVTApplication::writeToStatusBar(const QString &text, bool newline)
{
    Q_UNUSED(newline);
    if (!statusBar || messageLevel < guiSinkLevel)
        return;
    statusBar->showMessage(text, statusBarTimeoutMs);
}

void QKVTApplication::writeToLogView(const QString &text, bool newline)
{
    if (!logView || messageLevel < guiSinkLevel)
        return;
    QTextCursor cursor = logView->textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    logView->setTextCursor(cursor);
    logView->insertPlainText(text);
    if (newline)
        writeToLogView(QStringLiteral("\n"), false);
    else
        logView->ensureCursorVisible();
    // Painted at once: the event loop does not run while the engine works.
    logView->viewport()->repaint();
}

void QKVTApplication::writeToMessenger(const QString &text, bool newline)
{
    if (!messenger || messageLevel < guiSinkLevel)
        return;
    QKVTLogView *view = messenger->m_logview;
    if (!view)
        return;
    view->insertText(text, newline ? logViewAppendLine : logViewAppendString);
    const int lines = view->lineCount();
    if (lines > 0)
        view->ensureLineVisible(lines - 1);
}

QString QKVTApplication::applicationInfo() const
{
    return tr("%1 %2%3 %4").arg(QCoreApplication::applicationName(), version, build, extra);
}

QString QKVTApplication::openLogNote() const
{
    return tr("[NOTE] Open log for %1 on %2.")
        .arg(applicationInfo(), QDateTime::currentDateTime().toString(Qt::TextDate));
}

QString QKVTApplication::closeLogNote() const
{
    return tr("[NOTE] Close log for %1 on %2.")
        .arg(applicationInfo(), QDateTime::currentDateTime().toString(Qt::TextDate));
}

void QKVTApplication::setLogFile(const QString &path)
{
    if (logFile)
        closeLogFile(logFile->fileName());
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly))
        return;
    logFile = std::move(file);
    writeToLogFile(openLogNote(), true);
}

void QKVTApplication::setLogStream(FILE *stream)
{
    closeLogStream(logStream);
    logStream = stream;
    writeToStream(openLogNote(), true);
}

void QKVTApplication::setStatusBar(QStatusBar *bar)
{
    closeStatusBar(statusBar);
    statusBar = bar;
    writeToStatusBar(openLogNote(), true);
}

void QKVTApplication::setLogView(QTextEdit *edit)
{
    closeLogView(logView);
    logView = edit;
    if (logView)
        logView->clear();
    writeToLogView(openLogNote(), true);
}

void QKVTApplication::setMessenger(QKVTMessenger *window)
{
    closeMessenger(messenger);
    messenger = window;
    if (messenger && messenger->m_logview)
        messenger->m_logview->insertText(QString(), logViewReplace);
    writeToMessenger(openLogNote(), true);
}

void QKVTApplication::closeLogFile(const QString &path)
{
    if (!logFile || logFile->fileName() != path)
        return;
    writeToLogFile(closeLogNote(), true);
    logFile.reset();
}

void QKVTApplication::closeLogStream(FILE *stream)
{
    if (!stream || stream != logStream)
        return;
    writeToStream(closeLogNote(), true);
    logStream = nullptr;
}

void QKVTApplication::closeStatusBar(QStatusBar *bar)
{
    if (!bar || bar != statusBar)
        return;
    writeToStatusBar(closeLogNote(), true);
    statusBar = nullptr;
}

void QKVTApplication::closeLogView(QTextEdit *edit)
{
    if (!edit || edit != logView)
        return;
    writeToLogView(closeLogNote(), true);
    logView = nullptr;
}

void QKVTApplication::closeMessenger(QKVTMessenger *window)
{
    if (!window || window != messenger)
        return;
    writeToMessenger(closeLogNote(), true);
    messenger = nullptr;
}

void QKVTApplication::closeAllSinks()
{
    if (logFile)
        closeLogFile(logFile->fileName());
    if (logStream)
        closeLogStream(logStream);
    if (statusBar)
        closeStatusBar(statusBar);
    if (logView)
        closeLogView(logView);
    if (messenger)
        closeMessenger(messenger);
}

void QKVTApplication::reopenAllSinks()
{
    if (logFile)
        setLogFile(logFile->fileName());
    setLogStream(logStream);
    setStatusBar(statusBar);
    setLogView(logView);
    setMessenger(messenger);
}

void QKVTApplication::createMessenger(QWidget *parent)
{
    if (ownedMessenger)
        return;
    auto *window = new QKVTMessenger(parent, Qt::Window);
    ownedMessenger = window;
    if (!parent)
        window->setAttribute(Qt::WA_QuitOnClose, false);
    setMessenger(window);
}

void QKVTApplication::showMessenger()
{
    if (!messenger)
        return;
    messenger->hide();
    messenger->setWindowState((messenger->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    messenger->settings(false);
    messenger->raise();
    messenger->show();
}

void QKVTApplication::loadInternalTranslation()
{
    translator = std::make_unique<QTranslator>();
    QCoreApplication::installTranslator(translator.get());
    const QString suffix = QLocale().language() == QLocale::German ? QStringLiteral("_de") : QStringLiteral("_en");
    const QString name = QStringLiteral(":/") + internalTranslationName + suffix;
    if (!translator->load(name))
        message(tr("[ERROR] Unable to load internal translation file \"%1\".").arg(name), true);
}

void QKVTApplication::doPreferencesDialog()
{
}
