// The comparison dialog: checks the form, turns it into the engine's twelve arguments and reports where the
// results went. The engine runs synchronously on the GUI thread and is not reentrant, so nothing here lets the
// event loop run while it works, and what the user types or clicks meanwhile is dropped once it returns.
#include "app/t1diffwidget.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>
#include <system_error>
#include <vector>

#include "framework/qkvtapplication.h"

namespace {

// Plot file names are appended to the directory text as they are, so it must end in the platform's separator.
constexpr QLatin1Char plotDirectorySeparator('/');

// How long the input queued during a run may take to be dropped after it. The queue empties in well under a
// millisecond; the bound only keeps a flood of input from holding the dialog.
constexpr int inputDrainLimitMs = 2000;

// What the user does with keyboard, mouse, pen, touch or the window's close button.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// While it lives, every object's user input is dropped. The window system queues what the user does while the
// engine holds the GUI thread; delivered after the run, a click on Compare would start it again.
class RunInputFilter : public QObject
{
public:
    RunInputFilter() { QCoreApplication::instance()->installEventFilter(this); }
    ~RunInputFilter() override { QCoreApplication::instance()->removeEventFilter(this); }
    RunInputFilter(const RunInputFilter &) = delete;
    RunInputFilter &operator=(const RunInputFilter &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(watched);
        return isUserInput(event->type());
    }
};

// Whether both paths name one existing file (also through links), so that writing one would destroy the other.
bool sameExistingFile(const QByteArray &first, const QByteArray &second)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(std::filesystem::path(first.toStdString()),
                                                  std::filesystem::path(second.toStdString()), error);
    return !error && same;
}

} // namespace

T1diffWidget::T1diffWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , lastDirectory(QStringLiteral("./"))
    , compareEntry_(&CompareT1Fonts)
    , plotCounts_(&CompareT1FontsPlotCounts)
    , runEnd_(&CompareT1FontsRunEnd)
{
    setupUi(this);
    m_radio_all_digs->setChecked(true);
    m_radio_cha->setChecked(true);

    connect(m_push_button_browse_1, &QPushButton::clicked, this, &T1diffWidget::OnOpenFirstT1File);
    connect(m_push_button_browse_2, &QPushButton::clicked, this, &T1diffWidget::OnOpenSecondT1File);
    connect(m_push_button_browse_output, &QPushButton::clicked, this, &T1diffWidget::OnSelectLogFile);
    connect(m_pushButton_plot_output, &QPushButton::clicked, this, &T1diffWidget::OnSelectPlotOutputDir);
    connect(m_button_quit, &QPushButton::clicked, this, &T1diffWidget::OnQuit);
    connect(m_button_compare, &QPushButton::clicked, this, &T1diffWidget::OnCompare);
    connect(m_edit_single_chars, &QLineEdit::textChanged, this, &T1diffWidget::OnCharacterListChanged);
    connect(m_edit_single_chars, &QLineEdit::returnPressed, this, &T1diffWidget::OnCompare);
}

T1diffWidget::~T1diffWidget() = default;

void T1diffWidget::setCompareEntry(CompareEntry entry, PlotCountsEntry plotCounts, RunEndEntry runEnd)
{
    compareEntry_ = entry ? entry : &CompareT1Fonts;
    plotCounts_ = entry ? plotCounts : &CompareT1FontsPlotCounts;
    runEnd_ = entry ? runEnd : &CompareT1FontsRunEnd;
}

void T1diffWidget::OnEnd()
{
}

void T1diffWidget::OnOpenFirstT1File()
{
    openFontFile(tr("Select first T1/PFB font file to open"), m_lineEdit_first);
}

void T1diffWidget::OnOpenSecondT1File()
{
    openFontFile(tr("Select second T1/PFB font file to open"), m_lineEdit_second);
}

void T1diffWidget::openFontFile(const QString &caption, QLineEdit *target)
{
    const QString name = pickOpenFileName(caption, lastDirectory, tr("All files (*);;"));
    if (name.isEmpty())
        return;
    target->setText(name);
    QKVTApplication::message(tr("[NOTE] Open font file \"%1\".").arg(name), true);
    lastDirectory = QFileInfo(name).absolutePath();
}

