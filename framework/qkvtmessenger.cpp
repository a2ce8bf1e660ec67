// Messenger window: builds its form, names itself after the application and hands its controls to the log view.
#include "framework/qkvtmessenger.h"

#include "framework/settings.h"

#include <QCoreApplication>

namespace {

const QString geometryKey = QStringLiteral("/display/messenger");

} // namespace

QKVTMessenger::QKVTMessenger(QWidget *parent, Qt::WindowFlags flags)
    : QKVTDisplay(parent, flags)
{
    // Creates the child widgets, so it has to run before attachControls is handed their pointers.
    setupUi(this);
    setWindowTitle(QStringLiteral("%1 - %2").arg(QCoreApplication::applicationName(), tr("Messages")));
    settings(false);
    m_logview->attachControls(m_button_clear, m_button_save, m_button_find, m_edit_find, m_label_status,
                              tr("Save Log Messages"));
}

void QKVTMessenger::settings(bool write)
{
    // Takes the slot's address so the store can be created on first use; without the Qt::Window
    // flag nothing is saved or restored.
    settingsWidgetGeometry(&settingsStore, geometryKey, this, write);
}

void QKVTMessenger::activate()
{
    hide();
    // Clears just the minimised bit: minimised plus maximised becomes maximised plus active.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // Replaces the current geometry with the stored one; without a stored key it stays unchanged.
    settings(false);
    raise();
    show();
}

void QKVTMessenger::clear()
{
    m_logview->clearText();
}

void QKVTMessenger::addLine(const QString &text)
{
    m_logview->addLine(text);
}

void QKVTMessenger::addString(const QString &text)
{
    m_logview->addString(text);
}
