// Runs the program's start-up, reports what the dialog shows once the event loop runs (with Qt's own texts and
// what becomes of the signals a failed write raises), and quits through the
// dialog's Quit button, so a test can check the run from the outside. With T1DIFF_HELPER_SCREENSHOT set to a
// file name it saves a picture of the screen first, and one more after a click has taken the splash screen away.
#include <QPixmap>
#include <QScreen>
#include <QSplashScreen>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include "framework/qkvtapplication.h"
#include "app/t1diffstartup.h"
#include "app/t1diffwidget.h"

namespace {

// Long enough for a real window system to map and paint the windows before the picture is taken.
constexpr int screenshotDelayMs = 1500;

QSplashScreen *splashScreen()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *splash = qobject_cast<QSplashScreen *>(widget))
            return splash;
    return nullptr;
}

bool splashVisible()
{
    QSplashScreen *splash = splashScreen();
    return splash && splash->isVisible();
}

void saveScreen(const QString &fileName)
{
    QGuiApplication::primaryScreen()->grabWindow(0).save(fileName);
}

QString signalAction(int signalNumber)
{
    struct sigaction action {};
    ::sigaction(signalNumber, nullptr, &action);
    return action.sa_handler == SIG_IGN ? QStringLiteral("ignored") : QStringLiteral("not ignored");
}

void reportAndQuit(T1diffWidget &dialog)
{
    const QString compareText = dialog.m_button_compare->text();
    QString pane = dialog.m_log_edit->toPlainText();
    pane.replace(QLatin1Char('\n'), QLatin1Char('|'));
    QKVTApplication::message(QStringLiteral("Log pane: %1").arg(pane), true);
    QKVTApplication::message(QStringLiteral("Compare button: %1").arg(compareText), true);
    QKVTApplication::message(
        QStringLiteral("Splash screen: %1").arg(splashVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")),
        true);
    if (QSplashScreen *splash = splashScreen()) {
        const QPixmap image = splash->pixmap();
        QKVTApplication::message(QStringLiteral("Splash image: %1x%2 pixels at ratio %3")
                                     .arg(image.width())
                                     .arg(image.height())
                                     .arg(image.devicePixelRatio()),
                                 true);
    }
    // Qt's own texts, as its file pickers show them.
    QKVTApplication::message(QStringLiteral("Qt texts: %1|%2")
                                 .arg(QCoreApplication::translate("QFileDialog", "Look in:"),
                                      QCoreApplication::translate("QPlatformTheme", "Cancel")),
                             true);
    QKVTApplication::message(QStringLiteral("Output signals: %1 %2").arg(signalAction(SIGPIPE), signalAction(SIGXFSZ)),
                             true);
    dialog.m_button_quit->click();
}

} // namespace

int main(int argc, char **argv)
{
    return runT1diff(argc, argv, [](QKVTApplication &, T1diffWidget &dialog) {
        const QString screenshot = qEnvironmentVariable("T1DIFF_HELPER_SCREENSHOT");
        if (screenshot.isEmpty()) {
            QTimer::singleShot(0, &dialog, [&dialog] { reportAndQuit(dialog); });
            return;
        }
        QTimer::singleShot(screenshotDelayMs, &dialog, [screenshot] {
            saveScreen(screenshot);
            if (QSplashScreen *splash = splashScreen())
                QTest::mouseClick(splash, Qt::LeftButton);
        });
        QTimer::singleShot(2 * screenshotDelayMs, &dialog, [&dialog, screenshot] {
            saveScreen(QString(screenshot).replace(QStringLiteral(".png"), QStringLiteral("-dialog.png")));
            reportAndQuit(dialog);
        });
    });
}
