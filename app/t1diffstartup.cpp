// Program start-up: the order in which the program's objects come up and go down matters, because the message
// service keeps plain pointers to sinks that the dialog owns.
#include "app/t1diffstartup.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPixmap>
#include <QSplashScreen>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "app/framework/qkvtapplication.h"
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

QString translationName()
{
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    return base + (QLocale().language() == QLocale::German ? QStringLiteral("_de") : QStringLiteral("_en"));
}

} // namespace

int runT1diff(int &argc, char **argv, const T1diffStartedHook &started)
{
    // Declared first so that it outlives the application object: it stays installed until the program ends.
    std::unique_ptr<QTranslator> translator;

    QKVTApplication application(argc, argv);
    registerBuiltInResources();

    QPixmap pixmap;
    loadSplashImage(pixmap);
    QSplashScreen splash(pixmap);
    splash.show();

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
