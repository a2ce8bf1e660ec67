// Mediator base: binds one editor widget to one node of a file tree, found through a node reference by
// owner and path, and keeps whether an edit in the widget is still to be written into the node.
#pragma once

#include <QObject>

#include "ff/qkvtff.h"
#include "ff/qkvtffxnode.h"

class QKVTffMediator : public QObject, public QKVTff
{
    Q_OBJECT

public:
    explicit QKVTffMediator(QObject *parent);
    ~QKVTffMediator() override;

    // Takes the source's owner and path, never its cached node.
    virtual void setTarget(QKVTffXNode *source);
    virtual void setWidget(QObject *widget) { (void)widget; }
    virtual void updateWidget() {}
    // Returns whether the flag changed.
    virtual bool setModified(bool modified);

    QKVTffXNode &target() { return target_; }
    bool isModified() const { return modified_; }

public slots:
    virtual void watchFormat(const char *path) = 0;
    virtual void changeFormat() = 0;

protected:
    QKVTffXNode target_;
    bool modified_ = false;
};
