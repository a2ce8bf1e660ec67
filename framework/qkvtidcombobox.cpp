// ID combo box: the box's own index signals come back out carrying the identifier.
#include "framework/qkvtidcombobox.h"

QKVTIDComboBox::QKVTIDComboBox(QWidget *parent, qint32 identifier)
    : QComboBox(parent), identifier_(identifier)
{
    connect(this, qOverload<int>(&QComboBox::activated), this, &QKVTIDComboBox::emitExtendedActivatedSignal);
    connect(this, qOverload<int>(&QComboBox::highlighted), this, &QKVTIDComboBox::emitExtendedHighlightedSignal);
}

void QKVTIDComboBox::emitExtendedActivatedSignal(int index)
{
    emit activated(identifier_, index);
}

void QKVTIDComboBox::emitExtendedHighlightedSignal(int index)
{
    emit highlighted(identifier_, index);
}
