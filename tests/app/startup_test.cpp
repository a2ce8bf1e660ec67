// Program start-up seen from outside: a helper process runs the start-up routine and quits through the dialog.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

struct HelperRun {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// Long enough for a sanitised build on a busy machine.
constexpr int helperTimeoutMs = 120000;

HelperRun runHelper(const QString &workingDirectory, const QString &locale, const QString &scaleFactor = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("LANG"), locale);
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.remove(QStringLiteral("T1DIFF_HELPER_SCREENSHOT"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    if (!scaleFactor.isEmpty())
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(T1DIFF_STARTUP_HELPER), {});
    HelperRun run;
    if (!process.waitForFinished(helperTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (!run.lines.isEmpty() && run.lines.last().isEmpty())
        run.lines.removeLast();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

const QRegularExpression openNote(QStringLiteral("^\\[NOTE\\] Open log for Zendiffo Orvo 2\\.0\\.000  on .+\\.$"));
const QRegularExpression closeNote(QStringLiteral("^\\[NOTE\\] Close log for Zendiffo Orvo 2\\.0\\.000  on .+\\.$"));

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(workDir.isValid()); }
    // Puts the compiled test translation where the helper looks for it: the working directory.
    void installTestTranslation()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(T1DIFF_HELPER_DE_QM),
                                workDir.filePath(QFileInfo(QStringLiteral(T1DIFF_HELPER_DE_QM)).fileName())));
    }
    QTemporaryDir workDir;
};

TEST_F(StartupTest, RunIsFramedByOneOpenAndOneCloseNoteAndQuitEndsItWithZero)
{
    const HelperRun run = runHelper(workDir.path(), QStringLiteral("C"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_GE(run.lines.size(), 2);
    EXPECT_TRUE(openNote.match(run.lines.first()).hasMatch()) << run.lines.first().toStdString();
    EXPECT_TRUE(closeNote.match(run.lines.last()).hasMatch()) << run.lines.last().toStdString();
    EXPECT_EQ(run.lines.filter(QRegularExpression(QStringLiteral("^\\[NOTE\\] Open log"))).size(), 1);
    EXPECT_EQ(run.lines.filter(QRegularExpression(QStringLiteral("^\\[NOTE\\] Close log"))).size(), 1);
    // The log pane starts with the open note as its only line.
    const QStringList pane = run.lines.filter(QStringLiteral("Log pane: "));
    ASSERT_EQ(pane.size(), 1);
    EXPECT_TRUE(openNote.match(pane[0].mid(10).section(QLatin1Char('|'), 0, 0)).hasMatch());
    EXPECT_EQ(pane[0].count(QLatin1Char('|')), 1);
    EXPECT_TRUE(pane[0].endsWith(QLatin1Char('|')));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("Compare button: Compare")));
    // Quit closed the dialog while the splash screen was still up.
    EXPECT_TRUE(run.lines.contains(QStringLiteral("Splash screen: shown")));
}

// The splash keeps its size at every scale factor; above 1 it shows the twice-sized image, so it stays sharp.
TEST_F(StartupTest, SplashTakesTheTwiceSizedImageAboveScaleFactorOne)
{
    const struct {
        const char *scaleFactor;
        const char *image;
    } rows[] = {
        {"1", "Splash image: 480x300 pixels at ratio 1"},
        {"1.5", "Splash image: 960x600 pixels at ratio 2"},
        {"2", "Splash image: 960x600 pixels at ratio 2"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scaleFactor);
        const HelperRun run = runHelper(workDir.path(), QStringLiteral("C"), QString::fromUtf8(row.scaleFactor));
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.lines.contains(QString::fromUtf8(row.image)))
            << run.lines.join(QLatin1Char('\n')).toStdString();
    }
}

struct LocaleRow {
    const char *locale;
    bool translationInstalled;
    const char *compareText;
};

