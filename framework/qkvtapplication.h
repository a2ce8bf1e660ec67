// The program's application object: runs the event loop and carries the message service of the Qt side
// (log file, standard stream, status bar, text edit, messenger window), the version texts and the node clipboard.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

#include <cstdio>
#include <memory>

#include "framework/qkvtclipboard.h"

class QFile;
class QStatusBar;
class QTextEdit;
class QTranslator;
class QWidget;
class QKVTMessenger;

class QKVTApplication : public QApplication
{
    Q_OBJECT

public:
    QKVTApplication(int &argc, char **argv);
    ~QKVTApplication() override;

    // Entry points for every sender; each looks up the running application object itself.
    static void message(const QString &text, bool newline);
    static int messageFromChars(const char *text, int newline);
    static int messageCallback(void *context, const char *text);
    static void showGuiMessages();
    static void hideGuiMessages();
    static void reopenLogs();
    // The node clipboard of the running application object, or null when it is not of this class.
    static QKVTClipboard *nodeClipboard();

    void broadcast(const QString &text, bool newline);
    void writeToLogFile(const QString &text, bool newline);
    void writeToStream(const QString &text, bool newline);
    void writeToStatusBar(const QString &text, bool newline);
    void writeToLogView(const QString &text, bool newline);
    void writeToMessenger(const QString &text, bool newline);

    QString applicationInfo() const;
    QString openLogNote() const;
    QString closeLogNote() const;

    void setLogFile(const QString &path);
    void setLogStream(FILE *stream);
    void setStatusBar(QStatusBar *bar);
    void setLogView(QTextEdit *edit);
    void setMessenger(QKVTMessenger *window);

    void closeLogFile(const QString &path);
    void closeLogStream(FILE *stream);
    void closeStatusBar(QStatusBar *bar);
    void closeLogView(QTextEdit *edit);
    void closeMessenger(QKVTMessenger *window);

    void closeAllSinks();
    void reopenAllSinks();

    void createMessenger(QWidget *parent);
    void loadInternalTranslation();

    // Kept for subclasses; nothing in the program calls it.
    virtual int reservedVirtual() const { return 0; }

    // The log notes quote these; main sets them right after construction.
    QString version;
    QString build;
    QString extra;
    // Base name of a translation built into the resources; nothing in this program sets it.
    QString internalTranslationName;
    // The application-wide clipboard of node items.
    QKVTClipboard clipboard;

signals:
    void prefsChanged();

public slots:
    virtual void doPreferencesDialog();
    void showMessenger();

private:
    static QKVTApplication *instance();

    // Owned: closed and deleted when its sink is closed.
    std::unique_ptr<QFile> logFile;
    // Not owned and never closed here.
    FILE *logStream = nullptr;
    // Not owned; guarded so that a sink destroyed while attached is seen as detached.
    QPointer<QStatusBar> statusBar;
    QPointer<QTextEdit> logView;
    QPointer<QKVTMessenger> messenger;
    qint32 messageLevel = 2;
    std::unique_ptr<QTranslator> translator;
    // Created by createMessenger; a parent given there may delete it first, so it is only watched.
    QPointer<QKVTMessenger> ownedMessenger;
};
