// Child lookup by name through the node's record.
#include "fontfile/child_node.h"

#include "ff/kvtnode.h"
#include "ff/qkvtffnode.h"

QKVTffNode *child_node(QKVTffNode *parent, const char *name)
{
    kvtnode *record = parent != nullptr ? parent->nodeRecord() : nullptr;
    kvtnode *child = record != nullptr ? record->child(QByteArray(name)) : nullptr;
    return child != nullptr ? child->node() : nullptr;
}