void T1diffWidget::OnSelectLogFile()
{
    QString name = pickSaveFileName(tr("Select text output file to open"), lastDirectory, tr("Text files (*.txt);;"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        name += QLatin1String(".txt");
    m_lineEdit_outputfile->setText(name);
    lastDirectory = QFileInfo(name).absolutePath();
}

void T1diffWidget::OnSelectPlotOutputDir()
{
    if (plotDirectory.isEmpty())
        plotDirectory = lastDirectory;
    const QString directory = pickExistingDirectory(tr("Select output directory for plot files"), plotDirectory);
    if (directory.isEmpty())
        return;
    m_lineEdit_plot_output_dir->setText(directory);
    plotDirectory = directory;
}

void T1diffWidget::OnCompare()
{
    // The engine is not reentrant: a compare asked for while the input of a run is dropped is dropped too.
    if (running_)
        return;
    if (!checkForm())
        return;
    CompareArguments arguments;
    if (!gatherArguments(arguments))
        return;
    reportOutcome(arguments, runEngine(arguments));
}

bool T1diffWidget::checkForm() const
{
    const QString firstFont = m_lineEdit_first->text();
    if (firstFont.isEmpty()) {
        QKVTApplication::message(tr("[ERROR] No name for first font specified !"), true);
        return false;
    }
    const QString secondFont = m_lineEdit_second->text();
    if (secondFont.isEmpty()) {
        QKVTApplication::message(tr("[ERROR] No name for second font specified !"), true);
        return false;
    }
    const QString reportFile = m_lineEdit_outputfile->text();
    if (reportFile.isEmpty()) {
        QKVTApplication::message(tr("[ERROR] No name for output log file specified !"), true);
        return false;
    }
    // The engine opens the report for writing before it reads the fonts: a font named as report would be lost.
    const QByteArray reportPath = QFile::encodeName(reportFile);
    for (const QString &font : {firstFont, secondFont}) {
        if (sameExistingFile(reportPath, QFile::encodeName(font))) {
            QKVTApplication::message(
                tr("[ERROR] Output log file \"%1\" is the same file as font \"%2\" !").arg(reportFile, font), true);
            return false;
        }
    }
    if (m_check_plot->isChecked() && m_lineEdit_plot_output_dir->text().isEmpty()) {
        QKVTApplication::message(tr("[ERROR] No directory for plot files specified !"), true);
        return false;
    }
    return true;
}

bool T1diffWidget::gatherArguments(CompareArguments &arguments) const
{
    // Paths reach the engine whole, in the file system's own 8-bit form.
    arguments.firstFont = m_lineEdit_first->text();
    arguments.firstPath = QFile::encodeName(arguments.firstFont);
    arguments.secondFont = m_lineEdit_second->text();
    arguments.secondPath = QFile::encodeName(arguments.secondFont);
    arguments.reportFile = m_lineEdit_outputfile->text();
    arguments.reportPath = QFile::encodeName(arguments.reportFile);

    arguments.mode = CompareAllDigs;
    if (m_radio_all_digs->isChecked())
        arguments.mode = CompareAllDigs;
    else if (m_radio_ignore_control_points->isChecked())
        arguments.mode = IgnoreControlPoints;
    else if (m_radio_ignore_curves->isChecked())
        arguments.mode = IgnoreCurves;
    else if (m_radio_summary->isChecked())
        arguments.mode = SummaryOnly;

    if (m_check_plot->isChecked()) {
        arguments.plotFlag = 1;
        arguments.plotDirectoryText = m_lineEdit_plot_output_dir->text() + plotDirectorySeparator;
    }
    arguments.plotPath = QFile::encodeName(arguments.plotDirectoryText);

    if (m_check_plotmarks->isChecked()) {
        arguments.marksFlag = 1;
        if (!m_check_plot->isChecked())
            QKVTApplication::message(tr("[NOTE] Cannot plot marks if plotting is not selected !"), true);
    }

    if (!m_radio_cha->isChecked()) {
        QString list = m_edit_single_chars->text();
        list.remove(QLatin1Char(' '));
        const QStringList parts = list.split(QLatin1Char(','), Qt::SkipEmptyParts, Qt::CaseSensitive);
        if (parts.isEmpty()) {
            QKVTApplication::message(tr("[ERROR] No characters specified !"), true);
            return false;
        }
        arguments.names.reserve(static_cast<size_t>(parts.size()));
        for (const QString &part : parts)
            arguments.names.push_back(part.toLatin1());
    }
    return true;
}

int T1diffWidget::runEngine(const CompareArguments &arguments)
{
    running_ = true;
    const RunInputFilter dropInput;
    const int status = callEngine(arguments);
    // What the user did meanwhile waits in the queue: delivered now, into the filter, it is dropped.
    QCoreApplication::processEvents(QEventLoop::AllEvents, inputDrainLimitMs);
    running_ = false;
    return status;
}

int T1diffWidget::callEngine(const CompareArguments &arguments) const
{
    std::vector<const char *> namePointers;
    namePointers.reserve(arguments.names.size());
    for (const QByteArray &name : arguments.names)
        namePointers.push_back(name.constData());
    const int nameCount = static_cast<int>(namePointers.size());

    return compareEntry_(arguments.firstPath.constData(), arguments.secondPath.constData(),
                        arguments.reportPath.constData(), arguments.mode, arguments.plotFlag, 0, arguments.marksFlag,
                        0, nameCount > 0 ? namePointers.data() : nullptr, nameCount, arguments.plotPath.constData(),
                        &QKVTApplication::messageCallback);
}

void T1diffWidget::reportOutcome(const CompareArguments &arguments, int status)
{
    const QString stopped = stoppedLine(arguments);
    switch (status) {
    case CompareDone:
    case ComparePlotsNotWritten:
        // The report tells the details of a stop; the log pane says that there was one.
        QKVTApplication::message(stopped.isEmpty() ? QStringLiteral("[NOTE] Comparison is done: ") : stopped, true);
        QKVTApplication::message(QStringLiteral("Created logfile: %1").arg(arguments.reportFile), true);
        break;
    case CompareReportNotWritten:
    case CompareReportLost:
        // Opened, but not all of it reached the file: an earlier report of that name stays as it was,
        // unless it could not be written back either.
        QKVTApplication::message(tr("[ERROR] Cannot write output log file \"%1\" !").arg(arguments.reportFile), true);
        if (status == CompareReportLost)
            QKVTApplication::message(tr("[ERROR] The earlier output log file \"%1\" could not be written back either !")
                                         .arg(arguments.reportFile),
                                     true);
        // Without a report, the log pane is the only place that says the run stopped.
        if (!stopped.isEmpty())
            QKVTApplication::message(stopped, true);
        break;
    default:
        // Nothing was written: the engine could not open the report.
        QKVTApplication::message(tr("[ERROR] Cannot open output log file \"%1\" !").arg(arguments.reportFile), true);
        break;
    }
    if (arguments.plotFlag)
        reportPlotOutcome(arguments, status, !stopped.isEmpty());
}

QString T1diffWidget::stoppedLine(const CompareArguments &arguments) const
{
    int end = CompareRunComplete;
    int taken = 0;
    int selected = 0;
    if (runEnd_)
        runEnd_(&end, &taken, &selected);
    switch (end) {
    case CompareFirstFontNotRead:
        return tr("[ERROR] The comparison stopped: the first font \"%1\" could not be read !").arg(arguments.firstFont);
    case CompareFirstFontNotDecrypted:
        return tr("[ERROR] The comparison stopped: the first font \"%1\" could not be decrypted !")
            .arg(arguments.firstFont);
    case CompareSecondFontNotRead:
        return tr("[ERROR] The comparison stopped: the second font \"%1\" could not be read !")
            .arg(arguments.secondFont);
    case CompareSecondFontNotDecrypted:
        return tr("[ERROR] The comparison stopped: the second font \"%1\" could not be decrypted !")
            .arg(arguments.secondFont);
    case CompareMemoryRanOut:
        return tr("[ERROR] The comparison stopped: memory ran out !");
    case CompareFontMatrixMissing:
        return tr("[ERROR] The comparison stopped: a font has no readable FontMatrix !");
    case ComparePlotNotOpened:
        return tr("[ERROR] The comparison stopped after %1 of %n character(s): a plot file in \"%2\" could not be "
                  "opened !",
                  nullptr, selected)
            .arg(QString::number(taken), arguments.plotDirectoryText);
    default:
        return QString();
    }
}

void T1diffWidget::reportPlotOutcome(const CompareArguments &arguments, int status, bool stopped)
{
    int written = 0;
    int notWritten = 0;
    if (plotCounts_)
        plotCounts_(&written, &notWritten);
    // A run with a report announces its plot folder unless plot files were lost, or the run stopped, and none
    // was created.
    const bool reported = status == CompareDone || status == ComparePlotsNotWritten;
    if (reported && (written > 0 || (status == CompareDone && !stopped)))
        QKVTApplication::message(QStringLiteral("Created plot files in: %1").arg(arguments.plotDirectoryText), true);
    // A report that failed at its end leaves the plot files the run wrote before: they are there all the same.
    if (status == CompareReportNotWritten || status == CompareReportLost)
        QKVTApplication::message(
            tr("[NOTE] %n plot file(s) created in \"%1\".", nullptr, written).arg(arguments.plotDirectoryText), true);
    if (notWritten > 0)
        QKVTApplication::message(
            tr("[ERROR] %n plot file(s) in \"%1\" could not be written !", nullptr, notWritten)
                .arg(arguments.plotDirectoryText),
            true);
}

void T1diffWidget::OnCharacterListChanged()
{
    m_radio_single->setChecked(true);
}

void T1diffWidget::OnQuit()
{
    close();
}

void T1diffWidget::closeEvent(QCloseEvent *event)
{
    // Closing proceeds as usual: the event stays accepted.
    Q_UNUSED(event);
}

QString T1diffWidget::pickOpenFileName(const QString &caption, const QString &directory, const QString &filter)
{
    return QFileDialog::getOpenFileName(this, caption, directory, filter);
}

QString T1diffWidget::pickSaveFileName(const QString &caption, const QString &directory, const QString &filter)
{
    return QFileDialog::getSaveFileName(this, caption, directory, filter);
}

QString T1diffWidget::pickExistingDirectory(const QString &caption, const QString &directory)
{
    return QFileDialog::getExistingDirectory(this, caption, directory,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}
