// The comparison dialog: checks the form, turns it into the engine's twelve arguments and reports where the
// results went. The engine runs synchronously on the GUI thread and is not reentrant, so nothing here lets the
// event loop run while it works.
#include "app/t1diffwidget.h"

#include <QByteArray>
#include <QCloseEvent>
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

void T1diffWidget::setCompareEntry(CompareEntry entry, PlotCountsEntry plotCounts)
{
    compareEntry_ = entry ? entry : &CompareT1Fonts;
    plotCounts_ = entry ? plotCounts : &CompareT1FontsPlotCounts;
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
    if (!checkForm())
        return;
    CompareArguments arguments;
    if (!gatherArguments(arguments))
        return;
    reportOutcome(arguments, callEngine(arguments));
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
    arguments.firstPath = QFile::encodeName(m_lineEdit_first->text());
    arguments.secondPath = QFile::encodeName(m_lineEdit_second->text());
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
    switch (status) {
    case CompareDone:
    case ComparePlotsNotWritten:
        QKVTApplication::message(QStringLiteral("[NOTE] Comparison is done: "), true);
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
        break;
    default:
        // Nothing was written: the engine could not open the report.
        QKVTApplication::message(tr("[ERROR] Cannot open output log file \"%1\" !").arg(arguments.reportFile), true);
        break;
    }
    if (arguments.plotFlag)
        reportPlotOutcome(arguments, status);
}

void T1diffWidget::reportPlotOutcome(const CompareArguments &arguments, int status)
{
    int written = 0;
    int notWritten = 0;
    if (plotCounts_)
        plotCounts_(&written, &notWritten);
    // A run with a report announces its plot folder unless plot files were lost and none was created.
    if (status == CompareDone || (status == ComparePlotsNotWritten && written > 0))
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
