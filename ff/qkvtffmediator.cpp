// Mediator base: the target reference, the modified flag, and the clean-up of a form's mediators.
#include "ff/qkvtffmediator.h"

#include <QList>
#include <QPointer>
#include <QWidget>

QKVTffMediator::QKVTffMediator(QObject *parent)
    : QObject(parent)
{
}

QKVTffMediator::~QKVTffMediator() = default;

void QKVTffMediator::setTarget(QKVTffXNode *source)
{
    if (source != nullptr)
        target_ = *source;
}

bool QKVTffMediator::setModified(bool modified)
{
    if (modified == modified_)
        return false;
    modified_ = modified;
    return true;
}

void QKVTff::deleteMediators(QWidget *widget)
{
    if (widget == nullptr)
        return;
    // Guarded: a mediator may be the Qt parent of another one, which then goes with it.
    QList<QPointer<QKVTffMediator>> found;
    for (QKVTffMediator *mediator : widget->findChildren<QKVTffMediator *>(QString()))
        found.append(mediator);
    for (const QPointer<QKVTffMediator> &mediator : found)
        delete mediator.data();
}
