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

#include "app/qkvtapplication.h"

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
    , compareEntry(&CompareT1Fonts)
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

void T1diffWidget::setCompareEntry(CompareEntry entry)
{
    compareEntry = entry ? entry : &CompareT1Fonts;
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
    const QString firstFont = m_lineEdit_first->text();
    if (firstFont.isEmpty()) {
        QKVTApplication::message(tr("[ERROR] No name for first font specified !"), true);
        return;
    }
    // Paths reach the engine whole, in the file system's own 8-bit form.
    const QByteArray firstPath = QFile::encodeName(firstFont);

    const QString secondFont = m_lineEdit_second->text();
    if (secondFont.isEmpty()) {
        QKVTApplication::message(tr("[ERROR] No name for second font specified !"), true);
        return;
    }
    const QByteArray secondPath = QFile::encodeName(secondFont);

    const QString reportFile = m_lineEdit_outputfile->text();
    if (reportFile.isEmpty()) {
        QKVTApplication::message(tr("[ERROR] No name for output log file specified !"), true);
        return;
    }
    const QByteArray reportPath = QFile::encodeName(reportFile);
    // The engine opens the report for writing before it reads the fonts: a font named as report would be lost.
    for (const QString &font : {firstFont, secondFont}) {
        if (sameExistingFile(reportPath, QFile::encodeName(font))) {
            QKVTApplication::message(
                tr("[ERROR] Output log file \"%1\" is the same file as font \"%2\" !").arg(reportFile, font), true);
            return;
        }
    }

    int mode = CompareAllDigs;
    if (m_radio_all_digs->isChecked())
        mode = CompareAllDigs;
    else if (m_radio_ignore_control_points->isChecked())
        mode = IgnoreControlPoints;
    else if (m_radio_ignore_curves->isChecked())
        mode = IgnoreCurves;
    else if (m_radio_summary->isChecked())
        mode = SummaryOnly;

    int plotFlag = 0;
    QString plotDirectoryText;
    if (m_check_plot->isChecked()) {
        plotFlag = 1;
        const QString directory = m_lineEdit_plot_output_dir->text();
        if (directory.isEmpty()) {
            QKVTApplication::message(tr("[ERROR] No directory for plot files specified !"), true);
            return;
        }
        plotDirectoryText = directory + plotDirectorySeparator;
    }
    const QByteArray plotPath = QFile::encodeName(plotDirectoryText);

    int marksFlag = 0;
    if (m_check_plotmarks->isChecked()) {
        marksFlag = 1;
        if (!m_check_plot->isChecked())
            QKVTApplication::message(tr("[NOTE] Cannot plot marks if plotting is not selected !"), true);
    }

    std::vector<QByteArray> names;
    if (!m_radio_cha->isChecked()) {
        QString list = m_edit_single_chars->text();
        list.remove(QLatin1Char(' '));
        const QStringList parts = list.split(QLatin1Char(','), Qt::SkipEmptyParts, Qt::CaseSensitive);
        if (parts.isEmpty()) {
            QKVTApplication::message(tr("[ERROR] No characters specified !"), true);
            return;
        }
        names.reserve(static_cast<size_t>(parts.size()));
        for (const QString &part : parts)
            names.push_back(part.toLatin1());
    }
    std::vector<const char *> namePointers;
    namePointers.reserve(names.size());
    for (const QByteArray &name : names)
        namePointers.push_back(name.constData());
    const int nameCount = static_cast<int>(namePointers.size());

    const int status = compareEntry(firstPath.constData(), secondPath.constData(), reportPath.constData(), mode,
                                    plotFlag, 0, marksFlag, 0, nameCount > 0 ? namePointers.data() : nullptr,
                                    nameCount, plotPath.constData(), &QKVTApplication::messageCallback);
    if (status != 0) {
        // Nothing was written: the engine could not open the report.
        QKVTApplication::message(tr("[ERROR] Cannot open output log file \"%1\" !").arg(reportFile), true);
        return;
    }

    QKVTApplication::message(QStringLiteral("[NOTE] Comparison is done: "), true);
    QKVTApplication::message(QStringLiteral("Created logfile: %1").arg(reportFile), true);
    if (plotFlag)
        QKVTApplication::message(QStringLiteral("Created plot files in: %1").arg(plotDirectoryText), true);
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
