// The application's message window: clear, save and find controls above a log view and a status label;
// it remembers its geometry under "/display/messenger".
#pragma once

#include "framework/qkvtdisplay.h"
#include "ui_qkvtmessenger.h"

#include <QString>

class QKVTMessenger : public QKVTDisplay, public Ui::QKVTMessenger
{
    Q_OBJECT

public:
    explicit QKVTMessenger(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void settings(bool write) override;

public slots:
    void clear();
    void addLine(const QString &text);
    void addString(const QString &text);
    // Brings the window back un-minimised, on top, with its stored geometry.
    void activate();
};
