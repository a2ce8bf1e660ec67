// Base of the windows that remember their state: stores its settings when its window loses activation
// and hands save and restore requests down to the displays inside it.
#pragma once

#include <QWidget>

class QEvent;

class QKVTDisplay : public QWidget
{
    Q_OBJECT

public:
    explicit QKVTDisplay(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // true stores the display's state, false restores it; the base keeps none of its own.
    virtual void settings(bool write);

public slots:
    void readSettings();
    void writeSettings();

protected:
    void changeEvent(QEvent *event) override;
};
