// The program's settings store: one QSettings object in the slot settingsStore, created on first use
// (after the organisation and application names are set) and deleted while Qt is still alive at exit.
#pragma once

#include <QString>
#include <QVariant>

class QMainWindow;
class QSettings;
class QSplitter;
class QWidget;
class QKVTffCharColors;

// The only owner of the settings object; every helper takes the address of this slot.
extern QSettings *settingsStore;

bool settingsContains(QSettings **store, const QString &key);
QVariant settingsValue(QSettings **store, const QString &key, const QVariant &defaultValue = QVariant());
void settingsSetValue(QSettings **store, const QString &key, const QVariant &value);

// Each pair stores the object's state under key when write is true and restores it otherwise.
void settingsMainWindowState(QSettings **store, const QString &key, QMainWindow *window, bool write);
void settingsWidgetGeometry(QSettings **store, const QString &key, QWidget *widget, bool write);
void settingsSplitterSizes(QSettings **store, const QString &key, QSplitter *splitter, bool write);
void settingsColor(QSettings **store, const QString &key, QKVTffCharColors &colors, unsigned index,
                   bool write);
void settingsColorScheme(QSettings **store, const QString &prefix, QKVTffCharColors &colors, bool write);
