// Settings helpers: presence test, read with default and write on the shared store, and the save/restore
// pairs for window states, geometries, splitter sizes and the glyph colour scheme.
#include "framework/settings.h"

#include "framework/qkvtffcharcolors.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QList>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QWidget>

#include <cstddef>

QSettings *settingsStore = nullptr;

namespace {

// Window states are saved and restored with this state version.
constexpr int mainWindowStateVersion = 1;

bool storeReleaseScheduled = false;

// Runs among Qt's post routines while the application object is destroyed: the settings object is
// written and deleted while Qt still works, and the slot no longer points at freed memory.
void releaseSettingsStore()
{
    storeReleaseScheduled = false;
    delete settingsStore;
    settingsStore = nullptr;
}

QSettings *ensureStore(QSettings **store)
{
    if (*store == nullptr) {
        *store = new QSettings();
        if (store == &settingsStore && !storeReleaseScheduled) {
            storeReleaseScheduled = true;
            qAddPostRoutine(releaseSettingsStore);
        }
    }
    return *store;
}

QColor schemeColor(const QKVTffCharColors &colors, unsigned index)
{
    // A colour number past the scheme's falls back to the default colour.
    std::size_t slot = QKVTffCharColors::DefaultColor;
    if (index < QKVTffCharColors::colorCount)
        slot = index;
    return colors.color[slot];
}

} // namespace

bool settingsContains(QSettings **store, const QString &key)
{
    return ensureStore(store)->contains(key);
}

QVariant settingsValue(QSettings **store, const QString &key, const QVariant &defaultValue)
{
    return ensureStore(store)->value(key, defaultValue);
}

void settingsSetValue(QSettings **store, const QString &key, const QVariant &value)
{
    ensureStore(store)->setValue(key, value);
}

void settingsMainWindowState(QSettings **store, const QString &key, QMainWindow *window, bool write)
{
    if (write) {
        settingsSetValue(store, key, window->saveState(mainWindowStateVersion));
    } else if (settingsContains(store, key)) {
        const QByteArray state = settingsValue(store, key, QVariant()).toByteArray();
        window->restoreState(state, mainWindowStateVersion);
    }
}

void settingsWidgetGeometry(QSettings **store, const QString &key, QWidget *widget, bool write)
{
    // Only top-level windows have a geometry worth keeping; child widgets follow their layouts.
    if (!(widget->windowFlags() & Qt::Window))
        return;
    if (write) {
        settingsSetValue(store, key, widget->saveGeometry());
    } else if (settingsContains(store, key)) {
        widget->restoreGeometry(settingsValue(store, key, QVariant()).toByteArray());
    }
}

void settingsSplitterSizes(QSettings **store, const QString &key, QSplitter *splitter, bool write)
{
    const QList<int> sizes = splitter->sizes();
    const QString indexedKey = QStringLiteral("%1#%2");
    if (write) {
        for (qsizetype i = 0; i < sizes.size(); ++i)
            settingsSetValue(store, indexedKey.arg(key, QString::number(i)), sizes.at(i));
        return;
    }
    QList<int> restored;
    restored.reserve(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i)
        restored.append(settingsValue(store, indexedKey.arg(key, QString::number(i)), sizes.at(i)).toInt());
    splitter->setSizes(restored);
}

void settingsColor(QSettings **store, const QString &key, QKVTffCharColors &colors, unsigned index, bool write)
{
    if (write) {
        settingsSetValue(store, key, schemeColor(colors, index));
        return;
    }
    const QColor stored = settingsValue(store, key, schemeColor(colors, index)).value<QColor>();
    if (index < QKVTffCharColors::colorCount && stored != colors.color[index])
        colors.color[index] = stored;
}

void settingsColorScheme(QSettings **store, const QString &prefix, QKVTffCharColors &colors, bool write)
{
    const QString flagsKey = prefix + QStringLiteral("/char/showflags");
    if (write)
        settingsSetValue(store, flagsKey, colors.showFlags);
    else
        colors.showFlags = settingsValue(store, flagsKey, colors.showFlags).toInt();

    for (unsigned i = 0; i < QKVTffCharColors::colorCount; ++i)
        settingsColor(store, prefix + QLatin1String(QKVTffCharColors::colorKeys[i]), colors, i, write);
}
