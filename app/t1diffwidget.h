// The comparison dialog: collects two fonts, a report file, the plot options, the mode and the characters,
// and hands them to the engine entry in one synchronous call.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <vector>

#include "engine/t1diff.h"
#include "ui_t1diffwidget.h"

class QCloseEvent;

class T1diffWidget : public QWidget, public Ui::T1diffWidget
{
    Q_OBJECT

public:
    // The engine entry in the form the dialog calls it.
    using CompareEntry = int (*)(const char *firstFontPath, const char *secondFontPath, const char *reportPath,
                                 int mode, int plotFlag, int svgFlag, int marksFlag, int listingFlag,
                                 const char *const *characterNames, int nameCount, const char *plotDirectory,
                                 T1MessageCallback messageCallback);

    // Where the plot counts of the latest engine call are read.
    using PlotCountsEntry = void (*)(int *written, int *notWritten);
    // Where the latest engine call tells where it stopped (a CompareRunEnd) and how many characters it took.
    using RunEndEntry = void (*)(int *end, int *charactersTaken, int *charactersSelected);

    explicit T1diffWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~T1diffWidget() override;

    // Replaces the engine entry (CompareT1Fonts by default), where its plot counts are read and where it tells
    // where it stopped (no plot counts, and a run taken as complete, when null); a null entry restores the
    // engine for all three.
    void setCompareEntry(CompareEntry entry, PlotCountsEntry plotCounts = nullptr, RunEndEntry runEnd = nullptr);

public slots:
    void OnEnd();
    void OnOpenFirstT1File();
    void OnOpenSecondT1File();
    void OnSelectLogFile();
    void OnSelectPlotOutputDir();
    void OnCompare();
    void OnCharacterListChanged();
    void OnQuit();

protected:
    void closeEvent(QCloseEvent *event) override;

    // The file pickers, kept apart so that a caller without a user can answer them.
    virtual QString pickOpenFileName(const QString &caption, const QString &directory, const QString &filter);
    virtual QString pickSaveFileName(const QString &caption, const QString &directory, const QString &filter);
    virtual QString pickExistingDirectory(const QString &caption, const QString &directory);

private:
    // The form turned into the engine's arguments; the byte arrays own what the engine's pointers show.
    struct CompareArguments {
        QString firstFont;
        QByteArray firstPath;
        QString secondFont;
        QByteArray secondPath;
        QString reportFile;
        QByteArray reportPath;
        int mode = CompareAllDigs;
        int plotFlag = 0;
        int marksFlag = 0;
        QString plotDirectoryText;
        QByteArray plotPath;
        std::vector<QByteArray> names;
    };

    void openFontFile(const QString &caption, QLineEdit *target);
    // OnCompare's steps: refuse an incomplete form, gather the arguments (false when the character list is
    // empty), run the engine with the user's input held off, and say where the results went.
    bool checkForm() const;
    bool gatherArguments(CompareArguments &arguments) const;
    int runEngine(const CompareArguments &arguments);
    int callEngine(const CompareArguments &arguments) const;
    void reportOutcome(const CompareArguments &arguments, int status);
    // The line that says where and why a run stopped before its end; empty for a run that reached it.
    QString stoppedLine(const CompareArguments &arguments) const;
    void reportPlotOutcome(const CompareArguments &arguments, int status, bool stopped);

    QString lastDirectory;
    QString plotDirectory;
    CompareEntry compareEntry_;
    PlotCountsEntry plotCounts_;
    RunEndEntry runEnd_;
    // While the engine works, and while the input given meanwhile is dropped.
    bool running_ = false;
};
