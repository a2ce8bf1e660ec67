// Value mediator: binds a line edit to a value node; checks every keystroke with a validator of the
// value's type, writes the text into the value when editing finishes and refreshes the line edit
// whenever the file announces a change at or above the value.
#pragma once

#include <QPointer>
#include <QString>

#include "ff/qkvtffmediator.h"
#include "ff/qkvtffvalidator.h"

class QKVTffNode;
class QLineEdit;

class QKVTffValueMediator : public QKVTffMediator
{
    Q_OBJECT

public:
    explicit QKVTffValueMediator(QObject *parent);
    ~QKVTffValueMediator() override;

    // Both give null and build nothing without a parent; the second also without owner, path or widget.
    static QKVTffValueMediator *create(QObject *parent, QKVTffNode *node, QObject *lineEdit);
    static QKVTffValueMediator *create(QObject *parent, QKVTffNode *owner, const char *path, QObject *lineEdit);

    void setTarget(QKVTffXNode *source) override;
    void setWidget(QObject *widget) override;
    void updateWidget() override;
    bool setModified(bool modified) override;

    QLineEdit *lineEdit() const;
    const QKVTffValidator &validator() const { return validator_; }

public slots:
    void watchFormat(const char *path) override;
    void changeFormat() override;
    void checkInput(const QString &text);

private:
    static QKVTffValueMediator *build(QObject *parent, QKVTffXNode &target, QObject *lineEdit);
    QKVTffNode *targetNode();
    QString targetText();
    // Every text the mediator itself puts into the line edit is one the user may fall back to.
    void showText(const QString &text);

    QPointer<QLineEdit> lineEdit_;
    QKVTffValidator validator_;
    QString lastAccepted_;
};
