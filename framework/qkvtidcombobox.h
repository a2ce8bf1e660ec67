// A combo box that carries an integer identifier and re-emits its index signals together with it, so
// that one slot can serve several boxes.
#pragma once

#include <QComboBox>
#include <QtGlobal>

class QKVTIDComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QKVTIDComboBox(QWidget *parent = nullptr, qint32 identifier = 0);

    qint32 identifier() const { return identifier_; }
    void setIdentifier(qint32 identifier) { identifier_ = identifier; }

signals:
    void activated(int identifier, int index);
    void highlighted(int identifier, int index);

public slots:
    void emitExtendedActivatedSignal(int index);
    void emitExtendedHighlightedSignal(int index);

private:
    qint32 identifier_ = 0;
};
