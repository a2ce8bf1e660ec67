// Structure node: a named group of child nodes with no behaviour beyond the node base.
#pragma once

#include "ff/qkvtffnode.h"

class QKVTffStruct : public QKVTffNode
{
    Q_OBJECT

public:
    QKVTffStruct(QKVTffNode *parent, const char *name, int access);
};
