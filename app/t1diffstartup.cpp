// Program start-up: the order in which the program's objects come up and go down matters, because the message
// service keeps plain pointers to sinks that the dialog owns.
#include "app/t1diffstartup.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QSplashScreen>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include <signal.h>

#include "framework/qkvtapplication.h"
#include "app/t1diffwidget.h"

// Built-in resources live in the static library, whose registration the linker would otherwise drop. Outside any
// namespace, because the registration function is declared where the macro stands.
static void registerBuiltInResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// The splash image; on a screen with more than one device pixel per unit the twice-sized copy beside it keeps the
// splash sharp (its "@2x" name gives the pixmap its ratio, so the splash keeps its size).
void loadSplashImage(QPixmap &pixmap)
{
    if (qApp->devicePixelRatio() > 1.0 && pixmap.load(QStringLiteral(":/images/Zendiffo_Orvo@2x.png")))
        return;
    pixmap.load(QStringLiteral(":/images/Zendiffo_Orvo.png"));
}

bool germanLocale()
{
    return QLocale().language() == QLocale::German;
}

QString translationName()
{
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    return base + (germanLocale() ? QStringLiteral("_de") : QStringLiteral("_en"));
}

// Qt's own texts (the file pickers' "Look in", "File name", "Cancel") in the language the program speaks, from
// the translations that come with Qt; false when there are none, which leaves them in English.
bool loadQtTranslation(QTranslator &translator)
{
    const QLocale language(germanLocale() ? QLocale::German : QLocale::English);
    return translator.load(language, QStringLiteral("qt"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

// A write to a pipe whose reader has gone, or past the file size limit, then fails with an error the writer
// reports: the default action of these signals would end the program without a word, the dialog with it.
void ignoreOutputSignals()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    (void)::sigaction(SIGPIPE, &ignore, nullptr);
    (void)::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace

int runT1diff(int &argc, char **argv, const T1diffStartedHook &started)
{
    ignoreOutputSignals();

    // Declared first so that they outlive the application object: they stay installed until the program ends.
    std::unique_ptr<QTranslator> qtTranslator;
    std::unique_ptr<QTranslator> translator;

    QKVTApplication application(argc, argv);
    registerBuiltInResources();

    QPixmap pixmap;
    loadSplashImage(pixmap);
    QSplashScreen splash(pixmap);
    splash.show();

    // Installed first, so that the program's own translation, searched before it, wins wherever both speak.
    qtTranslator = std::make_unique<QTranslator>();
    if (loadQtTranslation(*qtTranslator))
        QCoreApplication::installTranslator(qtTranslator.get());

    translator = std::make_unique<QTranslator>();
    // The working directory comes first, so a translation put there still wins; without one there, the program
    // takes the one the build put beside it, wherever it was started from. None at all leaves the texts as written.
    if (!translator->load(translationName(), QStringLiteral(".")))
        (void)translator->load(translationName(), QCoreApplication::applicationDirPath());
    QCoreApplication::installTranslator(translator.get());

    QCoreApplication::setOrganizationName(QStringLiteral("HVN"));
    QCoreApplication::setApplicationName(QStringLiteral("Zendiffo Orvo"));

    application.version = QStringLiteral("2.0");
    application.build = QStringLiteral(".000");
    application.extra = QString();

    T1diffWidget dialog;
    dialog.show();
    splash.raise();

    application.setLogStream(stdout);
    application.setLogView(dialog.m_log_edit);

    if (started)
        started(application, dialog);

    const int result = application.exec();
    application.closeAllSinks();
    return result;
}
