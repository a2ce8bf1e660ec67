// The comparison dialog: collects two fonts, a report file, the plot options, the mode and the characters,
// and hands them to the engine entry in one synchronous call.
#pragma once

#include <QString>
#include <QWidget>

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

    explicit T1diffWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~T1diffWidget() override;

    // Replaces the engine entry (CompareT1Fonts by default); null restores the default.
    void setCompareEntry(CompareEntry entry);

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
    void openFontFile(const QString &caption, QLineEdit *target);

    QString lastDirectory;
    QString plotDirectory;
    CompareEntry compareEntry;
};
