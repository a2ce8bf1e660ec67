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

    explicit T1diffWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~T1diffWidget() override;

    // Replaces the engine entry (CompareT1Fonts by default) and where its plot counts are read (no plot
    // counts when null); a null entry restores the engine for both.
    void setCompareEntry(CompareEntry entry, PlotCountsEntry plotCounts = nullptr);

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
        QByteArray firstPath;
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
    // empty), run the engine, and say where the results went.
    bool checkForm() const;
    bool gatherArguments(CompareArguments &arguments) const;
    int callEngine(const CompareArguments &arguments) const;
    void reportOutcome(const CompareArguments &arguments, int status);
    void reportPlotOutcome(const CompareArguments &arguments, int status);

    QString lastDirectory;
    QString plotDirectory;
    CompareEntry compareEntry_;
    PlotCountsEntry plotCounts_;
};
