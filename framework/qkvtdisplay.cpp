// Display base: settings requests travel to every nested display, and deactivation stores them.
#include "framework/qkvtdisplay.h"

#include <QEvent>
#include <QList>

QKVTDisplay::QKVTDisplay(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

void QKVTDisplay::settings(bool write)
{
    // Collected first: a display may rearrange its children while it restores.
    const QList<QKVTDisplay *> displays = findChildren<QKVTDisplay *>(QString(), Qt::FindChildrenRecursively);
    for (QKVTDisplay *display : displays)
        display->settings(write);
}

void QKVTDisplay::readSettings()
{
    settings(false);
}

void QKVTDisplay::writeSettings()
{
    settings(true);
}

void QKVTDisplay::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        settings(true);
    QWidget::changeEvent(event);
}