TEST_F(StartupTest, TranslationIsChosenByTheLocaleFromTheWorkingDirectory)
{
    const LocaleRow rows[] = {
        {"de_DE.UTF-8", false, "Compare"},
        {"de_AT.UTF-8", true, "Vergleichen (Test)"},
        {"en_GB.UTF-8", true, "Compare"},
        {"fr_FR.UTF-8", true, "Compare"},
    };
    for (const LocaleRow &row : rows) {
        SCOPED_TRACE(row.locale);
        if (row.translationInstalled && !QFileInfo::exists(workDir.filePath(
                                            QFileInfo(QStringLiteral(T1DIFF_HELPER_DE_QM)).fileName())))
            installTestTranslation();
        const HelperRun run = runHelper(workDir.path(), QString::fromUtf8(row.locale));
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.lines.contains(QStringLiteral("Compare button: ") + QString::fromUtf8(row.compareText)))
            << run.lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(StartupTest, ShippedGermanTranslationTranslatesTheDialogAndTheNotes)
{
    const QDir programDir = QFileInfo(QStringLiteral(T1DIFF_PROGRAM)).absoluteDir();
    // The helper looks for its own base name, so the program's translation is put there under that name.
    ASSERT_TRUE(QFile::copy(programDir.filePath(QStringLiteral("t1diff_de.qm")),
                            workDir.filePath(QFileInfo(QStringLiteral(T1DIFF_HELPER_DE_QM)).fileName())));
    const HelperRun run = runHelper(workDir.path(), QStringLiteral("de_DE.UTF-8"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("Compare button: Vergleichen")))
        << run.lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(run.lines.isEmpty());
    EXPECT_TRUE(run.lines.first().startsWith(QStringLiteral("[NOTE] Protokoll f\u00fcr Zendiffo Orvo 2.0.000  ge")))
        << run.lines.first().toStdString();
}

// Qt's own texts (the file pickers' "Look in", "Cancel") speak the program's language: German from the
// translations that come with Qt, English otherwise.
TEST_F(StartupTest, QtsOwnTextsFollowTheProgramsLanguage)
{
    const struct {
        const char *locale;
        const char *texts;
    } rows[] = {
        {"de_DE.UTF-8", "Qt texts: Suchen in:|Abbrechen"},
        {"en_GB.UTF-8", "Qt texts: Look in:|Cancel"},
        {"C", "Qt texts: Look in:|Cancel"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.locale);
        const HelperRun run = runHelper(workDir.path(), QString::fromUtf8(row.locale));
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.lines.contains(QString::fromUtf8(row.texts))) << run.lines.join(QLatin1Char('\n')).toStdString();
    }
}

// A write to a pipe whose reader has gone, or past the file size limit, fails instead of ending the program: the
// start-up ignores both signals.
TEST_F(StartupTest, SignalsOfFailedWritesAreIgnored)
{
    const HelperRun run = runHelper(workDir.path(), QStringLiteral("C"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("Output signals: ignored ignored")))
        << run.lines.join(QLatin1Char('\n')).toStdString();
}

struct FirstLine {
    bool stillRunning = false;
    QString text;
};

// Starts the program itself in the working directory and reads the first line it writes while its dialog is up,
// then ends it.
FirstLine firstLineOfProgram(const QString &workingDirectory, const QString &locale)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("LANG"), locale);
    environment.remove(QStringLiteral("LANGUAGE"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(T1DIFF_PROGRAM), {});
    FirstLine line;
    if (!process.waitForStarted(helperTimeoutMs))
        return line;

    QElapsedTimer waited;
    waited.start();
    while (!process.canReadLine() && process.state() == QProcess::Running && waited.elapsed() < helperTimeoutMs)
        process.waitForReadyRead(helperTimeoutMs - static_cast<int>(waited.elapsed()));
    line.stillRunning = process.state() == QProcess::Running;
    line.text = QString::fromLocal8Bit(process.readLine()).trimmed();
    process.kill();
    process.waitForFinished();
    return line;
}

// Output sent to a pipe or a log collector must not wait for the program's end: the open note is the first line
// that can be read while the dialog is still up.
TEST_F(StartupTest, FirstLineReachesAPipeWhileTheProgramRuns)
{
    const FirstLine line = firstLineOfProgram(workDir.path(), QStringLiteral("C"));
    EXPECT_TRUE(line.stillRunning);
    EXPECT_TRUE(openNote.match(line.text).hasMatch()) << line.text.toStdString();
}

struct PlaceRow {
    const char *locale;
    bool inWorkingDirectory;  // a translation of the program's name lies in the working directory
    bool germanNote;
};

// Started in a folder of the user's own, the program still finds the translations the build put beside it; one in
// the working directory comes first (the test translation there leaves the open note untranslated).
TEST_F(StartupTest, TranslationBesideTheProgramServesWhenTheWorkingDirectoryHasNone)
{
    const PlaceRow rows[] = {
        {"de_DE.UTF-8", false, true},
        {"en_GB.UTF-8", false, false},
        {"de_DE.UTF-8", true, false},
    };
    for (const PlaceRow &row : rows) {
        SCOPED_TRACE(std::string(row.locale) + (row.inWorkingDirectory ? ", working directory" : ", beside"));
        const QString placed = workDir.filePath(QStringLiteral("t1diff_de.qm"));
        if (row.inWorkingDirectory && !QFileInfo::exists(placed)) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(T1DIFF_HELPER_DE_QM), placed));
        }
        const FirstLine line = firstLineOfProgram(workDir.path(), QString::fromUtf8(row.locale));
        EXPECT_TRUE(line.stillRunning);
        if (row.germanNote)
            EXPECT_TRUE(line.text.startsWith(QStringLiteral("[NOTE] Protokoll f\u00fcr Zendiffo Orvo 2.0.000  ge")))
                << line.text.toStdString();
        else
            EXPECT_TRUE(openNote.match(line.text).hasMatch()) << line.text.toStdString();
    }
}

TEST(ProgramTranslations, BuildPutsBothTranslationsBesideTheProgram)
{
    const QDir programDir = QFileInfo(QStringLiteral(T1DIFF_PROGRAM)).absoluteDir();
    EXPECT_GT(QFileInfo(programDir.filePath(QStringLiteral("t1diff_de.qm"))).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(programDir.filePath(QStringLiteral("t1diff_en.qm"))));
}

} // namespace
